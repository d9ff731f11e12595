// encoder_host [--guard] PROGRAM [ARGUMENT...]: starts PROGRAM through EncoderProcess, prints the
// child's process id and the encoder's process group on a line of their own once it runs, and waits
// until it ends. With --guard the encoder runs under this program as its guard, as the real program
// runs its encoders under itself.
#include "EncoderGuard.h"
#include "EncoderProcess.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], EncoderGuardOption) == 0)
        return RunEncoderGuard(argc, argv);
    QCoreApplication app(argc, argv);
    const bool guarded = argc > 1 && std::strcmp(argv[1], "--guard") == 0;
    const int first = guarded ? 2 : 1;
    if (argc <= first)
        return 2;
    EncoderProcess encoder;
    if (guarded)
        encoder.setGuard(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
    QObject::connect(&encoder, &EncoderProcess::started, [&encoder] {
        std::printf("%lld %lld\n", static_cast<long long>(encoder.pid()),
            static_cast<long long>(encoder.encoderGroup()));
        std::fflush(stdout);
    });
    QObject::connect(&encoder, &EncoderProcess::startFailed, &app, [&app] { app.exit(1); });
    QObject::connect(&encoder, &EncoderProcess::finished, &app, [&app](bool ok) { app.exit(ok ? 0 : 1); });
    encoder.start(argv[first], std::vector<std::string>(argv + first + 1, argv + argc), 0);
    return app.exec();
}
