#pragma once

#include <QString>

class Desktop;
class QWidget;

/// The help page, "Help.html": beside the program in `programFolder` (ending in a separator), else
/// in ../share/brimtoller/ from there, where an installed program has it. Empty when neither holds
/// it.
QString HelpFilePath(const QString &programFolder);

/// Opens the help page in the desktop's browser, or warns, owned by `owner`, that it is missing.
void OpenHelpFile(QWidget *owner, Desktop &desktop, const QString &programFolder);
