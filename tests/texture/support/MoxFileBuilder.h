#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace moxtest
{

/// Writes MOX files byte by byte, little-endian, without using the library's own
/// header records, so that reader tests do not share the reader's layout code.
class MoxFileBuilder
{
public:
    MoxFileBuilder& u8(uint8_t v);
    MoxFileBuilder& u16(uint16_t v);
    MoxFileBuilder& u32(uint32_t v);
    MoxFileBuilder& u64(uint64_t v);
    MoxFileBuilder& bytes(const std::vector<uint8_t>& v);
    /// n bytes counting up from first (wrapping at 256).
    MoxFileBuilder& pattern(size_t n, uint8_t first);

    /// The 52-byte version 3 header.
    MoxFileBuilder& v3Header(uint64_t pixelFormat, uint32_t width, uint32_t height, uint32_t depth,
                             uint32_t surfaces, uint32_t faces, uint32_t mips, uint32_t metaDataSize,
                             uint32_t flags = 0, uint32_t colourSpace = 0, uint32_t channelType = 0);
    /// The 44-byte version 1 header.
    MoxFileBuilder& v1Header(uint32_t width, uint32_t height, uint32_t mipMapCount, uint32_t flags,
                             uint32_t dataSize = 0);
    /// The 52-byte version 2 header.
    MoxFileBuilder& v2Header(uint32_t width, uint32_t height, uint32_t mipMapCount, uint32_t flags,
                             uint32_t surfaces);
    /// One metadata block: FOURCC, key, data size and data.
    MoxFileBuilder& block(uint32_t fourcc, uint32_t key, const std::vector<uint8_t>& data);

    const std::vector<uint8_t>& data() const { return m_Bytes; }
    size_t size() const { return m_Bytes.size(); }
    MoxFileBuilder& truncate(size_t n);

    /// Writes the bytes to a fresh file under the test's temporary folder.
    std::string write(const std::string& name) const;

private:
    std::vector<uint8_t> m_Bytes;
};

/// "MOX" followed by 3.
constexpr uint32_t kMox3 = 0x03584F4D;
/// rgba with 8 bits per channel.
constexpr uint64_t kRGBA8 = 0x0808080861626772ull;

/// Writes raw bytes to a fresh file under the test's temporary folder.
std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes);

} // namespace moxtest
