#pragma once

#include "toolkit/MOXTHash.h"
#include "toolkit/MOXTString.h"

#include <cstdint>

/**
 * A text paired with its FNV-1 hash, which always matches the current text. Equality between two
 * string-hashes (or with a CMOXTHash) compares hash values only; equality with a text compares text.
 */
class CMOXTStringHash
{
public:
    CMOXTStringHash();
    /** Text as CMOXTString(s, n), then its hash. */
    CMOXTStringHash(const char* s, size_t n = CMOXTString::npos);
    CMOXTStringHash(const CMOXTString& s);

    /** Appends (a null text appends nothing) and rehashes the whole text. */
    CMOXTStringHash& append(const char* s);
    CMOXTStringHash& append(const CMOXTString& s);
    CMOXTStringHash& assign(const char* s);
    CMOXTStringHash& assign(const CMOXTString& s);

    bool operator==(const CMOXTStringHash& other) const { return m_ui32Hash == other.m_ui32Hash; }
    bool operator!=(const CMOXTStringHash& other) const { return m_ui32Hash != other.m_ui32Hash; }
    bool operator==(const CMOXTHash& other) const { return m_ui32Hash == other.GetHash(); }
    bool operator!=(const CMOXTHash& other) const { return m_ui32Hash != other.GetHash(); }
    /** Text comparison; the hash plays no part. */
    bool operator==(const char* s) const;
    bool operator==(const CMOXTString& s) const;

    const uint32_t& Hash() const { return m_ui32Hash; }
    const CMOXTString& String() const { return m_String; }
    const char* c_str() const { return m_String.c_str(); }

private:
    void Rehash();

    CMOXTString m_String;
    uint32_t m_ui32Hash;
};
