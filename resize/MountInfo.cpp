#include "MountInfo.h"

#include "ResultPlacement.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// mountinfo writes a blank, a tab, a newline and a backslash inside a field as \040, \011, \012 and \134.
std::string Unescaped(std::string_view field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            text.push_back(static_cast<char>(
                ((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            text.push_back(field[i]);
        }
    }
    return text;
}

std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at)
            fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

// The names FUSE drivers for Windows disks go by, as a subtype ("fuseblk.ntfs-3g") or as the source.
constexpr std::array<std::string_view, 6> WindowsFuseDrivers
    = { "ntfs-3g", "lowntfs-3g", "ntfs", "exfat", "exfat-fuse", "fusefat" };

bool IsWindowsFuseDriver(std::string_view name)
{
    return std::find(WindowsFuseDrivers.begin(), WindowsFuseDrivers.end(), name) != WindowsFuseDrivers.end();
}

constexpr std::array<std::string_view, 5> WindowsKernelTypes = { "vfat", "msdos", "exfat", "ntfs", "ntfs3" };

} // namespace

MountInfo MountInfo::Parse(std::string_view text)
{
    // ID parentID major:minor root mountPoint options [optional fields…] - type source superOptions
    MountInfo info;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::vector<std::string_view> fields = Fields(text.substr(at, end - at));
        at = end + 1;
        const auto separator = std::find(fields.begin() + std::min<std::ptrdiff_t>(6, std::ssize(fields)),
            fields.end(), std::string_view("-"));
        if (std::distance(separator, fields.end()) < 3)
            continue;
        MountEntry mount;
        mount.mountPoint = Unescaped(fields[4]);
        mount.type = Unescaped(separator[1]);
        mount.source = Unescaped(separator[2]);
        if (std::distance(separator, fields.end()) > 3)
            mount.superOptions = Unescaped(separator[3]);
        info.m_mounts.push_back(std::move(mount));
    }
    return info;
}

MountInfo MountInfo::ReadOwn()
{
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

const MountEntry *MountInfo::MountOf(const fs::path &realPath) const
{
    const MountEntry *best = nullptr;
    std::ptrdiff_t bestDepth = -1;
    for (const MountEntry &mount : m_mounts) {
        if (!IsLexicallyInside(realPath, mount.mountPoint))
            continue;
        const fs::path normal = mount.mountPoint.lexically_normal();
        const std::ptrdiff_t depth
            = std::count_if(normal.begin(), normal.end(), [](const fs::path &part) { return !part.empty(); });
        // Equal depth: a later mount on the same point hides the earlier one.
        if (depth >= bestDepth) {
            best = &mount;
            bestDepth = depth;
        }
    }
    return best;
}

FileSystemKind MountInfo::KindOf(const fs::path &path) const
{
    const MountEntry *mount = MountOf(RealPath(path));
    return mount != nullptr ? KindOfMount(*mount) : FileSystemKind {};
}

FileSystemKind MountInfo::KindOfMount(const MountEntry &mount)
{
    bool windows = std::find(WindowsKernelTypes.begin(), WindowsKernelTypes.end(), mount.type)
        != WindowsKernelTypes.end();
    const std::string_view type = mount.type;
    const std::size_t dot = type.find('.');
    const std::string_view base = type.substr(0, dot);
    const std::string_view subtype
        = dot == std::string_view::npos ? std::string_view() : type.substr(dot + 1);
    if (base == "fuse" || base == "fuseblk")
        windows = IsWindowsFuseDriver(subtype)
            || IsWindowsFuseDriver(mount.source)
            // ntfs-3g lists itself as a bare "fuseblk" mounted from the device; the other FUSE drivers
            // on a block device are rare, and a needless mapping only renames, where a missing one
            // makes the writes fail.
            || type == "fuseblk";
    return { windows, windows };
}
