/*
 * Maps ID3v1 genre codes to names and back through one constant table, in which a name's position
 * is its code. Name reads the table by index, and Code searches it for a name.
 */
#include "GenreNames.h"

#include <array>

namespace {

// Index = the genre byte at offset 127 of an ID3v1 record.
// clang-format off
constexpr std::array<std::string_view, GenreNames::Count> Names {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop",
    "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game",
    "Sound Clip", "Gospel", "Noise", "Alt. Rock", "Bass", "Soul", "Punk", "Space", "Meditative",
    "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial",
    "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40",
    "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave", "Psychedelic", "Rave",
    "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical",
    "Rock & Roll", "Hard Rock",
    // Later additions, 80-147.
    "Folk", "Folk/Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic",
    "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock",
    "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera",
    "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam",
    "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet",
    "Punk Rock", "Drum Solo", "Acapella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House",
    "Hardcore", "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap",
    "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian", "Cristian Rock", "Merengue",
    "Salsa", "Thrash Metal", "Anime", "JPop", "Synthpop",
};
// clang-format on

} // namespace

std::string_view GenreNames::Name(std::uint8_t code)
{
    // The bounds check turns codes 148-255 into an empty name. For example, 17 gives "Rock", and
    // 200 gives an empty view.
    return code < Names.size() ? Names[code] : std::string_view {};
}

std::uint8_t GenreNames::Code(std::string_view name)
{
    // This is a linear scan from code 0 upward, so the lowest matching code wins. Every index is
    // below 148, so the cast to uint8_t keeps its value.
    for (std::size_t code = 0; code < Names.size(); ++code) {
        // The comparison is exact, byte for byte: "rock" or " Rock" match nothing.
        if (Names[code] == name)
            return static_cast<std::uint8_t>(code);
    }
    // NoGenre (255) lies past the table, so Name(NoGenre) gives an empty name again.
    return NoGenre;
}
