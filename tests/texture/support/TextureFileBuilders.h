#pragma once

// Byte builders for the KTX, KTX 2, DDS and ASTC containers, written field by
// field from the published layouts rather than from the readers' code.

#include <cstdint>
#include <string>
#include <vector>

namespace moxtest
{

/// The fields of a KTX 1.1 header; defaults describe a 1 x 1 RGB8 texture.
struct Ktx1Header
{
    uint32_t endianness = 0x04030201;
    uint32_t glType = 0x1401; // GL_UNSIGNED_BYTE
    uint32_t glTypeSize = 1;
    uint32_t glFormat = 0x1907;         // GL_RGB
    uint32_t glInternalFormat = 0x8051; // GL_RGB8
    uint32_t glBaseInternalFormat = 0x1907;
    uint32_t width = 1, height = 0, depth = 0;
    uint32_t arrayElements = 0, faces = 1, mips = 1;
    uint32_t keyValueBytes = 0;

    /// The 64 header bytes, identifier first.
    std::vector<uint8_t> bytes() const;
};

/// One key/value pair with its size word and padding to 4 bytes. The value is
/// taken as it is: add a NUL to a text value yourself.
std::vector<uint8_t> ktxPair(const std::string& key, const std::vector<uint8_t>& value);
/// The bytes of a text followed by its NUL.
std::vector<uint8_t> textValue(const std::string& text);

/// A basic data format descriptor with one sample, its total-size word first (44 bytes).
std::vector<uint8_t> basicDFD(uint8_t colourModel, uint8_t transfer, uint32_t firstSampleWord = 0);

/// A KTX 2.0 file: the header with an index that points at the parts as laid out
/// by bytes(): level index, descriptor, key/value data, global data (8-aligned),
/// then levelData from the last (smallest) level to level 0, each as given.
struct Ktx2File
{
    uint32_t vkFormat = 37; // R8G8B8A8_UNORM
    uint32_t typeSize = 1;
    uint32_t width = 1, height = 1, depth = 0;
    uint32_t layers = 0, faces = 1, levels = 1;
    uint32_t scheme = 0;
    std::vector<uint8_t> dfd = basicDFD(1, 1);
    std::vector<uint8_t> keyValues;
    std::vector<uint8_t> globalData;
    /// One entry per level index entry (max(1, levels)); level 0 first.
    std::vector<std::vector<uint8_t>> levelData = {{}};

    std::vector<uint8_t> bytes() const;
};

/// Offsets of KTX 2 header fields, for tests that break one.
enum Ktx2Offset : size_t
{
    KTX2_DFD_LENGTH = 52,
    KTX2_KVD_OFFSET = 56,
    KTX2_SGD_LENGTH = 72,
};

/// A BasisLZ global data block: counts, the four section lengths, one 20-byte
/// descriptor per image length (colour length, alpha length), then the sections.
std::vector<uint8_t> basisLZGlobalData(const std::vector<std::pair<uint32_t, uint32_t>>& imageLengths,
                                       uint32_t endpointBytes = 4, uint32_t selectorBytes = 4,
                                       uint32_t tableBytes = 4, uint32_t extendedBytes = 0);

/// The fields of a DDS file's magic, header and optional DX10 header.
struct DdsHeader
{
    uint32_t magic = 0x20534444; // "DDS "
    uint32_t size = 124;
    uint32_t flags = 0x1007; // caps, height, width, pixel format
    uint32_t height = 1, width = 1, depth = 0, mips = 0;
    uint32_t pfFlags = 0x41; // RGB with alpha
    uint32_t fourCC = 0;
    uint32_t bits = 32;
    uint32_t r = 0xFF0000, g = 0xFF00, b = 0xFF, a = 0xFF000000;
    uint32_t caps2 = 0;
    bool dx10 = false;
    uint32_t dxgiFormat = 28, dimension = 3, misc = 0, arraySize = 1;

    /// 128 bytes, or 148 with the DX10 header (whose FourCC then replaces the description's).
    std::vector<uint8_t> bytes() const;
};

/// The 16-byte ASTC header.
std::vector<uint8_t> astcHeader(uint8_t blockW, uint8_t blockH, uint8_t blockD, uint32_t width,
                                uint32_t height, uint32_t depth, uint32_t magic = 0x5CA1AB13);

/// n bytes counting up from first (wrapping at 256).
std::vector<uint8_t> sequence(size_t n, uint8_t first);
/// The concatenation of byte runs.
std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts);

} // namespace moxtest
