#pragma once

#include "texture/CMOXTexture.h"
#include "texture/LumakitEnums.h"
#include "texture/PixelType.h"
#include "transcode/FastConversion.h"
#include "transcode/PerTextureData.h"
#include "transcode/TranscodeOptions.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace moxtexture
{

/// Status bits of CPixelEncoder::TranscodeTexture (besides InitChannelData's 1, 2, 4 and 8).
enum PixelEncoderStatus : uint32_t
{
    PES_Success = 0,
    /// A description whose bits per pixel is not a multiple of 8.
    PES_BitsPerPixel = 16,
    /// A texture without MIP levels, array members, faces or data.
    PES_NoData = 64,
    /// A job could not convert its pixels (no memory for its channel objects).
    PES_JobFailed = 128,
};

/// Whole-texture conversion between pixel formats, channel types and colour spaces.
///
/// The large MIP levels are split into long runs of pixels and the rest into
/// one job per image slice, all on the texture library's worker pool. The two
/// descriptions are built once and only read while the jobs run.
class CPixelEncoder
{
public:
    /// True when the channel readers and writers handle the format directly:
    /// every letter format and the enumerated YUV, 1 bpp, shared-exponent, RGBG,
    /// GRGB, RGBM and RGBD formats.
    static bool NativelyTranscodable(const PixelType& format);
    /// The format whose data stand in for a format the channel machinery cannot
    /// handle, and in type the channel type of those data (it starts as
    /// sourceType). forEncoding: the data will be compressed into format;
    /// otherwise format is being decompressed.
    static PixelType GetIntermediateFormatForNonNativeFormats(uint32_t format, bool forEncoding,
                                                              LumakitVariableType sourceType,
                                                              LumakitVariableType& type);

    /// Converts texture in place to the format, channel types and colour space of
    /// options (a target not handled directly becomes its intermediate format).
    /// Returns 0 or a bitwise or of status bits; on a non-zero status the texture
    /// is unchanged.
    static uint32_t TranscodeTexture(CMOXTexture* texture, const STranscodeOptions& options);

    /// The pixel counts of the runs that pixels are split into for workers
    /// threads (maxThreads 0: all of them), each run starting on a whole group of
    /// both formats' minimum widths.
    static std::vector<uint64_t> PlanPixelRuns(uint64_t pixels, unsigned int workers, uint32_t maxThreads,
                                               unsigned int inMinWidth, unsigned int outMinWidth);
    /// The number of leading MIP levels of header that convert as one run of
    /// pixels from inFormat to outFormat (their rows hold whole groups of both
    /// formats' minimum widths), and in pixels how many pixels they hold.
    static uint32_t CountRunLevels(const CMOXTextureHeader& header, PixelType inFormat, PixelType outFormat,
                                   uint64_t& pixels);

    /// Converts count consecutive pixels.
    void EncodePixels(unsigned char* in, unsigned char* out, unsigned long count) const;
    /// Converts one image of width x height x depth pixels.
    void EncodeSurface(unsigned char* in, unsigned char* out, unsigned int width, unsigned int height,
                       unsigned int depth) const;
    /// Converts every image slice of every MIP level from firstLevel on and waits
    /// for all jobs of the calling thread: one job per slice when maxThreads is 0,
    /// at most maxThreads jobs otherwise, and on the calling thread alone for 1.
    void EncodeSurfaces(unsigned int firstLevel, const CMOXTexture* texture, uint32_t maxThreads = 0) const;

private:
    CPixelEncoder() = default;
    uint32_t Prepare(const CMOXTexture& texture, const STranscodeOptions& options);
    void Run(CMOXTexture& texture, uint32_t maxThreads);
    /// Converts the texture's own buffer with the fast conversion, in runs on the pool.
    void RunInPlace(CMOXTexture& texture, uint32_t maxThreads);
    /// Runs job on the calling thread; a job that throws marks the conversion failed.
    void Guarded(const std::function<void()>& job) const;
    /// Queues job on the pool, guarded as above.
    void Queue(std::function<void()> job) const;

    SPerTextureData m_Input;
    SPerTextureData m_Output;
    /// The conversion without channel objects, when the pair of layouts has one.
    std::unique_ptr<FastConversion> m_pFast;
    /// The output texture holds only the header: the pixels convert in the texture's own buffer.
    bool m_bInPlace = false;
    uint32_t m_uStatus = 0;
    std::unique_ptr<CMOXTexture> m_pOutputTexture;
    mutable std::atomic<bool> m_bJobFailed{false};
};

} // namespace moxtexture
