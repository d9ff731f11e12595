/*
 * Decides each file of an add from its name, the mode and, in mode 3, the user's answers.
 */
#include "EarlierResults.h"

#include "FileNames.h"

EarlierResults::Decision EarlierResults::next(
    const std::filesystem::path &fileName, const std::function<Answer()> &ask)
{
    if (!IsResizedFileName(fileName))
        return Decision::Add;
    // A plain Yes or No answers one file only, so the next result file asks again.
    if (!m_remembered && m_mode == 3) {
        m_answer = ask();
        m_remembered = m_answer == Answer::YesToAll || m_answer == Answer::NoToAll;
    }
    if (m_mode == 1)
        m_answer = Answer::NoToAll;
    else if (m_mode == 2)
        m_answer = Answer::YesToAll;

    switch (m_answer) {
    case Answer::Yes:
    case Answer::YesToAll:
        return Decision::Add;
    case Answer::No:
    case Answer::NoToAll:
        return Decision::Skip;
    case Answer::Other:
        break;
    }
    return Decision::PassOver;
}
