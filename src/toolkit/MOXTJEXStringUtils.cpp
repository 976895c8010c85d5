/*
 * Joins stored lines into one text and replaces malloc'ed C strings, with the checks for bad input
 * placed before the caller's data is changed.
 */
#include "toolkit/MOXTJEXStringUtils.h"

#include <cstdlib>
#include <cstring>

bool ConcatenateLinesUntil(CMOXTString& out, int& line, const char* const* lines, unsigned lineCount,
                           const char* endTag)
{
    if (!lines || !endTag || line < 0)
    {
        return false;
    }
    unsigned end = static_cast<unsigned>(line);
    while (end < lineCount && strcmp(lines[end], endTag) != 0)
    {
        ++end;
    }
    // Also reached when line starts at or past lineCount.
    if (end >= lineCount)
    {
        return false;
    }
    // Joining line by line would reallocate on every line: size the text once.
    size_t total = out.length();
    for (unsigned i = static_cast<unsigned>(line); i < end; ++i)
    {
        // The extra 1 is for the line feed: "ab" and "c" add 3 + 2 = 5.
        total += strlen(lines[i]) + 1;
    }
    out.reserve(total);
    for (unsigned i = static_cast<unsigned>(line); i < end; ++i)
    {
        out.append(lines[i]);
        out.push_back('\n');
    }
    line = static_cast<int>(end);
    return true;
}

void MOXTJEXCreateStringCopy(char** target, const char* text)
{
    if (!target || !text)
    {
        return;
    }
    const size_t bytes = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(bytes));
    if (!copy)
    {
        return;
    }
    memcpy(copy, text, bytes);
    // Freed only after the copy, so text may point into the old string, and a failed malloc keeps
    // it.
    free(*target);
    *target = copy;
}
