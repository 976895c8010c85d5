#include "shader_editor/DefinesExtraction.h"

namespace
{
const std::vector<std::regex>& DirectivePatterns()
{
    static const std::vector<std::regex> patterns = {
        std::regex("#[[:space:]]*ifdef[[:space:]](.*)"),
        std::regex("#[[:space:]]*ifndef[[:space:]](.*)"),
        std::regex("#[[:space:]]*if[[:space:]](.*)"),
    };
    return patterns;
}

const std::regex& WordPattern()
{
    static const std::regex pattern("(\\w+)");
    return pattern;
}
} // namespace

std::set<std::string> CIDefinesExtraction::ProcessText(const std::string& text)
{
    return getDefines(getMainLines(text, DirectivePatterns()));
}

std::vector<std::string> CIDefinesExtraction::getMainLines(const std::string& text,
                                                           const std::vector<std::regex>& patterns)
{
    std::vector<std::string> rests;
    for (const std::regex& pattern : patterns)
    {
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        {
            const std::smatch& match = *it;
            for (std::size_t group = 1; group < match.size(); ++group)
                rests.push_back(match[group].str());
        }
    }
    return rests;
}

std::set<std::string> CIDefinesExtraction::getDefines(const std::vector<std::string>& lines)
{
    std::set<std::string> words;
    for (const std::string& line : lines)
    {
        const std::string part = line.substr(0, line.find('/'));
        if (part.empty())
            continue;
        for (std::sregex_iterator it(part.begin(), part.end(), WordPattern()), end; it != end; ++it)
            words.insert((*it)[1].str());
        words.erase("defined");
        words.erase("endif");
    }
    return words;
}
