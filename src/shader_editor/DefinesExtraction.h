#pragma once

#include <set>
#include <string>
#include <vector>

/**
 * Scan of a shader text's preprocessor tests (ifdef, ifndef, if) for the names
 * a user may want to override. The scan needs no window; the define-override
 * dialog reaches it under its own name.
 *
 * A test is a '#', any white space (line feeds included), the directive word
 * and one white-space character; its rest runs to the end of that line. The
 * text is scanned by hand rather than with the standard library's regular
 * expressions, whose recursion overflows the stack on a long line.
 */
class CIDefinesExtraction
{
public:
    /** Every word of every test's rest, without "defined" and "endif". */
    static std::set<std::string> ProcessText(const std::string& text);
    /** The rests of the tests: all ifdef rests in text order, then the ifndef
     * rests, then the if rests. */
    static std::vector<std::string> getMainLines(const std::string& text);
    /** The words (runs of letters, digits and '_') of the rests, each rest cut
     * at its first '/'. */
    static std::set<std::string> getDefines(const std::vector<std::string>& lines);
};
