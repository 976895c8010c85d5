/*
 * Gives the media tests their common tools: the expected registration order, access to registered
 * bytes, a temporary folder and a word reader. An unknown name or a short read comes back as an
 * empty string or 0, while folder and file trouble throws std::runtime_error. Files made through
 * Write last no longer than their CTempFolder object.
 */
#include "support/MediaTestSupport.h"

#include "toolkit/MOXTMemoryFileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace mediatest
{

// Not alphabetical: sorting the list would change the order it states.
const char* const c_registrationOrder[34] = {
    "__camera.kiv",
    "__chamferboxt.kiv",
    "__defaulttexture.mox",
    "__light_direction.kiv",
    "__light_position.kiv",
    "__plane.kiv",
    "__quad.kiv",
    "__sphere.kiv",
    "__teapot.kiv",
    "__torus.kiv",
    "__torusknot.kiv",
    "__postprocessquad.kiv",
    "OGLDefaultShader.jex",
    "OGLNoEffectFileShader.jex",
    "kalmir_basemap.mox",
    "kalmir_cubemap.mox",
    "kalmir_normalmap.mox",
    "kalmir_reflectmap.mox",
    "kalmir_refractmap.mox",
    "kalmir_thicknessmap.mox",
    "libfx.OGL.Basic Effect.Basic Lighting.jex",
    "libfx.OGL.Basic Effect.Basic Texturing.jex",
    "libfx.OGL.Lighting Effect.Anisotropic.jex",
    "libfx.OGL.Lighting Effect.Complex Lighting.jex",
    "libfx.OGL.Lighting Effect.Fast Transformation & Lighting.jex",
    "libfx.OGL.Misc Effect.Cell Shading.jex",
    "libfx.OGL.Misc Effect.Fog.jex",
    "libfx.OGL.Misc Effect.Refraction.jex",
    "libfx.OGL.Skinned Effect.Basic Lighting.jex",
    "libfx.OGL.Skinned Effect.Basic Texturing.jex",
    "libfx.OGL.Texture Effect.Bumpmap.jex",
    "libfx.OGL.Texture Effect.Fresnel Reflection.jex",
    "libfx.OGL.Texture Effect.Iridescence.jex",
    "libfx.OGL.Texture Effect.Cubemap Reflection.jex",
};

std::string RegisteredBytes(const char* name)
{
    const void* data = nullptr;
    size_t size = 0;
    if (!CMOXTMemoryFileSystem::GetFile(name, &data, &size))
        return std::string();
    // The explicit size keeps zero bytes inside binary data.
    return std::string(static_cast<const char*>(data), size);
}

CTempFolder::CTempFolder()
{
    // mkdtemp overwrites the six X in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "mox_media_XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder");
    m_path = pattern;
}

CTempFolder::~CTempFolder()
{
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string CTempFolder::Write(const std::string& name, const std::string& bytes) const
{
    const std::string path = m_path + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Closing flushes the buffer, so a late write failure also shows in the stream state.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

unsigned Word(const std::string& bytes, size_t offset)
{
    if (offset + 4 > bytes.size())
        return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    // Unsigned bytes keep values from 0x80 up from sign-extending over the higher bits.
    return unsigned(b[0]) | unsigned(b[1]) << 8 | unsigned(b[2]) << 16 | unsigned(b[3]) << 24;
}

} // namespace mediatest
