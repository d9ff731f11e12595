#pragma once

#include <QString>

class Desktop;
class QWidget;

/// Opens "Help.chm" in `programFolder` (ending in a separator) through the desktop, or warns, owned by
/// `owner`, that the help file is missing.
void OpenHelpFile(QWidget *owner, Desktop &desktop, const QString &programFolder);
