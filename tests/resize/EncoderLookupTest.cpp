/*
 * Checks FindEncoder(program folder, search path), which must return the encoder file beside the
 * program when it is runnable, otherwise the first runnable one along the colon-separated search
 * path, otherwise an empty path. Each case builds a fresh temporary tree, a "program" folder and
 * one "bin<i>" folder per search-path entry, filled by Make as the Entry asks. Runnable means a
 * file with an execute bit, directly or through a symbolic link; folders, files without execute
 * bits, dangling links, missing folders and empty entries are passed over.
 */
#include "EncoderLookup.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What a folder holds under the encoder's name.
enum class Entry {
    Nothing,
    Executable,
    NotExecutable, // a file without any execute bit: not runnable, even for root
    Folder,
    LinkToExecutable,
    DanglingLink,
    EmptyPathEntry, // only in the search path: "" between two colons
    MissingFolder, // only in the search path: a folder that does not exist
};

// Sentinels for LookupCase::expected, below every valid index into searchPath.
constexpr int NotFound = -2;
constexpr int Beside = -1;

struct LookupCase
{
    const char *name;
    Entry beside;
    std::vector<Entry> searchPath;
    int expected; // NotFound, Beside or the index into searchPath
};

void PrintTo(const LookupCase &c, std::ostream *os)
{
    *os << c.name;
}

// Creates only the encoder's file name in folder; Nothing, EmptyPathEntry and MissingFolder create
// nothing here.
void Make(const fs::path &folder, Entry entry)
{
    const fs::path file = folder / "lame";
    switch (entry) {
    case Entry::Executable:
    case Entry::NotExecutable:
        // Both get the same script; only the permission bits differ.
        WriteBytes(file, TextBytes("#!/bin/sh\n"));
        fs::permissions(file,
            entry == Entry::Executable ? fs::perms::owner_all
                                       : fs::perms::owner_read | fs::perms::owner_write);
        break;
    case Entry::Folder:
        fs::create_directory(file);
        fs::permissions(file, fs::perms::owner_all);
        break;
    case Entry::LinkToExecutable:
        // The link targets a runnable file under another name, so only following the link finds
        // it.
        WriteBytes(folder / "real-lame", TextBytes("#!/bin/sh\n"));
        fs::permissions(folder / "real-lame", fs::perms::owner_all);
        fs::create_symlink(folder / "real-lame", file);
        break;
    case Entry::DanglingLink:
        // Points to a name that is never created.
        fs::create_symlink(folder / "gone", file);
        break;
    default:
        break;
    }
}

class EncoderLookupTest : public testing::TestWithParam<LookupCase>
{
};

TEST_P(EncoderLookupTest, FindsTheFirstRunnableEncoder)
{
    const LookupCase &c = GetParam();
    TempDir dir;
    const fs::path program = dir / "program";
    fs::create_directory(program);
    Make(program, c.beside);

    std::string searchPath;
    std::vector<fs::path> folders;
    for (std::size_t i = 0; i < c.searchPath.size(); ++i) {
        fs::path folder = dir / ("bin" + std::to_string(i));
        // An empty entry leaves folder empty, so the joined path holds empty pieces: {
        // EmptyPathEntry, EmptyPathEntry, Executable } gives "::<dir>/bin2".
        if (c.searchPath[i] == Entry::EmptyPathEntry)
            folder.clear();
        else if (c.searchPath[i] != Entry::MissingFolder) {
            fs::create_directory(folder);
            Make(folder, c.searchPath[i]);
        }
        searchPath += (i == 0 ? "" : ":") + folder.string();
        // Every entry, empty ones included, keeps its index so expected can point at it.
        folders.push_back(folder);
    }

    fs::path expected;
    // NotFound leaves expected empty, the value FindEncoder gives when nothing is runnable.
    if (c.expected == Beside)
        expected = program / "lame";
    else if (c.expected >= 0)
        expected = folders.at(static_cast<std::size_t>(c.expected)) / "lame";
    EXPECT_EQ(FindEncoder(program, searchPath), expected) << "search path: " << searchPath;
}

using E = Entry;

INSTANTIATE_TEST_SUITE_P(Folders, EncoderLookupTest,
    testing::Values(LookupCase { "BesideTheProgramWins", E::Executable, { E::Executable }, Beside },
        LookupCase { "LinkBesideTheProgram", E::LinkToExecutable, {}, Beside },
        LookupCase { "NotExecutableBesideFallsBackToPath", E::NotExecutable, { E::Executable }, 0 },
        LookupCase { "FolderBesideFallsBackToPath", E::Folder, { E::Executable }, 0 },
        LookupCase { "DanglingLinkBesideFallsBackToPath", E::DanglingLink, { E::Executable }, 0 },
        LookupCase { "FirstRunnableOnPath", E::Nothing,
            { E::MissingFolder, E::Nothing, E::NotExecutable, E::Folder, E::Executable, E::Executable }, 4 },
        LookupCase { "LinkOnPath", E::Nothing, { E::DanglingLink, E::LinkToExecutable }, 1 },
        LookupCase {
            "EmptyEntriesSkipped", E::Nothing, { E::EmptyPathEntry, E::EmptyPathEntry, E::Executable }, 2 },
        LookupCase { "NothingRunnableAnywhere", E::NotExecutable, { E::Folder, E::NotExecutable, E::Nothing },
            NotFound },
        LookupCase { "EmptySearchPath", E::Nothing, {}, NotFound }),
    [](const testing::TestParamInfo<LookupCase> &info) { return info.param.name; });

// The search path ":" holds only empty entries while the current folder holds a runnable encoder
// and the program folder does not exist; the lookup must still find nothing.
TEST(EncoderLookupCurrentFolderTest, EmptyPathEntryDoesNotMeanTheCurrentFolder)
{
    TempDir dir;
    Make(dir.path(), Entry::Executable);
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    const fs::path found = FindEncoder(dir / "program", ":");
    // Restores the working folder before the expectation, so later tests run where they started.
    fs::current_path(previous);
    EXPECT_EQ(found, fs::path());
}

} // namespace
