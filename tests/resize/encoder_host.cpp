// encoder_host PROGRAM [ARGUMENT...]: starts PROGRAM through EncoderProcess, prints the child's
// process id on a line of its own once it runs, and waits until it ends.
#include "EncoderProcess.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    EncoderProcess encoder;
    QObject::connect(&encoder, &EncoderProcess::started, [&encoder] {
        std::printf("%lld\n", static_cast<long long>(encoder.pid()));
        std::fflush(stdout);
    });
    QObject::connect(&encoder, &EncoderProcess::startFailed, &app, [&app] { app.exit(1); });
    QObject::connect(&encoder, &EncoderProcess::finished, &app, [&app](bool ok) { app.exit(ok ? 0 : 1); });
    encoder.start(argv[1], std::vector<std::string>(argv + 2, argv + argc), 0);
    return app.exec();
}
