/*
 * Keeps a text and its hash in step: append and assign change the wrapped string first, and Rehash
 * then recomputes the hash from the result, so adding one character to a 1000-character text
 * hashes all 1001.
 */
#include "toolkit/MOXTStringHash.h"

CMOXTStringHash::CMOXTStringHash() : m_ui32Hash(0) {}

CMOXTStringHash::CMOXTStringHash(const char* s, size_t n) : m_String(s, n), m_ui32Hash(0)
{
    Rehash();
}

CMOXTStringHash::CMOXTStringHash(const CMOXTString& s) : m_String(s), m_ui32Hash(0)
{
    Rehash();
}

void CMOXTStringHash::Rehash()
{
    // Passing the length means the hash input does not stop at a NUL inside the text.
    m_ui32Hash = CMOXTHash::Compute(m_String.c_str(), m_String.length());
}

CMOXTStringHash& CMOXTStringHash::append(const char* s)
{
    m_String.append(s);
    Rehash();
    return *this;
}

CMOXTStringHash& CMOXTStringHash::append(const CMOXTString& s)
{
    m_String.append(s);
    Rehash();
    return *this;
}

CMOXTStringHash& CMOXTStringHash::assign(const char* s)
{
    m_String.assign(s);
    Rehash();
    return *this;
}

CMOXTStringHash& CMOXTStringHash::assign(const CMOXTString& s)
{
    m_String.assign(s);
    Rehash();
    return *this;
}

bool CMOXTStringHash::operator==(const char* s) const
{
    return m_String.compare(s) == 0;
}

bool CMOXTStringHash::operator==(const CMOXTString& s) const
{
    return m_String.compare(s) == 0;
}
