#include "transcode/TranscodeCodecs.h"

#include "codecs/RUVEVDecompress.h"
#include "texture/CodecType.h"

namespace moxtexture
{

namespace
{

unsigned int decodeRUVEV(const CMOXTexture&, const uint8_t* src, uint8_t* out, uint32_t w, uint32_t h,
                         uint32_t format, bool, uint32_t, uint32_t, uint32_t)
{
    return RUVEVDecompress(src, out, w, h, static_cast<LumakitPixelFormat>(format));
}

SCodecEntry ruvevEntry()
{
    SCodecEntry e;
    e.decodeLevel = decodeRUVEV;
    return e;
}

// Families 2 (RUVEV HDR) and 4 to 8 (ETC, EAC, DXT/BC, ASTC, BASISU) wait for
// their codecs; 3 (KVNIC) has no data layout to decode or encode.
const SCodecEntry kEntries[] = {
    SCodecEntry(), // none
    ruvevEntry(),  // RUVEV
    SCodecEntry(), // RUVEV HDR
    SCodecEntry(), // KVNIC
    SCodecEntry(), // ETC
    SCodecEntry(), // EAC
    SCodecEntry(), // DXT/BC
    SCodecEntry(), // ASTC
    SCodecEntry(), // BASISU
};

} // namespace

const SCodecEntry& GetCodecEntry(unsigned int family)
{
    return family < sizeof(kEntries) / sizeof(kEntries[0]) ? kEntries[family] : kEntries[CF_None];
}

} // namespace moxtexture
