/*
 * Turns a surface of float texels into ETC or EAC blocks. ETCCompress checks the request, fills
 * one Job, and lets the calling thread and any pool jobs run EncodeRows over it. They share a
 * single atomic row counter, and since a row's place in the destination follows from its number,
 * they need no lock. EncodeBlock gathers 16 texels, converts them with ToLevel or TexelToBytes and
 * hands them to the EAC or colour search, whose 64-bit words WriteWord stores.
 */
#include "codecs/ETCCompress.h"

#include "codecs/EACBlockEncoder.h"
#include "codecs/ETCBlockEncoder.h"
#include "codecs/ETCEncodeKernels.h"
#include "texture/JobPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

namespace moxtexture
{
namespace
{

// Read by several threads at once, so nothing may change it once the first job is queued. It owns
// neither buffer.
struct Job
{
    const float* source;
    uint8_t* destination;
    unsigned width, height;
    unsigned blocksWide;
    ETCEncoderFormat format;
    int effort;
    unsigned blockBytes;
};

// Float to the integer range [low, high] after scaling: NaN gives 0, the
// infinities and anything outside the range clamp to it.
int ToLevel(float v, float scale, int low, int high)
{
    // Has to come before the range tests: a NaN fails both comparisons and would come out as low,
    // which is -1023 for the signed formats.
    if (std::isnan(v))
        return 0;
    const float scaled = v * scale;
    // Both limits are tested as floats, so the cast to int below only sees values that fit.
    if (!(scaled > float(low)))
        return low;
    if (!(scaled < float(high)))
        return high;
    // Half away from zero, as std::lround, without a library call per channel;
    // the fraction of a float this small is exact.
    const int whole = int(scaled);
    const float part = scaled - float(whole);
    // 0.5 x 2047 = 1023.5 gives 1023 + 1 = 1024; -0.5 x 1023 = -511.5 truncates to -511 with part
    // -0.5 and gives -512.
    return whole + (part >= 0.5f ? 1 : part <= -0.5f ? -1 : 0);
}

// Stores the most significant byte first, whatever the machine's byte order.
void WriteWord(uint64_t word, uint8_t* out)
{
    for (int i = 7; i >= 0; --i, word >>= 8)
        out[i] = uint8_t(word);
}

void EncodeBlock(const Job& job, unsigned bx, unsigned by, uint8_t* out)
{
    // Texels of edge blocks outside the surface repeat the last column and row.
    const float* texel[16];
    size_t column[4];
    // Offsets count floats, four a texel. With width 5, block 1 starts at column 4 and all four
    // entries clamp to it, giving 16.
    for (unsigned i = 0; i < 4; ++i)
        column[i] = size_t(std::min(bx * 4 + i, job.width - 1)) * 4;
    for (unsigned j = 0; j < 4; ++j)
    {
        // Widened to size_t first, so that the float offset into a large surface does not wrap at
        // 32 bits.
        const float* row = job.source + size_t(std::min(by * 4 + j, job.height - 1)) * job.width * 4;
        for (unsigned i = 0; i < 4; ++i)
            texel[j * 4 + i] = row + column[i];
    }
    switch (job.format)
    {
    case ETCEncoderFormat::R11:
    case ETCEncoderFormat::SignedR11:
    case ETCEncoderFormat::RG11:
    case ETCEncoderFormat::SignedRG11:
    {
        const bool isSigned =
            job.format == ETCEncoderFormat::SignedR11 || job.format == ETCEncoderFormat::SignedRG11;
        const int channels =
            job.format == ETCEncoderFormat::RG11 || job.format == ETCEncoderFormat::SignedRG11 ? 2 : 1;
        for (int c = 0; c < channels; ++c)
        {
            int values[16];
            for (int p = 0; p < 16; ++p)
                values[p] = isSigned ? ToLevel(texel[p][c], 1023.f, -1023, 1023)
                                     : ToLevel(texel[p][c], 2047.f, 0, 2047);
            // Red fills the first 8 bytes and green the next 8; the two channels are searched
            // independently.
            WriteWord(etc::EncodeEACBlock(
                          values, isSigned ? etc::EACKind::Signed11 : etc::EACKind::Unsigned11, job.effort),
                      out + 8 * c);
        }
        return;
    }
    default:
        break;
    }

    const bool withAlpha =
        job.format == ETCEncoderFormat::ETC2_RGBA || job.format == ETCEncoderFormat::ETC2_SRGBA;
    const bool punchThrough =
        job.format == ETCEncoderFormat::ETC2_RGB_A1 || job.format == ETCEncoderFormat::ETC2_SRGB_A1;
    int levels[16][4];
    uint16_t transparent = 0;
    int alpha[16];
    for (int p = 0; p < 16; ++p)
    {
        etc::TexelToBytes(texel[p], levels[p]);
        alpha[p] = levels[p][3];
        // Bit p is the texel at y * 4 + x. An alpha of 0.5 scales to 127.5, rounds to 128 and
        // stays opaque; 127 and below is transparent.
        transparent = uint16_t(transparent | (alpha[p] < 128 ? 1u : 0u) << p);
    }
    if (withAlpha)
    {
        // The alpha word precedes the colour word, so out moves on 8 bytes before the colour is
        // written.
        WriteWord(etc::EncodeEACBlock(alpha, etc::EACKind::Alpha8, job.effort), out);
        out += 8;
    }
    etc::ColourBlockOptions options;
    options.effort = job.effort;
    options.etc2 = job.format != ETCEncoderFormat::ETC1;
    options.punchThrough = punchThrough;
    // Without punch-through the mask is 0, so the colour of all 16 texels counts, even where alpha
    // is 0.
    WriteWord(etc::EncodeColourBlock(levels, punchThrough ? transparent : 0, options), out);
}

// The increment is atomic, so no two threads get the same row. A thread leaves when the number it
// draws reaches rows, so the counter ends above rows.
void EncodeRows(const Job& job, std::atomic<unsigned>& nextRow, unsigned rows)
{
    for (unsigned by = nextRow++; by < rows; by = nextRow++)
    {
        uint8_t* out = job.destination + size_t(by) * job.blocksWide * job.blockBytes;
        for (unsigned bx = 0; bx < job.blocksWide; ++bx, out += job.blockBytes)
            EncodeBlock(job, bx, by, out);
    }
}

} // namespace

ETCEncoderFormat ETCEncoderFormatOf(LumakitPixelFormat format, LumakitColourSpace colourSpace, bool isSigned)
{
    const bool linear = colourSpace == LCS_lRGB;
    switch (format)
    {
    case LPF_ETC1:
        return ETCEncoderFormat::ETC1;
    case LPF_ETC2_RGB:
        return linear ? ETCEncoderFormat::ETC2_RGB : ETCEncoderFormat::ETC2_SRGB;
    case LPF_ETC2_RGBA:
        return linear ? ETCEncoderFormat::ETC2_RGBA : ETCEncoderFormat::ETC2_SRGBA;
    case LPF_ETC2_RGB_A1:
        return linear ? ETCEncoderFormat::ETC2_RGB_A1 : ETCEncoderFormat::ETC2_SRGB_A1;
    case LPF_EAC_R11:
        return isSigned ? ETCEncoderFormat::SignedR11 : ETCEncoderFormat::R11;
    case LPF_EAC_RG11:
        return isSigned ? ETCEncoderFormat::SignedRG11 : ETCEncoderFormat::RG11;
    default:
        return ETCEncoderFormat::None;
    }
}

int ETCEffortOf(LumakitCompressorQuality quality)
{
    return quality == LCQ_Fastest ? 0 : quality == LCQ_Normal ? 100 : 40;
}

unsigned int ETCCompress(const void* source, void* destination, unsigned int width, unsigned int height,
                         LumakitCompressorQuality quality, LumakitPixelFormat format,
                         LumakitColourSpace colourSpace, bool isSigned, unsigned int threads)
{
    const ETCEncoderFormat encoderFormat = ETCEncoderFormatOf(format, colourSpace, isSigned);
    if (encoderFormat == ETCEncoderFormat::None || !source || !destination || width == 0 || height == 0)
        return 0;
    Job job;
    job.source = static_cast<const float*>(source);
    job.destination = static_cast<uint8_t*>(destination);
    job.width = width;
    job.height = height;
    // Rounded up: a width of 5 takes 2 blocks.
    job.blocksWide = (width + 3) / 4;
    job.format = encoderFormat;
    job.effort = ETCEffortOf(quality);
    job.blockBytes = format == LPF_ETC2_RGBA || format == LPF_EAC_RG11 ? 16 : 8;
    const unsigned rows = (height + 3) / 4;
    // Multiplied in 64 bits so the limit can be tested before anything is written: 65536 x 65536
    // texels at 16 bytes a block make 2^32 bytes, one too many, and return 0.
    const uint64_t bytes = uint64_t(job.blocksWide) * rows * job.blockBytes;
    if (bytes > std::numeric_limits<unsigned>::max())
        return 0;

    // Rows are handed out one at a time, so a band of hard blocks does not leave
    // the other jobs idle; each block's bytes depend on its texels alone.
    std::atomic<unsigned> nextRow{0};
    // The calling thread encodes too, so more than rows - 1 helpers would find no row left; a
    // surface one block high queues none.
    unsigned jobs = std::min(threads, rows - 1);
    JobPool* pool = nullptr;
    if (jobs > 0)
    {
        try
        {
            pool = &JobPool::GetInstance();
            jobs = std::min(jobs, pool->GetThreadCount());
        }
        catch (const std::exception&)
        {
            jobs = 0; // no workers to be had: the calling thread encodes alone
        }
    }
    // With threads at 1 the minimum above can still be one job; this makes 0 and 1 both mean the
    // calling thread alone.
    if (threads <= 1)
        jobs = 0;
    unsigned queued = 0;
    try
    {
        // The jobs hold references to job and nextRow on this stack, so this function must not
        // return while one is running.
        for (; queued < jobs; ++queued)
            pool->QueueJob([&job, &nextRow, rows] { EncodeRows(job, nextRow, rows); });
    }
    catch (const std::exception&)
    {
        // Rows no job took are encoded here.
    }
    EncodeRows(job, nextRow, rows);
    // EncodeRows returning means only that all rows are taken; a job may still be writing its last
    // one. pool is set whenever queued is above 0.
    if (queued > 0)
        pool->WaitForTidBlock();
    return unsigned(bytes);
}

} // namespace moxtexture
