/*
 * Checks that a texture's header and its owned data buffer stay in step. Data lie level by level,
 * and within a level by array member, face and slice, so offsets follow from the header alone. A
 * change of layout resizes the buffer or is refused with both left as they were, and a pointer is
 * null when an index is outside the layout. Construction, moves and KVNIC parameters are held to
 * the same agreement.
 */
#include "texture/CMOXTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

using namespace moxtexture;

namespace
{

const PixelType kRGBA8(0x0808080861626772ull);

} // namespace

TEST(Texture, DataOffsets)
{
    const CMOXTexture t(CMOXTextureHeader(kRGBA8, 4, 4, 1, 3, 2, 6));
    EXPECT_EQ(t.getDataBufferSize(), (64u + 16 + 4) * 12);
    // Level 0 takes 64 * 12 = 768 bytes. In level 1 an image is 16 bytes, and member 1, face 2 is
    // image 1 * 6 + 2 = 8, so the offset is 768 + 128 = 896.
    EXPECT_EQ(t.CalculateDataPtrOffset(1, 1, 2, 0), 896u);
    EXPECT_EQ(t.getDataPtr(1, 1, 2) - t.getDataPtr(0, 0, 0), 896);
    EXPECT_EQ(t.CalculateDataPtrOffset(2, 0, 0, 0), 768u + 192);

    const CMOXTexture volume(CMOXTextureHeader(kRGBA8, 4, 4, 4));
    EXPECT_EQ(volume.getDataPtr(0, 0, 0, 2) - volume.getDataPtr(0), 128);
    EXPECT_EQ(volume.getDataPtr(0, 0, 0, 4), nullptr);

    // Blocks of 3D ASTC span several slices: every slice starts at the face's start.
    const CMOXTexture astc(CMOXTextureHeader(PixelType(uint64_t(LPF_ASTC_4x4x4)), 8, 8, 8));
    EXPECT_EQ(astc.getDataPtr(0, 0, 0, 5), astc.getDataPtr(0));
}

TEST(Texture, DataPointerRanges)
{
    CMOXTexture t(CMOXTextureHeader(kRGBA8, 4, 4, 2, 2, 2, 1));
    EXPECT_NE(t.getDataPtr(1, 1, 0, 0), nullptr);
    EXPECT_EQ(t.getDataPtr(2, 0, 0, 0), nullptr);
    EXPECT_EQ(t.getDataPtr(0, 2, 0, 0), nullptr);
    EXPECT_EQ(t.getDataPtr(0, 0, 1, 0), nullptr);
    EXPECT_EQ(t.getDataPtr(0, 0, 0, 2), nullptr);
    EXPECT_EQ(t.getDataPtr(1, 0, 0, 1), nullptr); // level 1 has one slice

    // Relabelling a texture with data resizes its buffer with it.
    t.setNumArrayMembers(50);
    // Level 0 is 4 * 4 * 2 pixels or 128 bytes and level 1 is 2 * 2 * 1 or 16; both are multiplied
    // by the 50 members.
    EXPECT_EQ(t.getDataBufferSize(), (128u + 16) * 50);
    EXPECT_NE(t.getDataPtr(0, 49, 0, 0), nullptr);
    t.setPixelFormat(PixelType(0x2020202061626772ull));
    EXPECT_EQ(t.getDataBufferSize(), (128u + 16) * 50 * 4);
    EXPECT_NE(t.getDataPtr(1, 49, 0, 0), nullptr);

    const CMOXTexture none(CMOXTextureHeader(kRGBA8, 4, 4, 1, 0));
    EXPECT_EQ(none.getDataBufferSize(), 0u);
    EXPECT_EQ(none.getDataPtr(0), nullptr);
    EXPECT_EQ(CMOXTexture().getDataPtr(0), nullptr);
}

TEST(Texture, ImagesMustLieWhollyInTheBuffer)
{
    // A header reached through its base class can still be relabelled without the buffer.
    CMOXTexture t(CMOXTextureHeader(kRGBA8, 4, 4, 1, 2));
    ASSERT_EQ(t.getDataBufferSize(), 80u);
    CMOXTextureHeader& header = t;
    // The call goes through the base type, yet the buffer grows from 80 to 160 bytes, so the
    // setter has to stay virtual. The new levels take 8 * 4 * 4 = 128 and 4 * 2 * 4 = 32 bytes.
    header.setWidth(8); // resized through the texture: 8 x 4 and 4 x 2
    EXPECT_EQ(t.getDataBufferSize(), 160u);
    uint8_t* level1 = t.getDataPtr(1);
    ASSERT_NE(level1, nullptr);
    std::fill(level1, level1 + t.getDataSize(1), 0xAB); // whole image inside the buffer
    EXPECT_EQ(t.getDataPtr(0)[127], 0);
    EXPECT_EQ(t.getDataPtr(0)[128], 0xAB);

    // Each layout setter resizes; a layout with no data size is refused and changes nothing.
    struct Case
    {
        const char* what;
        std::function<void(CMOXTexture&)> change;
        // Bytes expected after the change, from a start of 64 + 16 = 80. A height of 2 gives 32 +
        // 8 = 40; a refused change leaves 80.
        uint64_t size;
    } cases[] = {
        {"MIP levels", [](CMOXTexture& x) { x.setNumMIPLevels(3); }, 84},
        {"faces", [](CMOXTexture& x) { x.setNumFaces(6); }, 480},
        {"height", [](CMOXTexture& x) { x.setHeight(2); }, 40},
        {"depth", [](CMOXTexture& x) { x.setDepth(2); }, 144},
        {"no levels", [](CMOXTexture& x) { x.setNumMIPLevels(0); }, 80},
        {"no faces", [](CMOXTexture& x) { x.setNumFaces(0); }, 80},
        {"beyond 32 bits", [](CMOXTexture& x) { x.setWidth(0x40000000); }, 80},
    };
    for (const Case& c : cases)
    {
        CMOXTexture x(CMOXTextureHeader(kRGBA8, 4, 4, 1, 2));
        c.change(x);
        EXPECT_EQ(x.getDataBufferSize(), c.size) << c.what;
        // The header must give the same size as the buffer, so a refused setter may not leave a
        // new layout behind in the header.
        EXPECT_EQ(x.getDataSize(-1, true, true), c.size) << c.what;
    }
    CMOXTexture x(CMOXTextureHeader(kRGBA8, 4, 4, 1, 2));
    EXPECT_FALSE(x.setLayout(kRGBA8, 4, 4, 1, 40, 1, 1));
    EXPECT_EQ(x.getNumMIPLevels(), 2u);
    EXPECT_TRUE(x.setLayout(kRGBA8, 2, 2, 1, 1, 3, 1));
    EXPECT_EQ(x.getDataBufferSize(), 48u);

    // Without data only the header changes.
    CMOXTexture empty;
    empty.setWidth(16);
    EXPECT_EQ(empty.getDataBufferSize(), 0u);
}

TEST(Texture, ConstructionCopiesOrZeroes)
{
    CMOXTextureHeader h(kRGBA8, 2, 2);
    h.setOrientation(LO_Up);
    std::vector<uint8_t> bytes(16);
    std::iota(bytes.begin(), bytes.end(), 1);
    // The pointer carries no length: the byte count comes from the header, here 2 * 2 * 4 = 16, so
    // the caller must supply that many.
    const CMOXTexture copied(h, bytes.data());
    EXPECT_EQ(copied.getDataPtr(0)[15], 16);
    EXPECT_EQ(copied.getOrientation(LA_Y), 2);
    const CMOXTexture zeroed(h, nullptr);
    EXPECT_EQ(zeroed.getDataPtr(0)[15], 0);

    // The header's metadata is copied, not shared.
    h.setOrientation(0);
    EXPECT_EQ(copied.getOrientation(LA_Y), 2);
}

TEST(Texture, MoveAssignment)
{
    CMOXTextureHeader h(kRGBA8, 2, 2);
    h.setBorder(1, 2, 3);
    std::vector<uint8_t> bytes(16, 7);
    CMOXTexture from(h, bytes.data());
    // The target starts with another format and size, so the move has to replace its fields,
    // metadata and buffer.
    CMOXTexture to(CMOXTextureHeader(PixelType(uint64_t(3)), 8, 8));
    to = std::move(from);
    EXPECT_EQ(to.getPixelType(), kRGBA8);
    EXPECT_EQ(to.getDataBufferSize(), 16u);
    EXPECT_EQ(to.getDataPtr(0)[3], 7);
    uint32_t x, y, z;
    to.getBorder(x, y, z);
    EXPECT_EQ(y, 2u);
    EXPECT_EQ(to.getMetaDataSize(), 24u);

    // The source keeps its fields but loses its metadata and data.
    EXPECT_EQ(from.getWidth(0), 2u);
    EXPECT_TRUE(from.getMetaDataMap().empty());
    EXPECT_EQ(from.getDataBufferSize(), 0u);
    EXPECT_EQ(from.getDataPtr(0), nullptr);

    CMOXTexture& self = to;
    // An assignment that emptied its source after the transfer would lose everything here, because
    // source and target are one object.
    to = std::move(self);
    EXPECT_EQ(to.getDataBufferSize(), 16u);
    EXPECT_EQ(to.getDataPtr(0)[3], 7);
}

TEST(Texture, KVNICParametersResizeTheBuffer)
{
    CMOXTexture kvnic(CMOXTextureHeader(PixelType(uint64_t(730)), 4, 4));
    kvnic.setKVNICMetaData(LKM_Default, LCQ_Normal, LML_Linear);
    EXPECT_EQ(kvnic.getDataBufferSize(), 0u);
    EXPECT_EQ(kvnic.getMetaDataSize(), 24u);

    CMOXTexture rgba(CMOXTextureHeader(kRGBA8, 4, 4));
    // A mark in the last byte shows that setting the parameters keeps the contents when the size
    // does not change.
    rgba.getDataPtr(0)[63] = 5;
    rgba.setKVNICMetaData(LKM_Default, LCQ_Normal, LML_Linear);
    EXPECT_EQ(rgba.getDataBufferSize(), 64u);
    EXPECT_EQ(rgba.getDataPtr(0)[63], 5);
}
