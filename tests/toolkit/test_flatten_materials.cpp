/*
 * Checks how textures and materials of one model are merged into another, first through
 * MergeTexture alone and then through MOXTModelKIVMergeMaterials. Load fills a model with named
 * textures and materials, the tests change single fields, and the destination is compared after
 * the merge. Materials pair up by name, and a pair passes on its textures, blend state, flags and
 * effect, while the destination keeps values such as opacity. Texture indices are local to each
 * model, so a merge either updates the name at the destination's index or appends a texture and
 * writes back a new index.
 */
#include "toolkit/MOXTFlattenMaterials.h"
#include "toolkit/MOXTModelKIV.h"

#include "support/kiv_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivfixture;

namespace
{

// A loaded model owning the given textures and materials (named, reader defaults).
void Load(CMOXTModelKIV& model, const std::vector<const char*>& textures,
          const std::vector<const char*>& materials)
{
    // Allows a model to be loaded again, since whatever it held is released first.
    model.Destroy();
    model.numTextures = static_cast<uint32_t>(textures.size());
    model.textures = Records<SKIVTexture>(model.numTextures);
    // A null entry stays a null name, so that tests can build unnamed records.
    for (size_t i = 0; i < textures.size(); ++i)
        model.textures[i].name = textures[i] ? String(textures[i]) : nullptr;
    model.numMaterials = static_cast<uint32_t>(materials.size());
    model.materials = Records<SKIVMaterial>(model.numMaterials);
    for (size_t i = 0; i < materials.size(); ++i)
    {
        // The defaults have to be set before the name. Later checks for untouched fields rely on
        // them, such as texture index -1, flags 0 and blendSrcRGB 1.
        model.materials[i] = Material();
        model.materials[i].name = materials[i] ? String(materials[i]) : nullptr;
    }
    ASSERT_EQ(model.InitImpl(), 0);
}

std::string Name(const CMOXTModelKIV& m, int index)
{
    // A std::string can't be built from a null pointer, so a missing name gets a readable
    // substitute.
    return m.textures[index].name ? m.textures[index].name : "(null)";
}

TEST(MergeTexture, NameRuleTable)
{
    struct SCase
    {
        const char* destination;
        const char* source;
        const char* want;
    };
    // The outcome depends on where the names first differ. The source name wins if the difference
    // lies after a '.' and no further '.' follows, or if one name simply ends first. In "a.b.c"
    // and "a.b.d" the difference is in the last part, so the source wins; in "a.bx.c" and "a.by.c"
    // another '.' follows, so the destination stays.
    const SCase cases[] = {
        {"stone.png", "stone.tga", "stone.tga"}, // only the extension differs
        {"brick.png", "stone.tga", "brick.png"}, // the base names differ
        {"a.b.png", "a.c.png", "a.b.png"},       // a part after the first '.' differs and another follows
        {"stone", "stone.tga", "stone.tga"},     // the destination ends first
        {"stone.png", "stone", "stone"},         // the source ends first
        {"stone.png", "stone.png", "stone.png"},
        {"stonE.png", "stone.png", "stonE.png"}, // case counts
        {"stone_png", "stone.png", "stone_png"}, // a difference at the first '.' keeps the name
        {"a.b.c", "a.b.d", "a.b.d"},             // the last part may differ
        {"a.bx.c", "a.by.c", "a.bx.c"},
        {"", "stone.tga", "stone.tga"},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(std::string(k.destination) + " <- " + k.source);
        CMOXTModelKIV src, dst;
        Load(src, {k.source}, {});
        Load(dst, {k.destination}, {});
        const int srcIndex = 0;
        // Passed by reference: the call can replace it with the index of an appended texture, so
        // it can't be a constant.
        int dstIndex = 0;
        // True means that the indices were usable, not that the name changed. It also holds for
        // the rows that keep the destination name.
        EXPECT_TRUE(MergeTexture(src, dst, srcIndex, dstIndex));
        EXPECT_EQ(dstIndex, 0);
        EXPECT_EQ(Name(dst, 0), k.want);
        EXPECT_EQ(dst.numTextures, 1u);
    }
}

TEST(MergeTexture, MissingDestinationTextureIsAppended)
{
    CMOXTModelKIV src, dst;
    Load(src, {"a.png", "b.png"}, {});
    Load(dst, {"c.png"}, {});
    const int srcIndex = 1;
    // The value -1 stands for a material without this texture, which makes the merge append one.
    int dstIndex = -1;
    EXPECT_TRUE(MergeTexture(src, dst, srcIndex, dstIndex));
    // The destination held one texture, so the new one gets index 1. The equal source index is a
    // coincidence of this setup.
    EXPECT_EQ(dstIndex, 1);
    ASSERT_EQ(dst.numTextures, 2u);
    EXPECT_EQ(Name(dst, 1), "b.png");
    // The appended texture needs its own string, because each model releases its names.
    EXPECT_NE(dst.textures[1].name, src.textures[1].name);
}

TEST(MergeTexture, IndicesOutsideTheArrays)
{
    struct SCase
    {
        const char* name;
        int srcIndex;
        int dstIndex;
        bool result;
    };
    // The two sides are treated differently: a source index that names nothing leaves nothing to
    // merge and succeeds, while a bad destination index fails. On the destination side the bad
    // values begin at -2, since -1 asks for an append.
    const SCase cases[] = {
        {"source -1", -1, 0, true},
        {"source past the end", 2, 0, true},
        {"source below -1", -5, 0, true},
        {"destination past the end", 0, 1, false},
        {"destination below -1", 0, -2, false},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        CMOXTModelKIV src, dst;
        Load(src, {"a.tga", "b.tga"}, {});
        Load(dst, {"a.png"}, {});
        // A local copy, because the case is constant and the parameter is a reference.
        int dstIndex = k.dstIndex;
        EXPECT_EQ(MergeTexture(src, dst, k.srcIndex, dstIndex), k.result);
        EXPECT_EQ(dstIndex, k.dstIndex);
        EXPECT_EQ(dst.numTextures, 1u);
        EXPECT_EQ(Name(dst, 0), "a.png");
    }
}

TEST(MergeMaterials, CarriesTexturesBlendAndEffect)
{
    CMOXTModelKIV src, dst;
    Load(src, {"stone.tga", "moss.tga"}, {"wall"});
    Load(dst, {"stone.png"}, {"floor", "wall"});
    SKIVMaterial& s = src.materials[0];
    s.diffuseTexture = 0;
    // The destination has no bump texture, so this one takes the append path, while the diffuse
    // texture takes the rename path.
    s.bumpTexture = 1;
    s.blendSrcRGB = 0x0302;
    s.blendDstAlpha = 0x0303;
    s.blendOpRGB = 0x800A;
    s.blendColour[2] = 0.5f;
    s.blendFactor[3] = 0.25f;
    s.flags = 1;
    s.opacity = 0.1f;
    s.shininess = 9.0f;
    s.effectFile = String("wall.jex");
    s.effectName = String("Lit");
    // The reference stays usable after the merge, which can grow the texture array but adds no
    // materials.
    SKIVMaterial& d = dst.materials[1];
    d.diffuseTexture = 0;
    d.opacity = 0.8f;
    d.diffuse[0] = 0.3f;
    d.effectFile = String("old.jex");

    ASSERT_EQ(MOXTModelKIVMergeMaterials(src, dst), 0u);
    // Both sides have a diffuse texture and the names differ only in the extension, so the index
    // stays and the name is replaced.
    EXPECT_EQ(d.diffuseTexture, 0);
    EXPECT_EQ(Name(dst, 0), "stone.tga");
    ASSERT_EQ(dst.numTextures, 2u);
    EXPECT_EQ(d.bumpTexture, 1);
    EXPECT_EQ(Name(dst, 1), "moss.tga");
    // Neither side has this texture, so nothing may be appended for it.
    EXPECT_EQ(d.ambientTexture, -1);
    EXPECT_EQ(d.blendSrcRGB, 0x0302u);
    EXPECT_EQ(d.blendDstAlpha, 0x0303u);
    EXPECT_EQ(d.blendOpRGB, 0x800Au);
    EXPECT_EQ(d.blendColour[2], 0.5f);
    EXPECT_EQ(d.blendFactor[3], 0.25f);
    EXPECT_EQ(d.flags, 1u);
    EXPECT_STREQ(d.effectFile, "wall.jex");
    EXPECT_STREQ(d.effectName, "Lit");
    // The effect strings are duplicated too, so changing or releasing the source later leaves the
    // destination intact.
    EXPECT_NE(d.effectFile, s.effectFile);
    // What stays the destination's.
    EXPECT_EQ(d.opacity, 0.8f);
    EXPECT_EQ(d.diffuse[0], 0.3f);
    // Still the default 0, although the source has 9.
    EXPECT_EQ(d.shininess, 0.0f);
    // The other material is untouched.
    EXPECT_EQ(dst.materials[0].blendSrcRGB, 1u);
    EXPECT_EQ(dst.materials[0].effectFile, nullptr);
}

TEST(MergeMaterials, SourceWithoutEffectKeepsTheDestinations)
{
    CMOXTModelKIV src, dst;
    Load(src, {}, {"wall"});
    Load(dst, {}, {"wall"});
    dst.materials[0].effectFile = String("keep.jex");
    dst.materials[0].effectName = String("Keep");
    // The source material has null effect strings, which must not erase those already present.
    ASSERT_EQ(MOXTModelKIVMergeMaterials(src, dst), 0u);
    EXPECT_STREQ(dst.materials[0].effectFile, "keep.jex");
    EXPECT_STREQ(dst.materials[0].effectName, "Keep");
}

TEST(MergeMaterials, SameNamesPairUpInOrder)
{
    CMOXTModelKIV src, dst;
    Load(src, {}, {"wall", "wall", "roof"});
    Load(dst, {}, {"wall", "door", "wall", "wall"});
    // The flags act as labels: after the merge they show which source material each destination
    // was paired with.
    src.materials[0].flags = 1;
    src.materials[1].flags = 2;
    src.materials[2].flags = 3;
    // The first "wall" goes to index 0 and the second to index 2. "roof" finds no partner, and
    // neither does "door".
    ASSERT_EQ(MOXTModelKIVMergeMaterials(src, dst), 0u);
    EXPECT_EQ(dst.materials[0].flags, 1u);
    EXPECT_EQ(dst.materials[1].flags, 0u);
    EXPECT_EQ(dst.materials[2].flags, 2u);
    EXPECT_EQ(dst.materials[3].flags, 0u); // a third "wall" has no partner
}

TEST(MergeMaterials, SingleSourceChangesOnlyTheFirstMatch)
{
    CMOXTModelKIV src, dst;
    Load(src, {}, {"wall"});
    Load(dst, {}, {"wall", "wall"});
    src.materials[0].flags = 1;
    ASSERT_EQ(MOXTModelKIVMergeMaterials(src, dst), 0u);
    EXPECT_EQ(dst.materials[0].flags, 1u);
    // A source material is used up by its first match, so it is not spread over all destinations
    // of that name.
    EXPECT_EQ(dst.materials[1].flags, 0u);
}

TEST(MergeMaterials, NamesMissingOrModelsWithoutMaterials)
{
    CMOXTModelKIV src, dst, none;
    Load(src, {}, {nullptr, "wall"});
    Load(dst, {}, {nullptr, "wall"});
    Load(none, {}, {});
    src.materials[0].flags = 5;
    src.materials[1].flags = 6;
    ASSERT_EQ(MOXTModelKIVMergeMaterials(src, dst), 0u);
    EXPECT_EQ(dst.materials[0].flags, 0u); // unnamed materials match nothing
    EXPECT_EQ(dst.materials[1].flags, 6u);
    // A model without materials on either side is a success with nothing to do, not an error.
    EXPECT_EQ(MOXTModelKIVMergeMaterials(none, dst), 0u);
    EXPECT_EQ(MOXTModelKIVMergeMaterials(src, none), 0u);
}

TEST(MergeMaterials, BrokenTextureReferenceFailsAfterEarlierMerges)
{
    CMOXTModelKIV src, dst;
    Load(src, {"a.tga"}, {"first", "second"});
    Load(dst, {"a.png"}, {"first", "second"});
    src.materials[0].flags = 1;
    src.materials[1].diffuseTexture = 0;
    // The destination has one texture, so only index 0 would be valid here.
    dst.materials[1].diffuseTexture = 4; // names no texture of the destination
    EXPECT_EQ(MOXTModelKIVMergeMaterials(src, dst), 1u);
    // The materials are merged in order and nothing is rolled back: after a return of 1 the
    // destination can hold the results of earlier pairs.
    EXPECT_EQ(dst.materials[0].flags, 1u);
    EXPECT_EQ(dst.materials[1].diffuseTexture, 4);
    EXPECT_EQ(Name(dst, 0), "a.png");
}

TEST(MergeMaterials, IntoItself)
{
    CMOXTModelKIV model;
    Load(model, {"a.png"}, {"wall"});
    model.materials[0].diffuseTexture = 0;
    model.materials[0].effectFile = String("e.jex");
    model.materials[0].effectName = String("E");
    // Source and destination strings are the same memory here, so a string must be copied before
    // the old one is released.
    ASSERT_EQ(MOXTModelKIVMergeMaterials(model, model), 0u);
    EXPECT_STREQ(model.materials[0].effectFile, "e.jex");
    EXPECT_STREQ(model.materials[0].effectName, "E");
    // The texture is compared with itself, so the count must not grow.
    EXPECT_EQ(model.numTextures, 1u);
    EXPECT_EQ(Name(model, 0), "a.png");
}

} // namespace
