#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace codectest
{

/// The text of a GL error met while uploading or reading back a compressed texture.
std::string GLTextureError(unsigned error, unsigned internalFormat, unsigned width, unsigned height);

/// Decodes compressed blocks with Mesa's software GL: a core context on EGL's
/// surfaceless platform (no window system), glCompressedTexImage2D, then
/// glGetTexImage. One object holds one context, current on the thread that made
/// it; the driver is chosen through GALLIUM_DRIVER, for the whole process.
class GLReferenceDecoder
{
public:
    enum class Driver
    {
        /// llvmpipe, GL 4.5 core. Its texture sampler reads back some formats
        /// with approximate arithmetic (RGTC and S3TC alpha off by up to 2).
        LLVMpipe,
        /// softpipe, GL 3.3 core: texels come from Mesa's exact format decoders.
        Softpipe,
    };

    explicit GLReferenceDecoder(Driver driver = Driver::LLVMpipe);
    ~GLReferenceDecoder();
    GLReferenceDecoder(const GLReferenceDecoder&) = delete;
    GLReferenceDecoder& operator=(const GLReferenceDecoder&) = delete;

    /// Whether the context could be made; error() says why not.
    bool ready() const { return m_ready; }
    const std::string& error() const { return m_error; }
    /// The GL_RENDERER string.
    const std::string& renderer() const { return m_renderer; }
    /// Whether the context lists the named extension.
    bool hasExtension(const char* name) const;

    /// Uploads size bytes of blocks as a width x height texture of the compressed
    /// internal format and reads it back as readFormat / readType (e.g. GL_RGBA /
    /// GL_UNSIGNED_BYTE, GL_RED / GL_BYTE) with rows packed. Returns false and sets
    /// error() when GL reports an error.
    bool decode(unsigned internalFormat, const void* blocks, size_t size, unsigned width, unsigned height,
                unsigned readFormat, unsigned readType, std::vector<uint8_t>& out);

private:
    struct Functions;
    bool fail(const std::string& message);

    bool m_ready = false;
    std::string m_error;
    std::string m_renderer;
    std::vector<std::string> m_extensions;
    void* m_display = nullptr;
    void* m_context = nullptr;
    Functions* m_gl = nullptr;
};

} // namespace codectest
