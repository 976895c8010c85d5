// The DDS reader of CMOXTexture: classic pixel-format descriptions through the
// Direct3D 9 map, DX10 extension headers through the DXGI map.

#include "texture/APIFormatMaps.h"
#include "texture/CMOXTexture.h"
#include "texture/FileInput.h"

#include <algorithm>
#include <iterator>

namespace moxtexture
{

namespace
{

constexpr uint32_t kMagic = 0x20534444; // "DDS "
constexpr uint32_t kHeaderSize = 124;
// Counts the four magic bytes as well, so classic pixel data begins at byte 128; a DX10 extension
// moves it to 148.
constexpr uint64_t kDataStart = 4 + kHeaderSize;
constexpr uint32_t kDX10HeaderSize = 20;
// The bytes D, X, 1, 0 read as a little-endian number, with D (0x44) in the lowest byte.
constexpr uint32_t kFourCCDX10 = 0x30315844;

constexpr uint32_t kFlagMipMapCount = 0x20000;
constexpr uint32_t kFlagDepth = 0x800000;
constexpr uint32_t kCaps2CubeMapBits = 0xFE00;
constexpr uint32_t kDX10MiscCubeMap = 0x4;

// Bits of the flags word inside the pixel-format block. PF_AlphaPixels only qualifies the other
// kinds, so classicD3DFormat tests it separately and does not search for it as a kind.
enum PixelFormatFlag : uint32_t
{
    PF_AlphaPixels = 0x1,
    PF_Alpha = 0x2,
    PF_FourCC = 0x4,
    PF_RGB = 0x40,
    PF_Luminance = 0x20000,
    PF_BumpLuminance = 0x40000,
    PF_BumpDuDv = 0x80000,
};

// What a row asks of PF_AlphaPixels. It separates layouts whose colour masks agree: 16 bits with
// 0x7C00, 0x3E0 and 0x1F is format 25 when the flag is set and 24 when it is clear.
enum class AlphaFlag
{
    Any,
    Set,
    Clear
};

// One row of the classic description table; a mask of kAny is not compared.
struct ClassicRow
{
    uint32_t kind;
    uint32_t bits;
    AlphaFlag alpha;
    uint32_t r, g, b, a;
    uint32_t d3dFormat;
};

// Since this value means "not compared", a row cannot demand a mask of 0xFFFFFFFF.
constexpr uint32_t kAny = 0xFFFFFFFFu;

// Searched from the top, and the first row that fits wins. Rows for AlphaFlag::Clear leave the
// alpha mask uncompared, so whatever a file stores there does not matter. A new row must not fit a
// description that a later row is meant to take.
const ClassicRow kClassicRows[] = {
    {PF_RGB, 8, AlphaFlag::Any, 0xE0, 0x1C, 0x3, kAny, 27},
    {PF_RGB, 16, AlphaFlag::Set, 0x7C00, 0x3E0, 0x1F, 0x8000, 25},
    {PF_RGB, 16, AlphaFlag::Set, 0xE0, 0x1C, 0x3, 0xFF00, 29},
    {PF_RGB, 16, AlphaFlag::Set, 0xF00, 0xF0, 0xF, 0xF000, 26},
    {PF_RGB, 16, AlphaFlag::Clear, 0x7C00, 0x3E0, 0x1F, kAny, 24},
    {PF_RGB, 16, AlphaFlag::Clear, 0xF800, 0x7E0, 0x1F, kAny, 23},
    {PF_RGB, 24, AlphaFlag::Any, 0xFF0000, 0xFF00, 0xFF, kAny, 20},
    {PF_RGB, 32, AlphaFlag::Set, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, 31},
    {PF_RGB, 32, AlphaFlag::Set, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, 35},
    {PF_RGB, 32, AlphaFlag::Set, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 21},
    {PF_RGB, 32, AlphaFlag::Clear, 0xFFFF, 0xFFFF0000, kAny, kAny, 34},
    {PF_BumpLuminance, 16, AlphaFlag::Any, 0x1F, 0x3E0, 0xFC00, kAny, 61},
    {PF_BumpLuminance, 32, AlphaFlag::Any, 0xFF, 0xFF00, 0xFF0000, kAny, 62},
    {PF_BumpDuDv, 16, AlphaFlag::Any, 0xFF, 0xFF00, kAny, kAny, 60},
    {PF_BumpDuDv, 32, AlphaFlag::Any, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, 67},
    {PF_BumpDuDv, 32, AlphaFlag::Any, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 63},
    {PF_BumpDuDv, 32, AlphaFlag::Any, 0xFFFF, 0xFFFF0000, kAny, kAny, 64},
    {PF_Luminance, 8, AlphaFlag::Any, 0xFF, kAny, kAny, kAny, 50},
    {PF_Luminance, 8, AlphaFlag::Set, 0xF, kAny, kAny, 0xF0, 52},
    {PF_Luminance, 16, AlphaFlag::Set, 0xFF, kAny, kAny, 0xFF00, 51},
    {PF_Luminance, 16, AlphaFlag::Any, 0xFFFF, kAny, kAny, kAny, 81},
    {PF_Alpha, 8, AlphaFlag::Any, kAny, kAny, kAny, 0xFF, 28},
};

bool maskMatches(uint32_t want, uint32_t have)
{
    return want == kAny || want == have;
}

// The Direct3D 9 format number of a classic description (0 when it has none).
uint32_t classicD3DFormat(const uint8_t* pf)
{
    // Offsets are relative to the pixel-format block: flags at 4, character code at 8, bit count
    // at 12 and the four masks from 16 to 28.
    const uint32_t flags = readLE32(pf + 4);
    // The code goes back as it is, because Direct3D 9 uses four-character codes directly as format
    // numbers. This flag outranks all the others, and the bit count and masks are then ignored.
    if (flags & PF_FourCC)
        return readLE32(pf + 8);
    const uint32_t bits = readLE32(pf + 12);
    const uint32_t r = readLE32(pf + 16), g = readLE32(pf + 20), b = readLE32(pf + 24), a = readLE32(pf + 28);
    const bool alpha = (flags & PF_AlphaPixels) != 0;
    // The order decides when a description sets several kind flags: with both PF_RGB and
    // PF_Luminance set, only the PF_RGB rows are tried.
    for (uint32_t kind : {PF_RGB, PF_BumpLuminance, PF_BumpDuDv, PF_Luminance, PF_Alpha})
    {
        if (!(flags & kind))
            continue;
        // The first flag that is set decides the table; a description that
        // matches none of its rows has no format.
        for (const ClassicRow& row : kClassicRows)
            if (row.kind == kind && row.bits == bits &&
                (row.alpha == AlphaFlag::Any || (row.alpha == AlphaFlag::Set) == alpha) &&
                maskMatches(row.r, r) && maskMatches(row.g, g) && maskMatches(row.b, b) &&
                maskMatches(row.a, a))
                return row.d3dFormat;
        return 0;
    }
    return 0;
}

} // namespace

// Fills the header fields first, then has the buffer sized from them, then reads the pixels level
// by level. Each check that fails simply returns, so header fields set up to that point stay
// changed although no pixels were read.
void CMOXTexture::readDDS(std::FILE* file)
{
    const uint64_t fileSize = fileinput::sizeOf(file);
    if (fileSize < kDataStart)
        return;
    uint8_t magic[4], h[kHeaderSize];
    // The reads run strictly forward from the start, where sizeOf leaves the position. No later
    // seek corrects it, so every header byte must be consumed before the pixel loop.
    if (!fileinput::read(file, magic, 4) || readLE32(magic) != kMagic)
        return;
    if (!fileinput::read(file, h, kHeaderSize) || readLE32(h) != kHeaderSize)
        return;
    const uint32_t flags = readLE32(h + 4);
    // h begins after the magic, so offset 72 here is byte 76 of the file.
    const uint8_t* pf = h + 72;
    const uint32_t caps2 = readLE32(h + 108);
    m_sHeader.u32Height = readLE32(h + 8);
    m_sHeader.u32Width = readLE32(h + 12);
    // Depth and MIP count are read only when their flag is set; otherwise the stored words are
    // ignored and 1 is used.
    m_sHeader.u32Depth = flags & kFlagDepth ? readLE32(h + 20) : 1;
    m_sHeader.u32MIPMapCount = flags & kFlagMipMapCount ? readLE32(h + 24) : 1;
    m_sHeader.u32NumFaces = caps2 & kCaps2CubeMapBits ? 6 : 1;
    m_sHeader.u32NumSurfaces = 1;

    uint64_t dataStart = kDataStart;
    // Both tests are needed: without PF_FourCC the word at 8 is not a format code, even if its
    // bytes happen to match.
    if ((readLE32(pf + 4) & PF_FourCC) && readLE32(pf + 8) == kFourCCDX10)
    {
        uint8_t dx10[kDX10HeaderSize];
        dataStart += kDX10HeaderSize;
        if (fileSize < dataStart || !fileinput::read(file, dx10, kDX10HeaderSize))
            return;
        // The resource dimension overrides sizes taken from the classic header: 2
        // (one-dimensional) forces height and depth to 1, 3 (two-dimensional) forces depth to 1,
        // and 4 (volume) keeps both.
        switch (readLE32(dx10 + 4))
        {
        case 4:
            break;
        case 3:
            m_sHeader.u32Depth = 1;
            break;
        case 2:
            m_sHeader.u32Height = 1;
            m_sHeader.u32Depth = 1;
            break;
        default:
            return;
        }
        // This can only add faces: six found through the classic caps bits remain six when the bit
        // is clear.
        if (readLE32(dx10 + 8) & kDX10MiscCubeMap)
            m_sHeader.u32NumFaces = 6;
        // An array size of zero counts as one member, so the member count is at least 1.
        m_sHeader.u32NumSurfaces = std::max(1u, readLE32(dx10 + 12));
        PixelType format;
        LumakitVariableType channelType = getChannelType();
        LumakitColourSpace colourSpace = getColourSpace();
        if (getTalvoraFormatDXGI(format, channelType, colourSpace, readLE32(dx10)))
        {
            m_sHeader.u64PixelFormat = format.PixelTypeID;
            m_sHeader.u32ChannelType = channelType;
            m_sHeader.u32ColourSpace = colourSpace;
        }
    }
    else
    {
        PixelType format;
        LumakitVariableType channelType = getChannelType();
        LumakitColourSpace colourSpace = getColourSpace();
        bool premultiplied = false;
        // A description without a format arrives here as number 0. Channel type, colour space and
        // the premultiplied state are stored whatever the result, the pixel format only when the
        // lookup succeeds.
        const bool mapped =
            getTalvoraFormatD3D(format, channelType, colourSpace, premultiplied, classicD3DFormat(pf));
        m_sHeader.u32ChannelType = channelType;
        m_sHeader.u32ColourSpace = colourSpace;
        setIsPreMultiplied(premultiplied);
        if (!mapped)
            return;
        m_sHeader.u64PixelFormat = format.PixelTypeID;
    }

    // The size passed in is what follows the headers: a classic file of 1000 bytes offers 872, one
    // with the DX10 extension 852.
    if (!sizeDataFor(fileinput::bytesAfter(dataStart, fileSize)))
        return;
    // Each member's and face's MIP chain lies together in the file.
    for (uint32_t member = 0; member < getNumArrayMembers(); ++member)
        for (uint32_t face = 0; face < getNumFaces(); ++face)
            for (uint32_t level = 0; level < getNumMIPLevels(); ++level)
            {
                uint8_t* to = getDataPtr(level, member, face, 0);
                const uint64_t n = getDataSize(static_cast<int>(level), false, false);
                // Checks the end of the level against the buffer before reading, because
                // fileinput::read writes n bytes without knowing the size of its target.
                if (!to || uint64_t(to - m_Data.data()) + n > m_Data.size())
                    return;
                fileinput::read(file, to, n); // a short read leaves zeros
            }
}

} // namespace moxtexture
