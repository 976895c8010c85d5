/*
 * Compresses and decodes whole textures to and from ASTC through astcenc, one surface (a level,
 * array member and face) at a time. Both entries follow the same path: pick profile and footprint,
 * let ConfigInit refuse a bad footprint, size everything with plannedBytes, then walk the surfaces
 * with one context and one working image held by CallResources. Compression copies texels into the
 * working image and shares the blocks among JobPool jobs and the caller; decoding runs on the
 * caller alone and copies texels out.
 */
#include "codecs/ASTCCodec.h"

#include "codecs/ASTCEncoderAdapter.h"
#include "texture/JobPool.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace moxtexture
{

const std::map<uint32_t, ASTCBlockSize> astcBlockSizes = {
    {LPF_ASTC_4x4, {4, 4, 1}},     {LPF_ASTC_5x4, {5, 4, 1}},     {LPF_ASTC_5x5, {5, 5, 1}},
    {LPF_ASTC_6x5, {6, 5, 1}},     {LPF_ASTC_6x6, {6, 6, 1}},     {LPF_ASTC_8x5, {8, 5, 1}},
    {LPF_ASTC_8x6, {8, 6, 1}},     {LPF_ASTC_8x8, {8, 8, 1}},     {LPF_ASTC_10x5, {10, 5, 1}},
    {LPF_ASTC_10x6, {10, 6, 1}},   {LPF_ASTC_10x8, {10, 8, 1}},   {LPF_ASTC_10x10, {10, 10, 1}},
    {LPF_ASTC_12x10, {12, 10, 1}}, {LPF_ASTC_12x12, {12, 12, 1}}, {LPF_ASTC_3x3x3, {3, 3, 3}},
    {LPF_ASTC_4x3x3, {4, 3, 3}},   {LPF_ASTC_4x4x3, {4, 4, 3}},   {LPF_ASTC_4x4x4, {4, 4, 4}},
    {LPF_ASTC_5x4x4, {5, 4, 4}},   {LPF_ASTC_5x5x4, {5, 5, 4}},   {LPF_ASTC_5x5x5, {5, 5, 5}},
    {LPF_ASTC_6x5x5, {6, 5, 5}},   {LPF_ASTC_6x6x5, {6, 6, 5}},   {LPF_ASTC_6x6x6, {6, 6, 6}},
};

ASTCBlockSize ASTCFootprint(uint32_t pixelFormat)
{
    const auto found = astcBlockSizes.find(pixelFormat);
    return found == astcBlockSizes.end() ? ASTCBlockSize{1, 1, 1} : found->second;
}

namespace
{

const astcenc_swizzle kIdentity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};

// The channel type is tested first, so a float texture gets the HDR profile whatever its colour
// space. Both entries ask the source texture, and the answer also fixes the texel size and the
// working image's data type.
astcenc_profile profileOf(const CMOXTextureHeader& texture)
{
    if (texture.getChannelType() == LVT_SignedFloat)
        return ASTCENC_PRF_HDR;
    return texture.getColourSpace() == LCS_sRGB ? ASTCENC_PRF_LDR_SRGB : ASTCENC_PRF_LDR;
}

// A letter format's low bits are channel letters, never an ASTC number.
ASTCBlockSize footprintOf(const CMOXTextureHeader& texture)
{
    const PixelType format = texture.getPixelType();
    return format.isCompressed() ? ASTCFootprint(format.getLowBits()) : ASTCBlockSize{1, 1, 1};
}

// Rounds each dimension up to whole blocks of 16 bytes: a 10 x 10 x 1 surface with a 4 x 4 x 1
// footprint takes 3 x 3 x 1 blocks, 144 bytes. A level smaller than the footprint still takes one
// full block. The first factor is widened so that the product is formed in 64 bits.
uint64_t blockBytes(uint32_t w, uint32_t h, uint32_t d, ASTCBlockSize fp)
{
    return uint64_t((w + fp.x - 1) / fp.x) * ((h + fp.y - 1) / fp.y) * ((d + fp.z - 1) / fp.z) * 16;
}

uint64_t texelBytes(uint32_t w, uint32_t h, uint32_t d, unsigned int bytesPerTexel)
{
    return uint64_t(w) * h * d * bytesPerTexel;
}

// Both entries take every pointer from the textures they are handed, so a
// destination short of levels, members, faces or room, or a source short of
// data, is refused before a byte is written. readBytes and writeBytes give one
// surface's size in the source and the destination from the level's
// dimensions. Returns the bytes the call will write, or 0 when it cannot run or
// the total does not fit the 32-bit result.
template <typename ReadBytes, typename WriteBytes>
uint32_t plannedBytes(const CMOXTexture& source, ReadBytes readBytes, const CMOXTexture& destination,
                      WriteBytes writeBytes)
{
    // Only the source's counts are walked, so a destination with more levels, members or faces
    // passes and its extra surfaces stay untouched.
    const uint32_t levels = source.getNumMIPLevels();
    const uint32_t members = source.getNumArrayMembers();
    const uint32_t faces = source.getNumFaces();
    if (destination.getNumMIPLevels() < levels || destination.getNumArrayMembers() < members ||
        destination.getNumFaces() < faces)
        return 0;
    uint64_t total = 0;
    for (uint32_t m = 0; m < levels; ++m)
    {
        const uint32_t w = source.getWidth(m), h = source.getHeight(m), d = source.getDepth(m);
        const uint64_t read = readBytes(w, h, d), write = writeBytes(w, h, d);
        // The destination's dimensions are not compared with the source's; what counts is its room
        // for one surface of this level.
        if (source.getDataSize(int(m), false, false) < read ||
            destination.getDataSize(int(m), false, false) < write)
            return 0;
        for (uint32_t s = 0; s < members; ++s)
            for (uint32_t f = 0; f < faces; ++f)
            {
                // getDataPtr answers only for a face that lies wholly in the buffer.
                if (source.getDataPtr(m, s, f) == nullptr || destination.getDataPtr(m, s, f) == nullptr)
                    return 0;
                total += write;
                if (total > std::numeric_limits<uint32_t>::max())
                    return 0;
            }
    }
    return uint32_t(total);
}

// What one call holds from astcenc, released on every way out.
struct CallResources
{
    astcenc_context* context = nullptr;
    astcenc_image image{};

    CallResources() = default;
    CallResources(const CallResources&) = delete;
    CallResources& operator=(const CallResources&) = delete;
    ~CallResources()
    {
        // Both members may still be empty when an early return or an exception gets here: the
        // image is skipped for its null data pointer and the context by the test below.
        FreeASTCEncImageData(image);
        if (context != nullptr)
            ASTCEncoderAdapter::ContextFree(context);
    }

    // The working image is allocated at level 0, the largest, and reused below it.
    void sizeImage(uint32_t level, uint32_t w, uint32_t h, uint32_t d, astcenc_profile profile)
    {
        if (level == 0)
        {
            image.dim_x = w;
            image.dim_y = h;
            image.dim_z = d;
            AllocASTCEncImage(image, profile);
        }
        else
        {
            // Later levels only move the slice pointers. This needs the walk to begin at level 0
            // and no later level to exceed it.
            SetASTCEncImageSize(image, w, h, d);
        }
    }
};

// Runs one surface on t threads: t - 1 pool jobs and the caller, who takes
// the highest thread index. Every share must have returned before the context
// is reset for the next surface.
bool compressSurface(CallResources& call, unsigned int t, uint8_t* output, size_t length)
{
    JobPool& pool = JobPool::GetInstance();
    // One result slot for each job, all made before the first job is queued: jobs keep pointers to
    // their slots, so the vector must not grow or go away until they have returned.
    std::vector<astcenc_error> errors(t - 1, ASTCENC_SUCCESS);
    unsigned int queued = 0;
    bool queueFailed = false;
    try
    {
        // With t at 4, indices 0, 1 and 2 go to jobs and 3 stays with the caller; with t at 1
        // nothing is queued.
        for (; queued + 1 < t; ++queued)
        {
            astcenc_context* context = call.context;
            // The copy is shallow: each job has its own astcenc_image, but its slice pointers lead
            // to the one working buffer, which has to stay unchanged until the wait below.
            astcenc_image image = call.image;
            astcenc_error* error = &errors[queued];
            const unsigned int index = queued;
            pool.QueueJob([context, image, output, length, index, error]() mutable
                          { JobDoCompress(context, image, output, length, index, *error); });
        }
    }
    catch (const std::bad_alloc&)
    {
        // The shares already queued and the caller's still cover every block.
        queueFailed = true;
    }
    const astcenc_error own =
        ASTCEncoderAdapter::CompressImage(call.context, call.image, kIdentity, output, length, t - 1);
    // The wait comes before the errors are read and before any return, since running jobs still
    // use the context, the working image and their error slots.
    if (queued > 0)
        pool.WaitForTidBlock();
    const bool jobFailed =
        std::any_of(errors.begin(), errors.end(), [](astcenc_error e) { return e != ASTCENC_SUCCESS; });
    if (queueFailed || own != ASTCENC_SUCCESS || jobFailed)
        return false;
    // A failed surface needs no reset, because ASTCCompress then gives up and frees the context.
    return ASTCEncoderAdapter::CompressReset(call.context) == ASTCENC_SUCCESS;
}

} // namespace

void JobDoCompress(astcenc_context* context, astcenc_image& image, unsigned char* output,
                   unsigned long outputLength, unsigned int threadIndex, astcenc_error& error)
{
    const astcenc_error result =
        ASTCEncoderAdapter::CompressImage(context, image, kIdentity, output, outputLength, threadIndex);
    if (result != ASTCENC_SUCCESS)
        error = result;
}

uint32_t ASTCCompress(const CMOXTexture& source, CMOXTexture& destination, LumakitCompressorQuality quality,
                      unsigned int maxThreads)
{
    const unsigned int preset = quality < 5 ? unsigned(quality) : 2u;
    const astcenc_profile profile = profileOf(source);
    const ASTCBlockSize fp = footprintOf(destination);
    astcenc_config config;
    // The 1 x 1 x 1 footprint of a destination that is not ASTC is refused here, before any size
    // is worked out.
    if (ASTCEncoderAdapter::ConfigInit(profile, fp.x, fp.y, fp.z, preset, 0, config) != ASTCENC_SUCCESS)
        return 0;

    const unsigned int B = ASTCEncoderAdapter::TexelBytes(profile);
    const uint32_t total = plannedBytes(
        source, [B](uint32_t w, uint32_t h, uint32_t d) { return texelBytes(w, h, d, B); }, destination,
        [fp](uint32_t w, uint32_t h, uint32_t d) { return blockBytes(w, h, d, fp); });
    if (total == 0)
        return 0;

    // With 8 workers, a limit of 16 gives 8 shares, and so does 0.
    const unsigned int workers = JobPool::GetInstance().GetThreadCount();
    const unsigned int t = maxThreads == 0 ? workers : std::min(maxThreads, workers);
    try
    {
        CallResources call;
        // The context is made for t threads, so compressSurface has to supply each index below t.
        if (ASTCEncoderAdapter::ContextAlloc(config, t, &call.context) != ASTCENC_SUCCESS)
            return 0;
        for (uint32_t m = 0; m < source.getNumMIPLevels(); ++m)
        {
            const uint32_t w = source.getWidth(m), h = source.getHeight(m), d = source.getDepth(m);
            const size_t S = size_t(blockBytes(w, h, d, fp));
            call.sizeImage(m, w, h, d, profile);
            for (uint32_t s = 0; s < source.getNumArrayMembers(); ++s)
                for (uint32_t f = 0; f < source.getNumFaces(); ++f)
                {
                    // The surface's slices lie one after another in both places.
                    std::memcpy(call.image.data[0], source.getDataPtr(m, s, f),
                                size_t(texelBytes(w, h, d, B)));
                    if (!compressSurface(call, t, destination.getDataPtr(m, s, f), S))
                        return 0;
                }
        }
    }
    catch (const std::bad_alloc&)
    {
        // The call's resources have left their scope by now, so context and image are already
        // freed.
        return 0;
    }
    return total;
}

uint32_t ASTCDecompress(const CMOXTexture& source, CMOXTexture& destination)
{
    const ASTCBlockSize fp = footprintOf(source);
    const astcenc_profile profile = profileOf(source);
    astcenc_config config;
    // ConfigInit wants a preset even for a context that only decodes; 1 lies in the accepted
    // range.
    if (ASTCEncoderAdapter::ConfigInit(profile, fp.x, fp.y, fp.z, 1, ASTCENC_FLG_DECOMPRESS_ONLY, config) !=
        ASTCENC_SUCCESS)
        return 0;

    // The roles are swapped against ASTCCompress: blocks are read and texels are written.
    const unsigned int B = ASTCEncoderAdapter::TexelBytes(profile);
    const uint32_t total = plannedBytes(
        source, [fp](uint32_t w, uint32_t h, uint32_t d) { return blockBytes(w, h, d, fp); }, destination,
        [B](uint32_t w, uint32_t h, uint32_t d) { return texelBytes(w, h, d, B); });
    if (total == 0)
        return 0;

    try
    {
        CallResources call;
        if (ASTCEncoderAdapter::ContextAlloc(config, 1, &call.context) != ASTCENC_SUCCESS)
            return 0;
        for (uint32_t m = 0; m < source.getNumMIPLevels(); ++m)
        {
            const uint32_t w = source.getWidth(m), h = source.getHeight(m), d = source.getDepth(m);
            const size_t S = size_t(blockBytes(w, h, d, fp));
            call.sizeImage(m, w, h, d, profile);
            for (uint32_t s = 0; s < source.getNumArrayMembers(); ++s)
                for (uint32_t f = 0; f < source.getNumFaces(); ++f)
                {
                    // No reset stands between surfaces: astcenc resets a context made for one
                    // thread by itself.
                    if (ASTCEncoderAdapter::DecompressImage(call.context, source.getDataPtr(m, s, f), S,
                                                            call.image, kIdentity) != ASTCENC_SUCCESS)
                        return 0;
                    // The decoded slices are consecutive in the working buffer, so one copy from
                    // slice 0 takes the whole surface, depth included.
                    std::memcpy(destination.getDataPtr(m, s, f), call.image.data[0],
                                size_t(texelBytes(w, h, d, B)));
                }
        }
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    return total;
}

} // namespace moxtexture
