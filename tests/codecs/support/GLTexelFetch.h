#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace codectest
{

/// Reads a compressed texture back by drawing it: texelFetch of every texel into a
/// 32-bit float framebuffer, then glReadPixels. It serves where glGetTexImage cannot
/// decompress a format (Mesa's ETC2 and EAC), and it reads what the driver samples.
/// Needs a current GL 3.3 core context, such as a GLReferenceDecoder's, for its
/// whole life; it loads its entry points and builds its program when made.
class GLTexelFetch
{
public:
    GLTexelFetch();
    ~GLTexelFetch();
    GLTexelFetch(const GLTexelFetch&) = delete;
    GLTexelFetch& operator=(const GLTexelFetch&) = delete;

    bool ready() const { return m_ready; }
    const std::string& error() const { return m_error; }

    /// Uploads size bytes of blocks as a width x height texture of the compressed
    /// internal format and fills rgba with width x height texels of four floats,
    /// rows bottom-up as GL numbers them (row 0 is the first row of the data).
    bool fetch(unsigned internalFormat, const void* blocks, size_t size, unsigned width, unsigned height,
               std::vector<float>& rgba);

private:
    struct Functions;
    bool fail(const std::string& message);

    bool m_ready = false;
    std::string m_error;
    Functions* m_gl = nullptr;
    unsigned m_program = 0;
    unsigned m_vertexArray = 0;
};

} // namespace codectest
