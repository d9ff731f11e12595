/*
 * Decodes one UTF-8 sequence at a position. The lead byte fixes the length and the first bits, and
 * each continuation byte adds six more. The value is then checked against its shortest-form
 * minimum, U+10FFFF and the surrogate range. Any failure returns the lead byte alone as invalid,
 * one byte long. `at` must be below text.size(), since text[at] is read unchecked.
 */
#include "Utf8Character.h"

Utf8Character DecodeUtf8At(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const Utf8Character invalid { lead, 1, false };
    if (lead < 0x80)
        return { lead, 1, true };
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return invalid;
    }
    if (at + length > text.size())
        return invalid;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return invalid;
        value = (value << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, below the two-byte minimum 0x80, so it is an overlong form and invalid.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return invalid;
    return { value, length, true };
}
