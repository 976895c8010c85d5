#pragma once

#include <cstddef>

#if defined(__GNUC__) || defined(__clang__)
#define MOXT_PRINTF_LIKE(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define MOXT_PRINTF_LIKE(fmtIndex, firstArg)
#endif

/**
 * The toolkit's byte string: a heap buffer that always ends in a NUL byte, its length and its
 * capacity (the buffer size in bytes, NUL included). Growth is exact: a string that must grow
 * gets a buffer of exactly the new length + 1, so callers building long texts should reserve().
 * Characters are plain bytes; no encoding is interpreted. A length that cannot be held (npos, or a
 * sum past the largest size_t) throws std::length_error instead of growing.
 */
class CMOXTString
{
public:
    /** All bits set; as a count it means "up to the end" (or "up to the NUL"). */
    static constexpr size_t npos = static_cast<size_t>(-1);

    CMOXTString();
    /** Copies n bytes of s; n = npos copies up to the NUL. A null s gives the empty string. */
    CMOXTString(const char* s, size_t n = npos);
    /** Copies n characters of s from pos (n = npos: to the end); also the copy constructor. */
    CMOXTString(const CMOXTString& s, size_t pos = 0, size_t n = npos);
    /** n copies of c. */
    CMOXTString(size_t n, char c);
    /** One character. */
    CMOXTString(char c);
    virtual ~CMOXTString();

    /** Copies s up to its NUL; a null s empties the string. */
    CMOXTString& assign(const char* s);
    /** Copies n bytes of s. */
    CMOXTString& assign(const char* s, size_t n);
    CMOXTString& assign(const CMOXTString& s);
    /** Copies n characters of s from pos (n = npos: to the end). */
    CMOXTString& assign(const CMOXTString& s, size_t pos, size_t n);
    /** n copies of c. */
    CMOXTString& assign(size_t n, char c);

    CMOXTString& operator=(const char* s);
    CMOXTString& operator=(const CMOXTString& s);
    CMOXTString& operator=(char c);

    /** Appends s up to its NUL; a null s appends nothing. */
    CMOXTString& append(const char* s);
    /** Appends n bytes of s. */
    CMOXTString& append(const char* s, size_t n);
    CMOXTString& append(const CMOXTString& s);
    /** Appends up to n characters of s from pos; nothing when pos lies beyond the end of s. */
    CMOXTString& append(const CMOXTString& s, size_t pos, size_t n);
    /** Appends n copies of c. */
    CMOXTString& append(size_t n, char c);
    void push_back(char c);

    CMOXTString& operator+=(const char* s);
    CMOXTString& operator+=(const CMOXTString& s);
    CMOXTString& operator+=(char c);

    size_t length() const { return m_Size; }
    size_t size() const { return m_Size; }
    /** Buffer size in bytes, counting the terminating NUL. */
    size_t capacity() const { return m_Capacity; }
    /** 2^31 - 1; no operation tests against it. */
    size_t max_size() const { return 2147483647u; }
    bool empty() const { return m_Size == 0; }
    const char* c_str() const { return m_pString; }
    const char* data() const { return m_pString; }
    /** No range test. */
    char& operator[](size_t i) { return m_pString[i]; }
    const char& operator[](size_t i) const { return m_pString[i]; }
    void swap(CMOXTString& other);

    /** Releases the buffer and installs a fresh one-byte buffer (capacity 1). */
    void clear();
    /** Grows the buffer to exactly n + 1 when n >= capacity; otherwise nothing. */
    void reserve(size_t n);
    /** Cuts the text to n characters (capacity kept) or grows it, filling with c. */
    void resize(size_t n, char c = '\0');
    /**
     * Removes n characters at pos when pos + n lies inside the text; otherwise acts as
     * resize(pos): the text is cut at pos, or padded with NUL bytes up to length pos.
     * pos = npos (a failed search) leaves the text unchanged.
     */
    CMOXTString& erase(size_t pos = 0, size_t n = npos);

    /** n characters from pos (n = npos: to the end); a range past the end is cut to the text. */
    CMOXTString substr(size_t pos = 0, size_t n = npos) const;
    /** The first n characters, or the whole text. */
    CMOXTString left(size_t n) const;
    /** The last n characters, or the whole text. */
    CMOXTString right(size_t n) const;
    /** Copies min(n, length - pos) characters from pos to dst without a NUL; returns n. */
    size_t copy(char* dst, size_t n, size_t pos = 0) const;

    /** strcmp of the two texts. */
    int compare(const CMOXTString& s) const;
    int compare(const char* s) const;
    /**
     * Positional forms: compare min(n, length - pos) characters from pos with the given part of s,
     * bytes taken as signed; -1, 0 or 1, the shorter part first when the common prefix is equal.
     */
    int compare(size_t pos, size_t n, const CMOXTString& s) const;
    int compare(size_t pos, size_t n, const CMOXTString& s, size_t pos2, size_t n2) const;
    int compare(size_t pos, size_t n, const char* s) const;
    int compare(size_t pos, size_t n, const char* s, size_t n2) const;

    bool operator==(const CMOXTString& s) const;
    bool operator!=(const CMOXTString& s) const;
    /** False for a null pointer. */
    bool operator==(const char* s) const;
    /** True for a null pointer. */
    bool operator!=(const char* s) const;
    bool operator<(const CMOXTString& s) const;

    /**
     * First p >= pos where the first n characters of s occur (strncmp-like: a shorter s matches only
     * at the very end of the text); n = 0 matches the first character of s.
     */
    size_t find(const char* s, size_t pos, size_t n) const;
    /** First p >= pos where s occurs; an empty s is never found. */
    size_t find(const CMOXTString& s, size_t pos = 0) const;
    /** First p >= pos where the n characters of s occur; stops at a first-character match that would pass the
     * end. */
    size_t find_first_ofn(const char* s, size_t pos, size_t n) const;

    size_t find_first_of(char c, size_t pos = 0) const;
    size_t find_first_of(const char* set, size_t pos = 0) const;
    size_t find_first_of(const char* set, size_t pos, size_t n) const;
    size_t find_first_of(const CMOXTString& set, size_t pos = 0) const;
    size_t find_first_not_of(char c, size_t pos = 0) const;
    size_t find_first_not_of(const char* set, size_t pos = 0) const;
    size_t find_first_not_of(const char* set, size_t pos, size_t n) const;
    size_t find_first_not_of(const CMOXTString& set, size_t pos = 0) const;

    /** The find_last_ family starts at index length - 1 - pos and walks down to 0. */
    size_t find_last_of(char c, size_t pos = 0) const;
    size_t find_last_of(const char* set, size_t pos = 0) const;
    size_t find_last_of(const char* set, size_t pos, size_t n) const;
    size_t find_last_of(const CMOXTString& set, size_t pos = 0) const;
    size_t find_last_not_of(char c, size_t pos = 0) const;
    size_t find_last_not_of(const char* set, size_t pos = 0) const;
    size_t find_last_not_of(const char* set, size_t pos, size_t n) const;
    size_t find_last_not_of(const CMOXTString& set, size_t pos = 0) const;

    /** Number of positions in [pos, length) holding c, or where s occurs (overlaps count). */
    size_t find_number_of(char c, size_t pos = 0) const;
    size_t find_number_of(const char* s, size_t pos = 0) const;
    size_t find_number_of(const char* s, size_t pos, size_t n) const;
    size_t find_number_of(const CMOXTString& s, size_t pos = 0) const;

    /** Like find, but returns length() (not npos) when nothing is found; an empty s gives pos. */
    size_t find_next_occurance_of(char c, size_t pos = 0) const;
    size_t find_next_occurance_of(const char* s, size_t pos = 0) const;
    size_t find_next_occurance_of(const char* s, size_t pos, size_t n) const;
    size_t find_next_occurance_of(const CMOXTString& s, size_t pos = 0) const;

    /** Walks pos, pos - 1, ..., 1 (never 0); -1 when nothing is found. */
    int find_previous_occurance_of(char c, size_t pos) const;
    int find_previous_occurance_of(const char* s, size_t pos) const;
    int find_previous_occurance_of(const char* s, size_t pos, size_t n) const;
    int find_previous_occurance_of(const CMOXTString& s, size_t pos) const;

    /** Replaces the text by the printf-style result and returns a copy of it. Numbers are written
     *  in the C locale (a decimal point) under every process locale. */
    CMOXTString format(const char* fmt, ...) MOXT_PRINTF_LIKE(2, 3);
    /** As format; positional references ("%1$d") are left to the platform's formatter. */
    CMOXTString formatPositional(const char* fmt, ...);

    /** Replaces the first occurrence of a by b, or every one when all is set. */
    CMOXTString& substitute(char a, char b, bool all);
    /**
     * Replaces the first occurrence of text a by text b, or, with all, every occurrence from left to
     * right without rescanning inserted text. A null a changes nothing; a null b counts as empty.
     */
    CMOXTString& substitute(const char* a, const char* b, bool all);
    /** ASCII letters only, up to the first NUL. */
    CMOXTString& toLower();
    CMOXTString& toUpper();

private:
    /** Makes room for exactly n characters (buffer n + 1) keeping the text, when the capacity is short. */
    void growExact(size_t n);
    /** Replaces the text with n bytes of s, reusing the buffer when n < capacity. */
    CMOXTString& assignBytes(const char* s, size_t n);
    CMOXTString& appendBytes(const char* s, size_t n);
    /** True when the n bytes of s occur at p, wholly inside the text. */
    bool occursAt(size_t p, const char* s, size_t n) const;
    size_t firstInSet(const char* set, size_t n, size_t pos, bool inSet) const;
    size_t lastInSet(const char* set, size_t n, size_t pos, bool inSet) const;
    size_t countOf(const char* s, size_t n, size_t pos) const;
    size_t nextOf(const char* s, size_t n, size_t pos) const;
    int previousOf(const char* s, size_t n, size_t pos) const;

    char* m_pString;
    size_t m_Size;
    size_t m_Capacity;
};

CMOXTString operator+(const CMOXTString& a, const CMOXTString& b);
CMOXTString operator+(const CMOXTString& a, const char* b);
CMOXTString operator+(const CMOXTString& a, char b);
CMOXTString operator+(const char* a, const CMOXTString& b);
CMOXTString operator+(char a, const CMOXTString& b);

/** From the last '.' to the end, dot included (path separators do not stop the search); else empty. */
CMOXTString MOXTStringGetFileExtension(const CMOXTString& path);
/** The text before the last '/' (or, with no '/', the last '\\'); empty when there is neither. */
CMOXTString MOXTStringGetContainingDirectoryPath(const CMOXTString& path);
/** The text after the last '/' (or, with no '/', the last '\\'); the whole text when there is neither. */
CMOXTString MOXTStringGetFileName(const CMOXTString& path);
/** Drops leading space, tab, LF and CR; a text made only of them comes back unchanged. */
CMOXTString MOXTStringStripWhiteSpaceFromStartOf(const CMOXTString& s);
/** Drops trailing space, tab, LF and CR; a text made only of them comes back unchanged. */
CMOXTString MOXTStringStripWhiteSpaceFromEndOf(const CMOXTString& s);
/** A new string holding the printf-style result, numbers written in the C locale as by format. */
CMOXTString MOXTStringFromFormattedStr(const char* fmt, ...) MOXT_PRINTF_LIKE(1, 2);
CMOXTString MOXTStringFromFormattedStrPositional(const char* fmt, ...);
