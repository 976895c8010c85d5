#pragma once

#include <streambuf>

/** Input stream buffer over a byte range it does not own. */
class CImmutableByteWrapper : public std::streambuf
{
public:
    CImmutableByteWrapper(const char* begin, const char* end);
    ~CImmutableByteWrapper() override;

protected:
    std::streamsize showmanyc() override;
    int_type underflow() override;
    int_type uflow() override;
    int_type pbackfail(int_type c) override;

private:
    const char* const m_begin;
    const char* const m_end;
    const char* m_current;
};
