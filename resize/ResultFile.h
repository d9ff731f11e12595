#pragma once

#include <chrono>
#include <filesystem>
#include <string>

/// The file a result is written into before it takes its name, used only through descriptors.
///
/// Where the result's file system has O_TMPFILE (ext4, xfs, btrfs, tmpfs) it is an unnamed file in
/// the result's folder: nobody else can reach it, and a kill leaves nothing. Elsewhere (FAT, some
/// network and FUSE file systems) it is a named file in a private folder (mode 0700, named
/// ".brim-" and six letters or digits) beside the result, which the file's open-file-description
/// lock marks as in use for the file's life; `SweepStaleTemporaryFolders` removes such folders
/// left by a killed run. Either way the file is opened once, with mode 0600, and never reopened by
/// name: the encoder writes it through "/dev/fd/N", the checks and the tag step through the
/// descriptor. Only `commit` gives the result its name, by a rename that replaces whatever was
/// there (a link included) as a whole. What was not committed goes with the object.
class ResultFile
{
public:
    /// Makes the file for `result` in its folder; `privateFolder` takes the named path even where
    /// O_TMPFILE works (for tests).
    explicit ResultFile(std::filesystem::path result, bool privateFolder = false);
    ~ResultFile();
    ResultFile(const ResultFile &) = delete;
    ResultFile &operator=(const ResultFile &) = delete;

    /// False when no file could be made; `error` then tells why (errno).
    bool created() const { return m_fd >= 0; }
    int error() const { return m_error; }
    /// The file, open for reading and writing; -1 when there is none.
    int descriptor() const { return m_fd; }
    /// The result's folder as it was opened.
    int folder() const { return m_folder; }
    const std::filesystem::path &result() const { return m_result; }
    /// The file lies in a private folder: the file system has no unnamed files.
    bool named() const { return m_private >= 0; }

    /// A second, empty file beside the first, for a result that is rewritten whole; -1 with errno
    /// set when it cannot be made. It replaces the first with `useNewFile`.
    int newFile();
    /// The file `newFile` made becomes the result's file; the first one goes.
    void useNewFile();

    /// Flushes the file to disk, gives it the result's name and flushes the folder. False, with
    /// errno set, when that fails (the result name is a folder, or too long, say); the file then
    /// stays until `discard` or the object goes.
    bool commit();
    /// Gives the file the name `name` in the open folder `folder`, never replacing anything there;
    /// after it the object no longer removes the file, and its descriptor stays open. 0, or the
    /// errno of the failure.
    int placeAs(int folder, const std::string &name);
    /// `placeAs` in the result's folder under a short hidden name no file has, made for it; the
    /// name, or empty with errno set.
    std::string placeHidden();
    /// Removes the file, if it is still there.
    void discard();

private:
    int makeFile(const char *name);
    bool nameHoldsFile() const;
    void removePrivateFolder();

    std::filesystem::path m_result;
    int m_folder = -1;
    int m_private = -1; // the private folder, when there is one
    std::string m_privateName;
    int m_fd = -1;
    int m_newFd = -1; // made by newFile
    int m_error = 0;
};

/// Removes from `folder` the private folders of ResultFile that a killed or crashed run left: only
/// folders named as ResultFile names them, owned by this user, unchanged for `age` or longer,
/// holding only regular files none of which another process has locked (a running instance).
/// Returns how many it removed.
int SweepStaleTemporaryFolders(
    const std::filesystem::path &folder, std::chrono::seconds age = std::chrono::hours(1));
