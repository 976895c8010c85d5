/*
 * Wraps the astcenc C interface for the codecs and manages the memory of astcenc images. A context
 * goes from ConfigInit through ContextAlloc to compress or decompress calls and ends in
 * ContextFree; an image goes from AllocASTCEncImage through SetASTCEncImageSize to
 * FreeASTCEncImageData. The image functions depend on slice pointer 0 being the start of the
 * single texel buffer.
 */
#include "codecs/ASTCEncoderAdapter.h"

namespace moxtexture
{
namespace
{

bool isHDR(astcenc_profile profile)
{
    return profile == ASTCENC_PRF_HDR || profile == ASTCENC_PRF_HDR_RGB_LDR_A;
}

size_t texelBytes(astcenc_type type)
{
    return type == ASTCENC_TYPE_U8 ? 4 : type == ASTCENC_TYPE_F16 ? 8 : 16;
}

} // namespace

float ASTCEncoderAdapter::QualityFromPreset(unsigned int preset)
{
    static const float qualities[] = {ASTCENC_PRE_FASTEST, ASTCENC_PRE_FAST, ASTCENC_PRE_MEDIUM,
                                      ASTCENC_PRE_THOROUGH, ASTCENC_PRE_EXHAUSTIVE};
    // The negative figure is outside astcenc's range, so a bad preset surfaces as an error from
    // ConfigInit and not as a read past the table.
    return preset < 5 ? qualities[preset] : -1.0f;
}

astcenc_error ASTCEncoderAdapter::ConfigInit(astcenc_profile profile, unsigned int blockX,
                                             unsigned int blockY, unsigned int blockZ, unsigned int preset,
                                             unsigned int flags, astcenc_config& config)
{
    return astcenc_config_init(profile, blockX, blockY, blockZ, QualityFromPreset(preset), flags, &config);
}

astcenc_error ASTCEncoderAdapter::ContextAlloc(const astcenc_config& config, unsigned int threadCount,
                                               astcenc_context** context)
{
    return astcenc_context_alloc(&config, threadCount, context);
}

astcenc_error ASTCEncoderAdapter::CompressImage(astcenc_context* context, astcenc_image& image,
                                                astcenc_swizzle swizzle, uint8_t* output, size_t outputLength,
                                                unsigned int threadIndex)
{
    return astcenc_compress_image(context, &image, &swizzle, output, outputLength, threadIndex);
}

astcenc_error ASTCEncoderAdapter::CompressReset(astcenc_context* context)
{
    return astcenc_compress_reset(context);
}

astcenc_error ASTCEncoderAdapter::DecompressImage(astcenc_context* context, const uint8_t* data,
                                                  size_t dataLength, astcenc_image& image,
                                                  astcenc_swizzle swizzle)
{
    return astcenc_decompress_image(context, data, dataLength, &image, &swizzle, 0);
}

void ASTCEncoderAdapter::ContextFree(astcenc_context* context)
{
    astcenc_context_free(context);
}

unsigned int ASTCEncoderAdapter::TexelBytes(astcenc_profile profile)
{
    return isHDR(profile) ? 8 : 4;
}

void AllocASTCEncImage(astcenc_image& image, astcenc_profile profile)
{
    image.data_type = isHDR(profile) ? ASTCENC_TYPE_F16 : ASTCENC_TYPE_U8;
    // An image of 16 x 8 x 2 texels takes 1024 bytes as U8 and 2048 as F16.
    const size_t bytes = size_t(image.dim_x) * image.dim_y * image.dim_z * texelBytes(image.data_type);
    // The table has at least one entry even for zero depth, because slice 0 carries the buffer's
    // address.
    void** slices = new void*[image.dim_z ? image.dim_z : 1];
    try
    {
        slices[0] = new uint8_t[bytes ? bytes : 1];
    }
    catch (...)
    {
        // image.data has not been given the table yet, so nobody else could release it once the
        // exception goes on.
        delete[] slices;
        throw;
    }
    image.data = slices;
    SetASTCEncImageSize(image, image.dim_x, image.dim_y, image.dim_z);
}

void SetASTCEncImageSize(astcenc_image& image, unsigned int width, unsigned int height, unsigned int depth)
{
    image.dim_x = width;
    image.dim_y = height;
    image.dim_z = depth;
    // Slice 0 is rewritten with the same address, so the base survives any number of resizes. At 4
    // x 4 texels of U8, slice 2 starts at byte 128.
    uint8_t* base = static_cast<uint8_t*>(image.data[0]);
    const size_t sliceBytes = size_t(width) * height * texelBytes(image.data_type);
    for (unsigned int k = 0; k < depth; ++k)
        image.data[k] = base + k * sliceBytes;
}

void FreeASTCEncImageData(astcenc_image& image)
{
    if (image.data == nullptr)
        return;
    delete[] static_cast<uint8_t*>(image.data[0]);
    delete[] image.data;
    // Clearing the pointer makes a second call do nothing.
    image.data = nullptr;
}

} // namespace moxtexture
