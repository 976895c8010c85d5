#include "transcode/CPixelEncoder.h"

#include "texture/JobPool.h"
#include "texture/MOXFileFormat.h"
#include "transcode/ChannelHelper.h"
#include "transcode/TranscodeFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace moxtexture
{

namespace
{

/// Runs shorter than this cost more in channel objects than they gain in parallelism.
constexpr uint64_t kMinimumRun = 16384;

bool isPlanar(const PixelType& format)
{
    return format.numPlanes() > 1;
}

unsigned int minWidth(const PixelType& format)
{
    unsigned int w, h, d;
    format.getFormatMinDims(w, h, d);
    return std::max(1u, w);
}

uint64_t roundUp(uint64_t value, uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

/// Bytes from one row of width pixels to the next: rows hold whole groups of the format's minimum width.
uint64_t rowPitch(const PixelType& format, unsigned int width)
{
    return roundUp(width, minWidth(format)) * format.getBitsPerPixel() / 8;
}

} // namespace

std::vector<uint64_t> CPixelEncoder::PlanPixelRuns(uint64_t pixels, unsigned int workers, uint32_t maxThreads,
                                                   unsigned int inMinWidth, unsigned int outMinWidth)
{
    std::vector<uint64_t> runs;
    if (pixels == 0)
        return runs;
    workers = std::max(1u, workers);
    const uint64_t n = maxThreads != 0 && maxThreads < workers ? maxThreads : workers;
    // Every run starts on a whole group of both formats (a pixel pair, a byte of
    // 1 bpp pixels); the least common multiple is the larger minimum width for
    // the powers of two that occur, and stays right for any other.
    const uint64_t group = std::lcm<uint64_t>(std::max(1u, inMinWidth), std::max(1u, outMinWidth));
    const uint64_t chunk = std::max(roundUp(pixels / n, group), roundUp(kMinimumRun, group));
    for (uint64_t left = pixels; left > 0;)
    {
        const uint64_t m = std::min(chunk, left);
        runs.push_back(m);
        left -= m;
    }
    return runs;
}

uint32_t CPixelEncoder::CountRunLevels(const CMOXTextureHeader& header, PixelType inFormat,
                                       PixelType outFormat, uint64_t& pixels)
{
    unsigned int iw, ih, id, ow, oh, od;
    inFormat.getFormatMinDims(iw, ih, id);
    outFormat.getFormatMinDims(ow, oh, od);
    const auto whole = [](uint32_t size, unsigned int min) { return min <= 1 || size % min == 0; };
    pixels = 0;
    uint32_t k = 0;
    for (; k < header.getNumMIPLevels(); ++k)
    {
        const uint32_t w = header.getWidth(k), h = header.getHeight(k), d = header.getDepth(k);
        // A level whose rows end inside a group of either format is padded there;
        // a run would carry the padding into the next row, so it goes slice by slice.
        if (w == 0 || !whole(w, iw) || !whole(w, ow) || !whole(h, ih) || !whole(h, oh) || !whole(d, id) ||
            !whole(d, od))
            break;
        pixels += uint64_t(w) * h * d * header.getNumArrayMembers() * header.getNumFaces();
    }
    return k;
}

void CPixelEncoder::EncodePixels(unsigned char* in, unsigned char* out, unsigned long count) const
{
    if (m_pFast)
    {
        m_pFast->Convert(in, out, count);
        return;
    }
    std::unique_ptr<ChannelHelper> writer = CreateChannelHelper(&m_Output, out);
    std::unique_ptr<ChannelHelper> reader = CreateChannelHelper(&m_Input, in);
    writer->SetOutputChannels(reader.get(), count);
    reader.reset();
    writer.reset();
}

void CPixelEncoder::EncodeSurface(unsigned char* in, unsigned char* out, unsigned int width,
                                  unsigned int height, unsigned int depth) const
{
    if (m_pFast)
    {
        // Only packed letter formats, one pixel wide, have a fast conversion.
        m_pFast->Convert(in, out, uint64_t(width) * height * depth);
        return;
    }
    const PixelType inFormat = m_Input.pixelFormat, outFormat = m_Output.pixelFormat;
    const bool planar = isPlanar(inFormat) || isPlanar(outFormat);
    if (!planar && (minWidth(inFormat) > 1 || minWidth(outFormat) > 1))
    {
        // Rows padded to whole groups: each row is a run of its own.
        const uint64_t inPitch = rowPitch(inFormat, width), outPitch = rowPitch(outFormat, width);
        for (uint64_t row = 0; row < uint64_t(height) * depth; ++row)
            EncodePixels(in + row * inPitch, out + row * outPitch, width);
        return;
    }
    std::unique_ptr<ChannelHelper> writer = CreateChannelHelper(&m_Output, out);
    std::unique_ptr<ChannelHelper> reader = CreateChannelHelper(&m_Input, in);
    writer->SetOutputChannels(reader.get(), width, height, depth);
}

void CPixelEncoder::Guarded(const std::function<void()>& job) const
{
    try
    {
        job();
    }
    catch (...)
    {
        m_bJobFailed = true;
    }
}

void CPixelEncoder::Queue(std::function<void()> job) const
{
    JobPool::GetInstance().QueueJob([this, job = std::move(job)] { Guarded(job); });
}

void CPixelEncoder::EncodeSurfaces(unsigned int firstLevel, const CMOXTexture* texture, uint32_t maxThreads) const
{
    struct Slice
    {
        uint8_t* src;
        uint8_t* dst;
        uint32_t width, height;
    };
    std::vector<Slice> slices;
    CMOXTexture& target = *m_pOutputTexture;
    for (uint32_t m = firstLevel; m < texture->getNumMIPLevels(); ++m)
    {
        const uint32_t w = texture->getWidth(m), h = texture->getHeight(m), d = texture->getDepth(m);
        for (uint32_t s = 0; s < texture->getNumArrayMembers(); ++s)
            for (uint32_t f = 0; f < texture->getNumFaces(); ++f)
                for (uint32_t z = 0; z < d; ++z)
                {
                    // The reader only reads; the channel objects take one pointer type for both sides.
                    uint8_t* src = const_cast<uint8_t*>(texture->getDataPtr(m, s, f, z));
                    uint8_t* dst = target.getDataPtr(m, s, f, z);
                    if (src && dst)
                        slices.push_back({src, dst, w, h});
                }
    }
    // Job j of jobs converts every jobs-th slice from slice j on.
    const auto slicesOf = [this, &slices](size_t job, size_t jobs) {
        for (size_t i = job; i < slices.size(); i += jobs)
            EncodeSurface(slices[i].src, slices[i].dst, slices[i].width, slices[i].height, 1);
    };
    if (maxThreads == 1)
    {
        // A request for one thread never waits for the pool's workers.
        Guarded([&slicesOf] { slicesOf(0, 1); });
        return;
    }
    const size_t jobs = maxThreads == 0 ? slices.size() : std::min<size_t>(maxThreads, slices.size());
    for (size_t job = 0; job < jobs; ++job)
        Queue([&slicesOf, job, jobs] { slicesOf(job, jobs); });
    JobPool::GetInstance().WaitForTidBlock();
}

uint32_t CPixelEncoder::Prepare(const CMOXTexture& texture, const STranscodeOptions& options)
{
    // Compressed data would be read as the larger pixels of its intermediate format.
    if (!NativelyTranscodable(texture.getPixelType()))
        return PES_BitsPerPixel;

    LumakitVariableType types[4];
    GetTranscodeFormat(texture, m_Input, types);
    uint32_t status = PES_BitsPerPixel;
    if (m_Input.bitsPerPixel % 8 == 0)
    {
        m_Input.metadata = &texture.getMetaDataMap();
        status = InitChannelData(m_Input, types);
    }

    CMOXTextureHeader target(texture.getHeader());
    target.setPixelFormat(options.pixelFormat);
    target.setChannelType(options.channelTypes);
    target.setColourSpace(options.colourSpace);
    const uint32_t format = options.pixelFormat.getLowBits();
    if (options.pixelFormat.isCompressed() && (format == LPF_RGBM || format == LPF_RGBD))
    {
        const float range = options.maxRange >= 1.0f ? options.maxRange : 1.0f;
        uint32_t bits = 0;
        std::memcpy(&bits, &range, 4);
        uint8_t bytes[4];
        writeLE32(bytes, bits);
        target.addMetaData(MetaDataBlock(MOX_METADATA_FOURCC, MOX_KEY_MAX_RANGE, 4, bytes));
    }

    LumakitVariableType types2[4];
    GetTranscodeFormat(target, m_Output, types2);
    if (m_Output.bitsPerPixel % 8 != 0)
        return status | PES_BitsPerPixel;
    target.setPixelFormat(m_Output.pixelFormat);
    target.setChannelType(types2);
    status |= InitChannelData(m_Output, types2);
    if (status == 0)
        m_pFast = FastConversion::Choose(m_Input, m_Output);
    // Pixels that keep their size and are rewritten whole word by word convert
    // where they are: no second buffer to fill with zeros and then overwrite.
    const uint64_t size = texture.getDataBufferSize();
    m_bInPlace = m_pFast && m_pFast->InPlace() && texture.getDataSize(-1, true, true) == size &&
                 target.getDataSize(-1, true, true) == size;
    if (m_bInPlace)
    {
        m_pOutputTexture = std::make_unique<CMOXTexture>();
        static_cast<CMOXTextureHeader&>(*m_pOutputTexture) = target;
    }
    else
        m_pOutputTexture = std::make_unique<CMOXTexture>(target);
    m_Output.metadata = &m_pOutputTexture->getMetaDataMap();
    if (!m_bInPlace && m_pOutputTexture->getDataBufferSize() == 0)
        status |= PES_NoData;
    return status;
}

void CPixelEncoder::RunInPlace(CMOXTexture& texture, uint32_t maxThreads)
{
    uint8_t* data = texture.getDataPtr();
    const uint64_t bytes = m_Input.bitsPerPixel / 8;
    const uint64_t pixels = texture.getDataBufferSize() / bytes;
    if (maxThreads == 1)
    {
        m_pFast->Convert(data, data, pixels);
        return;
    }
    JobPool& pool = JobPool::GetInstance();
    for (uint64_t m : PlanPixelRuns(pixels, pool.GetThreadCount(), maxThreads, 1, 1))
    {
        Queue([this, data, m] { m_pFast->Convert(data, data, m); });
        data += m * bytes;
    }
    pool.WaitForTidBlock();
}

void CPixelEncoder::Run(CMOXTexture& texture, uint32_t maxThreads)
{
    if (m_bInPlace)
    {
        RunInPlace(texture, maxThreads);
        return;
    }
    const PixelType inFormat = texture.getPixelType(), outFormat = m_pOutputTexture->getPixelType();
    if (isPlanar(inFormat) || isPlanar(outFormat))
    {
        EncodeSurfaces(0, &texture, maxThreads);
        return;
    }

    uint64_t pixels = 0;
    uint32_t k = CountRunLevels(texture, inFormat, outFormat, pixels);
    const uint64_t inBits = inFormat.getBitsPerPixel(), outBits = outFormat.getBitsPerPixel();
    // The runs cover levels 0 to k - 1 of both buffers and must end inside them.
    if (pixels * inBits / 8 > texture.getDataBufferSize() ||
        pixels * outBits / 8 > m_pOutputTexture->getDataBufferSize())
    {
        k = 0;
        pixels = 0;
    }
    uint8_t* in = texture.getDataPtr();
    uint8_t* out = m_pOutputTexture->getDataPtr();

    if (maxThreads == 1)
    {
        if (pixels)
            EncodePixels(in, out, pixels);
        EncodeSurfaces(k, &texture, 1);
        return;
    }
    JobPool& pool = JobPool::GetInstance();
    for (uint64_t m :
         PlanPixelRuns(pixels, pool.GetThreadCount(), maxThreads, minWidth(inFormat), minWidth(outFormat)))
    {
        Queue([this, in, out, m] { EncodePixels(in, out, m); });
        in += m * inBits / 8;
        out += m * outBits / 8;
    }
    // With a limit on the threads, the slices wait until the runs are done.
    if (maxThreads != 0)
        pool.WaitForTidBlock();
    EncodeSurfaces(k, &texture, maxThreads);
}

uint32_t CPixelEncoder::TranscodeTexture(CMOXTexture* texture, const STranscodeOptions& options)
{
    if (!texture || texture->getNumMIPLevels() == 0 || texture->getNumArrayMembers() == 0 ||
        texture->getNumFaces() == 0 || texture->getDataBufferSize() == 0)
        return PES_NoData;
    CPixelEncoder encoder;
    const uint32_t status = encoder.Prepare(*texture, options);
    if (status != 0)
        return status;
    encoder.Run(*texture, options.maxThreads);
    if (encoder.m_bJobFailed)
        return PES_JobFailed;
    if (encoder.m_bInPlace)
        static_cast<CMOXTextureHeader&>(*texture) = *encoder.m_pOutputTexture;
    else
        *texture = std::move(*encoder.m_pOutputTexture);
    return PES_Success;
}

} // namespace moxtexture
