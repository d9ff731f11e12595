#pragma once

#include <QString>

class Desktop;
class QWidget;

/// The help page, "Help.html": beside the program in `programFolder` (ending in a separator), else
/// in ../share/brimtoller/ from there, where an installed program has it. Empty when neither holds
/// it.
QString HelpFilePath(const QString &programFolder);

/// Opens the help page in the desktop's browser through the launcher, or warns, owned by `owner`,
/// that there is no help: when the page is missing, and when the launcher cannot be started or
/// fails.
void OpenHelpFile(QWidget *owner, Desktop &desktop, const QString &programFolder);
