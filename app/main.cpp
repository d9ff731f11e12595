#include "AppEnvironment.h"
#include "BatchMode.h"
#include "BrimResources.h"
#include "EncoderGuard.h"
#include "QtDesktop.h"
#include "StartUp.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Qt aborts with a terse message when it finds no display; say plainly what is missing.
bool HasDisplay()
{
    for (const char *name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" }) {
        const char *value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

} // namespace

// brimtoller [FILE or FOLDER]...: the files and folders are added to the list at start-up, as a drop
// on the list would add them, so that a file manager's "Open with" works.
// brimtoller --batch [OPTION]... PATH...: the same files resized without a window or a display.
// brimtoller --encoder-guard ...: runs one encoder for the program itself (see RunEncoderGuard).
int main(int argc, char **argv)
{
    // First: a guard is no application and makes no Qt object.
    if (argc > 1 && std::strcmp(argv[1], EncoderGuardOption) == 0)
        return RunEncoderGuard(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--batch") == 0)
        return BatchMain(argc, argv);
    if (!HasDisplay()) {
        std::fputs(
            "brimtoller: there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY "
            "is set).\nStart it from a desktop session, or under Xvfb: xvfb-run brimtoller\n",
            stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brimtoller"));
    // Docks match the window and its task-bar progress to brimtoller.desktop by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("brimtoller"));
    QTranslator qtTranslation;
    if (!PrepareStandardDialogs(qtTranslation))
        std::fputs(
            "brimtoller: Qt's Chinese translation (qtbase_zh_CN) is missing, so the file dialog speaks "
            "English; on Debian it comes with qt6-translations-l10n\n",
            stderr);
    InitBrimResources();
    app.setWindowIcon(QIcon(QStringLiteral(":/brimtoller")));

    QtDesktop desktop;
    TfrmMain window(DetectEnvironment(), desktop);
    // Without the encoder the program has told the user and ends without saving anything.
    if (!window.encoderFound())
        return 0;
    // Before the window is first shown, as the files had been dropped on it. From the bytes of argv,
    // which QApplication has taken its own options out of: its texts would lose names that are not
    // UTF-8.
    std::error_code noFolder; // the arguments are then taken as they are
    window.AddDroppedPaths(CommandLinePaths(
        std::vector<std::string>(argv + 1, argv + argc), std::filesystem::current_path(noFolder)));
    window.show();
    return QApplication::exec();
}
