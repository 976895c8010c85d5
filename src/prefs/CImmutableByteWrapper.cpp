/*
 * Feeds a stream straight from memory without copying, so the range must outlive the buffer. No
 * get area is set up, so each single-character read reaches the overrides: underflow peeks, uflow
 * consumes.
 */
#include "prefs/CImmutableByteWrapper.h"

CImmutableByteWrapper::CImmutableByteWrapper(const char* begin, const char* end)
    : m_begin(begin), m_end(end), m_current(begin)
{
}

CImmutableByteWrapper::~CImmutableByteWrapper() = default;

std::streamsize CImmutableByteWrapper::showmanyc()
{
    return m_end - m_current;
}

CImmutableByteWrapper::int_type CImmutableByteWrapper::underflow()
{
    if (m_current == m_end)
        return traits_type::eof();
    // to_int_type keeps a 0xFF byte distinct from end of file.
    return traits_type::to_int_type(*m_current);
}

CImmutableByteWrapper::int_type CImmutableByteWrapper::uflow()
{
    if (m_current == m_end)
        return traits_type::eof();
    return traits_type::to_int_type(*m_current++);
}

CImmutableByteWrapper::int_type CImmutableByteWrapper::pbackfail(int_type c)
{
    // The bytes are read-only, so only the character already there can be put back; eof means just
    // step back.
    if (m_current == m_begin || (!traits_type::eq_int_type(c, traits_type::eof()) &&
                                 !traits_type::eq_int_type(c, traits_type::to_int_type(m_current[-1]))))
        return traits_type::eof();
    return traits_type::to_int_type(*--m_current);
}
