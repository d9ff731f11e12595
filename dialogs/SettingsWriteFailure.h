#pragma once

#include <QString>

class Desktop;
class QWidget;

/// Tells the user that the settings file at `path` could not be written.
void ShowSettingsWriteFailure(Desktop &desktop, QWidget *owner, const QString &path);
