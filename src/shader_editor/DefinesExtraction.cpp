/*
 * Pulls candidate define names out of shader source in two stages: getMainLines collects what
 * follows each preprocessor test, and getDefines splits those rests into distinct words.
 * ProcessText chains the two. No expression is evaluated, so the 2 in "#if VERSION > 2" comes out
 * as a word as well.
 */
#include "shader_editor/DefinesExtraction.h"

namespace
{
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Appends the rest of every test of the directive word, searching on after
// the end of each rest, as a regular-expression iterator over
// "#[[:space:]]*word[[:space:]](.*)" would.
void AppendRests(const std::string& text, const std::string& word, std::vector<std::string>* rests)
{
    std::size_t from = 0;
    while ((from = text.find('#', from)) != std::string::npos)
    {
        std::size_t at = from + 1;
        while (at < text.size() && IsSpace(text[at]))
            ++at;
        // The white space required after the word keeps "if" from matching "#ifdef". When at
        // equals text.size(), compare still accepts the position and reports a mismatch.
        if (text.compare(at, word.size(), word) != 0 || at + word.size() >= text.size() ||
            !IsSpace(text[at + word.size()]))
        {
            // Moves on by one character only, so that in "##if A" the second '#' is still tried.
            ++from;
            continue;
        }
        const std::size_t restStart = at + word.size() + 1;
        std::size_t restEnd = text.find_first_of("\r\n", restStart);
        if (restEnd == std::string::npos)
            restEnd = text.size();
        rests->push_back(text.substr(restStart, restEnd - restStart));
        from = restEnd;
    }
}
} // namespace

std::set<std::string> CIDefinesExtraction::ProcessText(const std::string& text)
{
    return getDefines(getMainLines(text));
}

std::vector<std::string> CIDefinesExtraction::getMainLines(const std::string& text)
{
    std::vector<std::string> rests;
    for (const char* word : {"ifdef", "ifndef", "if"})
        AppendRests(text, word, &rests);
    return rests;
}

std::set<std::string> CIDefinesExtraction::getDefines(const std::vector<std::string>& lines)
{
    std::set<std::string> words;
    for (const std::string& line : lines)
    {
        // Without a '/', find gives npos and the whole rest is kept. The cut drops a trailing
        // comment, but also the right side of a division: "A / B" yields only A.
        const std::string part = line.substr(0, line.find('/'));
        std::size_t at = 0;
        while (at < part.size())
        {
            if (!IsWordCharacter(part[at]))
            {
                ++at;
                continue;
            }
            const std::size_t start = at;
            while (at < part.size() && IsWordCharacter(part[at]))
                ++at;
            words.insert(part.substr(start, at - start));
        }
        // The operator is matched as a word like the names around it: "defined(FOO) && BAR" leaves
        // BAR and FOO.
        words.erase("defined");
        words.erase("endif");
    }
    return words;
}
