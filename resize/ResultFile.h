#pragma once

#include <filesystem>

/// The temporary file a result is written into before it takes its name.
///
/// It is created beside the result under a hidden, unique name (".<name>.lite.mp3.<random>.part"),
/// exclusively and never through a link, so nothing that already lies under either name is ever
/// written through. Only `commit` gives the result its name, by a rename that replaces whatever was
/// there (a link included) as a whole; until then the result name is untouched. A temporary that
/// was not committed is removed when the object goes.
class ResultFile
{
public:
    explicit ResultFile(std::filesystem::path result);
    ~ResultFile();
    ResultFile(const ResultFile &) = delete;
    ResultFile &operator=(const ResultFile &) = delete;

    /// False when no temporary could be made (a folder without write permission, say).
    bool created() const { return !m_temporary.empty(); }
    const std::filesystem::path &temporary() const { return m_temporary; }
    const std::filesystem::path &result() const { return m_result; }

    /// Flushes the temporary to disk and renames it onto the result. False when that fails (the
    /// result name is a folder, say); the temporary then stays until `discard` or the object goes.
    bool commit();
    /// Removes the temporary, if it is still there.
    void discard();
    /// Forgets the temporary: someone else has given it a name.
    void release() { m_temporary.clear(); }

private:
    std::filesystem::path m_result;
    std::filesystem::path m_temporary;
};
