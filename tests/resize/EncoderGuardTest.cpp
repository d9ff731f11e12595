/*
 * Checks two parts of the encoder guard: ParseGuardReport, which reads one status line into a kind
 * and a number, and RunEncoderGuard, the guard's entry point, which must refuse a malformed
 * command line with exit status 2. The report cases set the exact line form that is accepted;
 * everything else must read as None.
 */
#include "EncoderGuard.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct ReportCase
{
    const char *name;
    const char *line;
    GuardReport::Kind kind;
    // Expected number; when the kind is None the parsed value must be 0 whatever this holds.
    long value;
};

void PrintTo(const ReportCase &c, std::ostream *os)
{
    *os << c.name;
}

class GuardReportTest : public testing::TestWithParam<ReportCase>
{
};

TEST_P(GuardReportTest, ReadsOnlyAWholeReport)
{
    const ReportCase &c = GetParam();
    const GuardReport report = ParseGuardReport(c.line);
    EXPECT_EQ(report.kind, c.kind);
    // A line that is not a whole report must leave the value at 0, not a partly read number.
    EXPECT_EQ(report.value, c.kind == GuardReport::Kind::None ? 0 : c.value);
}

// A report is a known word, one blank and a positive decimal number with nothing after it; 0, a
// sign, a missing blank or trailing text all give None.
INSTANTIATE_TEST_SUITE_P(Lines, GuardReportTest,
    testing::Values(ReportCase { "Running", "running 4242", GuardReport::Kind::Running, 4242 },
        ReportCase { "Failed", "failed 2", GuardReport::Kind::Failed, 2 },
        ReportCase { "NoNumber", "running ", GuardReport::Kind::None, 0 },
        ReportCase { "NoBlank", "running42", GuardReport::Kind::None, 0 },
        ReportCase { "TrailingText", "running 42 x", GuardReport::Kind::None, 0 },
        ReportCase { "Negative", "running -42", GuardReport::Kind::None, 0 },
        ReportCase { "Zero", "failed 0", GuardReport::Kind::None, 0 },
        ReportCase { "UnknownWord", "started 42", GuardReport::Kind::None, 0 },
        ReportCase { "Empty", "", GuardReport::Kind::None, 0 }),
    [](const testing::TestParamInfo<ReportCase> &info) { return info.param.name; });

struct CommandLineCase
{
    const char *name;
    std::vector<std::string> arguments; // after the program's name
};

void PrintTo(const CommandLineCase &c, std::ostream *os)
{
    *os << c.name;
}

class GuardCommandLineTest : public testing::TestWithParam<CommandLineCase>
{
};

// Refused before the guard changes anything in its process, so this process can play the guard.
TEST_P(GuardCommandLineTest, ABadCommandLineIsRefused)
{
    // Builds argv as main receives it: the program name first and a null pointer after the last
    // argument; the pointers point into arguments, which outlives the call.
    std::vector<std::string> arguments { "brimtoller" };
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // argc counts the strings, not the trailing null.
    EXPECT_EQ(RunEncoderGuard(static_cast<int>(arguments.size()), argv.data()), 2);
}

// After the guard option come the parent id, the nice value and the encoder to run; the cases drop
// the encoder or leave a number unreadable or empty.
INSTANTIATE_TEST_SUITE_P(CommandLines, GuardCommandLineTest,
    testing::Values(CommandLineCase { "NoEncoder", { EncoderGuardOption, "1", "0" } },
        CommandLineCase { "ParentNotANumber", { EncoderGuardOption, "x", "0", "/bin/true" } },
        CommandLineCase { "NiceNotANumber", { EncoderGuardOption, "1", "low", "/bin/true" } },
        CommandLineCase { "EmptyParent", { EncoderGuardOption, "", "0", "/bin/true" } }),
    [](const testing::TestParamInfo<CommandLineCase> &info) { return info.param.name; });

} // namespace
