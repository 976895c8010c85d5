/*
 * Implements a string that owns one heap block of bytes, with searching, comparing, formatting and
 * replacing built on it, followed by free functions for joining texts, splitting paths and
 * stripping white space. The block holds m_Size characters plus a NUL, and m_Capacity counts its
 * bytes with that NUL included, so m_Capacity is at least m_Size + 1. Public overloads mostly turn
 * null pointers, positions and counts into a pointer and a length, then hand over to a few shared
 * helpers that do the work. Sizes of new blocks go through bufferSize before memory is requested.
 * Searches differ in how they report a miss: npos, m_Size or -1, depending on the family.
 */
#include "toolkit/MOXTString.h"

#include "toolkit/MOXTCLocale.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace
{

// The buffer size for a text of a + b characters. A size that cannot be counted (npos, or a sum
// that wraps) would otherwise allocate a small block and then write far past it.
size_t bufferSize(size_t a, size_t b = 0)
{
    size_t total = 0;
    // The result includes one byte for the NUL: lengths 3 and 4 give 8. A total equal to npos is
    // refused as well, since adding that one byte would wrap it to 0.
    if (__builtin_add_overflow(a, b, &total) || total == CMOXTString::npos)
    {
        throw std::length_error("CMOXTString: length too large");
    }
    return total + 1;
}

// Length of a text that may be null; null counts as empty.
size_t safeLength(const char* s)
{
    return s ? strlen(s) : 0;
}

// Length of s up to its NUL, but at most max, so s needs no NUL when it has at least max bytes:
// "ab" gives 2 for max 5 and 1 for max 1.
size_t boundedLength(const char* s, size_t max)
{
    if (!s)
    {
        return 0;
    }
    const void* nul = memchr(s, '\0', max);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - s) : max;
}

size_t minSize(size_t a, size_t b)
{
    return a < b ? a : b;
}

// The positional compare forms take bytes as signed, unlike strcmp.
int compareSigned(const char* a, size_t la, const char* b, size_t lb)
{
    const size_t common = minSize(la, lb);
    for (size_t i = 0; i < common; ++i)
    {
        // The byte 0x80 becomes -128 here and sorts before 'a' (97), while strcmp reads it as 128
        // and sorts it after.
        const signed char ca = static_cast<signed char>(a[i]);
        const signed char cb = static_cast<signed char>(b[i]);
        if (ca < cb)
        {
            return -1;
        }
        if (ca > cb)
        {
            return 1;
        }
    }
    // The common part is equal, so the shorter text sorts first: "ab" comes before "abc".
    if (la == lb)
    {
        return 0;
    }
    return la < lb ? -1 : 1;
}

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Moves the ASCII letters from `first` to `first` + 25 by `shift`, up to `n`
// bytes or the first NUL.
void shiftLetters(char* s, size_t n, char first, int shift)
{
    // With first 'A' and shift 32, 'Q' (81) becomes 'q' (113). Bytes outside the 26 letters stay
    // as they are, which leaves multi-byte UTF-8 characters intact.
    for (size_t i = 0; i < n && s[i] != '\0'; ++i)
    {
        if (s[i] >= first && s[i] <= first + 25)
        {
            s[i] = static_cast<char>(s[i] + shift);
        }
    }
}

// Formats twice: once to learn the size, once into a block of exactly that size.
CMOXTString formatArgs(const char* fmt, va_list args)
{
    if (!fmt)
    {
        return CMOXTString();
    }
    // Numbers come out with a decimal point whatever locale the process has taken on: these
    // texts go into files, messages and views alike.
    const CMOXTCLocaleScope cLocale;
    // The measuring call uses up the list it is given, so it works on a copy and leaves args fresh
    // for the second call. Both calls run inside the locale scope, so the measured size fits the
    // text that is written.
    va_list measure;
    va_copy(measure, args);
    const int count = vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    // A negative count is a formatting error and 0 is an empty text; both give an empty string.
    if (count <= 0)
    {
        return CMOXTString();
    }
    char* block = new char[static_cast<size_t>(count) + 1];
    vsnprintf(block, static_cast<size_t>(count) + 1, fmt, args);
    // The length is passed on, so a NUL written by a %c conversion does not cut the text short.
    // The constructor copies the bytes, which is why the block can be released next.
    CMOXTString result(block, static_cast<size_t>(count));
    delete[] block;
    return result;
}

} // namespace

// Even an empty string owns a one-byte block, so the other methods can read m_pString without a
// null check.
CMOXTString::CMOXTString() : m_pString(new char[1]), m_Size(0), m_Capacity(1)
{
    m_pString[0] = '\0';
}

// Here npos means "measure s up to its NUL"; any other n is taken as it is, and the n bytes may
// include NULs. A null s gives an empty string whatever n says.
CMOXTString::CMOXTString(const char* s, size_t n) : m_pString(nullptr), m_Size(0), m_Capacity(0)
{
    if (!s)
    {
        n = 0;
    }
    else if (n == npos)
    {
        n = strlen(s);
    }
    m_Capacity = bufferSize(n);
    m_pString = new char[m_Capacity];
    if (n)
    {
        memcpy(m_pString, s, n);
    }
    m_pString[n] = '\0';
    m_Size = n;
}

// Copies a part of s, with both bounds clamped: "hello" with pos 3 and n 10 gives "lo", and a pos
// past the end gives an empty string. substr, left and right rely on this clamping. After it n is
// at most s.m_Size, so n + 1 cannot wrap.
CMOXTString::CMOXTString(const CMOXTString& s, size_t pos, size_t n)
    : m_pString(nullptr), m_Size(0), m_Capacity(0)
{
    if (pos > s.m_Size)
    {
        pos = s.m_Size;
    }
    n = minSize(n, s.m_Size - pos);
    m_pString = new char[n + 1];
    m_Capacity = n + 1;
    if (n)
    {
        memcpy(m_pString, s.m_pString + pos, n);
    }
    m_pString[n] = '\0';
    m_Size = n;
}

// bufferSize runs in the initializer list, so a length that is too large throws before anything is
// allocated.
CMOXTString::CMOXTString(size_t n, char c) : m_pString(nullptr), m_Size(n), m_Capacity(bufferSize(n))
{
    m_pString = new char[m_Capacity];
    memset(m_pString, c, n);
    m_pString[n] = '\0';
}

CMOXTString::CMOXTString(char c) : m_pString(new char[2]), m_Size(1), m_Capacity(2)
{
    m_pString[0] = c;
    m_pString[1] = '\0';
}

CMOXTString::~CMOXTString()
{
    delete[] m_pString;
}

// Makes room for n characters, given as a length without the NUL, and keeps the present text. The
// new block has no spare room, so a run of single-character appends can reallocate each time
// unless reserve was called first.
void CMOXTString::growExact(size_t n)
{
    const size_t needed = bufferSize(n);
    if (needed <= m_Capacity)
    {
        return;
    }
    char* grown = new char[needed];
    memcpy(grown, m_pString, m_Size + 1);
    delete[] m_pString;
    m_pString = grown;
    m_Capacity = needed;
}

// The shared end of most assignments. s may point into this string's own buffer: the in-place path
// uses memmove because the ranges can overlap, and the other path copies before it frees. The test
// n < m_Capacity leaves a byte for the NUL.
CMOXTString& CMOXTString::assignBytes(const char* s, size_t n)
{
    if (n < m_Capacity)
    {
        if (n)
        {
            memmove(m_pString, s, n);
        }
    }
    else
    {
        // The source may live in the old buffer: copy before releasing it.
        const size_t capacity = bufferSize(n);
        char* fresh = new char[capacity];
        memcpy(fresh, s, n);
        delete[] m_pString;
        m_pString = fresh;
        m_Capacity = capacity;
    }
    m_pString[n] = '\0';
    m_Size = n;
    return *this;
}

// The shared end of most appends. The new size is worked out first, so a sum that is too large
// throws while the string is still unchanged. As in assignBytes, s may lie inside this string.
CMOXTString& CMOXTString::appendBytes(const char* s, size_t n)
{
    if (n == 0)
    {
        return *this;
    }
    const size_t needed = bufferSize(m_Size, n);
    const size_t total = needed - 1;
    if (needed > m_Capacity)
    {
        // Appending a part of this string to itself stays safe: the old block is released last.
        char* grown = new char[needed];
        memcpy(grown, m_pString, m_Size);
        memcpy(grown + m_Size, s, n);
        delete[] m_pString;
        m_pString = grown;
        m_Capacity = needed;
    }
    else
    {
        memmove(m_pString + m_Size, s, n);
    }
    m_Size = total;
    m_pString[m_Size] = '\0';
    return *this;
}

// A null s empties the string, whereas append leaves the string as it was for a null s.
CMOXTString& CMOXTString::assign(const char* s)
{
    return assignBytes(s ? s : "", safeLength(s));
}

// Unlike in the constructor, npos does not ask for the text to be measured: with a non-null s it
// ends in the length_error from bufferSize.
CMOXTString& CMOXTString::assign(const char* s, size_t n)
{
    if (!s)
    {
        n = 0;
    }
    return assignBytes(s ? s : "", n);
}

CMOXTString& CMOXTString::assign(const CMOXTString& s)
{
    return assignBytes(s.m_pString, s.m_Size);
}

CMOXTString& CMOXTString::assign(const CMOXTString& s, size_t pos, size_t n)
{
    if (pos > s.m_Size)
    {
        pos = s.m_Size;
    }
    return assignBytes(s.m_pString + pos, minSize(n, s.m_Size - pos));
}

// The old text is not needed, so a larger block replaces the old one without copying.
CMOXTString& CMOXTString::assign(size_t n, char c)
{
    if (n >= m_Capacity)
    {
        const size_t capacity = bufferSize(n);
        delete[] m_pString;
        m_pString = new char[capacity];
        m_Capacity = capacity;
    }
    memset(m_pString, c, n);
    m_pString[n] = '\0';
    m_Size = n;
    return *this;
}

CMOXTString& CMOXTString::operator=(const char* s)
{
    return assign(s);
}

CMOXTString& CMOXTString::operator=(const CMOXTString& s)
{
    return assign(s);
}

// c is a copy made for the call, so assigning one of the string's own characters works; push_back
// and += with a character rely on the same thing.
CMOXTString& CMOXTString::operator=(char c)
{
    return assignBytes(&c, 1);
}

CMOXTString& CMOXTString::append(const char* s)
{
    return s ? appendBytes(s, strlen(s)) : *this;
}

CMOXTString& CMOXTString::append(const char* s, size_t n)
{
    return s ? appendBytes(s, n) : *this;
}

CMOXTString& CMOXTString::append(const CMOXTString& s)
{
    return appendBytes(s.m_pString, s.m_Size);
}

CMOXTString& CMOXTString::append(const CMOXTString& s, size_t pos, size_t n)
{
    if (pos > s.m_Size)
    {
        return *this;
    }
    return appendBytes(s.m_pString + pos, minSize(n, s.m_Size - pos));
}

CMOXTString& CMOXTString::append(size_t n, char c)
{
    if (n == 0)
    {
        return *this;
    }
    // bufferSize checks the sum, and the - 1 turns its byte count back into the length growExact
    // expects: 3 characters plus 4 give 8 bytes, hence length 7.
    growExact(bufferSize(m_Size, n) - 1);
    memset(m_pString + m_Size, c, n);
    m_Size += n;
    m_pString[m_Size] = '\0';
    return *this;
}

void CMOXTString::push_back(char c)
{
    appendBytes(&c, 1);
}

CMOXTString& CMOXTString::operator+=(const char* s)
{
    return append(s);
}

CMOXTString& CMOXTString::operator+=(const CMOXTString& s)
{
    return append(s);
}

CMOXTString& CMOXTString::operator+=(char c)
{
    return appendBytes(&c, 1);
}

// Exchanges the blocks without copying text, so it needs no allocation. substitute uses it to take
// over its finished result.
void CMOXTString::swap(CMOXTString& other)
{
    char* buffer = m_pString;
    const size_t size = m_Size;
    const size_t capacity = m_Capacity;
    m_pString = other.m_pString;
    m_Size = other.m_Size;
    m_Capacity = other.m_Capacity;
    other.m_pString = buffer;
    other.m_Size = size;
    other.m_Capacity = capacity;
}

// Gives the block back and starts again with one byte, so room gained through reserve is lost;
// resize(0) empties the string but keeps the block.
void CMOXTString::clear()
{
    delete[] m_pString;
    m_pString = new char[1];
    m_pString[0] = '\0';
    m_Size = 0;
    m_Capacity = 1;
}

// Only ever enlarges the block; the text and its length stay the same. The + 1 in the copy takes
// the NUL along.
void CMOXTString::reserve(size_t n)
{
    if (n < m_Capacity)
    {
        return;
    }
    const size_t capacity = bufferSize(n);
    char* fresh = new char[capacity];
    memcpy(fresh, m_pString, m_Size + 1);
    delete[] m_pString;
    m_pString = fresh;
    m_Capacity = capacity;
}

void CMOXTString::resize(size_t n, char c)
{
    // Shrinking only moves the NUL and keeps the block, so growing again within m_Capacity needs
    // no allocation.
    if (n <= m_Size)
    {
        m_Size = n;
        m_pString[n] = '\0';
        return;
    }
    growExact(n);
    memset(m_pString + m_Size, c, n - m_Size);
    m_Size = n;
    m_pString[n] = '\0';
}

CMOXTString& CMOXTString::erase(size_t pos, size_t n)
{
    if (pos == npos)
    {
        // What a failed search returns: there is nothing to erase.
        return *this;
    }
    // Comparing n with what is left after pos avoids adding pos + n, which could wrap. Erasing 2
    // at position 1 of "abcdef" moves 6 - 1 - 2 + 1 = 4 bytes, "def" and the NUL, giving "adef".
    // When n reaches the end or is npos, the text is cut at pos instead.
    if (n != npos && pos < m_Size && n < m_Size - pos)
    {
        // Moves the tail down, its NUL included.
        memmove(m_pString + pos, m_pString + pos + n, m_Size - pos - n + 1);
        m_Size -= n;
    }
    else
    {
        resize(pos, '\0');
    }
    return *this;
}

CMOXTString CMOXTString::substr(size_t pos, size_t n) const
{
    return CMOXTString(*this, pos, n);
}

CMOXTString CMOXTString::left(size_t n) const
{
    return CMOXTString(*this, 0, n);
}

CMOXTString CMOXTString::right(size_t n) const
{
    // The test keeps m_Size - n from wrapping below zero when more characters are asked for than
    // there are.
    return n >= m_Size ? CMOXTString(*this) : CMOXTString(*this, m_Size - n, n);
}

// Copies at most the characters from pos to the end and writes no NUL, so the caller must end the
// text in dst. With pos at or past the end dst is left untouched. The result is n as it was passed
// in.
size_t CMOXTString::copy(char* dst, size_t n, size_t pos) const
{
    if (pos < m_Size)
    {
        memcpy(dst, m_pString + pos, minSize(n, m_Size - pos));
    }
    return n;
}

// strcmp stops at the first NUL, so characters after an embedded NUL do not count here or in the
// comparison operators. The positional forms below go by length instead.
int CMOXTString::compare(const CMOXTString& s) const
{
    return strcmp(m_pString, s.m_pString);
}

int CMOXTString::compare(const char* s) const
{
    return strcmp(m_pString, s ? s : "");
}

// n limits both sides, so this compares a part of this string with the first n characters of s; a
// pos past the end leaves an empty part.
int CMOXTString::compare(size_t pos, size_t n, const CMOXTString& s) const
{
    pos = minSize(pos, m_Size);
    return compareSigned(m_pString + pos, minSize(n, m_Size - pos), s.m_pString, minSize(n, s.m_Size));
}

int CMOXTString::compare(size_t pos, size_t n, const CMOXTString& s, size_t pos2, size_t n2) const
{
    pos = minSize(pos, m_Size);
    pos2 = minSize(pos2, s.m_Size);
    return compareSigned(m_pString + pos, minSize(n, m_Size - pos), s.m_pString + pos2,
                         minSize(n2, s.m_Size - pos2));
}

int CMOXTString::compare(size_t pos, size_t n, const char* s) const
{
    return compare(pos, n, s, n);
}

int CMOXTString::compare(size_t pos, size_t n, const char* s, size_t n2) const
{
    pos = minSize(pos, m_Size);
    return compareSigned(m_pString + pos, minSize(n, m_Size - pos), s ? s : "", boundedLength(s, n2));
}

bool CMOXTString::operator==(const CMOXTString& s) const
{
    return strcmp(m_pString, s.m_pString) == 0;
}

bool CMOXTString::operator!=(const CMOXTString& s) const
{
    return strcmp(m_pString, s.m_pString) != 0;
}

// A null s equals no string, not even an empty one, although compare treats null as an empty text.
bool CMOXTString::operator==(const char* s) const
{
    return s && strcmp(m_pString, s) == 0;
}

bool CMOXTString::operator!=(const char* s) const
{
    return !s || strcmp(m_pString, s) != 0;
}

bool CMOXTString::operator<(const CMOXTString& s) const
{
    return strcmp(m_pString, s.m_pString) < 0;
}

bool CMOXTString::occursAt(size_t p, const char* s, size_t n) const
{
    // n is checked first so that m_Size - n cannot wrap in the second test.
    if (n > m_Size || p > m_Size - n)
    {
        return false;
    }
    // Byte by byte, so a pattern shorter than n (by its NUL) is never read past its end.
    for (size_t i = 0; i < n; ++i)
    {
        if (m_pString[p + i] != s[i])
        {
            return false;
        }
    }
    return true;
}

size_t CMOXTString::find(const char* s, size_t pos, size_t n) const
{
    if (!s || pos >= m_Size || m_Size < n)
    {
        return npos;
    }
    for (size_t p = pos; p < m_Size; ++p)
    {
        // strncmp also stops at a NUL, so an n longer than s matches only where this text has a
        // NUL after the match, such as its end: in "abc", "bc" with n 3 is found at 1, while "ab"
        // with n 3 is not found.
        if (m_pString[p] == s[0] && strncmp(m_pString + p, s, n) == 0)
        {
            return p;
        }
    }
    return npos;
}

size_t CMOXTString::find(const CMOXTString& s, size_t pos) const
{
    // An empty search text is reported as not found here, unlike in nextOf, which returns pos for
    // it.
    if (s.m_Size == 0 || pos >= m_Size || m_Size < s.m_Size)
    {
        return npos;
    }
    for (size_t p = pos; p + s.m_Size <= m_Size; ++p)
    {
        // memcmp goes by length, so NULs inside either text take part in the match.
        if (memcmp(m_pString + p, s.m_pString, s.m_Size) == 0)
        {
            return p;
        }
    }
    return npos;
}

size_t CMOXTString::find_first_ofn(const char* s, size_t pos, size_t n) const
{
    if (!s || n > m_Size || pos >= m_Size)
    {
        return npos;
    }
    for (size_t p = pos; p < m_Size; ++p)
    {
        if (m_pString[p] != s[0])
        {
            continue;
        }
        if (n <= 1)
        {
            return p;
        }
        // Later positions leave even less room for n characters, so the search can end here.
        if (p + n > m_Size)
        {
            return npos;
        }
        if (occursAt(p, s, n))
        {
            return p;
        }
    }
    return npos;
}

// Finds the first character from pos on that is in the set (inSet true) or outside it (inSet
// false). Callers pass n 0 for a null set; the n != 0 test then keeps memchr from being called,
// and with inSet false the result is pos itself.
size_t CMOXTString::firstInSet(const char* set, size_t n, size_t pos, bool inSet) const
{
    if (pos >= m_Size)
    {
        return npos;
    }
    for (size_t p = pos; p < m_Size; ++p)
    {
        const bool member = n != 0 && memchr(set, m_pString[p], n) != nullptr;
        if (member == inSet)
        {
            return p;
        }
    }
    return npos;
}

// Like firstInSet, but walks towards the front. pos counts characters to skip at the end, while
// the result is an index from the front: in "a/b/c", '/' is found at 3 for pos 0 and at 1 for pos
// 2.
size_t CMOXTString::lastInSet(const char* set, size_t n, size_t pos, bool inSet) const
{
    if (pos >= m_Size)
    {
        return npos;
    }
    // The body first sees m_Size - 1 - pos, because i is lowered right after the test. This form
    // also ends cleanly at index 0, where an unsigned i >= 0 would hold forever.
    for (size_t i = m_Size - 1 - pos + 1; i-- > 0;)
    {
        const bool member = n != 0 && memchr(set, m_pString[i], n) != nullptr;
        if (member == inSet)
        {
            return i;
        }
    }
    return npos;
}

size_t CMOXTString::find_first_of(char c, size_t pos) const
{
    return firstInSet(&c, 1, pos, true);
}

size_t CMOXTString::find_first_of(const char* set, size_t pos) const
{
    return firstInSet(set, safeLength(set), pos, true);
}

size_t CMOXTString::find_first_of(const char* set, size_t pos, size_t n) const
{
    return firstInSet(set, set ? n : 0, pos, true);
}

size_t CMOXTString::find_first_of(const CMOXTString& set, size_t pos) const
{
    return firstInSet(set.m_pString, set.m_Size, pos, true);
}

size_t CMOXTString::find_first_not_of(char c, size_t pos) const
{
    return firstInSet(&c, 1, pos, false);
}

size_t CMOXTString::find_first_not_of(const char* set, size_t pos) const
{
    return firstInSet(set, safeLength(set), pos, false);
}

size_t CMOXTString::find_first_not_of(const char* set, size_t pos, size_t n) const
{
    return firstInSet(set, set ? n : 0, pos, false);
}

size_t CMOXTString::find_first_not_of(const CMOXTString& set, size_t pos) const
{
    return firstInSet(set.m_pString, set.m_Size, pos, false);
}

size_t CMOXTString::find_last_of(char c, size_t pos) const
{
    return lastInSet(&c, 1, pos, true);
}

size_t CMOXTString::find_last_of(const char* set, size_t pos) const
{
    return lastInSet(set, safeLength(set), pos, true);
}

size_t CMOXTString::find_last_of(const char* set, size_t pos, size_t n) const
{
    return lastInSet(set, set ? n : 0, pos, true);
}

size_t CMOXTString::find_last_of(const CMOXTString& set, size_t pos) const
{
    return lastInSet(set.m_pString, set.m_Size, pos, true);
}

size_t CMOXTString::find_last_not_of(char c, size_t pos) const
{
    return lastInSet(&c, 1, pos, false);
}

size_t CMOXTString::find_last_not_of(const char* set, size_t pos) const
{
    return lastInSet(set, safeLength(set), pos, false);
}

size_t CMOXTString::find_last_not_of(const char* set, size_t pos, size_t n) const
{
    return lastInSet(set, set ? n : 0, pos, false);
}

size_t CMOXTString::find_last_not_of(const CMOXTString& set, size_t pos) const
{
    return lastInSet(set.m_pString, set.m_Size, pos, false);
}

// Counts matches at each position, so overlapping ones count too: "aa" occurs twice in "aaa". An
// empty pattern counts once for each character from pos on.
size_t CMOXTString::countOf(const char* s, size_t n, size_t pos) const
{
    if (pos >= m_Size)
    {
        return 0;
    }
    if (n == 0)
    {
        return m_Size - pos;
    }
    size_t count = 0;
    for (size_t p = pos; p < m_Size; ++p)
    {
        if (occursAt(p, s, n))
        {
            ++count;
        }
    }
    return count;
}

size_t CMOXTString::find_number_of(char c, size_t pos) const
{
    return countOf(&c, 1, pos);
}

size_t CMOXTString::find_number_of(const char* s, size_t pos) const
{
    return s ? countOf(s, strlen(s), pos) : 0;
}

size_t CMOXTString::find_number_of(const char* s, size_t pos, size_t n) const
{
    return s ? countOf(s, n, pos) : 0;
}

size_t CMOXTString::find_number_of(const CMOXTString& s, size_t pos) const
{
    return countOf(s.m_pString, s.m_Size, pos);
}

// Returns m_Size, not npos, when nothing is found, so callers must compare with the length. An
// empty pattern matches at pos itself, provided pos is inside the text.
size_t CMOXTString::nextOf(const char* s, size_t n, size_t pos) const
{
    if (pos >= m_Size)
    {
        return m_Size;
    }
    if (n == 0)
    {
        return pos;
    }
    for (size_t p = pos; p < m_Size; ++p)
    {
        if (occursAt(p, s, n))
        {
            return p;
        }
    }
    return m_Size;
}

size_t CMOXTString::find_next_occurance_of(char c, size_t pos) const
{
    return nextOf(&c, 1, pos);
}

size_t CMOXTString::find_next_occurance_of(const char* s, size_t pos) const
{
    return s ? nextOf(s, strlen(s), pos) : m_Size;
}

size_t CMOXTString::find_next_occurance_of(const char* s, size_t pos, size_t n) const
{
    return s ? nextOf(s, n, pos) : m_Size;
}

size_t CMOXTString::find_next_occurance_of(const CMOXTString& s, size_t pos) const
{
    return nextOf(s.m_pString, s.m_Size, pos);
}

// Searches towards the front, starting at pos itself, and returns -1 when nothing is found: in
// "a,b,c", ',' is found at 3 for pos 4 or 3 and at 1 for pos 2. An empty pattern returns pos
// unless pos is 0.
int CMOXTString::previousOf(const char* s, size_t n, size_t pos) const
{
    if (pos == 0)
    {
        return -1;
    }
    if (n == 0)
    {
        return static_cast<int>(pos);
    }
    if (m_Size == 0)
    {
        return -1;
    }
    // Positions at or beyond the end can hold nothing; position 0 is never examined.
    for (size_t p = minSize(pos, m_Size - 1); p >= 1; --p)
    {
        if (occursAt(p, s, n))
        {
            return static_cast<int>(p);
        }
    }
    return -1;
}

int CMOXTString::find_previous_occurance_of(char c, size_t pos) const
{
    return previousOf(&c, 1, pos);
}

int CMOXTString::find_previous_occurance_of(const char* s, size_t pos) const
{
    return s ? previousOf(s, strlen(s), pos) : -1;
}

int CMOXTString::find_previous_occurance_of(const char* s, size_t pos, size_t n) const
{
    return s ? previousOf(s, n, pos) : -1;
}

int CMOXTString::find_previous_occurance_of(const CMOXTString& s, size_t pos) const
{
    return previousOf(s.m_pString, s.m_Size, pos);
}

CMOXTString CMOXTString::format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    CMOXTString result = formatArgs(fmt, args);
    va_end(args);
    // This string changes only once the text is complete, so an argument may point into its own
    // buffer, as its c_str() does.
    assign(result);
    return result;
}

// Takes the same steps as format; whether conversions such as %2$s are understood rests with
// vsnprintf.
CMOXTString CMOXTString::formatPositional(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    CMOXTString result = formatArgs(fmt, args);
    va_end(args);
    assign(result);
    return result;
}

CMOXTString& CMOXTString::substitute(char a, char b, bool all)
{
    for (size_t i = 0; i < m_Size; ++i)
    {
        if (m_pString[i] == a)
        {
            m_pString[i] = b;
            if (!all)
            {
                break;
            }
        }
    }
    return *this;
}

CMOXTString& CMOXTString::substitute(const char* a, const char* b, bool all)
{
    if (!a || m_Size == 0)
    {
        return *this;
    }
    // Copies first: a or b may point into this string.
    const CMOXTString search(a);
    // A null b becomes an empty replacement, so matches are simply removed.
    const CMOXTString replacement(b);
    if (search.m_Size == 0)
    {
        // An empty search text matches once, at the front; the all form must not loop.
        CMOXTString out(replacement + *this);
        swap(out);
        return *this;
    }
    // Searching on after each inserted replacement in the rebuilt text is the same as walking the
    // original text left to right, skipping each match whole; one pass builds the result.
    CMOXTString out;
    size_t from = 0;
    size_t p = 0;
    bool replaced = false;
    while (p < m_Size)
    {
        // Replacing "X" by "YY" in "aXbX" finds 1, then 3, and out grows to "aYY" and then
        // "aYYbYY". The replacement goes into out and is not searched, so a replacement that
        // contains the search text cannot make this loop endless.
        const size_t q = nextOf(search.m_pString, search.m_Size, p);
        if (q >= m_Size)
        {
            break;
        }
        out.appendBytes(m_pString + from, q - from);
        out.appendBytes(replacement.m_pString, replacement.m_Size);
        from = q + search.m_Size;
        p = from;
        replaced = true;
        if (!all)
        {
            break;
        }
    }
    if (!replaced)
    {
        return *this;
    }
    // Adds what follows the last replaced match; with all false this is the whole rest of the
    // text, later matches included. After the swap, out holds the old block and frees it on
    // return.
    out.appendBytes(m_pString + from, m_Size - from);
    swap(out);
    return *this;
}

CMOXTString& CMOXTString::toLower()
{
    shiftLetters(m_pString, m_Size, 'A', 'a' - 'A');
    return *this;
}

CMOXTString& CMOXTString::toUpper()
{
    shiftLetters(m_pString, m_Size, 'a', 'A' - 'a');
    return *this;
}

namespace
{

CMOXTString concatenate(const char* a, size_t la, const char* b, size_t lb)
{
    CMOXTString result;
    // Reserving the full length up front lets both appends write into the same block.
    result.reserve(la + lb);
    result.append(a, la);
    result.append(b, lb);
    return result;
}

} // namespace

CMOXTString operator+(const CMOXTString& a, const CMOXTString& b)
{
    return concatenate(a.c_str(), a.length(), b.c_str(), b.length());
}

CMOXTString operator+(const CMOXTString& a, const char* b)
{
    return concatenate(a.c_str(), a.length(), b ? b : "", safeLength(b));
}

CMOXTString operator+(const CMOXTString& a, char b)
{
    return concatenate(a.c_str(), a.length(), &b, 1);
}

CMOXTString operator+(const char* a, const CMOXTString& b)
{
    return concatenate(a ? a : "", safeLength(a), b.c_str(), b.length());
}

CMOXTString operator+(char a, const CMOXTString& b)
{
    return concatenate(&a, 1, b.c_str(), b.length());
}

// The dot belongs to the result: "notes.txt" gives ".txt". Without a dot the result is empty.
CMOXTString MOXTStringGetFileExtension(const CMOXTString& path)
{
    const size_t dot = path.find_last_of('.', 0);
    return dot == CMOXTString::npos ? CMOXTString() : path.substr(dot);
}

namespace
{

// The last '/' of a path; only a path without one is searched for '\\'.
size_t lastSeparator(const CMOXTString& path)
{
    const size_t separator = path.find_last_of('/', 0);
    return separator != CMOXTString::npos ? separator : path.find_last_of('\\', 0);
}

} // namespace

// The separator itself is left out: "a/b.txt" gives "a". A path without a separator gives an empty
// string, while MOXTStringGetFileName returns such a path whole.
CMOXTString MOXTStringGetContainingDirectoryPath(const CMOXTString& path)
{
    const size_t separator = lastSeparator(path);
    return separator == CMOXTString::npos ? CMOXTString() : path.substr(0, separator);
}

// A path ending in its separator gives an empty name, since separator + 1 is then the length and
// substr clamps there.
CMOXTString MOXTStringGetFileName(const CMOXTString& path)
{
    const size_t separator = lastSeparator(path);
    return separator == CMOXTString::npos ? CMOXTString(path) : path.substr(separator + 1);
}

CMOXTString MOXTStringStripWhiteSpaceFromStartOf(const CMOXTString& s)
{
    for (size_t i = 0; i < s.length(); ++i)
    {
        if (!isWhiteSpace(s[i]))
        {
            return s.substr(i);
        }
    }
    return CMOXTString(s);
}

CMOXTString MOXTStringStripWhiteSpaceFromEndOf(const CMOXTString& s)
{
    // Walks back to the last character to keep; i + 1 turns its index into a length, so "ab "
    // stops at 1 and keeps 2 characters.
    for (size_t i = s.length(); i-- > 0;)
    {
        if (!isWhiteSpace(s[i]))
        {
            return s.substr(0, i + 1);
        }
    }
    return CMOXTString(s);
}

// Formats like CMOXTString::format, but needs no existing string to store the text in.
CMOXTString MOXTStringFromFormattedStr(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    CMOXTString result = formatArgs(fmt, args);
    va_end(args);
    return result;
}

CMOXTString MOXTStringFromFormattedStrPositional(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    CMOXTString result = formatArgs(fmt, args);
    va_end(args);
    return result;
}
