/*
 * Pins down, one behaviour per test, what callers of CMOXTString and its free helper functions may
 * rely on: exact buffer sizes, the treatment of null and empty arguments, and the results of
 * searches that miss. Each test builds its own strings, so no state passes between tests and their
 * order does not matter. Text is mostly checked through a helper that reads the stored length,
 * while capacity is checked separately. Larger groups of cases sit in tables whose loops attach
 * the row's label or input to a failure.
 */
#include "toolkit/MOXTString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace
{

// The check macros take their arguments by reference, so they bind to this copy rather than to the
// class constant. The last test binds the class constant itself.
const size_t npos = CMOXTString::npos;

// Copies by length rather than up to the terminator, so NULs inside the text take part in a
// comparison. The padding check on erase depends on this.
std::string bytes(const CMOXTString& s)
{
    return std::string(s.c_str(), s.length());
}

// One call's result beside what it should be, named for the failure message.
template <typename T> struct Outcome
{
    // The call under test runs while its table is being initialised, so every call in a table has
    // finished before the first row is checked.
    T got, expected;
    const char* what;
};

} // namespace

TEST(MOXTString, ConstructionCapacitiesAreExact)
{
    CMOXTString empty;
    EXPECT_EQ(empty.length(), 0u);
    // Capacity counts the terminator, so even an empty string reports 1 and "hello" reports 5 + 1
    // = 6.
    EXPECT_EQ(empty.capacity(), 1u);
    EXPECT_EQ(empty.c_str()[0], '\0');

    EXPECT_EQ(CMOXTString("hello").capacity(), 6u);
    EXPECT_EQ(CMOXTString("hello", 3).capacity(), 4u);
    EXPECT_EQ(CMOXTString('x').capacity(), 2u);
    EXPECT_EQ(CMOXTString(4, 'z').capacity(), 5u);
    EXPECT_EQ(bytes(CMOXTString(4, 'z')), "zzzz");

    // The cast selects the const char* constructor, which takes null as empty text.
    CMOXTString nullText(static_cast<const char*>(nullptr));
    EXPECT_TRUE(nullText.empty());
    EXPECT_EQ(nullText.capacity(), 1u);

    CMOXTString source("abcdef");
    // The arguments are start and count: three characters from index 2 give "cde", in a block of 4
    // rather than the source's 7.
    CMOXTString part(source, 2, 3);
    EXPECT_EQ(bytes(part), "cde");
    EXPECT_EQ(part.capacity(), 4u);
    CMOXTString copy(source);
    EXPECT_EQ(copy.capacity(), 7u);
    EXPECT_NE(copy.c_str(), source.c_str());
    EXPECT_EQ(CMOXTString().max_size(), 2147483647u);
    // The cast follows the width of size_t, so the value compared is the largest size_t on the
    // platform.
    EXPECT_EQ(npos, static_cast<size_t>(18446744073709551615ull));
}

TEST(MOXTString, AssignReusesBufferOnlyWhenSmallerThanCapacity)
{
    CMOXTString s("abcdefgh"); // capacity 9
    s.assign("xy");
    EXPECT_EQ(s.capacity(), 9u);
    EXPECT_EQ(bytes(s), "xy");
    s.assign("12345678"); // 8 < 9: reused
    EXPECT_EQ(s.capacity(), 9u);
    // Nine characters need ten bytes with the terminator, which is why a length equal to the
    // capacity cannot reuse the block.
    s.assign("123456789"); // 9 is not < 9: exact new block
    EXPECT_EQ(s.capacity(), 10u);
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.empty());

    CMOXTString one("a"); // capacity 2
    one = 'q';
    EXPECT_EQ(one.capacity(), 2u);
    CMOXTString none; // capacity 1
    // One character is not less than capacity 1, so this needs a new block of 2, while the string
    // above already had room.
    none = 'q';
    EXPECT_EQ(none.capacity(), 2u);
    EXPECT_EQ(bytes(none), "q");

    CMOXTString self("abcdef");
    // Source and target are the same object, so "cdef" must be preserved while the buffer it sits
    // in is being rewritten.
    self.assign(self, 2, npos);
    EXPECT_EQ(bytes(self), "cdef");
    self = self;
    EXPECT_EQ(bytes(self), "cdef");
    self.assign(3, '-');
    EXPECT_EQ(bytes(self), "---");
}

TEST(MOXTString, AppendGrowsExactly)
{
    CMOXTString s("abc");
    EXPECT_EQ(s.capacity(), 4u);
    // 3 + 5 characters and a terminator make 9. Growth leaves no spare room, so a run of single
    // appends can reallocate each time.
    s.append("defgh");
    EXPECT_EQ(s.capacity(), 9u);
    EXPECT_EQ(bytes(s), "abcdefgh");
    s.append(static_cast<const char*>(nullptr));
    EXPECT_EQ(bytes(s), "abcdefgh");

    CMOXTString p("ab");
    p.push_back('c');
    EXPECT_EQ(p.capacity(), 4u);
    p += 'd';
    p += "ef";
    p += CMOXTString("g");
    p.append(2, '!');
    EXPECT_EQ(bytes(p), "abcdefg!!");

    // Appending a part of the string to itself survives the reallocation.
    CMOXTString self("xyz");
    self.append(self);
    EXPECT_EQ(bytes(self), "xyzxyz");
    // The argument is a bare pointer into the string's own block. Its two characters, "yz", must
    // be read before that block is released.
    self.append(self.c_str() + 1, 2);
    EXPECT_EQ(bytes(self), "xyzxyzyz");
}

TEST(MOXTString, AppendSubstringCutsAtTheEnd)
{
    struct Case
    {
        // A count past the end is cut, so (2, 100) adds "cd". A start at the length, 4, or beyond
        // it, 5, adds nothing and does not throw.
        size_t pos, n;
        const char* expected;
    } cases[] = {{1, 2, "=bc"}, {2, 100, "=cd"}, {4, 1, "="}, {5, 1, "="}, {0, npos, "=abcd"}};
    const CMOXTString source("abcd");
    for (const Case& c : cases)
    {
        CMOXTString s("=");
        s.append(source, c.pos, c.n);
        EXPECT_EQ(bytes(s), c.expected) << c.pos << "," << c.n;
    }
}

TEST(MOXTString, ClearResizeReserveErase)
{
    CMOXTString s;
    // The argument counts characters without the terminator, so 99 yields a capacity of 100.
    s.reserve(99);
    EXPECT_EQ(s.capacity(), 100u);
    s.assign("hello");
    CMOXTString cut(s);
    // Reserved explicitly so the capacity check after the shrink does not depend on what the copy
    // started with.
    cut.reserve(99);
    cut.resize(2);
    EXPECT_EQ(cut.capacity(), 100u);
    EXPECT_EQ(bytes(cut), "he");
    // Unlike shrinking with resize, which keeps the block, clear drops the capacity from 100 to 1.
    // Code that wants to keep a reserved buffer must not empty it this way.
    s.clear();
    EXPECT_EQ(s.capacity(), 1u);
    EXPECT_TRUE(s.empty());

    CMOXTString r("ab");
    r.reserve(1); // below the capacity: nothing
    EXPECT_EQ(r.capacity(), 3u);
    r.resize(5, 'x');
    EXPECT_EQ(r.capacity(), 6u);
    EXPECT_EQ(bytes(r), "abxxx");

    CMOXTString e("abcdef");
    e.erase(1, 2);
    EXPECT_EQ(bytes(e), "adef");
    EXPECT_EQ(e.length(), 4u);
    CMOXTString tail("abcdef");
    tail.erase(3, 3); // reaches the end: cut at pos
    EXPECT_EQ(bytes(tail), "abc");
    CMOXTString pad("abc");
    // When the erased range reaches the end, the length becomes pos. With pos 8 on three
    // characters that lengthens the text, and five NULs fill the gap.
    pad.erase(8, npos);
    EXPECT_EQ(pad.length(), 8u);
    EXPECT_EQ(bytes(pad), std::string("abc\0\0\0\0\0", 8));
    EXPECT_EQ(pad.c_str()[8], '\0');
}

// A search that misses hands npos to erase. The one-argument call must treat that as nothing to
// do, since under the rule of cutting at pos it would ask for a length of npos.
TEST(MOXTString, FailedSearchErasesNothing)
{
    CMOXTString s("no comment here");
    s.erase(s.find('#'));
    EXPECT_EQ(bytes(s), "no comment here");
    // The '#' is at index 6, so the six characters before it stay, including the trailing space.
    CMOXTString cut("value # note");
    cut.erase(cut.find('#'));
    EXPECT_EQ(bytes(cut), "value ");
}

// Sizes this large wrap in plain arithmetic: npos plus a terminator is 0, and 3 + (npos - 1) is 1.
// They must be refused before a block is sized from such a sum.
TEST(MOXTString, SizesThatCannotBeHeldAreRefused)
{
    CMOXTString s("abc");
    EXPECT_THROW(s.resize(npos), std::length_error);
    EXPECT_THROW(s.reserve(npos), std::length_error);
    EXPECT_THROW(s.assign(npos, 'x'), std::length_error);
    EXPECT_THROW(s.append(npos - 1, 'x'), std::length_error);
    EXPECT_THROW(CMOXTString(npos, 'x'), std::length_error);
    EXPECT_EQ(bytes(s), "abc"); // a refused grow keeps the text
    EXPECT_EQ(s.capacity(), 4u);
}

TEST(MOXTString, Substrings)
{
    const CMOXTString s("abcdef");
    EXPECT_EQ(bytes(s.substr(2)), "cdef");
    EXPECT_EQ(bytes(s.substr(1, 2)), "bc");
    EXPECT_EQ(s.substr(1, 2).capacity(), 3u);
    EXPECT_EQ(bytes(s.left(2)), "ab");
    EXPECT_EQ(bytes(s.left(10)), "abcdef");
    EXPECT_EQ(bytes(s.right(2)), "ef");
    EXPECT_EQ(bytes(s.right(6)), "abcdef");
    char out[8];
    memset(out, '#', sizeof out);
    // The arguments are count, then start. Three characters remain from index 3, yet the result is
    // the 5 requested, so it does not tell how many were written. The '#' left in out[3] shows
    // that no terminator is added.
    EXPECT_EQ(s.copy(out, 5, 3), 5u);
    EXPECT_EQ(std::string(out, 4), "def#");
}

TEST(MOXTString, WholeStringComparisonsUseStrcmp)
{
    const CMOXTString abc("abc");
    const CMOXTString abcdef("abcdef");
    // Just the sign is checked, because strcmp promises no particular magnitude. The positional
    // forms are held to exactly -1, 0 or 1.
    EXPECT_LT(abc.compare(abcdef), 0);
    EXPECT_EQ(abc.compare("abc"), 0);
    EXPECT_TRUE(abc == "abc");
    // Null is accepted here and compares unequal to this non-empty text instead of being
    // dereferenced.
    EXPECT_FALSE(abc == static_cast<const char*>(nullptr));
    EXPECT_TRUE(abc != static_cast<const char*>(nullptr));
    EXPECT_TRUE(abc != abcdef);
    EXPECT_TRUE(abc < abcdef);
    EXPECT_TRUE(abc == CMOXTString("abc"));

    // strcmp takes bytes as unsigned: 200 sorts after 'a'.
    const CMOXTString high("\xC8");
    EXPECT_GT(high.compare("a"), 0);
    // The positional forms take them as signed: 200 sorts before 'a'.
    EXPECT_EQ(high.compare(0, 1, "a"), -1);
}

TEST(MOXTString, PositionalCompareForms)
{
    const CMOXTString abc("abc");
    const CMOXTString abcdef("abcdef");
    // Without a range of its own, the other text is read from its start and cut to the same n, so
    // compare(1, 2, abcdef) sets "bc" against "ab" and gives 1. A count past the end is clipped,
    // and when the shared characters match, the shorter part is smaller.
    const Outcome<int> cases[] = {
        {abc.compare(0, 3, abcdef), 0, "other cut to n"},
        {abc.compare(0, 2, abcdef), 0, "both cut to 2"},
        {abc.compare(1, 2, abcdef), 1, "'bc' vs 'ab'"},
        {abc.compare(0, 3, abcdef, 3, 3), -1, "'abc' vs 'def'"},
        {abc.compare(1, 5, abcdef, 1, 2), 0, "'bc' vs 'bc'"},
        {abc.compare(0, 3, abcdef, 0, 6), -1, "shorter part is smaller"},
        {abc.compare(0, 3, "ab"), 1, "longer part is greater"},
        {abc.compare(0, 3, "abcd", 3), 0, "n2 cuts the C string"},
        {abc.compare(3, 3, ""), 0, "empty against empty"},
    };
    for (const Outcome<int>& c : cases)
    {
        EXPECT_EQ(c.got, c.expected) << c.what;
    }
}

// Callers must know each function's way of reporting a miss: the find functions here return npos,
// the counting ones 0, and find_next_occurance_of the text length, which can serve directly as an
// end bound.
TEST(MOXTString, SearchFamilyTable)
{
    const CMOXTString abc("abc");
    const CMOXTString path("a/b\\c");
    // Repeated letters make direction and offset visible. For find_last_of, pos counts back from
    // the end but the result counts from the front: with length 5 and pos 1 the walk starts at
    // index 3 and meets 'b' at index 1.
    const CMOXTString abcab("abcab");
    // Empty arguments differ by function: an empty CMOXTString is not found, n = 0 matches the
    // first character, and an empty set for find_first_not_of gives pos. The ofn form matches a
    // run of n characters, whereas first_of matches any one character of a set.
    const Outcome<size_t> cases[] = {
        {abc.find(CMOXTString(), 0), npos, "empty CMOXTString never found"},
        {abc.find(CMOXTString("bc"), 0), 1, "find string"},
        {abc.find(CMOXTString("bc"), 2), npos, "find string past start"},
        {abc.find(CMOXTString("abcd"), 0), npos, "longer than text"},
        {abc.find("bcx", 0, 2), 1, "first n chars of s"},
        {abc.find("bc", 0, 5), npos, "length < n"},
        {abcab.find("ab", 1, 4), 3, "shorter s matches at the very end"},
        {abcab.find("bx", 0, 0), 1, "n = 0 matches the first character"},
        {abc.find(static_cast<const char*>(nullptr), 0, 1), npos, "null s"},
        {abcab.find_first_ofn("ab", 1, 2), 3, "ofn found"},
        {abcab.find_first_ofn("abz", 1, 3), npos, "ofn stops when it would pass the end"},
        {abcab.find_first_ofn("cz", 0, 1), 2, "ofn n = 1 is the first character"},
        {abc.find_first_ofn("a", 0, 4), npos, "ofn n beyond length"},
        {abc.find_first_of('z', 0), npos, "first_of char missing"},
        {abc.find_first_of("zc", 0), 2, "first_of set"},
        {abc.find_first_of("", 0), npos, "first_of empty set"},
        {abc.find_first_of("cb", 0, 1), 2, "first_of n bytes"},
        {abc.find_first_of("a", 3), npos, "first_of start out of range"},
        {abc.find_first_not_of('a', 0), 1, "first_not_of char"},
        {abc.find_first_not_of("", 1), 1, "first_not_of empty set gives pos"},
        {abc.find_first_not_of("abc", 0), npos, "first_not_of all in set"},
        {abc.find_first_not_of(CMOXTString("ab"), 0), 2, "first_not_of string set"},
        {path.find_last_of("/\\", 0), 3, "last separator"},
        {abc.find_last_of("/\\", 0), npos, "no separator"},
        {abcab.find_last_of('a', 0), 3, "last_of char"},
        {abcab.find_last_of('b', 1), 1, "last_of counts pos from the end"},
        {abcab.find_last_of('a', 5), npos, "last_of pos >= length"},
        {abc.find_last_of("", 0), npos, "last_of empty set"},
        {abcab.find_last_not_of("b", 0), 3, "last_not_of"},
        {abcab.find_last_not_of("", 1), 3, "last_not_of empty set gives start"},
        {abcab.find_number_of('a', 0), 2, "count char"},
        {abcab.find_number_of('a', 1), 1, "count char from pos"},
        {CMOXTString("aaaa").find_number_of("aa", 0), 3, "overlapping occurrences"},
        {abcab.find_number_of("", 1), 4, "empty s counts length - pos"},
        {abcab.find_number_of("ab", 9), 0, "count out of range"},
        {abc.find_next_occurance_of('z', 0), 3, "next: length when missing"},
        {abc.find_next_occurance_of("", 1), 1, "next: empty s gives pos"},
        {abc.find_next_occurance_of("bc", 0), 1, "next found"},
        {abc.find_next_occurance_of("c", 7), 3, "next: start out of range"},
        {abc.find_next_occurance_of(CMOXTString("cd"), 0), 3, "next: would pass the end"},
    };
    for (const Outcome<size_t>& c : cases)
    {
        EXPECT_EQ(c.got, c.expected) << c.what;
    }
}

TEST(MOXTString, PreviousOccurrenceNeverExaminesPositionZero)
{
    const CMOXTString abc("abc");
    const CMOXTString abab("abab");
    // The walk goes down from pos and stops after index 1, so -1 does not prove absence: 'a' in
    // "abc" is missed from pos 2. A caller that cares about index 0 must test it separately. The
    // result is an int, hence -1 and not npos.
    const Outcome<int> cases[] = {
        {abc.find_previous_occurance_of('a', 2), -1, "position 0 skipped"},
        {abc.find_previous_occurance_of('b', 2), 1, "found walking down"},
        {abc.find_previous_occurance_of('c', 10), 2, "positions past the end skipped"},
        {abc.find_previous_occurance_of('b', 0), -1, "pos 0"},
        {abab.find_previous_occurance_of("ab", 3), 2, "string found"},
        {abab.find_previous_occurance_of("ab", 1), -1, "only at 0"},
        {abab.find_previous_occurance_of("", 2), 2, "empty s gives pos"},
        {abab.find_previous_occurance_of("", 0), -1, "empty s at pos 0"},
        {abab.find_previous_occurance_of("bx", 3, 1), 3, "n bytes"},
        {abab.find_previous_occurance_of(CMOXTString("ba"), 3), 1, "CMOXTString form"},
    };
    for (const Outcome<int>& c : cases)
    {
        EXPECT_EQ(c.got, c.expected) << c.what;
    }
}

TEST(MOXTString, FormatMeasuresThenFillsExactly)
{
    CMOXTString s("old text that is long");
    const size_t oldCapacity = s.capacity();
    // The call both rewrites s and returns the text. The returned string has an exact block of 7,
    // while s keeps its larger one.
    CMOXTString copy = s.format("%s-%03d", "id", 7);
    EXPECT_EQ(bytes(s), "id-007");
    EXPECT_EQ(s.capacity(), oldCapacity); // fits: buffer reused
    EXPECT_EQ(bytes(copy), "id-007");
    EXPECT_EQ(copy.capacity(), 7u);

    CMOXTString small;
    small.format("%d", 123456);
    EXPECT_EQ(bytes(small), "123456");
    EXPECT_EQ(small.capacity(), 7u);

    CMOXTString positional;
    // Numbered arguments have their own function; %2$s takes the second argument, so the words
    // come out in reverse order.
    positional.formatPositional("%2$s %1$s", "world", "hello");
    EXPECT_EQ(bytes(positional), "hello world");

    // Zero padding gives 499 zeros and a 1, showing that long output is neither cut nor given
    // spare room.
    const CMOXTString big = MOXTStringFromFormattedStr("%0500d", 1);
    EXPECT_EQ(big.length(), 500u);
    EXPECT_EQ(big.capacity(), 501u);
    EXPECT_EQ(bytes(MOXTStringFromFormattedStrPositional("%1$s%1$s", "ab")), "abab");
    EXPECT_TRUE(MOXTStringFromFormattedStr("%s", "").empty());
}

TEST(MOXTString, SubstituteTable)
{
    struct Case
    {
        // Scanning resumes after each replacement, so "aa" with "a" to "aa" ends at "aaaa" instead
        // of growing without end. Matches are taken from the left without overlap: "aaa" with "aa"
        // to "b" gives "ba". A null b deletes, a null a changes nothing, and an empty a inserts
        // once at the front even when all is set.
        const char* text;
        const char* a;
        const char* b;
        bool all;
        const char* expected;
    } cases[] = {
        {"aaa", "a", "b", false, "baa"},
        {"aaa", "a", "b", true, "bbb"},
        {"abab", "ab", "x", true, "xx"},
        {"aa", "a", "aa", true, "aaaa"},
        {"aaa", "aa", "b", true, "ba"},
        {"xyz", "q", "b", true, "xyz"},
        {"a.b.c", ".", nullptr, true, "abc"},
        {"abc", nullptr, "z", true, "abc"},
        {"", "a", "b", true, ""},
        {"abc", "", "-", false, "-abc"},
        {"abc", "", "-", true, "-abc"},
        {"abcabc", "bc", "BCD", false, "aBCDabc"},
    };
    for (const Case& c : cases)
    {
        CMOXTString s(c.text);
        s.substitute(c.a, c.b, c.all);
        EXPECT_EQ(bytes(s), c.expected) << c.text << " / " << (c.a ? c.a : "null");
    }

    CMOXTString chars("aaa");
    chars.substitute('a', 'b', false);
    EXPECT_EQ(bytes(chars), "baa");
    chars.substitute('a', 'b', true);
    EXPECT_EQ(bytes(chars), "bbb");

    // The arguments may point into the string itself.
    CMOXTString self("abab");
    // The pattern is the string's own buffer, so it reads "abab" and matches once as a whole. Were
    // it read again after the text changed, the result would differ.
    self.substitute(self.c_str(), "x", true);
    EXPECT_EQ(bytes(self), "x");
}

TEST(MOXTString, CaseChangeStopsAtTheFirstNul)
{
    CMOXTString s(std::string("a\0b", 3).c_str(), 3);
    // The length is 3, but conversion ends at the NUL in index 1, so 'b' stays lower case.
    s.toUpper();
    EXPECT_EQ(bytes(s), std::string("A\0b", 3));
    CMOXTString mixed("Hello, World! 123");
    EXPECT_EQ(bytes(mixed.toLower()), "hello, world! 123");
    EXPECT_EQ(bytes(mixed.toUpper()), "HELLO, WORLD! 123");
    // A byte above 127 passes through unchanged.
    CMOXTString high("\xC9");
    high.toLower();
    EXPECT_EQ(bytes(high), "\xC9");
}

TEST(MOXTString, ConcatenationOperators)
{
    const CMOXTString ab("ab");
    EXPECT_EQ(bytes(ab + CMOXTString("cd")), "abcd");
    // The sum is sized exactly as well: 2 + 2 characters and a terminator.
    EXPECT_EQ((ab + CMOXTString("cd")).capacity(), 5u);
    EXPECT_EQ(bytes(ab + "c"), "abc");
    EXPECT_EQ(bytes(ab + static_cast<const char*>(nullptr)), "ab");
    EXPECT_EQ(bytes(ab + 'z'), "abz");
    EXPECT_EQ(bytes("x" + ab), "xab");
    EXPECT_EQ(bytes(static_cast<const char*>(nullptr) + ab), "ab");
    EXPECT_EQ(bytes('y' + ab), "yab");
    EXPECT_EQ(('y' + ab).capacity(), 4u);
}

TEST(MOXTString, PathFunctions)
{
    struct Case
    {
        // Directory and name split at the last separator of either kind, which belongs to neither,
        // so "/c" has an empty directory just like "plain". The extension ignores separators, so a
        // dot in a folder name counts: "dir.x/file" gives ".x/file".
        const char* path;
        const char* extension;
        const char* directory;
        const char* name;
    } cases[] = {
        {"dir.x/file", ".x/file", "dir.x", "file"},
        {"/c", "", "", "c"},
        {"a\\b", "", "a", "b"},
        {"a\\b/c.kiv", ".kiv", "a\\b", "c.kiv"},
        {"plain", "", "", "plain"},
        {"folder/", "", "folder", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases)
    {
        const CMOXTString path(c.path);
        EXPECT_EQ(bytes(MOXTStringGetFileExtension(path)), c.extension) << c.path;
        EXPECT_EQ(bytes(MOXTStringGetContainingDirectoryPath(path)), c.directory) << c.path;
        EXPECT_EQ(bytes(MOXTStringGetFileName(path)), c.name) << c.path;
    }
}

TEST(MOXTString, WhiteSpaceStripping)
{
    struct Case
    {
        // Text made up entirely of white space comes back unchanged from both functions, so a
        // non-empty result does not mean something visible is left. A vertical tab is not
        // stripped: " \v x" loses just its leading space.
        std::string text, start, end;
    } cases[] = {
        {"  \t", "  \t", "  \t"},
        {" \v x", "\v x", " \v x"},
        {"\r\n ab c \t\n", "ab c \t\n", "\r\n ab c"},
        {"x", "x", "x"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        const CMOXTString s(c.text.c_str(), c.text.size());
        EXPECT_EQ(bytes(MOXTStringStripWhiteSpaceFromStartOf(s)), c.start);
        EXPECT_EQ(bytes(MOXTStringStripWhiteSpaceFromEndOf(s)), c.end);
    }
}

TEST(MOXTString, SwapExchangesBuffers)
{
    CMOXTString a("one");
    CMOXTString b("three");
    const char* bufferA = a.c_str();
    a.swap(b);
    EXPECT_EQ(bytes(a), "three");
    EXPECT_EQ(bytes(b), "one");
    // The blocks themselves change hands, so a pointer taken from a before the swap now belongs to
    // b, along with the capacity of 4.
    EXPECT_EQ(b.c_str(), bufferA);
    EXPECT_EQ(b.capacity(), 4u);
}

TEST(MOXTString, NposCanBeBoundByReference)
{
    const CMOXTString abc("abc");
    // Binding a reference to the class constant requires it to have a definition, not just a
    // value; without one this check could fail to link.
    EXPECT_EQ(abc.find_first_of('z'), CMOXTString::npos);
}
