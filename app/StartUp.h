#pragma once

#include <QString>
#include <QStringList>

class QTranslator;

/// Makes the standard dialogs speak the window's language whatever the system's locale: Qt's own
/// file dialog and message boxes (never the desktop's native ones, which follow the system), with
/// Qt's Chinese translation loaded into `translator` and installed. False when that translation is
/// missing; the dialogs then speak English.
bool PrepareStandardDialogs(QTranslator &translator);

/// The files and folders named on the command line, as absolute paths: relative ones are taken from
/// `workingFolder`. Empty arguments are left out.
QStringList CommandLinePaths(const QStringList &arguments, const QString &workingFolder);
