// Runs the run over the files on its command line with the given encoder, prints the process id
// of each encoder it sees start, and quits when the run ends. A test kills it mid-run to see what
// a killed program leaves behind. BRIM_PRIVATE_TEMPORARIES in its environment makes it write its
// results as on a file system without unnamed files.
//   run_host <encoder> <file>...
#include "ResizeRun.h"
#include "RunRecorder.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <set>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QStringList sources;
    for (int i = 2; i < argc; ++i)
        sources << QFile::decodeName(argv[i]);
    ResizeRun run(argv[1]);
    run.setPrivateTemporaries(qEnvironmentVariableIsSet("BRIM_PRIVATE_TEMPORARIES"));

    std::set<qint64> seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (const qint64 pid : run.encoderProcessIds()) {
            if (seen.insert(pid).second) {
                std::printf("encoder %lld\n", static_cast<long long>(pid));
                std::fflush(stdout);
            }
        }
        if (!run.isRunning())
            app.quit();
    });
    watch.start(10);
    run.start(ItemsFor(sources), TestSettings());
    return app.exec();
}
