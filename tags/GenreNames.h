#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

/// The ID3v1 genre list in its common extended form: the 80 genres of the original definition
/// (codes 0-79) and the 68 later additions (80-147). Names are matched byte for byte, so each
/// entry keeps its historical spelling ("Alt. Rock", "Cristian Rock", "JPop", ...).
class GenreNames
{
public:
    static constexpr std::size_t Count = 148;
    /// The code that stands for "no genre" when a name is not in the table.
    static constexpr std::uint8_t NoGenre = 255;

    /// The name of a genre code; empty for the codes 148-255, which name no genre.
    static std::string_view Name(std::uint8_t code);
    /// The lowest code whose name equals `name` exactly (case counts, no trimming), or NoGenre.
    static std::uint8_t Code(std::string_view name);
};
