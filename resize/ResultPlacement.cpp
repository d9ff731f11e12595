/*
 * Works out where mirrored results go and keeps them from clashing. Paths are split into
 * normalised components by Components and rebuilt by Join, so CommonRoot, MirroredTarget, RealPath
 * and IsLexicallyInside all compare whole components, never bare string prefixes. RestrictedName
 * rewrites one name for restricted file systems and measures its length in UTF-16 units decoded
 * with DecodeUtf8At. TargetCollisions keys each normalised target, by raw bytes or by case-folded
 * code points, to find earlier duplicates. Only ExistingTargetIsNewer and RealPath look at the
 * disk.
 */
#include "ResultPlacement.h"

#include "Utf8Character.h"

#include <algorithm>
#include <map>

#include <locale.h>
#include <sys/stat.h>
#include <wctype.h>

namespace fs = std::filesystem;

namespace {

// The components of a normalised path, without the empty one a trailing separator leaves.
std::vector<fs::path> Components(const fs::path &path)
{
    std::vector<fs::path> parts;
    // Normalising first means "/m/./A/../B/" gives the parts "/", "m" and "B"; the root "/" is a
    // part of its own.
    for (const fs::path &part : path.lexically_normal())
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

fs::path Join(const std::vector<fs::path> &parts, std::size_t count)
{
    fs::path joined;
    // A count of 0 gives an empty path, which CommonRoot returns when its sources share no first
    // part, as with "a/x" and "/b/y".
    for (std::size_t i = 0; i < count; ++i)
        joined /= parts[i];
    return joined;
}

// Windows counts name lengths in UTF-16 code units: two for a character above U+FFFF.
std::size_t Utf16Units(const Utf8Character &c)
{
    return c.valid && c.codePoint > 0xFFFF ? 2 : 1;
}

std::size_t Utf16Units(std::string_view text)
{
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character c = DecodeUtf8At(text, at);
        units += Utf16Units(c);
        at += c.bytes;
    }
    return units;
}

// The longest leading part of `text` that holds at most `units` UTF-16 code units, ending at a character.
std::string_view LeadingUnits(std::string_view text, std::size_t units)
{
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const Utf8Character c = DecodeUtf8At(text, at);
        // With units 3 and text "ab" followed by a character above U+FFFF, the count reaches 2
        // after "b"; the next would make it 4, so "ab" is returned.
        if (used + Utf16Units(c) > units)
            break;
        used += Utf16Units(c);
        at += c.bytes;
    }
    return text.substr(0, at);
}

void DropTrailingDotsAndBlanks(std::string &name)
{
    // "song. . " becomes "song".
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
}

constexpr std::size_t MaxNameUnits = 255;
constexpr std::string_view ForbiddenCharacters = "\\:*?\"<>|";

bool IsForbidden(unsigned char byte)
{
    // '/' is not in the list, since a single component cannot hold it.
    return (byte >= 0x01 && byte <= 0x1F) || byte == 0x7F
        || ForbiddenCharacters.find(static_cast<char>(byte)) != std::string_view::npos;
}

// towlower follows the C library's locale; the program's own may not know Unicode, so fold in C.UTF-8.
locale_t UnicodeLocale()
{
    // Made once, on the first call, and then shared; null when neither locale exists, and
    // FoldedCase then keeps non-ASCII characters unchanged.
    static const locale_t locale = [] {
        locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        if (made == nullptr)
            made = ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", nullptr);
        return made;
    }();
    return locale;
}

// A path's bytes with letters folded to lower case. Invalid bytes are kept apart from every character
// by placing them above the Unicode range.
std::u32string FoldedCase(std::string_view text)
{
    const locale_t locale = UnicodeLocale();
    std::u32string folded;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character c = DecodeUtf8At(text, at);
        at += c.bytes;
        if (!c.valid) {
            folded.push_back(0x110000 + c.codePoint);
        } else if (c.codePoint < 0x80) {
            // ASCII is folded by hand, so it still folds when no locale could be made.
            folded.push_back(
                c.codePoint >= 'A' && c.codePoint <= 'Z' ? c.codePoint + ('a' - 'A') : c.codePoint);
        } else if (locale != nullptr) {
            folded.push_back(static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c.codePoint), locale)));
        } else {
            folded.push_back(c.codePoint);
        }
    }
    return folded;
}

} // namespace

fs::path CommonRoot(const std::vector<fs::path> &sources)
{
    if (sources.empty())
        return {};
    // The shared count only shrinks: "/m/A/x.mp3" and "/m/A/B/y.mp3" share the three parts "/",
    // "m" and "A", giving "/m/A".
    const std::vector<fs::path> first = Components(sources.front().parent_path());
    std::size_t shared = first.size();
    for (const fs::path &source : sources) {
        const std::vector<fs::path> folder = Components(source.parent_path());
        std::size_t same = 0;
        while (same < std::min(shared, folder.size()) && first[same] == folder[same])
            ++same;
        shared = same;
    }
    return Join(first, shared);
}

fs::path MirroredTarget(
    const fs::path &source, const fs::path &root, const fs::path &targetFolder, FileSystemKind kind)
{
    const std::vector<fs::path> sourceParts = Components(source);
    const std::vector<fs::path> rootParts = Components(root);
    // A source equal to the root, or one lying outside it, gives nothing: at least one part must
    // lie below the root.
    if (sourceParts.size() <= rootParts.size()
        || !std::equal(rootParts.begin(), rootParts.end(), sourceParts.begin()))
        return {};
    fs::path target = targetFolder;
    for (std::size_t i = rootParts.size(); i < sourceParts.size(); ++i)
        target /= kind.restrictsNames ? fs::path(RestrictedName(sourceParts[i].native())) : sourceParts[i];
    return target;
}

std::string RestrictedName(std::string_view name)
{
    std::string mapped(name);
    // Bytes of multibyte UTF-8 characters are all 0x80 or above, so they never match and stay
    // whole.
    for (char &c : mapped)
        if (IsForbidden(static_cast<unsigned char>(c)))
            c = '_';
    DropTrailingDotsAndBlanks(mapped);

    if (Utf16Units(mapped) > MaxNameUnits) {
        const std::string extension = fs::path(mapped).extension().native();
        const std::size_t extensionUnits = Utf16Units(extension);
        // For a ".mp3" extension (4 units) the stem is cut to 251 units; when the extension alone
        // fills 255 or more, the whole name is cut and the extension's end is lost.
        if (extensionUnits < MaxNameUnits) {
            const std::string_view stem
                = std::string_view(mapped).substr(0, mapped.size() - extension.size());
            mapped = std::string(LeadingUnits(stem, MaxNameUnits - extensionUnits)) + extension;
        } else {
            mapped = std::string(LeadingUnits(mapped, MaxNameUnits));
        }
        // Cutting can expose new trailing dots or blanks, so they are dropped again.
        DropTrailingDotsAndBlanks(mapped);
    }
    // A name such as "..." is left empty by the drop and becomes "_".
    return mapped.empty() ? std::string("_") : mapped;
}

std::vector<std::optional<std::size_t>> TargetCollisions(
    const std::vector<fs::path> &targets, bool ignoresCase)
{
    std::vector<std::optional<std::size_t>> collisions(targets.size());
    std::map<std::u32string, std::size_t> firstOfName;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Normalised, so "a/./b" and "a/b" collide; links are not resolved.
        const std::string normal = targets[i].lexically_normal().native();
        std::u32string key;
        if (ignoresCase) {
            key = FoldedCase(normal);
        } else {
            // Without case folding, each byte becomes one element, so both kinds of key share one
            // map.
            for (const unsigned char byte : normal)
                key.push_back(byte);
        }
        // Each later duplicate points at the first of its name: three equal targets give nothing,
        // 0 and 0.
        const auto [found, inserted] = firstOfName.emplace(std::move(key), i);
        if (!inserted)
            collisions[i] = found->second;
    }
    return collisions;
}

bool ExistingTargetIsNewer(const fs::path &target, const fs::path &source)
{
    struct stat targetStat
    {
    };
    struct stat sourceStat
    {
    };
    // lstat, so a link at the target, or no file at all, never counts as newer.
    if (::lstat(target.c_str(), &targetStat) != 0 || !S_ISREG(targetStat.st_mode))
        return false;
    if (::stat(source.c_str(), &sourceStat) != 0)
        return false;
    const timespec &t = targetStat.st_mtim;
    const timespec &s = sourceStat.st_mtim;
    return t.tv_sec > s.tv_sec || (t.tv_sec == s.tv_sec && t.tv_nsec > s.tv_nsec);
}

bool IsInside(const fs::path &path, const fs::path &folder)
{
    // Both paths are resolved, so a link that leads into `folder` counts as inside it.
    return IsLexicallyInside(RealPath(path), RealPath(folder));
}

fs::path RealPath(const fs::path &path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error)
        absolute = path;
    // When resolving fails, the absolute path is normalised lexically instead.
    fs::path real = fs::weakly_canonical(absolute, error);
    if (error)
        real = absolute.lexically_normal();
    const std::vector<fs::path> parts = Components(real);
    return Join(parts, parts.size());
}

bool IsLexicallyInside(const fs::path &path, const fs::path &folder)
{
    const std::vector<fs::path> pathParts = Components(path);
    const std::vector<fs::path> folderParts = Components(folder);
    // "/m/Ab" is not inside "/m/A", because "Ab" and "A" differ as parts; an empty folder has no
    // parts and so leads every path.
    return folderParts.size() <= pathParts.size()
        && std::equal(folderParts.begin(), folderParts.end(), pathParts.begin());
}
