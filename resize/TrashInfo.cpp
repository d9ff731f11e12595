/*
 * Builds the text of .trashinfo records. PercentEncodePath works byte by byte: unreserved ASCII
 * and '/' are kept, and every other byte becomes '%' with two uppercase hex digits. TrashInfoText
 * puts the encoded path and the local deletion time under the group line.
 */
#include "TrashInfo.h"

#include <array>

namespace {

// RFC 2396 unreserved characters, and '/' which separates the path's parts.
bool KeepsAsIs(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '-':
    case '_':
    case '.':
    case '!':
    case '~':
    case '*':
    case '\'':
    case '(':
    case ')':
    case '/':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string PercentEncodePath(std::string_view bytes)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (KeepsAsIs(c)) {
            encoded.push_back(ch);
        } else {
            encoded.push_back('%');
            // The high nibble comes first: a space (0x20) becomes "%20", and UTF-8 "é" (C3 A9)
            // becomes "%C3%A9".
            encoded.push_back(Hex[c >> 4]);
            encoded.push_back(Hex[c & 0x0F]);
        }
    }
    return encoded;
}

std::string TrashInfoText(std::string_view encodedPath, std::time_t deletedAt)
{
    std::tm local {};
    ::localtime_r(&deletedAt, &local);
    std::array<char, 32> date {};
    // The formatted date has 19 characters, so 32 leaves room for the terminator.
    std::strftime(date.data(), date.size(), "%Y-%m-%dT%H:%M:%S", &local);
    std::string text = "[Trash Info]\nPath=";
    text.append(encodedPath);
    text.append("\nDeletionDate=");
    text.append(date.data());
    text.push_back('\n');
    return text;
}
