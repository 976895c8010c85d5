#include "engine/COGLTexture.h"

#include "engine/FileStamp.h"
#include "engine/ImageFileRead.h"
#include "engine/KalmirUtils.h"
#include "texture/CMOXTexture.h"
#include "texture/MOXFileFormat.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit_gl/MOXTTexture.h"

#include <GL/gl.h>

#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace
{

const uint32_t c_legacyHeaderSize = 52;
const uint32_t c_legacyRGBA8888 = 0x12;
const uint32_t c_legacyMagic = 0x21584F4D; // "MOX!"

std::runtime_error Failure(const std::string& text)
{
    return std::runtime_error(text);
}

// The message of a texture file that is missing or cannot be read, as the texture reports it;
// one too large to read says how large it is in the words of every other file refused so.
std::runtime_error UnreadableFile(const std::string& path, int error, uint64_t size = 0)
{
    const std::string reason =
        error == c_iMOXTFileTooLarge ? MOXTFileTooLargeText(size) : MOXTFileErrorText(error);
    return Failure("Cannot open texture file '" + path + "': " + reason + ".");
}

void PutLE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void LoadMOX(const std::string& path, uint32_t& name, uint32_t& width, uint32_t& height, uint32_t& flags)
{
    moxtexture::MOXTextureHeaderV3 header;
    // A file that is there and cannot be read now (another program still saving it) says why.
    int error = 0;
    if (MOXTTextureLoadFromMOX(path.c_str(), &name, &header, true, 0, nullptr, &error) != 0)
        throw error != 0 ? UnreadableFile(path, error)
                         : Failure("Could not load MOX texture '" + path +
                                   "'. File may be corrupt or is not a valid OpenGL format.");
    if (header.u32NumFaces == 6)
        flags = c_uiTextureCubeMap;
    // Every level the file holds is uploaded from the top one: the file alone says whether a
    // mipmapping filter has levels to sample.
    if (header.u32MIPMapCount > 1)
        flags |= c_uiTextureMipLevels;
    else
        flags &= ~c_uiTextureMipLevels;
    width = header.u32Width;
    height = header.u32Height;
}

// The image goes to the GL as a legacy MOX texture of 32-bit RGBA pixels, bottom row first.
void LoadImage(const std::string& path, uint32_t& name, uint32_t& width, uint32_t& height, uint32_t& flags)
{
    // Read through the regular-file open: a pipe under the name would hold the window until
    // something wrote into it, and a device such as /dev/zero would never end.
    QImage image;
    int error = 0;
    uint64_t size = 0;
    if (!ReadImageFile(path, image, &error, &size))
        throw error != 0 ? UnreadableFile(path, error, size)
                         : Failure("Could not load texture file: " + path + ".");
    // Palette, grey and 24-bit images are brought to the one 32-bit layout the copy reads.
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    const uint32_t w = static_cast<uint32_t>(image.width());
    const uint32_t h = static_cast<uint32_t>(image.height());
    const size_t dataSize = static_cast<size_t>(w) * h * 4;

    uint8_t header[c_legacyHeaderSize];
    const uint32_t words[13] = {c_legacyHeaderSize,
                                h,
                                w,
                                0,
                                c_legacyRGBA8888,
                                static_cast<uint32_t>(dataSize),
                                32,
                                0xFF,
                                0xFF00,
                                0xFF0000,
                                0xFF000000u,
                                c_legacyMagic,
                                1};
    for (int i = 0; i < 13; ++i)
        PutLE32(header + 4 * i, words[i]);

    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[dataSize ? dataSize : 1]);
    if (!pixels)
        throw Failure("Could not allocate memory for texture '" + path + "'.");
    for (uint32_t r = 0; r < h; ++r)
    {
        const uint8_t* src = image.constScanLine(static_cast<int>(h - 1 - r));
        uint8_t* dst = pixels.get() + static_cast<size_t>(r) * w * 4;
        for (uint32_t x = 0; x < w; ++x, src += 4, dst += 4)
        {
            // QImage keeps ARGB32 pixels as native 32-bit words: blue, green, red, alpha in memory.
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = src[3];
        }
    }

    moxtexture::MOXTextureHeaderV3 uploaded;
    if (MOXTTextureLoadFromPointer(header, sizeof header, &name, &uploaded, true, 0, pixels.get(), dataSize,
                                   nullptr) != 0)
        throw Failure("Could not load texture '" + path + "'. File may be corrupt.");
    flags = uploaded.u32Flags;
    width = uploaded.u32Width;
    height = uploaded.u32Height;
}

} // namespace

void LoadTextureFromFile(const CMOXTString& path, uint32_t& name, uint64_t& timeStamp, uint32_t& width,
                         uint32_t& height, uint32_t& flags, bool builtIn)
{
    const std::string file = path.c_str();
    const std::string suffix = QFileInfo(QString::fromStdString(file)).suffix().toStdString();
    // The MOX reader reads from the resource file, which refuses what is not a regular file
    // without a reason and reads any other whole: both are found here first, before a byte is
    // read, so a disk image named as a texture is left out at once and said to be too large.
    uint64_t size = 0;
    const int problem =
        builtIn ? 0 : MOXTRegularFileProblem(file.c_str(), moxtexture::CMOXTexture::FileSizeLimit(), &size);
    if (problem == c_iMOXTNotRegularFile || problem == c_iMOXTFileTooLarge)
        throw UnreadableFile(file, problem, size);
    if (suffix == "mox")
        LoadMOX(file, name, width, height, flags);
    else if (suffix == "bmp" || suffix == "gif" || suffix == "tga" || suffix == "pcx" || suffix == "jpg" ||
             suffix == "png")
        LoadImage(file, name, width, height, flags);
    else
        throw Failure("File type '" + suffix + "' unknown for texture file '" + file + "'.");

    if (builtIn)
    {
        timeStamp = 0;
        return;
    }
    try
    {
        timeStamp = KalmirUtils::GetFileStamp(path);
    }
    catch (...)
    {
        // The upload succeeded, but the caller gets no texture: release it.
        GLuint n = name;
        glDeleteTextures(1, &n);
        name = 0;
        throw;
    }
}
