#pragma once

#include <cstddef>
#include <string_view>

/// One character of UTF-8 text, or one byte that starts none.
struct Utf8Character
{
    char32_t codePoint; // the byte's value when not valid
    std::size_t bytes;
    bool valid;
};

/// The character at `at`. Overlong forms, surrogates and values above U+10FFFF are not characters:
/// their first byte then stands alone, as an invalid byte.
Utf8Character DecodeUtf8At(std::string_view text, std::size_t at);
