/*
 * Converts a texture in place by chaining stages: a compressed source is decoded to an
 * uncompressed intermediate, optionally dithered, converted to the form the target needs and, for
 * a compressed target, encoded. Transcode makes its refusal checks first, so an unsupported
 * request fails before the texture is touched. decode and encode each copy the header, change its
 * format, fill a new texture through the codec entry of the format's family and move it over the
 * old one. Both then compare the bytes the codec reported with the size the new texture should
 * have.
 */
#include "transcode/Transcode.h"

#include "texture/CodecType.h"
#include "transcode/CPixelEncoder.h"
#include "transcode/Dither.h"
#include "transcode/TranscodeCodecs.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace moxtexture
{

namespace
{

constexpr uint32_t kLastFormat = 834;

// For a compressed format the low bits hold the format number. Uncompressed formats map to
// CF_None, whose table entry has no codec functions.
unsigned int familyOf(const PixelType& format)
{
    return format.isCompressed() ? getCodecType(static_cast<LumakitPixelFormat>(format.getLowBits()))
                                 : CF_None;
}

// True means refuse. The texture is only read: its header supplies the dimensions for which the
// target's data size is worked out.
bool targetRefused(const CMOXTexture& texture, const STranscodeOptions& options)
{
    const PixelType target = options.pixelFormat;
    if (target.isCompressed() && target.getLowBits() > kLastFormat)
        return true;
    // The unsigned cast makes a negative value large, so one comparison rejects both ends.
    if (static_cast<uint32_t>(options.colourSpace) > LCS_BT2020)
        return true;
    // Native targets need no codec, so the layout and encoder tests below do not apply to them.
    if (CPixelEncoder::NativelyTranscodable(target))
        return false;
    // A target without a data layout could never hold the data; one whose
    // encoder is missing would end as a texture of that format without them.
    CMOXTextureHeader header(texture.getHeader());
    header.setPixelFormat(target);
    return header.getDataSize(-1, true, true) == 0 ||
           !GetCodecEntry(familyOf(target)).CanEncode(target.getLowBits());
}

void setTypeOf(CMOXTextureHeader& header, LumakitVariableType type)
{
    // Through the per-channel-type block when the header has one, else the header field.
    header.setChannelType(type);
}

/// Decodes texture into its intermediate format. False with the texture
/// unchanged when a decoder fails; false with the intermediate data in the
/// texture when the decoded bytes do not add up to its size.
bool decode(CMOXTexture& texture)
{
    const PixelType source = texture.getPixelType();
    const uint32_t format = source.getLowBits();
    const unsigned int family = familyOf(source);
    const SCodecEntry& codec = GetCodecEntry(family);
    if (!codec.CanDecode(format))
        return false;

    CMOXTextureHeader header(texture.getHeader());
    LumakitVariableType v = texture.getChannelType();
    // The new header takes its type from v after this call, so setTypeOf has to stay below it.
    const PixelType inter =
        CPixelEncoder::GetIntermediateFormatForNonNativeFormats(format, false, texture.getChannelType(), v);
    header.setPixelFormat(inter);
    setTypeOf(header, v);
    // Decoding into a second texture keeps the original intact, so the early returns below leave
    // the caller's data as it was.
    CMOXTexture decoded(header);

    uint64_t total = 0;
    if (codec.decodeTexture)
        total = codec.decodeTexture(texture, decoded);
    else
    {
        const bool isSigned = channel_type::isSigned(v);
        // Bytes per decoded pixel: three 32-bit floats are 96 bits, giving 12.
        const uint64_t pixelBytes = inter.getBitsPerPixel() / 8;
        unsigned int mw, mh, md;
        source.getFormatMinDims(mw, mh, md);
        for (uint32_t s = 0; s < texture.getNumArrayMembers(); ++s)
            for (uint32_t f = 0; f < texture.getNumFaces(); ++f)
                for (uint32_t m = 0; m < texture.getNumMIPLevels(); ++m)
                {
                    const uint32_t w = texture.getWidth(m), h = texture.getHeight(m), d = texture.getDepth(m);
                    const uint8_t* src = texture.getDataPtr(m, s, f);
                    uint8_t* dst = decoded.getDataPtr(m, s, f);
                    if (!src || !dst)
                        return false;
                    // Block decoders write whole blocks: a level smaller than one
                    // block is decoded into a block-sized scratch buffer first.
                    const bool scratch = format >= 6 && (w < mw || h < mh || d < md);
                    // For a 2 x 2 level, 4 x 4 blocks and 4-byte pixels the buffer holds 64 bytes,
                    // of which the first 16 are copied out. Writing straight to dst would run into
                    // the data after the level.
                    std::vector<uint8_t> buffer;
                    if (scratch)
                        buffer.assign(
                            uint64_t(std::max(w, mw)) * std::max(h, mh) * std::max(d, md) * pixelBytes, 0);
                    // The decoder is given the level's own size even when it writes to scratch.
                    const unsigned int bytes = codec.decodeLevel(texture, src, scratch ? buffer.data() : dst,
                                                                 w, h, format, isSigned, m, s, f);
                    if (bytes == 0)
                        return false;
                    if (scratch)
                    {
                        // The decoder wrote the level's own w x h pixels at the start.
                        const uint64_t levelBytes = uint64_t(w) * h * d * pixelBytes;
                        std::memcpy(dst, buffer.data(), std::min<uint64_t>(levelBytes, buffer.size()));
                        // Counts what was copied, not what the decoder reported, since the final
                        // check is against the size of the levels without block padding. With
                        // scratch, bytes serves only as the failure flag.
                        total += levelBytes;
                    }
                    else
                        total += bytes;
                }
    }
    texture = std::move(decoded);
    // Codecs count in unsigned int, so both sides are cut to 32 bits before they are compared.
    return static_cast<uint32_t>(texture.getDataSize(-1, true, true)) == static_cast<uint32_t>(total);
}

/// Encodes the texture (in the target's intermediate format) into the target format.
bool encode(CMOXTexture& texture, const STranscodeOptions& options)
{
    const PixelType target = options.pixelFormat;
    const uint32_t format = target.getLowBits();
    const unsigned int family = familyOf(target);
    const SCodecEntry& codec = GetCodecEntry(family);

    CMOXTextureHeader header(texture.getHeader());
    header.setPixelFormat(target);
    CMOXTexture compressed(header);
    // Read from the new header after the target format was set; it steers the encoder and the ETC
    // and EAC channel types further down.
    const bool isSigned = channel_type::isSigned(compressed.getChannelType());
    uint64_t total = 0;
    // A whole-texture encoder takes precedence over a per-level one. With neither, total stays 0
    // and the size check at the end returns false.
    if (codec.encodeTexture)
        total = codec.encodeTexture(texture, compressed, format, options.quality, options.maxThreads);
    else if (codec.encodeLevel)
    {
        const uint64_t pixelBytes = texture.getPixelType().getBitsPerPixel() / 8;
        unsigned int mw, mh, md;
        target.getFormatMinDims(mw, mh, md);
        for (uint32_t m = 0; m < texture.getNumMIPLevels(); ++m)
        {
            const uint32_t w = texture.getWidth(m), h = texture.getHeight(m), d = texture.getDepth(m);
            // The size handed to the encoder, at least one block: a 2 x 1 level with a 4 x 4 x 1
            // minimum is encoded as 4 x 4 x 1.
            const uint32_t pw = std::max(w, mw), ph = std::max(h, mh), pd = std::max(d, md);
            const bool padded = pw != w || ph != h || pd != d;
            // Faces and array members of one level share its size, so one buffer serves them all
            // and is overwritten each time. It stays empty when no padding is needed.
            std::vector<uint8_t> scratch(padded ? uint64_t(pw) * ph * pd * pixelBytes : 0);
            for (uint32_t s = 0; s < texture.getNumArrayMembers(); ++s)
                for (uint32_t f = 0; f < texture.getNumFaces(); ++f)
                {
                    uint8_t* src = texture.getDataPtr(m, s, f);
                    uint8_t* dst = compressed.getDataPtr(m, s, f);
                    // A skipped surface adds nothing to total, so the decision is left to the size
                    // comparison at the end.
                    if (!src || !dst)
                        continue;
                    if (padded)
                    {
                        // The block repeats the level: pixel (x, y, z) = level pixel (x mod w, y mod h, z mod
                        // d).
                        for (uint32_t z = 0; z < pd; ++z)
                            for (uint32_t y = 0; y < ph; ++y)
                                for (uint32_t x = 0; x < pw; ++x)
                                    std::memcpy(
                                        scratch.data() + ((uint64_t(z) * ph + y) * pw + x) * pixelBytes,
                                        src + ((uint64_t(z % d) * h + y % h) * w + x % w) * pixelBytes,
                                        pixelBytes);
                        src = scratch.data();
                    }
                    // These targets store no alpha, so the fourth byte of each pixel is made
                    // opaque before encoding. Without padding this writes into the texture itself,
                    // which is acceptable because its contents are replaced below.
                    if (family == CF_RUVEV &&
                        (format == LPF_RUVEV1_2bpp_RGB || format == LPF_RUVEV1_4bpp_RGB))
                        for (uint64_t p = 0; p < uint64_t(pw) * ph * pd; ++p)
                            src[p * pixelBytes + 3] = 255;
                    total += codec.encodeLevel(src, dst, pw, ph, format, options.quality,
                                               texture.getColourSpace(), isSigned, options.maxThreads);
                }
        }
    }
    // For these families the stored channel type follows from the format and signedness, not from
    // the types the caller asked for.
    if (family == CF_ETC || family == CF_EAC)
    {
        LumakitVariableType t = LVT_UnsignedByteNorm;
        // Adding isSigned steps to the next enumerator, so each signed type has to follow its
        // unsigned one directly in the enum.
        if (format == LPF_EAC_RG11)
            t = static_cast<LumakitVariableType>(LVT_UnsignedIntegerNorm + isSigned);
        else if (format == LPF_EAC_R11)
            t = static_cast<LumakitVariableType>(LVT_UnsignedShortNorm + isSigned);
        setTypeOf(compressed, t);
    }
    texture = std::move(compressed);
    return static_cast<uint32_t>(texture.getDataSize(-1, true, true)) == static_cast<uint32_t>(total);
}

// Lets Transcode skip a conversion that would change nothing. Types are compared only for the
// channels the format has, four at most, so later entries of options.channelTypes do not matter.
bool sameForm(const CMOXTexture& texture, const STranscodeOptions& options)
{
    if (options.pixelFormat.PixelTypeID != texture.getPixelType().PixelTypeID ||
        options.colourSpace != texture.getColourSpace())
        return false;
    LumakitVariableType types[4];
    texture.getChannelType(types);
    const unsigned int n = std::min(texture.getPixelType().getNumChannels(), 4u);
    for (unsigned int i = 0; i < n; ++i)
        if (types[i] != options.channelTypes[i])
            return false;
    return true;
}

} // namespace

bool Transcode(CMOXTexture& texture, const STranscodeOptions& options)
{
    if (texture.getDataSize(-1, true, true) == 0 || texture.getDataBufferSize() == 0)
        return false;
    if (targetRefused(texture, options))
        return false;
    // The source codec is checked here, ahead of any work; from the decode call onwards the
    // texture may already have changed when false is returned.
    const bool nativeSource = CPixelEncoder::NativelyTranscodable(texture.getPixelType());
    if (!nativeSource &&
        !GetCodecEntry(familyOf(texture.getPixelType())).CanDecode(texture.getPixelType().getLowBits()))
        return false;

    if (!nativeSource && !decode(texture))
        return false;

    // Only targets below 32 bits a pixel are dithered: a 16-bit target is, r8g8b8a8 is not.
    if (options.doDither && options.pixelFormat.getBitsPerPixel() <= 31)
    {
        // Dither gets 8-bit RGBA data, so the texture is brought to that form first. Keeping its
        // present colour space leaves any colour space change to the conversion after dithering.
        STranscodeOptions rgba8;
        rgba8.pixelFormat = PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8);
        rgba8.colourSpace = texture.getColourSpace();
        rgba8.maxThreads = options.maxThreads;
        if (CPixelEncoder::TranscodeTexture(&texture, rgba8) != 0)
            return false;
        for (uint32_t s = 0; s < texture.getNumArrayMembers(); ++s)
            for (uint32_t f = 0; f < texture.getNumFaces(); ++f)
                for (uint32_t m = 0; m < texture.getNumMIPLevels(); ++m)
                    if (uint8_t* data = texture.getDataPtr(m, s, f))
                        Dither(data, options.pixelFormat, texture.getWidth(m), texture.getHeight(m),
                               texture.getDepth(m));
    }

    // TranscodeTexture returns 0 on success. For a compressed target this step yields the
    // intermediate form that encode expects, so it has to run before it.
    if (!sameForm(texture, options) && CPixelEncoder::TranscodeTexture(&texture, options) != 0)
        return false;
    if (CPixelEncoder::NativelyTranscodable(options.pixelFormat))
        return true;
    return encode(texture, options);
}

} // namespace moxtexture
