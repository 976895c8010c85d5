/*
 * Checks the conversion between vectors of four floats and packed vertex elements, and the
 * separate overloads that read and write a single index. The tables pair values with hand-written
 * bytes: the write table goes through Written and compares a whole 16-byte buffer, the read table
 * goes through Read and compares all four components, and a third table chains a write into a
 * read. Types are plain numbers turned into the enum by T, so that unsupported ones can be tried
 * too. Multi-byte values are listed low byte first, so the tables expect little-endian storage.
 */
#include "toolkit/MOXTVertexData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Filler for bytes a write must leave alone. It has to differ from zero, or "writes a zero word"
// and "writes nothing" would look the same.
const uint8_t c_Untouched = 0xAA;
const float c_Inv255 = 1.0f / 255.0f;
const float c_NaN = std::numeric_limits<float>::quiet_NaN();

// Lets a row name its type by number, including 19 and 200, for which the tests expect no bytes
// written and the default vector read.
EMOXTDataType T(uint32_t t)
{
    return static_cast<EMOXTDataType>(t);
}

std::string Hex(const std::vector<uint8_t>& b)
{
    std::string s;
    // Two hex digits, the space and the terminating zero.
    char buf[4];
    for (uint8_t c : b)
    {
        std::snprintf(buf, sizeof(buf), "%02X ", c);
        s += buf;
    }
    return s;
}

// Writes into a 16-byte buffer of c_Untouched and returns all of it.
std::vector<uint8_t> Written(uint32_t type, int count, MOXTVECTOR4f in)
{
    // Four 32-bit components fill the buffer exactly; anything smaller leaves a tail of filler, so
    // a write that runs past its element shows up in the comparison.
    std::vector<uint8_t> buf(16, c_Untouched);
    MOXTVertexWrite(buf.data(), T(type), count, &in);
    return buf;
}

// Expected buffer: the given bytes, then c_Untouched up to 16.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b)
{
    std::vector<uint8_t> v(b);
    // Only the added bytes get the filler value. An empty list therefore yields 16 untouched
    // bytes, which is how the rows say that nothing was written.
    v.resize(16, c_Untouched);
    return v;
}

// Decodes the given bytes, padded with zeros to 16 so that a short list can be read with any count
// up to four. The result starts out as all nines: a component the read forgets to set stays 9 and
// cannot pass for the default 0, 0, 0, 1.
MOXTVECTOR4f Read(uint32_t type, int count, std::initializer_list<uint8_t> bytes)
{
    std::vector<uint8_t> buf(bytes);
    buf.resize(16, 0);
    MOXTVECTOR4f out = {9.0f, 9.0f, 9.0f, 9.0f};
    MOXTVertexRead(&out, buf.data(), T(type), count);
    return out;
}

// EXPECT_FLOAT_EQ accepts a difference of up to 4 units in the last place, so the tables tolerate
// rounding. ExactMultipliers compares without that slack.
void ExpectVec(const MOXTVECTOR4f& got, const MOXTVECTOR4f& want, const char* what)
{
    EXPECT_FLOAT_EQ(got.x, want.x) << what << " x";
    EXPECT_FLOAT_EQ(got.y, want.y) << what << " y";
    EXPECT_FLOAT_EQ(got.z, want.z) << what << " z";
    EXPECT_FLOAT_EQ(got.w, want.w) << what << " w";
}

} // namespace

TEST(VertexWrite, StoredBytesPerType)
{
    struct Row
    {
        const char* what;
        uint32_t type;
        int count;
        MOXTVECTOR4f in;
        std::vector<uint8_t> bytes;
    };
    // Worked rows: 70000 - 65536 = 4464 = 0x1170, stored as 70 11. RGBA keeps x in the top byte,
    // so (1, 0.5, 0, 1) is the word FF7F00FF, while ABGR puts x in the first byte. DEC3N keeps x
    // in the low ten bits, then y, then z: -511 is 0x201 and 511 is 0x1FF, giving 0x1FF00201.
    // Fractions are cut off, not rounded: 0.5 * 32767 = 16383.5 becomes 3FFF. Packed colours
    // clamp, but the normalised byte types wrap: 1.5 * 255 = 382.5 becomes 382 - 256 = 126, or 7E.
    const Row rows[] = {
        {"float, two components", 1, 2, {1.5f, -2.0f, 7.0f, 7.0f}, Bytes({0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0})},
        {"int truncates toward zero", 2, 2, {-3.7f, 2.9f, 0, 0}, Bytes({0xFD, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0})},
        {"unsigned short wraps 70000", 3, 1, {70000.0f, 0, 0, 0}, Bytes({0x70, 0x11})},
        {"unsigned short of -1", 3, 1, {-1.0f, 0, 0, 0}, Bytes({0xFF, 0xFF})},
        {"RGBA, 0.5 becomes 127", 4, 4, {1.0f, 0.5f, 0.0f, 1.0f}, Bytes({0xFF, 0x00, 0x7F, 0xFF})},
        {"RGBA clamps", 4, 4, {2.0f, -1.0f, 0.999f, c_NaN}, Bytes({0x00, 0xFE, 0x00, 0xFF})},
        {"RGBA zero above count", 4, 2, {1, 1, 1, 1}, Bytes({0x00, 0x00, 0xFF, 0xFF})},
        {"RGBA count 0 writes a zero word", 4, 0, {1, 1, 1, 1}, Bytes({0, 0, 0, 0})},
        {"ARGB", 5, 4, {1.0f, 0.5f, 0.0f, 1.0f}, Bytes({0x00, 0x7F, 0xFF, 0xFF})},
        {"D3DCOLOR as ARGB", 6, 4, {1.0f, 0.5f, 0.0f, 1.0f}, Bytes({0x00, 0x7F, 0xFF, 0xFF})},
        {"ARGB alpha above count is 0", 6, 3, {1.0f, 0.5f, 0.0f, 1.0f}, Bytes({0x00, 0x7F, 0xFF, 0x00})},
        {"UBYTE4 clamps without scaling", 7, 4, {300.0f, -5.0f, 7.9f, 0.0f}, Bytes({255, 0, 7, 0})},
        {"DEC3N unit values", 8, 3, {-1.0f, 0.0f, 1.0f, 0.0f}, Bytes({0x01, 0x02, 0xF0, 0x1F})},
        {"DEC3N clamps to -511..511", 8, 3, {-2.0f, 2.0f, 0.5f, 0.0f}, Bytes({0x01, 0xFE, 0xF7, 0x0F})},
        {"DEC3N ignores w", 8, 4, {0.0f, 0.0f, 0.0f, 1.0f}, Bytes({0, 0, 0, 0})},
        {"DEC3N zero above count", 8, 1, {1.0f, 1.0f, 1.0f, 1.0f}, Bytes({0xFF, 0x01, 0, 0})},
        {"fixed 16.16", 9, 2, {1.5f, -0.5f, 0, 0}, Bytes({0x00, 0x80, 0x01, 0x00, 0x00, 0x80, 0xFF, 0xFF})},
        {"unsigned byte wraps", 10, 3, {255.9f, 256.0f, -1.0f, 0}, Bytes({0xFF, 0x00, 0xFF})},
        {"short", 11, 2, {-2.5f, 40000.0f, 0, 0}, Bytes({0xFE, 0xFF, 0x40, 0x9C})},
        {"short norm", 12, 3, {1.0f, -1.0f, 0.5f, 0}, Bytes({0xFF, 0x7F, 0x01, 0x80, 0xFF, 0x3F})},
        {"byte", 13, 2, {-1.9f, 127.9f, 0, 0}, Bytes({0xFF, 0x7F})},
        {"byte norm wraps 2", 14, 3, {1.0f, -1.0f, 2.0f, 0}, Bytes({0x7F, 0x81, 0xFE})},
        {"unsigned byte norm wraps", 15, 2, {1.5f, -0.2f, 0, 0}, Bytes({0x7E, 0xCD})},
        {"unsigned short norm", 16, 2, {1.0f, 0.5f, 0, 0}, Bytes({0xFF, 0xFF, 0xFF, 0x7F})},
        {"unsigned int",
         17,
         2,
         {3.0e9f, -1.0f, 0, 0},
         Bytes({0x00, 0x5E, 0xD0, 0xB2, 0xFF, 0xFF, 0xFF, 0xFF})},
        // 1e20 is a multiple of 2^43, so its low 32 bits are zero; NaN stores 0.
        {"unsigned int beyond 64 bits", 17, 2, {1.0e20f, c_NaN, 0, 0}, Bytes({0, 0, 0, 0, 0, 0, 0, 0})},
        {"int of infinity", 2, 1, {std::numeric_limits<float>::infinity(), 0, 0, 0}, Bytes({0, 0, 0, 0})},
        {"ABGR", 18, 4, {1.0f, 0.5f, 0.0f, 1.0f}, Bytes({0xFF, 0x7F, 0x00, 0xFF})},
        {"type 0 writes nothing", 0, 4, {1, 1, 1, 1}, Bytes({})},
        {"type 19 writes nothing", 19, 4, {1, 1, 1, 1}, Bytes({})},
        {"float count 0 writes nothing", 1, 0, {1, 1, 1, 1}, Bytes({})},
        {"short count -1 writes nothing", 11, -1, {1, 1, 1, 1}, Bytes({})},
    };
    for (const Row& r : rows)
    {
        // Comparing the whole buffer checks both the bytes stored and where the write stopped.
        std::vector<uint8_t> got = Written(r.type, r.count, r.in);
        EXPECT_EQ(got, r.bytes) << r.what << ": got " << Hex(got) << " want " << Hex(r.bytes);
    }
}

TEST(VertexRead, DecodedValuesPerType)
{
    struct Row
    {
        const char* what;
        uint32_t type;
        int count;
        // The bytes behind this list live as long as the rows array, because each row is
        // initialised in place. A copied Row would share them without keeping them alive.
        std::initializer_list<uint8_t> bytes;
        MOXTVECTOR4f want;
    };
    // Components above the count read as 0, 0, 0, 1, in x to w order, and so does everything for
    // an unknown type or a count of zero or less. RGBA and D3DCOLOR are decoded in full whatever
    // the count. DEC3N fields are sign-extended, so 0x200 is -512 and gives slightly less than -1;
    // the top byte DF is 1F with bits 30 and 31 set, which must change nothing. FFFFFFFF has no
    // exact float and rounds up to 4294967296.
    const Row rows[] = {
        {"float count 2 keeps z 0 and w 1",
         1,
         2,
         {0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0x80, 0x3F},
         {1.5f, -2.0f, 0, 1}},
        {"int", 2, 1, {0xFD, 0xFF, 0xFF, 0xFF}, {-3.0f, 0, 0, 1}},
        {"unsigned short", 3, 2, {0xFF, 0xFF, 0x70, 0x11}, {65535.0f, 4464.0f, 0, 1}},
        {"RGBA", 4, 4, {0xFF, 0x00, 0x7F, 0xFF}, {1.0f, 0.49803925f, 0.0f, 1.0f}},
        {"RGBA ignores count", 4, 0, {0xFF, 0x00, 0x7F, 0xFF}, {1.0f, 127 * c_Inv255, 0.0f, 1.0f}},
        {"ARGB", 5, 4, {0x00, 0x7F, 0xFF, 0x80}, {1.0f, 127 * c_Inv255, 0.0f, 128 * c_Inv255}},
        {"D3DCOLOR", 6, 1, {0x00, 0x7F, 0xFF, 0x80}, {1.0f, 127 * c_Inv255, 0.0f, 128 * c_Inv255}},
        {"UBYTE4 unscaled", 7, 4, {255, 0, 7, 3}, {255.0f, 0.0f, 7.0f, 3.0f}},
        {"DEC3N unit values", 8, 3, {0x01, 0x02, 0xF0, 0x1F}, {-1.0f, 0.0f, 1.0f, 1.0f}},
        {"DEC3N ignores bits 30-31", 8, 3, {0x01, 0x02, 0xF0, 0xDF}, {-1.0f, 0.0f, 1.0f, 1.0f}},
        {"DEC3N -512", 8, 3, {0x00, 0x02, 0x00, 0x00}, {-512.0f * (1.0f / 511.0f), 0.0f, 0.0f, 1.0f}},
        {"fixed 16.16", 9, 2, {0x00, 0x80, 0x01, 0x00, 0x00, 0x80, 0xFF, 0xFF}, {1.5f, -0.5f, 0, 1}},
        {"unsigned byte", 10, 3, {0xFF, 0x00, 0x80}, {255.0f, 0.0f, 128.0f, 1}},
        {"short", 11, 2, {0x00, 0x80, 0xFF, 0x7F}, {-32768.0f, 32767.0f, 0, 1}},
        {"short norm is not clamped", 12, 2, {0x00, 0x80, 0xFF, 0x7F}, {-32768.0f / 32767.0f, 1.0f, 0, 1}},
        {"byte", 13, 2, {0x80, 0x7F}, {-128.0f, 127.0f, 0, 1}},
        {"byte norm", 14, 2, {0x81, 0x80}, {-1.0f, -128.0f / 127.0f, 0, 1}},
        {"unsigned byte norm", 15, 4, {0xFF, 0x7F, 0x00, 0x01}, {1.0f, 127.0f / 255.0f, 0.0f, 1.0f / 255.0f}},
        {"unsigned short norm", 16, 1, {0xFF, 0xFF}, {1.0f, 0, 0, 1}},
        {"unsigned int to nearest float", 17, 1, {0xFF, 0xFF, 0xFF, 0xFF}, {4294967296.0f, 0, 0, 1}},
        {"ABGR", 18, 4, {0xFF, 0x7F, 0x00, 0x80}, {1.0f, 127 * c_Inv255, 0.0f, 128 * c_Inv255}},
        {"type 0", 0, 4, {1, 2, 3, 4}, {0, 0, 0, 1}},
        {"type 200", 200, 4, {1, 2, 3, 4}, {0, 0, 0, 1}},
        {"float count 0", 1, 0, {0, 0, 0x80, 0x3F}, {0, 0, 0, 1}},
        {"float count -3", 1, -3, {0, 0, 0x80, 0x3F}, {0, 0, 0, 1}},
    };
    for (const Row& r : rows)
        ExpectVec(Read(r.type, r.count, r.bytes), r.want, r.what);
}

TEST(VertexRead, ExactMultipliers)
{
    // Packed colours multiply by the float nearest 1/255, the normalised types divide.
    MOXTVECTOR4f v = Read(4, 4, {0xFF, 0x00, 0x7F, 0xFF});
    // EXPECT_EQ is deliberate: the few units of slack in EXPECT_FLOAT_EQ could hide whether the
    // code multiplied by a rounded reciprocal or divided.
    EXPECT_EQ(v.y, 127.0f * (1.0f / 255.0f));
    v = Read(15, 1, {0x7F});
    EXPECT_EQ(v.x, 127.0f / 255.0f);
    // The fields hold -511, 0 and 511, and full scale has to come back as exactly -1 and 1.
    v = Read(8, 3, {0x01, 0x02, 0xF0, 0x1F});
    EXPECT_EQ(v.x, -1.0f);
    EXPECT_EQ(v.z, 1.0f);
}

TEST(VertexData, WriteThenReadReturnsTheValue)
{
    struct Row
    {
        uint32_t type;
        int count;
        MOXTVECTOR4f in;
        MOXTVECTOR4f back;
    };
    // The inputs are values their type can hold exactly, so nothing is lost on the way. 2147483520
    // is the largest float below 2^31, and 4000000000 is a multiple of 256, the spacing of floats
    // in that range. The nines sit above the count and must not come back: they turn into the
    // defaults 0 or 1.
    const Row rows[] = {
        {1, 4, {0.25f, -8.0f, 1e10f, 3.5f}, {0.25f, -8.0f, 1e10f, 3.5f}},
        {2, 3, {-70000.0f, 0.0f, 2147483520.0f, 9}, {-70000.0f, 0.0f, 2147483520.0f, 1}},
        {3, 2, {65535.0f, 12.0f, 9, 9}, {65535.0f, 12.0f, 0, 1}},
        {4, 4, {1.0f, 0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 0.0f}},
        {5, 4, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}},
        {6, 4, {1.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}},
        {7, 4, {1.0f, 2.0f, 3.0f, 4.0f}, {1.0f, 2.0f, 3.0f, 4.0f}},
        {8, 3, {1.0f, -1.0f, 0.0f, 5.0f}, {1.0f, -1.0f, 0.0f, 1.0f}},
        {9, 2, {-3.25f, 100.5f, 9, 9}, {-3.25f, 100.5f, 0, 1}},
        {10, 4, {0.0f, 1.0f, 254.0f, 255.0f}, {0.0f, 1.0f, 254.0f, 255.0f}},
        {11, 1, {-32768.0f, 9, 9, 9}, {-32768.0f, 0, 0, 1}},
        {12, 2, {1.0f, -1.0f, 9, 9}, {1.0f, -1.0f, 0, 1}},
        {13, 2, {-128.0f, 127.0f, 9, 9}, {-128.0f, 127.0f, 0, 1}},
        {14, 2, {1.0f, -1.0f, 9, 9}, {1.0f, -1.0f, 0, 1}},
        {15, 2, {1.0f, 0.0f, 9, 9}, {1.0f, 0.0f, 0, 1}},
        {16, 2, {1.0f, 0.0f, 9, 9}, {1.0f, 0.0f, 0, 1}},
        {17, 1, {4000000000.0f, 9, 9, 9}, {4000000000.0f, 0, 0, 1}},
        {18, 4, {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const Row& r : rows)
    {
        // Sixteen bytes are enough for the largest row, four floats.
        uint8_t buf[16] = {};
        MOXTVertexWrite(buf, T(r.type), r.count, &r.in);
        MOXTVECTOR4f out;
        MOXTVertexRead(&out, buf, T(r.type), r.count);
        std::string what = "type " + std::to_string(r.type);
        ExpectVec(out, r.back, what.c_str());
    }
}

TEST(VertexData, ElementsNeedNoAlignmentAndCountsStayWithinFour)
{
    // An element at an odd address, inside an allocation sized exactly for four
    // floats: a count above four must neither read nor write past it.
    std::unique_ptr<uint8_t[]> block(new uint8_t[17]);
    // One byte of offset plus 16 bytes of element use up the 17 allocated. The block starts
    // aligned, so this address is odd and float access through a cast pointer would be misaligned.
    // The assertions compare values only; an access past the end is for a memory checker to
    // report.
    uint8_t* element = block.get() + 1;
    MOXTVECTOR4f in = {1.0f, 2.0f, 3.0f, 4.0f};
    // The count of 9 is treated as 4, as the comparison of all four components shows.
    MOXTVertexWrite(element, EMOXTDataTypeFloat, 9, &in);
    MOXTVECTOR4f out;
    MOXTVertexRead(&out, element, EMOXTDataTypeFloat, 9);
    ExpectVec(out, in, "float count 9");
}

TEST(VertexIndex, ReadAndWrite)
{
    // One buffer serves both widths: as 32 bits it reads ABCD1234, as 16 bits only the first two
    // bytes count and give 1234.
    const uint8_t stored[4] = {0x34, 0x12, 0xCD, 0xAB};
    unsigned int index = 7;
    MOXTVertexRead(&index, stored, EMOXTDataTypeUnsignedInt);
    EXPECT_EQ(index, 0xABCD1234u);
    MOXTVertexRead(&index, stored, EMOXTDataTypeUnsignedShort);
    EXPECT_EQ(index, 0x1234u);
    // Reset to a value that the stored bytes would not produce, so the next two reads show that an
    // unsupported type leaves the index as it was.
    index = 7;
    MOXTVertexRead(&index, stored, EMOXTDataTypeUnsignedByte);
    EXPECT_EQ(index, 7u);
    MOXTVertexRead(&index, stored, EMOXTDataTypeFloat);
    EXPECT_EQ(index, 7u);

    struct Row
    {
        EMOXTDataType type;
        unsigned int value;
        std::vector<uint8_t> bytes;
    };
    // Only the two unsigned widths, 32 and 16 bits, are stored; even the signed int type writes
    // nothing. The 16-bit form keeps the low half: ABCD1234 becomes 1234 and 70000 becomes 4464,
    // without clamping.
    const Row rows[] = {
        {EMOXTDataTypeUnsignedInt, 0xABCD1234u, Bytes({0x34, 0x12, 0xCD, 0xAB})},
        {EMOXTDataTypeUnsignedShort, 0xABCD1234u, Bytes({0x34, 0x12})},
        {EMOXTDataTypeUnsignedShort, 70000u, Bytes({0x70, 0x11})},
        {EMOXTDataTypeUnsignedByte, 5u, Bytes({})},
        {EMOXTDataTypeInt, 5u, Bytes({})},
        {EMOXTDataTypeNone, 5u, Bytes({})},
    };
    for (const Row& r : rows)
    {
        std::vector<uint8_t> buf(16, c_Untouched);
        MOXTVertexWrite(buf.data(), r.type, r.value);
        EXPECT_EQ(buf, r.bytes) << "type " << r.type << ": got " << Hex(buf);
    }
}
