/*
 * Turns a MOX texture, from a file or from memory, into a new GL texture object.
 * MOXTTextureLoadFromMOX reads the file, corrects its byte order in a private copy where needed
 * and passes the bytes to MOXTTextureLoadFromPointer. That function has the layout read and
 * checked, picks the GL format and target, decodes first-generation RUVEV in software when the GL
 * lacks it, and lets UploadLevels send the images before it sets filtering and wrapping. A GL
 * context must be current. Failures return 1, and those after the texture name is generated also
 * delete the texture.
 */
#include "toolkit_gl/MOXTTexture.h"

#include "toolkit/MOXTErrorOutputDebug.h"
#include "texture/CMOXTexture.h"
#include "toolkit/MOXTResourceFile.h"
#include "toolkit_gl/MOXTTextureLayout.h"
#include "toolkit_gl/MOXTglExt.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

using moxtexture::CMOXTextureHeader;
using moxtexture::MOXTextureHeaderV3;

// Headers are copied out as raw bytes, so the record's layout must match the file's: the last
// field starts at 48 and ends at 52.
static_assert(offsetof(MOXTextureHeaderV3, u32MetaDataSize) == 48,
              "the first 52 bytes of the header record are the file's header");

namespace
{
const char c_ruvevExtension[] = "GL_KVN_texture_compression_ruvev";
const char c_noName[] = "MOXTTextureLoadFromPointer failed: no texture name.\n";
const char c_ruvevRefused[] = "MOXTTextureLoadFromPointer error: RUVEV not supported.\n";
const char c_ruvevConverted[] =
    "MOXTTextureLoadFromPointer warning: RUVEV not supported. Converting to RGBA8888 instead.\n";
const char c_pixelType[] = "MOXTTextureLoadFromPointer failed: pixel type not supported.\n";
const char c_firstLevel[] =
    "MOXTTextureLoadFromPointer failed: first level is beyond the texture's MIP levels.\n";
const char c_bindFailed[] = "MOXTTextureLoadFromPointer failed: glBindTexture() failed.\n";
const char c_imageFailed[] = "MOXTTextureLoadFromPointer failed: glTexImage2D() failed.\n";
const char c_parameterFailed[] = "MOXTTextureLoadFromPointer failed: glTexParameter() failed.\n";
const char c_fileNoMemory[] = "MOXTTextureLoadFromMOX failed: out of memory.\n";

// The six cube face targets are consecutive values, so adding the face index to this one selects
// the face.
constexpr GLenum c_cubeFace0 = 0x8515; // TEXTURE_CUBE_MAP_POSITIVE_X

bool IsFirstGenerationRuvev(uint32_t internalFormat)
{
    return internalFormat >= 0x8C00 && internalFormat <= 0x8C03;
}

// These formats count as compressed but have no software fallback here: their data go to the GL as
// they are.
bool IsSecondGenerationRuvev(uint32_t internalFormat)
{
    return internalFormat == 0x9137 || internalFormat == 0x9138;
}

bool IsPowerOfTwo(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// Halves per level and stops at 1: a dimension of 5 gives 5, 2, 1, 1. Shifting by 32 or more would
// be undefined, hence the first test.
uint32_t LevelDim(uint32_t dim, uint32_t level)
{
    return level >= 32 ? 1u : (dim >> level ? dim >> level : 1u);
}

// The text is passed as an argument, not as the format, so a percent sign in a file name is
// printed as it stands. The fixed result lets callers fail with a single return statement.
int Report(const char* message)
{
    MOXTErrorOutputDebug("%s", message);
    return 1;
}

// A failed upload leaves no texture behind.
int Discard(uint32_t* textureName, const char* message)
{
    // Deleting a bound texture also makes the GL revert that binding to 0.
    const GLuint name = *textureName;
    glDeleteTextures(1, &name);
    *textureName = 0;
    return Report(message);
}

// How the GL is told to read the pixels. For compressed data only internalFormat is passed on;
// format and type serve the uncompressed calls.
struct SUpload
{
    GLenum target;
    uint32_t internalFormat, format, type;
    bool compressed;
};

// Uploads MIP levels firstLevel onward as GL levels 0 onward; false on a GL error
// after a level, or for an image too large to describe to the GL.
bool UploadLevels(const SMOXTTextureLayout& layout, const SUpload& u, uint32_t firstLevel)
{
    const MOXTextureHeaderV3& h = layout.header;
    const CMOXTextureHeader header(h);
    const bool threeDimensional = u.target == GL_TEXTURE_3D || u.target == GL_TEXTURE_2D_ARRAY;
    // Kept outside the loop so that later, smaller levels reuse the memory of the first.
    std::vector<uint8_t> gathered;
    for (uint32_t level = firstLevel; level < h.u32MIPMapCount; ++level)
    {
        // With firstLevel 2, a 256-texel-wide texture starts at GL level 0 with 64 texels.
        const GLint glLevel = GLint(level - firstLevel);
        const GLsizei width = GLsizei(LevelDim(h.u32Width, level));
        const GLsizei height = GLsizei(LevelDim(h.u32Height, level));
        const uint64_t imageSize = header.getDataSize(int(level), false, false);
        if (threeDimensional)
        {
            const bool array = u.target == GL_TEXTURE_2D_ARRAY;
            // Array layers stay the same in number at each level, while the depth of a volume
            // halves. One image already includes its depth slices, so only arrays multiply the
            // byte count by the surfaces.
            const GLsizei layers = GLsizei(array ? h.u32NumSurfaces : LevelDim(h.u32Depth, level));
            const uint64_t bytes = imageSize * (array ? h.u32NumSurfaces : 1);
            // In v3 order the surfaces of a level are adjacent, so the address of surface 0 serves
            // for the whole array.
            const uint8_t* pixels = layout.data + MOXTTextureImageOffset(layout, header, level, 0, 0);
            if (array && layout.legacy)
            {
                // Legacy layers each hold their whole MIP chain; the GL wants a level's
                // layers side by side.
                gathered.resize(bytes);
                for (uint32_t s = 0; s < h.u32NumSurfaces; ++s)
                    std::memcpy(gathered.data() + s * imageSize,
                                layout.data + MOXTTextureImageOffset(layout, header, level, s, 0), imageSize);
                pixels = gathered.data();
            }
            // The GL takes the byte count as a signed int, which a larger value would overflow.
            if (bytes > uint64_t(INT_MAX))
                return false;
            if (u.compressed)
                glCompressedTexImage3DARB(u.target, glLevel, u.internalFormat, width, height, layers, 0,
                                          GLsizei(bytes), pixels);
            else
                glTexImage3D(u.target, glLevel, GLint(u.internalFormat), width, height, layers, 0, u.format,
                             u.type, pixels);
        }
        else
        {
            if (imageSize > uint64_t(INT_MAX))
                return false;
            for (uint32_t face = 0; face < h.u32NumFaces; ++face)
            {
                const GLenum target = u.target == GL_TEXTURE_CUBE_MAP ? c_cubeFace0 + face : u.target;
                const uint8_t* pixels = layout.data + MOXTTextureImageOffset(layout, header, level, 0, face);
                if (u.compressed)
                    glCompressedTexImage2DARB(target, glLevel, u.internalFormat, width, height, 0,
                                              GLsizei(imageSize), pixels);
                else
                    glTexImage2D(target, glLevel, GLint(u.internalFormat), width, height, 0, u.format, u.type,
                                 pixels);
            }
        }
        // Checked once per level, after all its faces or layers; the caller then discards the
        // texture with the levels already sent.
        if (glGetError() != GL_NO_ERROR)
            return false;
    }
    return true;
}
} // namespace

int MOXTTextureLoadFromPointer(const void* texture, size_t textureSize, uint32_t* textureName,
                               void* headerOut, bool allowDecompress, uint32_t firstLevel,
                               const void* dataOverride, size_t dataOverrideSize,
                               moxtexture::MetaDataMap* metaData)
{
    if (textureName == nullptr)
        return Report(c_noName);
    *textureName = 0;

    // The layout points into the caller's texture or dataOverride memory rather than owning
    // pixels, so that memory must stay valid until the upload is done.
    SMOXTTextureLayout layout;
    const char* error = nullptr;
    if (MOXTTextureReadLayout(texture, textureSize, dataOverride, dataOverrideSize, metaData, layout,
                              &error) != 0)
        return Report(error);
    // Filled before any decoding, so the caller sees the format of the input even when the GL
    // receives RGBA8. It is also filled when a later step fails.
    if (headerOut != nullptr)
        std::memcpy(headerOut, &layout.header, moxtexture::MOX_HEADER_V3_SIZE);

    SUpload upload{};
    MOXTGetOGLTextureFormat(layout.header, upload.internalFormat, upload.format, upload.type);
    upload.compressed =
        IsFirstGenerationRuvev(upload.internalFormat) || IsSecondGenerationRuvev(upload.internalFormat);

    std::vector<uint8_t> decoded;
    if (IsFirstGenerationRuvev(upload.internalFormat) &&
        !CMOXTglExt::IsGLExtensionSupported(c_ruvevExtension))
    {
        if (!allowDecompress)
            return Report(c_ruvevRefused);
        Report(c_ruvevConverted);
        MOXTextureHeaderV3 rgba;
        if (MOXTTextureDecompressRUVEV(layout, rgba, decoded, &error) != 0)
            return Report(error);
        // From here the layout describes the decoded images: they are in v3 order, hence legacy is
        // cleared, and `decoded` must outlive the upload because layout.data points into it.
        layout.header = rgba;
        layout.legacy = false;
        layout.data = decoded.data();
        layout.dataSize = decoded.size();
        upload.internalFormat = upload.format = GL_RGBA;
        upload.type = GL_UNSIGNED_BYTE;
        upload.compressed = false;
    }
    // Tested after the RUVEV branch; an internal format of 0 means the pixel type has no GL
    // equivalent.
    if (upload.internalFormat == 0)
        return Report(c_pixelType);

    uint32_t target = 0;
    if (MOXTTextureChooseTarget(layout.header, target, &error) != 0)
        return Report(error);
    upload.target = target;
    const MOXTextureHeaderV3& h = layout.header;
    // Guarantees at least one level to upload and keeps the level subtractions below from
    // wrapping.
    if (firstLevel >= h.u32MIPMapCount)
        return Report(c_firstLevel);

    // Rows are tightly packed. With the GL's default alignment of 4, a row of five 3-byte texels
    // would be read as 16 bytes instead of 15. The setting remains in force after the return.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = 0;
    glGenTextures(1, &name);
    *textureName = name;
    glBindTexture(upload.target, name);
    // An error left pending by earlier GL calls would be taken for a bind failure, so callers
    // should arrive with none.
    if (glGetError() != GL_NO_ERROR)
        return Discard(textureName, c_bindFailed);
    if (!UploadLevels(layout, upload, firstLevel))
        return Discard(textureName, c_imageFailed);
    // The GL has its own copy of the pixels by now, so the decoded memory is released at once.
    // layout.data may dangle from here on; only the header is still used.
    std::vector<uint8_t>().swap(decoded);
    if (glGetError() != GL_NO_ERROR)
        return Discard(textureName, c_imageFailed);

    // A single level leaves nothing for a mipmap filter to choose from. With 9 levels and
    // firstLevel 2, GL levels 0 to 6 exist and the maximum level is set to 6.
    const bool oneLevel = h.u32MIPMapCount - firstLevel == 1;
    glTexParameteri(upload.target, GL_TEXTURE_MIN_FILTER, oneLevel ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(upload.target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A chain that stops before 1 x 1 is complete only up to its last level.
    glTexParameteri(upload.target, GL_TEXTURE_MAX_LEVEL, GLint(h.u32MIPMapCount - firstLevel - 1));
    // Tests the full-size dimensions, which is enough when levels are skipped: halving a power of
    // two gives another one. Other sizes clamp, as some GL versions cannot repeat them.
    const GLint wrap = IsPowerOfTwo(h.u32Width) && IsPowerOfTwo(h.u32Height) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(upload.target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(upload.target, GL_TEXTURE_WRAP_T, wrap);
    if (glGetError() != GL_NO_ERROR)
        return Discard(textureName, c_parameterFailed);
    return 0;
}

// `error` receives only the code of a failed open; later failures leave it 0. The texture name is
// not written before MOXTTextureLoadFromPointer runs, so callers must go by the return value.
int MOXTTextureLoadFromMOX(const char* fileName, uint32_t* textureName, void* headerOut, bool allowDecompress,
                           uint32_t firstLevel, moxtexture::MetaDataMap* metaData, int* error)
{
    if (error)
        *error = 0;
    if (fileName == nullptr)
        return 1;
    // A file grown past the texture limit since the caller asked its size is not read whole.
    CMOXTResourceFile file(fileName, CMOXTResourceFile::SReadLimit{moxtexture::CMOXTexture::FileSizeLimit()});
    if (!file.IsOpen())
    {
        if (error)
            *error = file.Error();
        // An open failure without an error code returns 1 with no message.
        return file.Error() ? Report(file.ErrorText().c_str()) : 1;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.DataPtr());
    const size_t size = file.Size();

    // A registered memory file is shared, constant data: the byte-order fix-up works on
    // a copy of its own.
    std::vector<uint8_t> converted;
    const bool reversed = MOXTTextureIsByteReversed(bytes, size);
    uint32_t first = 0;
    if (size >= 4)
        std::memcpy(&first, bytes, 4);
    // Legacy files are stored little-endian, so they need converting only on a big-endian host. A
    // first word that is neither form of the v3 version is taken as legacy.
    const bool legacyOnBigEndian =
        !reversed && size >= 4 && first != moxtexture::MOX_VERSION_3 && MOXTTextureHostIsBigEndian();
    if (reversed || legacyOnBigEndian)
    {
        try
        {
            converted.assign(bytes, bytes + size);
        }
        catch (const std::bad_alloc&)
        {
            return Report(c_fileNoMemory);
        }
        // Holds the message text and hides the int pointer parameter of the same name within this
        // block.
        const char* error = nullptr;
        const int result = reversed ? MOXTTextureReverseByteOrder(converted, &error)
                                    : MOXTTextureReverseLegacyByteOrder(converted, &error);
        // The converter may fail with a null message, for an unknown channel type, and that must
        // not reach Report.
        if (result != 0)
            return error ? Report(error) : 1;
        // Conversion happens in place, so `size` still holds. `converted` lives until the function
        // returns, which covers the upload.
        bytes = converted.data();
    }
    return MOXTTextureLoadFromPointer(bytes, size, textureName, headerOut, allowDecompress, firstLevel,
                                      nullptr, 0, metaData);
}
