#pragma once

#include <streambuf>
#include <vector>

/** Output stream buffer that appends everything written to an owned byte vector. */
class CVectorByteWrapper : public std::streambuf
{
public:
    CVectorByteWrapper();
    ~CVectorByteWrapper() override;

    const std::vector<unsigned char>& bytes() const { return m_bytes; }

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize n) override;
    int_type overflow(int_type c) override;

private:
    std::vector<unsigned char> m_bytes;
};
