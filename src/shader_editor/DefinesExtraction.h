#pragma once

#include <regex>
#include <set>
#include <string>
#include <vector>

/**
 * Scan of a shader text's preprocessor tests (ifdef, ifndef, if) for the names
 * a user may want to override. The scan needs no window; the define-override
 * dialog reaches it under its own name.
 */
class CIDefinesExtraction
{
public:
    /** Every word of every test's rest, without "defined" and "endif". */
    static std::set<std::string> ProcessText(const std::string& text);
    /** The rests of the lines the patterns match: all matches of the first
     * pattern in text order, then those of the second, and so on. */
    static std::vector<std::string> getMainLines(const std::string& text,
                                                 const std::vector<std::regex>& patterns);
    /** The words of the rests, each rest cut at its first '/'. */
    static std::set<std::string> getDefines(const std::vector<std::string>& lines);
};
