#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

/// Whether the files of one add join the list. Any file does, except results of an earlier run
/// (names ending in ".lite.mp3"): those join never, always, or as the user answers, and an answer
/// "to all" holds for the rest of the add.
class EarlierResults
{
public:
    /// The user's answer to the question about one file; Other for any answer but the four.
    enum class Answer { Yes, YesToAll, No, NoToAll, Other };
    enum class Decision {
        Add,
        Skip, // the user, or the mode, said no
        PassOver, // neither: a mode outside 1 to 3, or an answer that is none of the four
    };

    /// `addFilesMode` as the settings keep it: 1 never, 2 always, 3 ask.
    explicit EarlierResults(std::uint8_t addFilesMode)
        : m_mode(addFilesMode)
    { }

    /// The decision on the next file of the add; `ask` is called when the user must answer.
    Decision next(const std::filesystem::path &fileName, const std::function<Answer()> &ask);

private:
    std::uint8_t m_mode;
    bool m_remembered = false; // the last answer was one "to all"
    Answer m_answer = Answer::Other;
};
