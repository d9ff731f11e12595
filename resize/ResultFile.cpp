#include "ResultFile.h"

#include "TemporaryFile.h"

#include <fcntl.h>
#include <unistd.h>

ResultFile::ResultFile(std::filesystem::path result)
    : m_result(std::move(result))
{
    const int fd = CreateTemporaryBeside(
        m_result, "." + m_result.filename().string() + ".", ".part", 0666, m_temporary);
    if (fd >= 0)
        ::close(fd);
}

ResultFile::~ResultFile()
{
    discard();
}

// Not a ReplacementFile: the encoder writes the temporary, and the tag rewrite replaces it, by name.
bool ResultFile::commit()
{
    if (m_temporary.empty())
        return false;
    const int fd = ::open(m_temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    if (!flushed || ::rename(m_temporary.c_str(), m_result.c_str()) != 0)
        return false;
    m_temporary.clear();
    SyncFolder(m_result.parent_path());
    return true;
}

void ResultFile::discard()
{
    if (m_temporary.empty())
        return;
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
}
