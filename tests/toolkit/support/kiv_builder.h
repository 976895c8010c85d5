#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Byte-level construction and inspection of KIV files for tests, written from the
// file format alone and independent of the toolkit's writer: every value is laid
// down little-endian by hand, so fixtures can also be malformed on purpose.
namespace kivbuild
{

class Builder
{
public:
    /// Raw little-endian values, no item structure.
    Builder& U32(uint32_t v);
    Builder& U16(uint16_t v);
    Builder& F32(float v);
    Builder& Raw(const std::vector<uint8_t>& bytes);
    Builder& Raw(const std::string& bytes);

    /// Item head only (tag, length).
    Builder& Head(uint32_t tag, uint32_t length);
    /// A block opener (tag, 0) and its end marker (tag | 0x80000000, 0).
    Builder& Begin(uint32_t tag);
    Builder& End(uint32_t tag);

    /// Complete leaf items, each followed by its end marker.
    Builder& Item(uint32_t tag, const std::vector<uint8_t>& payload);
    Builder& ItemU32(uint32_t tag, uint32_t v);
    Builder& ItemI32(uint32_t tag, int32_t v) { return ItemU32(tag, static_cast<uint32_t>(v)); }
    Builder& ItemF32s(uint32_t tag, std::initializer_list<float> v);
    Builder& ItemU32s(uint32_t tag, std::initializer_list<uint32_t> v);
    Builder& ItemU16s(uint32_t tag, std::initializer_list<uint16_t> v);
    /// The string and its NUL.
    Builder& ItemString(uint32_t tag, const std::string& s);

    /// The version item "AB.KIV.2.0".
    Builder& Version();
    /// A channel block: type, components, stride, then 9003 as given (skipped when empty).
    Builder& Channel(uint32_t tag, uint32_t type, uint32_t components, uint32_t stride,
                     const std::vector<uint8_t>& data);
    /// A channel block whose 9003 carries an offset into the interleaved buffer.
    Builder& OffsetChannel(uint32_t tag, uint32_t type, uint32_t components, uint32_t stride,
                           uint32_t offset);

    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    const char* Data() const { return reinterpret_cast<const char*>(m_Bytes.data()); }
    size_t Size() const { return m_Bytes.size(); }

private:
    std::vector<uint8_t> m_Bytes;
};

/// Little-endian payloads.
std::vector<uint8_t> Floats(std::initializer_list<float> v);
std::vector<uint8_t> U32s(std::initializer_list<uint32_t> v);
std::vector<uint8_t> U16s(std::initializer_list<uint16_t> v);

/// One item as found by Walk: its tag, length and where its payload starts.
struct Item
{
    uint32_t tag;
    uint32_t length;
    size_t offset;
};

/// Walks a file item by item the way the format lays it out: block openers (length 0)
/// and end markers are listed like any item; payloads are stepped over. Stops at the
/// end of the data or at an item that runs past it.
std::vector<Item> Walk(const std::vector<uint8_t>& file);

/// The tags of Walk in order without the end markers that directly follow their own
/// item (those of leaf items, and of blocks left empty).
std::vector<uint32_t> Tags(const std::vector<uint8_t>& file);

uint32_t ReadU32(const std::vector<uint8_t>& file, size_t offset);
float ReadF32(const std::vector<uint8_t>& file, size_t offset);

/// A small valid scene file: version, options and history texts, one material, one
/// texture, one mesh (a triangle), one mesh node and one camera with its node.
Builder SmallScene();

} // namespace kivbuild
