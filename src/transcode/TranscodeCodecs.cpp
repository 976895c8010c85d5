/*
 * Adapts codecs with differing signatures to the function pointers of SCodecEntry and collects
 * them in a constant table indexed by codec family. The wrappers cast the format number to the
 * enum, drop arguments their codec does not take and pass its byte count back unchanged. An entry
 * can work level by level or on the whole texture, separately for decoding and encoding. Transcode
 * looks entries up through GetCodecEntry, adds up the byte counts and compares them with the
 * expected data size.
 */
#include "transcode/TranscodeCodecs.h"

#include "codecs/ASTCCodec.h"
#include "codecs/BASISUCodec.h"
#include "codecs/DXTCodec.h"
#include "codecs/ETCCompress.h"
#include "codecs/ETCDecompress.h"
#include "codecs/RUVEVCompress.h"
#include "codecs/RUVEVDecompress.h"
#include "codecs/RUVEVHDRCodec.h"
#include "texture/CodecType.h"
#include "texture/JobPool.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace moxtexture
{

namespace
{

// The unnamed trailing parameters are the mip level, array member and face; src already points at
// that surface, so they are not needed. A result of 0 is treated as failure by the caller.
unsigned int decodeRUVEV(const CMOXTexture&, const uint8_t* src, uint8_t* out, uint32_t w, uint32_t h,
                         uint32_t format, bool, uint32_t, uint32_t, uint32_t)
{
    return RUVEVDecompress(src, out, w, h, static_cast<LumakitPixelFormat>(format));
}

// Colour space and signedness are not passed on, so they have no influence on these encodings.
unsigned int encodeRUVEV(uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h, uint32_t format,
                         LumakitCompressorQuality quality, LumakitColourSpace, bool, uint32_t maxThreads)
{
    return RUVEVCompress(src, dst, w, h, static_cast<LumakitPixelFormat>(format), quality, maxThreads);
}

// The HDR levels decode to, and encode from, three 32-bit floats a pixel.
unsigned int decodeRUVEVHDR(const CMOXTexture&, const uint8_t* src, uint8_t* out, uint32_t w, uint32_t h,
                            uint32_t format, bool, uint32_t, uint32_t, uint32_t)
{
    return MOXTCHDRDecompress(src, out, w, h, static_cast<LumakitPixelFormat>(format));
}

// Receives both textures instead of one surface, so going through levels, faces and array members
// is left to the codec.
unsigned int encodeRUVEVHDR(const CMOXTexture& texture, CMOXTexture& target, uint32_t format,
                            LumakitCompressorQuality quality, uint32_t maxThreads)
{
    return MOXTCHDRCompress(texture, target, static_cast<LumakitPixelFormat>(format), quality, maxThreads);
}

// Decodes per level but encodes per texture, a mix the entry helper below cannot build because it
// sets only the level functions.
SCodecEntry ruvevHDREntry()
{
    SCodecEntry e;
    e.decodeLevel = decodeRUVEVHDR;
    e.encodeTexture = encodeRUVEVHDR;
    return e;
}

// Serves both the ETC and the EAC rows of the table; the format number tells the codec which one
// it has.
unsigned int decodeETC(const CMOXTexture&, const uint8_t* src, uint8_t* out, uint32_t w, uint32_t h,
                       uint32_t format, bool isSigned, uint32_t, uint32_t, uint32_t)
{
    return ETCDecompress(src, out, w, h, static_cast<LumakitPixelFormat>(format), isSigned);
}

// The level arrives as four 32-bit floats a pixel, the ETC encoder's input. A
// thread limit of 0 means every worker of the pool; the encoder itself reads 0
// as the calling thread alone.
unsigned int encodeETC(uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h, uint32_t format,
                       LumakitCompressorQuality quality, LumakitColourSpace colourSpace, bool isSigned,
                       uint32_t maxThreads)
{
    // A non-zero limit is passed through as it is, without touching the pool.
    uint32_t threads = maxThreads;
    if (threads == 0)
    {
        try
        {
            threads = JobPool::GetInstance().GetThreadCount();
        }
        catch (const std::exception&)
        {
            threads = 1; // no workers to be had: the calling thread encodes alone
        }
    }
    return ETCCompress(src, dst, w, h, quality, static_cast<LumakitPixelFormat>(format), colourSpace,
                       isSigned, threads);
}

unsigned int decodeDXT(const CMOXTexture&, const uint8_t* src, uint8_t* out, uint32_t w, uint32_t h,
                       uint32_t format, bool isSigned, uint32_t, uint32_t, uint32_t)
{
    return DXTDecompress(src, out, w, h, static_cast<LumakitPixelFormat>(format), isSigned);
}

// Quality and thread limit are ignored: changing them makes no difference to a DXT target.
unsigned int encodeDXT(uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h, uint32_t format,
                       LumakitCompressorQuality, LumakitColourSpace, bool isSigned, uint32_t)
{
    return DXTCompress(src, dst, w, h, static_cast<LumakitPixelFormat>(format), isSigned);
}

unsigned int decodeASTC(const CMOXTexture& texture, CMOXTexture& target)
{
    return ASTCDecompress(texture, target);
}

// The format number is dropped; the codec can learn the block size from target, whose header was
// set to the requested format before the call.
unsigned int encodeASTC(const CMOXTexture& texture, CMOXTexture& target, uint32_t,
                        LumakitCompressorQuality quality, uint32_t maxThreads)
{
    return ASTCCompress(texture, target, quality, maxThreads);
}

SCodecEntry astcEntry()
{
    SCodecEntry e;
    e.decodeTexture = decodeASTC;
    e.encodeTexture = encodeASTC;
    return e;
}

// Ignores src and the dimensions: the decoder gets the whole texture and finds the surface by mip
// level, array member and face. These have to stay in the order in which decode passes them.
unsigned int decodeBASISU(const CMOXTexture& texture, const uint8_t*, uint8_t* out, uint32_t, uint32_t,
                          uint32_t format, bool, uint32_t mip, uint32_t member, uint32_t face)
{
    return BASISUDecompress(texture, out, static_cast<LumakitPixelFormat>(format), mip, member, face);
}

unsigned int encodeBASISU(const CMOXTexture& texture, CMOXTexture& target, uint32_t format,
                          LumakitCompressorQuality quality, uint32_t maxThreads)
{
    return BASISUCompress(texture, target, static_cast<LumakitPixelFormat>(format), quality, maxThreads);
}

SCodecEntry basisEntry()
{
    SCodecEntry e;
    e.decodeLevel = decodeBASISU;
    e.encodeTexture = encodeBASISU;
    return e;
}

// BC6H and BC7 share the family but not the codec.
bool handlesDXT(uint32_t format)
{
    // Relies on the enum listing DXT1 to BC5 without a gap and BC6H and BC7 outside that range.
    return format >= LPF_DXT1 && format <= LPF_BC5;
}

// Taking the parameter types from the struct's own members keeps this helper in step when a
// signature there changes. A null encode makes a decode-only entry.
SCodecEntry entry(decltype(SCodecEntry::decodeLevel) decode,
                  decltype(SCodecEntry::encodeLevel) encode = nullptr,
                  decltype(SCodecEntry::handles) handles = nullptr)
{
    SCodecEntry e;
    e.decodeLevel = decode;
    e.encodeLevel = encode;
    e.handles = handles;
    return e;
}

// Family 3 (KVNIC) has no data layout to decode or encode.
const SCodecEntry kEntries[] = {
    SCodecEntry(),                           // none
    entry(decodeRUVEV, encodeRUVEV),         // RUVEV
    ruvevHDREntry(),                         // RUVEV HDR
    SCodecEntry(),                           // KVNIC
    entry(decodeETC, encodeETC),             // ETC
    entry(decodeETC, encodeETC),             // EAC
    entry(decodeDXT, encodeDXT, handlesDXT), // DXT/BC
    astcEntry(),                             // ASTC
    basisEntry(),                            // BASISU
};

} // namespace

// The family number is the row index, so the table's rows have to stay in the order of the CF_
// values; a row inserted in the middle would shift all later codecs. Nine rows cover families 0 to
// 8, and a larger number gets the empty first entry instead of reading past the end. The reference
// stays valid for the life of the program.
const SCodecEntry& GetCodecEntry(unsigned int family)
{
    return family < sizeof(kEntries) / sizeof(kEntries[0]) ? kEntries[family] : kEntries[CF_None];
}

} // namespace moxtexture
