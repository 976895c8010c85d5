/*
 * Sets up no put area, so single characters arrive through overflow and blocks through xsputn, in
 * writing order.
 */
#include "prefs/CVectorByteWrapper.h"

CVectorByteWrapper::CVectorByteWrapper() = default;

CVectorByteWrapper::~CVectorByteWrapper() = default;

std::streamsize CVectorByteWrapper::xsputn(const char* bytes, std::streamsize n)
{
    if (n > 0)
        m_bytes.insert(m_bytes.end(), bytes, bytes + n);
    return n;
}

CVectorByteWrapper::int_type CVectorByteWrapper::overflow(int_type c)
{
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        m_bytes.push_back(static_cast<unsigned char>(traits_type::to_char_type(c)));
    // An eof argument adds nothing yet counts as success.
    return traits_type::not_eof(c);
}
