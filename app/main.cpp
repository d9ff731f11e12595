#include "AppEnvironment.h"
#include "BrimResources.h"
#include "QtDesktop.h"
#include "TfrmMain.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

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

int main(int argc, char **argv)
{
    if (!HasDisplay()) {
        std::fputs("brimtoller: there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY "
                   "is set).\nStart it from a desktop session, or under Xvfb: xvfb-run brimtoller\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brimtoller"));
    InitBrimResources();
    app.setWindowIcon(QIcon(QStringLiteral(":/brimtoller")));

    QtDesktop desktop;
    TfrmMain window(DetectEnvironment(), desktop);
    // Without the encoder the program has told the user and ends without saving anything.
    if (!window.encoderFound())
        return 0;
    window.show();
    return QApplication::exec();
}
