#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

/// The first argument that turns the program into an encoder guard.
inline constexpr const char *EncoderGuardOption = "--encoder-guard";

/// The arguments that make the program guard `encoder` run with `arguments` at `niceValue`, for
/// a parent whose process id is `parent`: `--encoder-guard PARENT NICE ENCODER [ARGUMENT]...`.
/// `encoder` is run as it is named, without a search of PATH.
std::vector<std::string> EncoderGuardArguments(
    pid_t parent, int niceValue, const std::string &encoder, const std::vector<std::string> &arguments);

/// What a guard says on its standard output, once, as a line: `running PID` when the encoder has
/// been started (its process id is also its process group), `failed ERRNO` when it could not be.
struct GuardReport
{
    enum class Kind { None, Running, Failed };
    Kind kind = Kind::None;
    long value = 0; // the encoder's process id, or the errno of the failed start
};

/// The report in `line` (without its '\n'); `Kind::None` when it is not one.
GuardReport ParseGuardReport(std::string_view line);

/// The guard's main: `argv` is `PROGRAM --encoder-guard PARENT NICE ENCODER [ARGUMENT]...`.
///
/// It runs the encoder in a process group of its own, at the nice value, with this process's
/// standard input and error and with its standard output on /dev/null, and waits for it. It ends
/// with the group: SIGTERM, SIGINT or SIGHUP, and the death of the parent (which sends SIGTERM),
/// kill every process of the group and every orphan of it, and the guard exits 128 + the signal
/// once all are reaped. When the encoder ends by itself, whatever it left running is killed the
/// same way and the guard exits with the encoder's code, or 128 + the signal that killed it.
/// A failed start is reported on standard output and gives 127; a bad command line gives 2.
/// Plain POSIX: it runs before any Qt object exists.
int RunEncoderGuard(int argc, char **argv);
