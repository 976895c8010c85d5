/*
 * Appends integers, floats and raw bytes to a growing buffer, low byte first for the numbers, and
 * reads such buffers back. Builder methods return *this, so the order of a call chain is the order
 * of the bytes. The typed item helpers encode a payload with U32s, U16s or Floats and pass it to
 * Item, which frames it with a head and an end marker. Blocks are framed by separate Begin and End
 * calls whose pairing is left to the caller. Walk recovers the framing through ReadU32, and Tags
 * condenses what Walk found.
 */
#include "support/kiv_builder.h"

#include <cstring>

namespace kivbuild
{

namespace
{

// Shifting makes the result independent of the host's byte order: 0x11223344 is stored as 44 33 22
// 11.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t Bits(float f)
{
    uint32_t v;
    // Copies the bit pattern without breaking the aliasing rules; 1.0f gives 0x3F800000, not the
    // integer 1.
    std::memcpy(&v, &f, 4);
    return v;
}

} // namespace

std::vector<uint8_t> Floats(std::initializer_list<float> v)
{
    std::vector<uint8_t> out;
    for (float f : v)
        PutU32(out, Bits(f));
    return out;
}

std::vector<uint8_t> U32s(std::initializer_list<uint32_t> v)
{
    std::vector<uint8_t> out;
    for (uint32_t x : v)
        PutU32(out, x);
    return out;
}

// Values are packed without padding, so {0, 1, 2} gives the six bytes 00 00 01 00 02 00.
std::vector<uint8_t> U16s(std::initializer_list<uint16_t> v)
{
    std::vector<uint8_t> out;
    for (uint16_t x : v)
    {
        out.push_back(static_cast<uint8_t>(x));
        out.push_back(static_cast<uint8_t>(x >> 8));
    }
    return out;
}

Builder& Builder::U32(uint32_t v)
{
    PutU32(m_Bytes, v);
    return *this;
}

Builder& Builder::U16(uint16_t v)
{
    m_Bytes.push_back(static_cast<uint8_t>(v));
    m_Bytes.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}

Builder& Builder::F32(float v)
{
    return U32(Bits(v));
}

Builder& Builder::Raw(const std::vector<uint8_t>& bytes)
{
    m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

Builder& Builder::Raw(const std::string& bytes)
{
    m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

Builder& Builder::Head(uint32_t tag, uint32_t length)
{
    return U32(tag).U32(length);
}

// The length stays 0 even though content follows, which is what lets Walk step into the block
// instead of over it.
Builder& Builder::Begin(uint32_t tag)
{
    return Head(tag, 0);
}

// Sets the top bit of the tag, so 1001 (0x3E9) closes with 0x800003E9. Item tags must therefore
// stay below 0x80000000, or an item could not be told from an end marker.
Builder& Builder::End(uint32_t tag)
{
    return Head(tag | 0x80000000u, 0);
}

// The length counts the payload alone, not the eight-byte head or the eight-byte end marker: a
// single uint32_t has length 4 and takes 20 bytes in all.
Builder& Builder::Item(uint32_t tag, const std::vector<uint8_t>& payload)
{
    Head(tag, static_cast<uint32_t>(payload.size()));
    Raw(payload);
    return End(tag);
}

Builder& Builder::ItemU32(uint32_t tag, uint32_t v)
{
    return Item(tag, U32s({v}));
}

Builder& Builder::ItemF32s(uint32_t tag, std::initializer_list<float> v)
{
    return Item(tag, Floats(v));
}

Builder& Builder::ItemU32s(uint32_t tag, std::initializer_list<uint32_t> v)
{
    return Item(tag, U32s(v));
}

Builder& Builder::ItemU16s(uint32_t tag, std::initializer_list<uint16_t> v)
{
    return Item(tag, U16s(v));
}

// The terminating NUL is part of the length, so "stone" is written with length 6 and an empty
// string with length 1.
Builder& Builder::ItemString(uint32_t tag, const std::string& s)
{
    std::vector<uint8_t> payload(s.begin(), s.end());
    payload.push_back(0);
    return Item(tag, payload);
}

Builder& Builder::Version()
{
    return ItemString(1000, "AB.KIV.2.0");
}

Builder& Builder::Channel(uint32_t tag, uint32_t type, uint32_t components, uint32_t stride,
                          const std::vector<uint8_t>& data)
{
    Begin(tag).ItemU32(9000, type).ItemU32(9001, components).ItemU32(9002, stride);
    // Empty data leaves the 9003 item out entirely, rather than writing one of length 0 that would
    // look like a block opener.
    if (!data.empty())
        Item(9003, data);
    return End(tag);
}

// Here 9003 is a single four-byte value and is written even when the offset is 0.
Builder& Builder::OffsetChannel(uint32_t tag, uint32_t type, uint32_t components, uint32_t stride,
                                uint32_t offset)
{
    return Begin(tag)
        .ItemU32(9000, type)
        .ItemU32(9001, components)
        .ItemU32(9002, stride)
        .ItemU32(9003, offset)
        .End(tag);
}

// The four bytes from offset on must exist, since the indexing is unchecked. Reading byte by byte
// also works at odd offsets, which occur because strings are not padded.
uint32_t ReadU32(const std::vector<uint8_t>& file, size_t offset)
{
    uint32_t v = 0;
    // The cast comes before the shift because a uint8_t would otherwise be promoted to int, and a
    // shift by 24 could reach its sign bit.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(file[offset + i]) << (8 * i);
    return v;
}

float ReadF32(const std::vector<uint8_t>& file, size_t offset)
{
    const uint32_t v = ReadU32(file, offset);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

std::vector<Item> Walk(const std::vector<uint8_t>& file)
{
    std::vector<Item> items;
    size_t at = 0;
    // A whole head has to fit before it is read; up to seven leftover bytes at the end are
    // ignored.
    while (at + 8 <= file.size())
    {
        const Item item = {ReadU32(file, at), ReadU32(file, at + 4), at + 8};
        // A payload that ends exactly at the end of the data is accepted; one that runs past it is
        // not listed and ends the walk.
        if (item.offset + item.length > file.size())
            break;
        items.push_back(item);
        // With length 0 the next head is the one right after this one, so block content is listed
        // flat. Each step advances by at least the eight bytes of a head, so the loop ends.
        at = item.offset + item.length;
    }
    return items;
}

std::vector<uint32_t> Tags(const std::vector<uint8_t>& file)
{
    // A leaf item's end marker directly follows it; a block's comes after its content.
    const std::vector<Item> items = Walk(file);
    std::vector<uint32_t> tags;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const uint32_t tag = items[i].tag;
        // Version() yields 1000 and 0x800003E8, of which only 1000 is kept. The marker of a block
        // with content follows the marker of its last child, does not match it and stays in the
        // list.
        if ((tag & 0x80000000u) && i > 0 && items[i - 1].tag == (tag & 0x7FFFFFFFu))
            continue;
        tags.push_back(tag);
    }
    return tags;
}

Builder SmallScene()
{
    Builder b;
    b.Version().ItemString(1002, "options").ItemString(1003, "history");
    b.Begin(1001);
    b.ItemF32s(2000, {0.1f, 0.2f, 0.3f}).ItemF32s(2001, {0.4f, 0.5f, 0.6f});
    b.ItemU32(2002, 1).ItemU32(2003, 0).ItemU32(2004, 1).ItemU32(2005, 2).ItemU32(2006, 1);
    b.ItemU32(2007, 1).ItemU32(2008, 1).ItemU32(2009, 0).ItemU32(2016, 0);

    b.Begin(2010)
        .ItemI32(8000, -1)
        .ItemF32s(8001, {0.8f})
        .ItemF32s(8002, {500})
        .ItemF32s(8003, {0.5f})
        .End(2010);

    b.Begin(2015)
        .ItemString(3000, "stone")
        .ItemI32(3001, 0)
        .ItemF32s(3002, {1})
        .ItemF32s(3004, {1, 0.5f, 0.25f});
    b.ItemString(3007, "stone.jex").ItemString(3008, "Stone").End(2015);

    b.Begin(2012).ItemU32(6000, 3).ItemU32(6001, 1).ItemU32(6002, 1).ItemU32(6005, 0);
    // In each channel the stride is the size of one element: 2 for a 16-bit index, 12 for three
    // floats, 8 for two floats and 4 for four bytes. Each holds three elements, so a change to one
    // channel's count has to be carried through the others and 6000.
    b.Channel(6003, 3, 1, 2, U16s({0, 1, 2}));
    b.Channel(6006, 1, 3, 12, Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    b.Channel(6007, 1, 3, 12, Floats({0, 0, 1, 0, 0, 1, 0, 0, 1}));
    b.Channel(6010, 1, 2, 8, Floats({0, 0, 1, 0, 0, 1}));
    b.Channel(6011, 10, 4, 4, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255});
    b.End(2012);

    b.Begin(2013).ItemI32(5000, 0).ItemString(5001, "triangle").ItemI32(5002, 0).ItemI32(5003, -1);
    b.ItemU32(5012, 0).ItemF32s(5007, {1, 2, 3}).End(2013);
    b.Begin(2013).ItemI32(5000, 0).ItemString(5001, "camera").ItemI32(5002, -1).ItemI32(5003, -1);
    b.ItemU32(5012, 0).ItemF32s(5007, {0, 0, 10}).End(2013);

    b.Begin(2014).ItemString(4000, "stone.mox").End(2014);
    // Closes the block opened before the first 2000 item, so it has to come after all the inner
    // blocks have been closed.
    b.End(1001);
    return b;
}

} // namespace kivbuild
