// Reading texture files into CMOXTexture: extension dispatch and the MOX reader.
// The other readers live in their own files (KTX, DDS, ASTC, ordinary images).

#include "texture/CMOXTexture.h"
#include "texture/BasisFileHook.h"
#include "texture/FileInput.h"
#include "texture/LegacyHeaderConversion.h"
#include "texture/Platform.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace moxtexture
{

namespace
{

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string lowerCaseExtension(const char* path)
{
    // The last dot of the whole path counts, not that of the file name: "Sky.KTX2" gives "ktx2",
    // while "a.b/sky" gives "b/sky", which matches no named reader and ends in readImage.
    const char* dot = std::strrchr(path, '.');
    std::string ext = dot ? dot + 1 : "";
    // The cast is needed because tolower is undefined for the negative values a plain char can
    // hold.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool readBytes(std::FILE* f, void* to, uint64_t n)
{
    return fileinput::read(f, to, n);
}

bool seek(std::FILE* f, uint64_t offset)
{
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

} // namespace

uint64_t CMOXTexture::FileSizeLimit()
{
    return uint64_t(0x7FFFFFFF);
}

// Opens the file once, tests its length on that same handle, then passes it to one reader chosen
// by extension. refusedSize stays 0 for failures other than an excessive length, so a caller can
// tell the two apart.
CMOXTexture::CMOXTexture(const char* path, uint64_t* refusedSize)
{
    if (refusedSize)
        *refusedSize = 0;
    if (!path)
        return;
    // Asked of the file opened, by its length alone: nothing of a file too large is read, and no
    // reader sizes a buffer from its header.
    const auto tooLarge = [refusedSize](uint64_t size) {
        if (size <= FileSizeLimit())
            return false;
        if (refusedSize)
            *refusedSize = size;
        return true;
    };
    try
    {
        const std::string ext = lowerCaseExtension(path);
        if (ext == "ktx" || ext == "ktx2" || ext == "astc" || ext == "basis")
        {
            std::fstream stream = MOXfstream(path, std::ios_base::in | std::ios_base::binary);
            if (!stream.good() || tooLarge(fileinput::sizeOf(stream)))
                return;
            if (ext == "astc")
                readASTC(stream);
            else if (ext == "basis")
                readBasis(stream);
            else
                readKTX(stream);
            return;
        }
        std::unique_ptr<std::FILE, FileCloser> file(MOXfopen(path, "rb"));
        if (!file)
            return;
        const uint64_t size = fileinput::sizeOf(file.get());
        if (tooLarge(size))
            return;
        if (ext == "dds")
            readDDS(file.get());
        else if (ext == "mox")
            readMOX(file.get(), size);
        else
            readImage(file.get());
    }
    catch (const std::bad_alloc&)
    {
        // A reader may have set the header before its buffer failed to allocate; the reset keeps a
        // header from describing absent data. Other exceptions pass through.
        resetToEmpty();
    }
}

void CMOXTexture::readBasis(std::istream& in)
{
    // The reader wants the whole file; it refuses one of 4 GiB or more anyway.
    const BasisFileReader reader = GetBasisFileReader();
    const uint64_t size = fileinput::sizeOf(in);
    // The upper bound also keeps size within unsigned long, the type the reader takes, which is 32
    // bits wide on some platforms.
    if (!reader || size == 0 || size >= (uint64_t(1) << 32))
        return;
    std::vector<unsigned char> bytes(size);
    if (fileinput::read(in, bytes.data(), size))
        reader(*this, bytes.data(), static_cast<unsigned long>(size));
}

bool CMOXTexture::sizeDataFor(uint64_t bytesLeft, uint64_t expansion)
{
    // The header must be set first, as the size comes from it. expansion is how many texture bytes
    // one remaining file byte may stand for: with 100 bytes left, a 128-byte texture is refused at
    // expansion 1 and passes at 2.
    const uint64_t size = getDataSize(-1, true, true);
    if (size == 0)
        return false;
    if (size > bytesLeft * expansion)
    {
        resetToEmpty(); // a cut file
        return false;
    }
    m_Data.assign(size, 0);
    return true;
}

void CMOXTexture::readMOX(std::FILE* file, uint64_t fileSize)
{
    uint8_t bytes[MOX_HEADER_V3_SIZE];
    // The first word is read alone because it decides the layout: a legacy header begins with its
    // own size, version 3 with a version tag. Going back to 0 lets the header be read whole.
    if (!readBytes(file, bytes, 4) || !seek(file, 0))
        return;
    const uint32_t version = readLE32(bytes);
    const bool legacy = version == MOX_HEADER_V1_SIZE || version == MOX_HEADER_V2_SIZE;
    if (!legacy && version != MOX_VERSION_3)
        return;

    uint64_t dataOffset = 0;
    if (legacy)
    {
        if (!readBytes(file, bytes, version))
            return;
        if (version == MOX_HEADER_V1_SIZE)
            ConvertTextureHeader1To3(readHeaderV1(bytes), m_sHeader, m_MetaData);
        else
            ConvertTextureHeader2To3(readHeaderV2(bytes), m_sHeader, m_MetaData);
        dataOffset = version;
    }
    else
    {
        const size_t got = std::fread(bytes, 1, MOX_HEADER_V3_SIZE, file);
        if (got < MOX_HEADER_V3_SIZE)
        {
            // Keep what was read over the empty header; there is no data.
            uint8_t partial[MOX_HEADER_V3_SIZE];
            // Fields the file did not reach keep their values: with 20 bytes read, bytes 0 to 19
            // come from the file and the rest from the header in place.
            writeHeaderV3(m_sHeader, partial);
            std::memcpy(partial, bytes, got);
            m_sHeader = readHeaderV3(partial);
            return;
        }
        m_sHeader = readHeaderV3(bytes);
        // The declared size is kept aside as the bound for the block loop and cleared in the
        // header, so it does not stand there for blocks that were not accepted.
        const uint32_t metaDataSize = m_sHeader.u32MetaDataSize;
        m_sHeader.u32MetaDataSize = 0;
        if (!isSizeValid())
            return resetToEmpty();
        dataOffset = MOX_HEADER_V3_SIZE;
        if (metaDataSize > 0 && !readMOXMetaData(file, fileSize, metaDataSize, dataOffset))
            return;
        // A dropped last block leaves the file position beyond the start of the data, so the seek
        // goes to dataOffset, which counts just the accepted blocks.
        if (!seek(file, dataOffset))
            return;
    }
    if (!isSizeValid())
        return resetToEmpty();

    const uint64_t size = getDataSize(-1, true, true);
    if (size == 0)
        return;
    const uint64_t bytesLeft = fileSize > dataOffset ? fileSize - dataOffset : 0;
    const uint32_t format = getPixelType().isCompressed() ? getPixelType().getLowBits() : LPF_Unset;
    // Surfaces of a version 3 ETC1S file may be stored shorter than their slots in m_Data, so size
    // may exceed the bytes left by the expansion factor. Otherwise a texture byte needs a file
    // byte: 1000 bytes left admit size 1000 and refuse 1001, before the buffer is allocated.
    const uint64_t limit =
        !legacy && format == LPF_BASISU_ETC1S ? bytesLeft * fileinput::kMaxBasisLZExpansion : bytesLeft;
    if (size > limit)
        return resetToEmpty();
    m_Data.assign(size, 0);

    if (legacy)
        readLegacyData(file);
    else if (format >= LPF_RUVEV1_HDR_6bpp && format <= LPF_RUVEV2_HDR_8bpp)
        readHDRData(file);
    else if (format == LPF_BASISU_ETC1S)
        readBasisLZData(file);
    else
        readBytes(file, m_Data.data(), m_Data.size()); // a short read leaves zeros
}

// Reads blocks until the declared size, which must be above 0, is reached. With 100 declared,
// blocks of 60 and 40 bytes, heads included, are both kept; with 60 and 50 the second ends at 110,
// is dropped, and dataOffset stays 60 past the header. False means a cut or impossible block;
// blocks added before it stay.
bool CMOXTexture::readMOXMetaData(std::FILE* file, uint64_t fileSize, uint32_t metaDataSize,
                                  uint64_t& dataOffset)
{
    uint64_t position = MOX_HEADER_V3_SIZE;
    for (;;)
    {
        uint8_t head[MOX_METADATA_BLOCK_HEAD];
        if (!readBytes(file, head, sizeof head))
            return false;
        position += sizeof head;
        const uint32_t dataSize = readLE32(head + 8);
        // A block can hold no more than the rest of the file.
        if (dataSize > (fileSize > position ? fileSize - position : 0))
            return false;
        MetaDataBlock block(readLE32(head), readLE32(head + 4), dataSize);
        if (!readBytes(file, block.Data.get(), dataSize))
            return false;
        position += dataSize;
        const uint64_t read = position - MOX_HEADER_V3_SIZE;
        if (read > metaDataSize)
            return true; // runs past the declared metadata: dropped, data start at the block
        addMetaData(block);
        dataOffset = position;
        if (read >= metaDataSize)
            return true;
    }
}

void CMOXTexture::readLegacyData(std::FILE* file)
{
    // Legacy files keep each member's and face's MIP chain together.
    for (uint32_t member = 0; member < getNumArrayMembers(); ++member)
        for (uint32_t face = 0; face < getNumFaces(); ++face)
            for (uint32_t level = 0; level < getNumMIPLevels(); ++level)
            {
                const uint8_t* to = getDataPtr(level, member, face, 0);
                const uint64_t n = getDataSize(static_cast<int>(level), false, false);
                if (!to)
                    return;
                // getDataPtr gives a const pointer to this level's place in m_Data, which need not
                // follow file order; the offset makes it a writable position that can be tested
                // against the buffer's end.
                const uint64_t offset = static_cast<uint64_t>(to - m_Data.data());
                if (offset + n > m_Data.size())
                    return;
                readBytes(file, m_Data.data() + offset, n); // a short read leaves zeros
            }
}

// Rebuilds each surface by joining two parts. For two surfaces of 3072 bytes with a base of 2048,
// the file holds 2048, 2048, 1024, 1024 and m_Data gets 2048 + 1024 twice. The loops must run
// level, member, face, the order of both parts and of m_Data.
void CMOXTexture::readHDRData(std::FILE* file)
{
    // The file holds the 4 bpp base part of every surface, then every surface's rest.
    CMOXTextureHeader base(*this);
    base.setPixelFormat(PixelType(uint64_t(
        getPixelType().getLowBits() == LPF_RUVEV1_HDR_6bpp ? LPF_RUVEV1_4bpp_RGB : LPF_RUVEV2_4bpp)));
    // A base texture the header rules refuse (its depth counts, the HDR size's does not) cannot be placed.
    const uint64_t a = base.getDataSize(-1, true, true);
    if (a == 0 || a > m_Data.size() || getNumMIPLevels() == 0)
        return;
    std::vector<uint8_t> first(a), second(m_Data.size() - a);
    // Both parts must arrive whole before the copying starts; a short file leaves m_Data all zero.
    if (!readBytes(file, first.data(), first.size()) || !readBytes(file, second.data(), second.size()))
        return;

    uint64_t fromFirst = 0, fromSecond = 0, to = 0;
    for (uint32_t level = 0; level < getNumMIPLevels(); ++level)
    {
        const uint64_t baseSize = base.getDataSize(static_cast<int>(level), false, false);
        const uint64_t size = getDataSize(static_cast<int>(level), false, false);
        for (uint32_t member = 0; member < getNumArrayMembers(); ++member)
            for (uint32_t face = 0; face < getNumFaces(); ++face)
            {
                // Testing baseSize > size first keeps size - baseSize from wrapping.
                if (baseSize > size || fromFirst + baseSize > first.size() ||
                    fromSecond + (size - baseSize) > second.size() || to + size > m_Data.size())
                    return;
                if (baseSize)
                    std::memcpy(m_Data.data() + to, first.data() + fromFirst, baseSize);
                if (size > baseSize)
                    std::memcpy(m_Data.data() + to + baseSize, second.data() + fromSecond, size - baseSize);
                fromFirst += baseSize;
                fromSecond += size - baseSize;
                to += size;
            }
    }
}

// Slices lie packed in the file, but each gets a fixed slot in m_Data, its length coming from a
// descriptor in the global metadata block. A slice of 500 bytes in a slot of 4096 leaves 3596
// zeros behind it. Stopping early keeps the slices already read.
void CMOXTexture::readBasisLZData(std::FILE* file)
{
    const MetaDataBlock global = getMetaData(MOX_METADATA_FOURCC, MOX_KEY_BASISLZ_GLOBAL_DATA);
    if (!global.Data)
        return;
    constexpr uint64_t kHeadSize = 20, kDescriptorSize = 20;
    // Runs on through the whole texture without a reset: the first descriptor is at byte 20, the
    // second at 40. Their order must therefore be level, member, face, slice.
    uint64_t next = kHeadSize;
    for (uint32_t level = 0; level < getNumMIPLevels(); ++level)
    {
        const uint32_t depth = getDepth(level);
        const uint64_t slot = getDataSize(static_cast<int>(level), false, false) / depth;
        for (uint32_t member = 0; member < getNumArrayMembers(); ++member)
            for (uint32_t face = 0; face < getNumFaces(); ++face)
            {
                const uint8_t* start = getDataPtr(level, member, face, 0);
                if (!start)
                    return;
                uint64_t offset = static_cast<uint64_t>(start - m_Data.data());
                for (uint32_t z = 0; z < depth; ++z, offset += slot, next += kDescriptorSize)
                {
                    if (next + kDescriptorSize > global.u32DataSize)
                        return; // descriptors ran out
                    const uint8_t* d = global.Data.get() + next;
                    // The two 32-bit lengths are added in 64 bits, so a large pair cannot wrap to
                    // a small n and pass the slot test.
                    const uint64_t n = uint64_t(readLE32(d + 8)) + readLE32(d + 16);
                    if (n > slot || offset + n > m_Data.size() || !readBytes(file, m_Data.data() + offset, n))
                        return;
                }
            }
    }
}

} // namespace moxtexture
