// Drives the string's editing, search and path functions with arbitrary bytes. The input is split
// at NUL bytes into a text, a search text and a replacement; the first byte of the
// input also picks the flags. Results are checked against the string's own invariants.
#include "toolkit/MOXTString.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

void checkAt(bool condition, int line)
{
    if (!condition)
    {
        fprintf(stderr, "check failed on line %d\n", line);
        abort();
    }
}

#define check(c) checkAt((c), __LINE__)

void checkInvariants(const CMOXTString& s)
{
    check(s.c_str() != nullptr);
    check(s.capacity() >= s.length() + 1);
    check(s.c_str()[s.length()] == '\0');
}

size_t countOccurrences(const std::string& text, const std::string& a)
{
    size_t count = 0;
    for (size_t p = text.find(a); p != std::string::npos; p = text.find(a, p + a.size()))
    {
        ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const uint8_t flags = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut1 = input.find('\0');
    const std::string text = input.substr(0, cut1);
    const std::string rest = cut1 == std::string::npos ? std::string() : input.substr(cut1 + 1);
    const size_t cut2 = rest.find('\0');
    const std::string a = rest.substr(0, cut2);
    const std::string tail = cut2 == std::string::npos ? std::string() : rest.substr(cut2 + 1);
    const std::string b = tail.substr(0, tail.find('\0'));
    const bool all = flags & 1;

    // Substitution: every non-overlapping occurrence (or the first) is replaced, left to right.
    CMOXTString s(text.c_str());
    s.substitute(a.c_str(), b.c_str(), all);
    checkInvariants(s);
    if (!a.empty() && !text.empty())
    {
        const size_t n = countOccurrences(text, a);
        const size_t replaced = all ? n : (n ? 1 : 0);
        check(s.length() == text.size() + replaced * b.size() - replaced * a.size());
    }
    if (!a.empty())
    {
        s.substitute(a[0], b.empty() ? 'x' : b[0], all);
        checkInvariants(s);
    }

    // Searches stay inside the text.
    const CMOXTString t(text.c_str());
    const size_t pos = flags >> 1;
    const size_t found = t.find(CMOXTString(a.c_str()), pos);
    check(found == CMOXTString::npos || found + a.size() <= t.length());
    check(t.find(a.c_str(), pos, a.size()) == CMOXTString::npos ||
          t.find(a.c_str(), pos, a.size()) < t.length());
    check(t.find_first_ofn(a.c_str(), pos, a.size()) == CMOXTString::npos ||
          t.find_first_ofn(a.c_str(), pos, a.size()) < t.length());
    check(t.find_next_occurance_of(a.c_str(), pos) <= t.length());
    // An empty search text gives the start position back, wherever it lies.
    const int previous = t.find_previous_occurance_of(a.c_str(), pos);
    check(previous < static_cast<int>(t.length()) || (a.empty() && previous == static_cast<int>(pos)));
    check(t.find_number_of(a.c_str(), pos) <= t.length());
    const size_t last = t.find_last_of(a.c_str(), pos);
    check(last == CMOXTString::npos || last < t.length());
    const size_t lastNot = t.find_last_not_of(a.c_str(), pos);
    check(lastNot == CMOXTString::npos || lastNot < t.length());
    (void)t.compare(pos % (t.length() + 1), flags, CMOXTString(a.c_str()), pos % (a.size() + 1), flags);

    // Path functions return pieces of the text.
    const CMOXTString extension = MOXTStringGetFileExtension(t);
    const CMOXTString directory = MOXTStringGetContainingDirectoryPath(t);
    const CMOXTString name = MOXTStringGetFileName(t);
    checkInvariants(extension);
    checkInvariants(directory);
    checkInvariants(name);
    check(extension.length() <= t.length() && directory.length() <= t.length() &&
          name.length() <= t.length());
    check(MOXTStringStripWhiteSpaceFromStartOf(t).length() <= t.length());
    check(MOXTStringStripWhiteSpaceFromEndOf(t).length() <= t.length());

    // Editing members keep the invariants.
    CMOXTString e(t);
    e.erase(pos % (t.length() + 2), flags % 7);
    checkInvariants(e);
    e.append(e, pos, flags);
    checkInvariants(e);
    CMOXTString lower(t);
    lower.toLower();
    lower.toUpper();
    checkInvariants(lower);
    CMOXTString formatted;
    formatted.format("%s|%zu", a.c_str(), pos);
    check(formatted.length() == a.size() + 1 + std::to_string(pos).size());
    return 0;
}
