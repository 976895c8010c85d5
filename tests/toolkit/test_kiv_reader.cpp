/*
 * Builds small tagged binary files in memory, reads them with the KIV reader and checks the result
 * code, the loaded model and what goes to standard error. A test describes the content of a scene
 * in a lambda, Wrap or MeshScene puts the surrounding version, counts and nodes around it, and
 * Read hands the finished bytes to CMOXTModelKIV::ReadFromMemory, where 0 means success and 1
 * failure. Tables of cases cover damaged files, and a matching set of sound files shows that the
 * checks aren't too strict. The face index and UVW tests also send the same bytes through
 * ReadScene from a source that only reads and skips, so both ways of loading must agree.
 */
#include "support/kiv_builder.h"
#include "toolkit/MOXTKIVReader.h"
#include "toolkit/MOXTKIVSource.h"
#include "toolkit/MOXTKIVTags.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using kivbuild::Builder;
using kivbuild::Floats;
using kivbuild::U16s;
using kivbuild::U32s;

namespace
{

// Both messages are compared whole with the captured output, so the wording and the closing
// newline must match what the reader prints exactly.
const char c_EndianMessage[] = "Error: Endianness mismatch between the .kiv file and the platform.\n";
const char c_FixedMessage[] = "Error: The KIV file is in fixed point format but the tools haven't been "
                              "compiled with fixed point enabled.\n";

// Empties the model first, so one model can serve several reads in a test. Callers pass temporary
// builders and look at the model afterwards, so they count on the model not pointing into the
// builder's bytes.
int Read(CMOXTModelKIV& model, const Builder& b)
{
    model.Destroy();
    return model.ReadFromMemory(b.Data(), b.Size());
}

// Reads and returns the result together with what went to standard error.
int ReadCapturing(CMOXTModelKIV& model, const Builder& b, std::string& err)
{
    // Capturing is global to the process and must be closed by GetCapturedStderr before it can
    // start again, so nothing between the two calls may return early.
    testing::internal::CaptureStderr();
    const int r = Read(model, b);
    err = testing::internal::GetCapturedStderr();
    return r;
}

// The callback runs between the begin and end markers of block 1001, so it supplies only the inner
// items. It is called before Wrap returns, which is why callers can capture their locals by
// reference.
Builder Wrap(const std::function<void(Builder&)>& sceneContent)
{
    Builder b;
    b.Version().Begin(1001);
    sceneContent(b);
    b.End(1001);
    return b;
}

// A one-mesh scene around a caller-built mesh block content, with nodes as given.
Builder MeshScene(const std::function<void(Builder&)>& meshContent, uint32_t numNodes = 1)
{
    return Wrap(
        [&](Builder& b)
        {
            // The counts come before the blocks they announce, because a block that arrives ahead
            // of its count fails the read. Here they declare one mesh, numNodes nodes and one mesh
            // node.
            b.ItemU32(2004, 1).ItemU32(2005, numNodes).ItemU32(2006, 1);
            b.Begin(2012);
            meshContent(b);
            b.End(2012);
            // The first node uses mesh 0 through item 5000. The -1 in 5002 and 5003 means no
            // material and no parent; 5003 has to be written, since a node without it counts as
            // its own parent and is rejected.
            b.Begin(2013).ItemI32(5000, 0).ItemI32(5002, -1).ItemI32(5003, -1).End(2013);
            // Further nodes refer to nothing. They exist so that bone entries above 0 have a node
            // to name.
            for (uint32_t i = 1; i < numNodes; ++i)
                b.Begin(2013).ItemI32(5000, -1).ItemI32(5002, -1).ItemI32(5003, -1).End(2013);
        });
}

} // namespace

// An empty scene block is a complete file: the counts stay 0, the arrays stay null and the frame
// rate takes its default of 30.
TEST(KIVReader, MinimalFile)
{
    CMOXTModelKIV model;
    std::string err;
    ASSERT_EQ(ReadCapturing(model, Wrap([](Builder&) {}), err), 0);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(model.IsLoaded());
    EXPECT_EQ(model.fps, 30u);
    EXPECT_EQ(model.numNodes, 0u);
    EXPECT_EQ(model.nodes, nullptr);
    EXPECT_EQ(model.meshes, nullptr);
    EXPECT_EQ(model.userData, nullptr);
}

// Checks one ordinary scene record by record, including the values the reader fills in where the
// file is silent.
TEST(KIVReader, SmallSceneRecords)
{
    CMOXTModelKIV model;
    ASSERT_EQ(Read(model, kivbuild::SmallScene()), 0);
    EXPECT_FLOAT_EQ(model.backgroundColour[2], 0.3f);
    EXPECT_FLOAT_EQ(model.ambientColour[0], 0.4f);
    ASSERT_EQ(model.numCameras, 1u);
    // -1 stands for no target node.
    EXPECT_EQ(model.cameras[0].targetNodeIndex, -1);
    EXPECT_FLOAT_EQ(model.cameras[0].fov, 0.8f);
    EXPECT_FLOAT_EQ(model.cameras[0].farPlane, 500.0f);
    EXPECT_FLOAT_EQ(model.cameras[0].nearPlane, 0.5f);
    EXPECT_EQ(model.cameras[0].fovAnimation, nullptr);

    ASSERT_EQ(model.numMaterials, 1u);
    const SKIVMaterial& mat = model.materials[0];
    EXPECT_STREQ(mat.name, "stone");
    EXPECT_STREQ(mat.effectFile, "stone.jex");
    EXPECT_STREQ(mat.effectName, "Stone");
    EXPECT_EQ(mat.diffuseTexture, 0);
    EXPECT_EQ(mat.bumpTexture, -1); // defaults for what the file leaves out
    EXPECT_EQ(mat.refractionTexture, -1);
    EXPECT_EQ(mat.blendSrcRGB, 1u);
    EXPECT_EQ(mat.blendDstAlpha, 0u);
    EXPECT_EQ(mat.blendOpAlpha, 0x8006u);
    EXPECT_FLOAT_EQ(mat.diffuse[2], 0.25f);

    ASSERT_EQ(model.numMeshes, 1u);
    const SKIVMesh& mesh = model.meshes[0];
    EXPECT_EQ(mesh.numVertices, 3u);
    EXPECT_EQ(mesh.numFaces, 1u);
    // The type is checked before the data is cast, because the channel's data pointer is untyped
    // and the cast is right only for 16-bit indices.
    EXPECT_EQ(mesh.faces.dataType, EMOXTDataTypeUnsignedShort);
    EXPECT_EQ(static_cast<const uint16_t*>(mesh.faces.data)[2], 2);
    EXPECT_EQ(static_cast<const float*>(mesh.vertex.data)[3], 1.0f);
    EXPECT_EQ(mesh.normals.stride, 12u);
    ASSERT_EQ(mesh.numUVWChannels, 1u);
    EXPECT_EQ(static_cast<const float*>(mesh.uvws[0].data)[5], 1.0f);
    EXPECT_EQ(mesh.vertexColours.dataType, EMOXTDataTypeUnsignedByte);
    EXPECT_EQ(static_cast<const uint8_t*>(mesh.vertexColours.data)[10], 255);
    // With no shared vertex buffer each channel's data is a real pointer, which the casts above
    // depend on.
    EXPECT_EQ(mesh.interleaved, nullptr);
    EXPECT_EQ(mesh.unpackMatrix[0], 1.0f); // identity without 6020
    EXPECT_EQ(mesh.unpackMatrix[1], 0.0f);
    EXPECT_EQ(mesh.unpackMatrix[15], 1.0f);

    ASSERT_EQ(model.numNodes, 2u);
    EXPECT_STREQ(model.nodes[1].name, "camera");
    EXPECT_EQ(model.nodes[0].positions[2], 3.0f);
    ASSERT_EQ(model.numTextures, 1u);
    EXPECT_STREQ(model.textures[0].name, "stone.mox");

    MOXTVECTOR3f pos, tgt, up;
    // GetCamera returns the field of view, the same 0.8 as in the record, and writes its other
    // results through the three vectors.
    EXPECT_FLOAT_EQ(model.GetCamera(pos, tgt, up, 0), 0.8f);
    EXPECT_EQ(pos.z, 10.0f);
}

// Covers the items that the small scene doesn't check, with values chosen to differ from the
// defaults so that an ignored item shows up.
TEST(KIVReader, EveryRemainingTag)
{
    const Builder b = Wrap(
        [](Builder& s)
        {
            // One camera, one light, no meshes, three nodes and no mesh nodes. Every index used
            // further down has to fit these counts.
            s.ItemU32(2002, 1).ItemU32(2003, 1).ItemU32(2004, 0).ItemU32(2005, 3).ItemU32(2006, 0);
            // Two frames are declared here, so each animated array below needs either two keys or
            // an index array with two entries.
            s.ItemU32(2007, 0).ItemU32(2008, 1).ItemU32(2009, 2).ItemU32(2017, 60);
            s.Item(2018, {9, 8, 7});
            // The target, node 2, is the last of the three declared nodes. The node blocks come
            // later in the file, so the index can only be checked against the count or once the
            // whole scene has been read.
            s.Begin(2011).ItemI32(7000, 2).ItemF32s(7001, {1, 0.5f, 0}).ItemU32(7002, 2).ItemF32s(7003, {1});
            s.ItemF32s(7004, {0.1f})
                .ItemF32s(7005, {0.01f})
                .ItemF32s(7006, {0.7f})
                .ItemF32s(7007, {2})
                .End(2011);
            // Two field-of-view keys match the two frames; fewer keys than frames would fail the
            // read.
            s.Begin(2010).ItemI32(8000, 2).ItemF32s(8004, {0.5f, 0.9f}).End(2010);
            // No textures are declared, so -1 is the only texture reference this material can
            // carry.
            s.Begin(2015).ItemI32(3009, -1).ItemI32(3010, -1).ItemU32(3018, 0x302).ItemU32(3019, 0x303);
            s.ItemU32(3020, 0x304).ItemU32(3021, 0x305).ItemU32(3022, 0x800A).ItemU32(3023, 0x800B);
            s.ItemF32s(3024, {1, 2, 3, 4}).ItemF32s(3025, {5, 6, 7, 8}).ItemU32(3026, 1).Item(3027, {42});
            s.ItemF32s(3003, {0.1f, 0.1f, 0.1f}).ItemF32s(3005, {1, 1, 1}).ItemF32s(3006, {32}).End(2015);
            // light node, camera node, then a node with indexed animation and user data
            s.Begin(2013).ItemI32(5000, 0).ItemI32(5002, -1).ItemI32(5003, -1).End(2013);
            // Item 5000 is 0 here as well as in the light node before it, because the index counts
            // within the kind of object and not across lights and cameras together.
            s.Begin(2013).ItemI32(5000, 0).ItemI32(5002, -1).ItemI32(5003, 0).End(2013);
            // 15 sets the four low bits, so the position, rotation, scale and matrix arrays below
            // are all treated as animated.
            s.Begin(2013).ItemI32(5000, -1).ItemI32(5002, 0).ItemI32(5003, -1).ItemU32(5012, 15);
            // An index array has one entry per frame and gives the position of the key's first
            // float, not the number of the key. Both frames use the key at float 0, so a single
            // position is enough for two frames.
            s.ItemU32s(5013, {0, 0}).ItemF32s(5007, {4, 5, 6});
            // The second frame starts at float 4, where the second four-float rotation begins.
            s.ItemU32s(5014, {0, 4}).ItemF32s(5008, {0, 0, 0, 1, 0, 0, 0, 1});
            // A scale key is seven floats long, which is why its last element is scales[6].
            s.ItemU32s(5015, {0, 0}).ItemF32s(5009, {1, 1, 1, 0, 0, 0, 0});
            // A matrix key is sixteen floats, shared by both frames through the two zero indices.
            s.ItemU32s(5016, {0, 0}).ItemF32s(5011, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
            // The two bytes of 5017 become the node's user data. No assertion looks at what 5010
            // and 7777 carry; they show that a node holding them still reads.
            s.Item(5010, {1, 2, 3, 4}).Item(5017, {1, 2}).Item(7777, {0, 0}).End(2013);
        });
    CMOXTModelKIV model;
    ASSERT_EQ(Read(model, b), 0);
    EXPECT_EQ(model.fps, 60u);
    EXPECT_EQ(model.numFrames, 2u);
    ASSERT_EQ(model.userDataSize, 3u);
    EXPECT_EQ(model.userData[2], 7);
    const SKIVLight& l = model.lights[0];
    EXPECT_EQ(l.targetNodeIndex, 2);
    EXPECT_EQ(l.colour[1], 0.5f);
    EXPECT_EQ(l.lightType, 2u);
    EXPECT_FLOAT_EQ(l.quadraticAttenuation, 0.01f);
    EXPECT_FLOAT_EQ(l.falloffAngle, 0.7f);
    EXPECT_EQ(l.falloffExponent, 2.0f);
    EXPECT_EQ(model.cameras[0].fovAnimation[1], 0.9f);
    const SKIVMaterial& m = model.materials[0];
    // The material has no name item, and its name is then null rather than an empty string.
    EXPECT_EQ(m.name, nullptr);
    EXPECT_EQ(m.blendSrcRGB, 0x302u);
    EXPECT_EQ(m.blendOpAlpha, 0x800Bu);
    EXPECT_EQ(m.blendColour[3], 4.0f);
    EXPECT_EQ(m.blendFactor[0], 5.0f);
    EXPECT_EQ(m.flags, 1u);
    ASSERT_EQ(m.userDataSize, 1u);
    EXPECT_EQ(m.userData[0], 42);
    EXPECT_EQ(m.shininess, 32.0f);
    const SKIVNode& n = model.nodes[2];
    EXPECT_EQ(n.animationFlags, 15u);
    // The index is kept as stored, in floats: 4, not key number 1.
    EXPECT_EQ(n.rotationIndices[1], 4u);
    EXPECT_EQ(n.scales[6], 0.0f);
    EXPECT_EQ(n.matrices[15], 1.0f);
    EXPECT_EQ(n.userDataSize, 2u);
    EXPECT_EQ(model.nodes[1].parentIndex, 0);
}

// Breaks the outer structure of a file in many ways. Each read must return 1, print nothing and
// leave the model empty.
TEST(KIVReader, VersionAndStructureFailuresAreSilent)
{
    struct Case
    {
        const char* name;
        Builder file;
    };
    Builder wrongChar, longVersion, noVersion, noScene, twoScenes;
    // Only the last character differs from the accepted "AB.KIV.2.0", so a comparison of just the
    // leading part would let this through.
    wrongChar.ItemString(1000, "AB.KIV.2.1").Begin(1001).End(1001);
    // The text is right but is followed by two zero bytes, making 12 instead of the expected 11,
    // so the length is checked as well as the characters.
    longVersion.Item(1000, {'A', 'B', '.', 'K', 'I', 'V', '.', '2', '.', '0', 0, 0}).Begin(1001).End(1001);
    noVersion.Begin(1001).End(1001);
    noScene.Version();
    // The first scene is complete and valid, so reading must go on past its end marker for the
    // second one to be noticed.
    twoScenes.Version().Begin(1001).End(1001).Begin(1001).End(1001);
    const Case cases[] = {
        {"version differs in a character", wrongChar},
        {"version length 12", longVersion},
        {"no version item", noVersion},
        {"no scene block", noScene},
        {"a second scene block", twoScenes},
        {"two meshes declared, one present",
         Wrap([](Builder& b) { b.ItemU32(2004, 2).Begin(2012).ItemU32(6000, 0).End(2012); })},
        {"sub-block before its count", Wrap([](Builder& b) { b.Begin(2014).End(2014).ItemU32(2007, 1); })},
        {"more sub-blocks than counted",
         Wrap([](Builder& b) { b.ItemU32(2007, 1).Begin(2014).End(2014).Begin(2014).End(2014); })},
        {"UVW channel beyond the count",
         Wrap([](Builder& b)
              { b.ItemU32(2004, 1).Begin(2012).ItemU32(6002, 0).Channel(6010, 1, 2, 8, {}).End(2012); })},
        {"fewer UVW channels than counted",
         Wrap([](Builder& b)
              { b.ItemU32(2004, 1).Begin(2012).ItemU32(6002, 2).Channel(6010, 1, 2, 8, {}).End(2012); })},
        {"repeated count item", Wrap([](Builder& b) { b.ItemU32(2007, 0).ItemU32(2007, 0); })},
        {"repeated mesh count item",
         Wrap([](Builder& b)
              { b.ItemU32(2004, 1).Begin(2012).ItemU32(6000, 0).ItemU32(6000, 0).End(2012); })},
        {"file ends inside the scene",
         []
         {
             // No end marker is written, so the data stops after a whole item while the scene is
             // still open. Wrap can't be used because it would close the block.
             Builder b;
             b.Version().Begin(1001).ItemU32(2002, 0);
             return b;
         }()},
    };
    // A new model for each case keeps what one read leaves behind from influencing the next. The
    // name is added to every check, as the loop alone wouldn't show which case failed.
    for (const Case& c : cases)
    {
        CMOXTModelKIV model;
        std::string err;
        EXPECT_EQ(ReadCapturing(model, c.file, err), 1) << c.name;
        EXPECT_EQ(err, "") << c.name;
        EXPECT_FALSE(model.IsLoaded()) << c.name;
        EXPECT_EQ(model.meshes, nullptr) << c.name;
    }
}

// These two conditions are reported on standard error, unlike the silent failures of damaged
// files.
TEST(KIVReader, Diagnostics)
{
    CMOXTModelKIV model;
    std::string err;
    Builder swapped;
    // The numbers are byte-swapped: 1000 is 0x000003E8 and becomes 0xE8030000, and the length 11
    // becomes 0x0B000000. The 11 characters are the ten of the version text and its closing NUL.
    swapped.U32(0xE8030000u).U32(0x0B000000u).Raw(std::string("AB.KIV.2.0", 11));
    EXPECT_EQ(ReadCapturing(model, swapped, err), 1);
    EXPECT_EQ(err, c_EndianMessage);

    // The value 1 in item 2016 marks a fixed-point file, which this test expects the build to
    // refuse. The value 2 below is accepted without a message.
    EXPECT_EQ(ReadCapturing(model, Wrap([](Builder& b) { b.ItemU32(2016, 1); }), err), 1);
    EXPECT_EQ(err, c_FixedMessage);
    EXPECT_FALSE(model.IsLoaded());

    EXPECT_EQ(ReadCapturing(model, Wrap([](Builder& b) { b.ItemU32(2016, 2); }), err), 0);
    EXPECT_EQ(err, "");
}

// Passing text buffers to ReadFromMemory changes its job: it looks for the items 1002 and 1003 and
// its result depends on those, not on a loaded scene.
TEST(KIVReader, TextMode)
{
    char options[10240], history[10240];
    // A null buffer is passed with size 0, which tells the reader that this text isn't wanted. The
    // arrays are captured by reference, so sizeof still gives their full 10240 bytes.
    auto readTexts = [&](const Builder& b, char* o, char* h)
    {
        // Clearing both buffers before every read stops text from an earlier case passing a later
        // check, and makes a buffer that isn't written compare equal to "".
        std::memset(options, 0, sizeof(options));
        std::memset(history, 0, sizeof(history));
        CMOXTModelKIV model;
        return model.ReadFromMemory(b.Data(), b.Size(), o, o ? sizeof(options) : 0, h,
                                    h ? sizeof(history) : 0);
    };

    // Both texts found: success as soon as the second is read, whatever follows.
    Builder both;
    // The trailing characters don't form a complete item, so this succeeds only if the reader
    // stops right after the second text.
    both.Version().ItemString(1002, "opts").ItemString(1003, "hist").Raw(std::string("garbage"));
    EXPECT_EQ(readTexts(both, options, history), 0);
    EXPECT_STREQ(options, "opts");
    EXPECT_STREQ(history, "hist");

    // Texts before the version item and in either order are found too.
    Builder reversed;
    reversed.ItemString(1003, "h").ItemString(1002, "o").Version().Begin(1001).End(1001);
    EXPECT_EQ(readTexts(reversed, options, history), 0);
    EXPECT_STREQ(options, "o");
    EXPECT_STREQ(history, "h");

    // No history: the parse runs into the scene's end marker.
    Builder noHistory;
    noHistory.Version().ItemString(1002, "o").Begin(1001).ItemU32(2002, 0).End(1001);
    // The result is 1 because one wanted text was never found, yet the options read before that
    // point stay in the caller's buffer.
    EXPECT_EQ(readTexts(noHistory, options, history), 1);
    EXPECT_STREQ(options, "o");

    // The data ends before any scene block: success with what was found.
    Builder early;
    early.Version().ItemString(1002, "o");
    // Here the missing history is not an error, whereas the same data read as a model would fail
    // for want of a scene block.
    EXPECT_EQ(readTexts(early, options, history), 0);

    // Only the options wanted.
    EXPECT_EQ(readTexts(kivbuild::SmallScene(), options, nullptr), 0);
    EXPECT_STREQ(options, "options");
    // The history pointer passed was null, so this array still holds the zeros from the clearing
    // step.
    EXPECT_STREQ(history, "");

    // A text longer than the buffer fills it without a NUL; parsing continues after it.
    Builder big;
    // Of the 20000 characters, 10240 fit. The rest of the item must be skipped, or the reader
    // would take letters for the next marker and never find "after".
    big.Version().ItemString(1002, std::string(20000, 'x')).ItemString(1003, "after");
    EXPECT_EQ(readTexts(big, options, history), 0);
    // Looks at the last byte alone, because a string comparison would run off the end of a full
    // buffer without a NUL.
    EXPECT_EQ(options[10239], 'x');
    EXPECT_STREQ(history, "after");

    // A wrong version fails text mode too.
    Builder bad;
    // Both texts are present and readable, but the version item comes first and ends the read.
    bad.ItemString(1000, "AB.KIV.1.0").ItemString(1002, "o").ItemString(1003, "h");
    EXPECT_EQ(readTexts(bad, options, history), 1);
}

// Items 5004 and 5006 give a node one fixed position or scale. The reader turns them into the same
// key arrays that the newer items fill, so the rest of the model needs only one form.
TEST(KIVReader, OlderStaticNodeTags)
{
    auto scene = [](const std::function<void(Builder&)>& node)
    {
        return Wrap(
            [&](Builder& b)
            {
                // Declares one node and two frames; the callback adds the transform items before
                // the node is closed.
                b.ItemU32(2005, 1).ItemU32(2009, 2).Begin(2013).ItemI32(5003, -1).ItemI32(5002, -1);
                node(b);
                b.End(2013);
            });
    };
    CMOXTModelKIV model;
    // Only a position is given, so the rotation and scale checked below come from the reader's own
    // defaults.
    ASSERT_EQ(Read(model, scene([](Builder& b) { b.ItemF32s(5004, {1, 2, 3}); })), 0);
    const SKIVNode& n = model.nodes[0];
    EXPECT_EQ(n.positions[0], 1.0f);
    EXPECT_EQ(n.positions[2], 3.0f);
    // The default rotation is the identity quaternion 0, 0, 0, 1, with its scalar part last.
    EXPECT_EQ(n.rotations[3], 1.0f);
    EXPECT_EQ(n.rotations[0], 0.0f);
    // The default scale key is three ones followed by four zeros, seven floats in all.
    const float scales[] = {1, 1, 1, 0, 0, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(n.scales[i], scales[i]);
    EXPECT_EQ(n.animationFlags, 0u);

    ASSERT_EQ(
        Read(model,
             scene(
                 [](Builder& b) {
                     // The node has both a fixed position and position keys, and the keys win:
                     // positions[3] is 5, the start of the second key. Six floats are exactly two
                     // frames of three.
                     b.ItemF32s(5004, {1, 2, 3}).ItemF32s(5006, {2, 2, 2}).ItemF32s(5007, {0, 0, 0, 5, 5, 5});
                 })),
        0);
    EXPECT_EQ(model.nodes[0].positions[3], 5.0f);
    // The file has no 5012 item, so the position flag has to come from the keys themselves.
    EXPECT_EQ(model.nodes[0].animationFlags, static_cast<uint32_t>(MOXTKIVAnimPosition));
    EXPECT_EQ(model.nodes[0].scales[0], 2.0f);
    model.SetFrame(0.5f);
    // Half way between the first key's 0 and the second key's 5 is 2.5, which shows that the
    // position is really played back as animation.
    EXPECT_FLOAT_EQ(model.GetTranslation(model.nodes[0]).x, 2.5f);

    // Without the older tags a node stays as read.
    ASSERT_EQ(Read(model, scene([](Builder&) {})), 0);
    // The defaults are filled in only when one of the older items is present, so here the pointer
    // stays null.
    EXPECT_EQ(model.nodes[0].positions, nullptr);
}

// With a shared buffer in item 6014 the channels store byte offsets into one vertex in place of
// pointers.
TEST(KIVReader, InterleavedMeshAndOffsets)
{
    // Two vertices: position (3 floats at 0), a colour (4 bytes at 12), stride 16.
    Builder b = MeshScene(
        [](Builder& m)
        {
            m.ItemU32(6000, 2).ItemU32(6001, 0).ItemU32(6002, 1);
            // Builds 32 bytes by hand, two vertices of 12 bytes of position and 4 bytes of colour
            // each.
            std::vector<uint8_t> buffer = Floats({1, 2, 3});
            buffer.insert(buffer.end(), {10, 20, 30, 40});
            const std::vector<uint8_t> second = Floats({4, 5, 6});
            buffer.insert(buffer.end(), second.begin(), second.end());
            buffer.insert(buffer.end(), {50, 60, 70, 80});
            // The buffer goes before the channels, because a position channel that brings its own
            // block ahead of it is rejected.
            m.Item(6014, buffer);
            // The arguments after the tag are data type, component count, stride and offset. The
            // UVW channel has no components, so it is absent, but it still counts towards the one
            // channel declared in 6002.
            m.OffsetChannel(6006, 1, 3, 16, 0)
                .OffsetChannel(6011, 10, 4, 16, 12)
                .OffsetChannel(6010, 13, 0, 16, 0);
        });
    CMOXTModelKIV model;
    ASSERT_EQ(Read(model, b), 0);
    const SKIVMesh& m = model.meshes[0];
    ASSERT_NE(m.interleaved, nullptr);
    // The data member holds the number 12 and must not be dereferenced; it has to be added to the
    // start of the buffer.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m.vertexColours.data), 12u);
    float y;
    // Steps to the second vertex by the stride of 16, adds the channel's offset 0 and then 4 for
    // the y component, reaching byte 20. Copying avoids any assumption about the alignment of the
    // buffer.
    std::memcpy(&y, m.interleaved + 16 + reinterpret_cast<uintptr_t>(m.vertex.data) + 4, 4);
    EXPECT_EQ(y, 5.0f);
    // Byte 16 + 12 + 3 = 31 is the last one in the buffer, the fourth colour byte of the second
    // vertex.
    EXPECT_EQ(m.interleaved[16 + 12 + 3], 80);
}

// The stored name has no NUL of its own, so the reader must add one before the text can be used as
// a C string.
TEST(KIVReader, StringsAreAlwaysTerminated)
{
    const Builder b = Wrap(
        [](Builder& s) {
            s.ItemU32(2007, 1).Begin(2014).Item(4000, {'a', 'b', 'c'}).End(2014);
        });
    CMOXTModelKIV model;
    ASSERT_EQ(Read(model, b), 0);
    EXPECT_STREQ(model.textures[0].name, "abc");
}

// The length in an item's header decides where the next item starts, even when the reader needs a
// different number of bytes.
TEST(KIVReader, FixedSizeItemsHonourTheirLength)
{
    CMOXTModelKIV model;
    // Longer than needed: the extra bytes are skipped, the next item still parses.
    ASSERT_EQ(Read(model, Wrap(
                              [](Builder& b) {
                                  // The colour needs 12 bytes and the item has 16. If the extra
                                  // four were left unread, they would be taken for the next
                                  // marker.
                                  b.Item(2000, Floats({1, 2, 3, 99})).ItemF32s(2001, {4, 5, 6});
                              })),
              0);
    EXPECT_EQ(model.backgroundColour[2], 3.0f);
    EXPECT_EQ(model.ambientColour[0], 4.0f);
    // Shorter than needed: the read fails instead of consuming the next item's bytes.
    EXPECT_EQ(Read(model, Wrap(
                              [](Builder& b) {
                                  // Only 8 of the 12 bytes are there. Reading on regardless would
                                  // take the next item's tag for the third component.
                                  b.Item(2000, Floats({1, 2})).ItemF32s(2001, {4, 5, 6});
                              })),
              1);
    // The same rule for a single 32-bit number: two bytes are too few.
    EXPECT_EQ(Read(model, Wrap([](Builder& b) { b.Item(2002, {1, 0}); })), 1);
}

// Whether a channel's data is a pointer or an offset depends on the shared buffer, so the order in
// which the two arrive matters.
TEST(KIVReader, VertexChannelBeforeInterleavedBufferIsRejected)
{
    // The channel's block would be taken for an offset into the buffer.
    const Builder b = MeshScene(
        [](Builder& m) {
            m.ItemU32(6000, 1).Channel(6006, 1, 3, 12, Floats({1, 2, 3})).Item(6014, Floats({1, 2, 3}));
        });
    CMOXTModelKIV model;
    EXPECT_EQ(Read(model, b), 1);

    // Before it and without any buffer, the channel keeps its own block.
    const Builder own = MeshScene(
        [](Builder& m) {
            // The same channel as above without item 6014, which shows that the order was the only
            // reason for the failure.
            m.ItemU32(6000, 1).Channel(6006, 1, 3, 12, Floats({1, 2, 3}));
        });
    ASSERT_EQ(Read(model, own), 0);
    EXPECT_EQ(static_cast<const float*>(model.meshes[0].vertex.data)[1], 2.0f);
}

// Files that break what the runtime, writer and renderer rely on fail the read.
TEST(KIVReader, InconsistentScenesFail)
{
    struct Case
    {
        const char* name;
        Builder file;
    };
    // Shared by the cases below: the indices of one triangle, and three packed positions of 12
    // bytes each, 36 bytes in all.
    const std::vector<uint8_t> tri = U16s({0, 1, 2});
    const std::vector<uint8_t> threeVerts = Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // Each entry is meant to break one rule and leave the rest intact, so an entry that starts to
    // read points to the check that was lost. Numbers are kept close to the limits, such as index
    // 3 in a mesh of 3 vertices.
    const Case cases[] = {
        {"vertex data shorter than stride x count",
         MeshScene(
             [&](Builder& m) {
                 // Three vertices at a stride of 12 need 36 bytes, and only 24 are given.
                 m.ItemU32(6000, 3).Channel(6006, 1, 3, 12, Floats({0, 0, 0, 1, 0, 0}));
             })},
        {"stride smaller than the element",
         MeshScene([&](Builder& m) { m.ItemU32(6000, 3).Channel(6006, 1, 3, 8, threeVerts); })},
        {"absent channel whose block is shorter than stride x count",
         MeshScene([&](Builder& m) { m.ItemU32(6000, 3).Channel(6007, 1, 0, 64, threeVerts); })},
        {"present channel without data",
         MeshScene([&](Builder& m) { m.ItemU32(6000, 3).Channel(6007, 1, 3, 12, {}); })},
        {"data before the type (stepped over, leaving the channel without data)",
         MeshScene(
             [&](Builder& m)
             {
                 // The payload 9003 comes before the type in 9000, and the reader needs the type
                 // first to know what it is reading.
                 m.ItemU32(6000, 1)
                     .Begin(6006)
                     .Item(9003, Floats({1, 2, 3}))
                     .ItemU32(9000, 1)
                     .ItemU32(9001, 3)
                     .End(6006);
             })},
        {"interleaved buffer without a vertex stride",
         MeshScene(
             [&](Builder& m) {
                 // The vertex channel has stride 0, so there is no vertex size to measure the
                 // shared buffer with.
                 m.ItemU32(6000, 1).Item(6014, Floats({1, 2, 3, 4})).OffsetChannel(6006, 1, 0, 0, 0);
             })},
        {"interleaved channel stride below its element",
         MeshScene(
             [&](Builder& m)
             {
                 // The position channel is in order: 12 bytes at offset 0 within a stride of 16.
                 // The second channel also ends inside the vertex, at 8 + 8 = 16, but its stride
                 // of 4 is less than its 8-byte element.
                 m.ItemU32(6000, 1).Item(6014, Floats({1, 2, 3, 4})).OffsetChannel(6006, 1, 3, 16, 0);
                 m.OffsetChannel(6007, 1, 2, 4, 8);
             })},
        {"unknown data type", MeshScene(
                                  [&](Builder& m) {
                                      m.ItemU32(6000, 1).Channel(6006, 19, 3, 12, Floats({1, 2, 3}));
                                  })},
        {"interleaved offset past the stride",
         MeshScene(
             [&](Builder& m) {
                 // Three floats from offset 8 end at byte 20, beyond the 16-byte vertex.
                 m.ItemU32(6000, 1).Item(6014, Floats({1, 2, 3, 4})).OffsetChannel(6006, 1, 3, 16, 8);
             })},
        {"interleaved buffer shorter than stride x count",
         MeshScene(
             [&](Builder& m) {
                 // Two vertices at a stride of 16 need 32 bytes, and the buffer has 16.
                 m.ItemU32(6000, 2).Item(6014, Floats({1, 2, 3, 4})).OffsetChannel(6006, 1, 3, 16, 0);
             })},
        {"channel stride beyond the vertex stride",
         MeshScene(
             [&](Builder& m)
             {
                 m.ItemU32(6000, 1).Item(6014, Floats({1, 2, 3, 4})).OffsetChannel(6006, 1, 3, 16, 0);
                 // The element itself fits, 12 + 4 = 16, so the stride of 64 is the only thing
                 // wrong.
                 m.OffsetChannel(6007, 1, 1, 64, 12);
             })},
        {"face index beyond the vertices",
         MeshScene(
             [&](Builder& m)
             {
                 // With three vertices the highest usable index is 2.
                 m.ItemU32(6000, 3).ItemU32(6001, 1).Channel(6003, 3, 1, 2, U16s({0, 1, 3}));
                 m.Channel(6006, 1, 3, 12, threeVerts);
             })},
        {"fewer indices than faces",
         MeshScene([&](Builder& m) { m.ItemU32(6000, 3).ItemU32(6001, 2).Channel(6003, 3, 1, 2, tri); })},
        {"unindexed triangles beyond the vertices",
         MeshScene([&](Builder& m) { m.ItemU32(6000, 3).ItemU32(6001, 0xFFFFFFFDu); })},
        {"faces of a byte type",
         MeshScene(
             [&](Builder& m) {
                 // The three indices are valid as numbers, but faces must be stored as 16-bit or
                 // 32-bit values.
                 m.ItemU32(6000, 3).ItemU32(6001, 1).Channel(6003, 10, 1, 1, {0, 1, 2});
             })},
        {"strip lengths not summing to the faces",
         MeshScene(
             [&](Builder& m)
             {
                 // One strip is declared with length 1, while the mesh has 2 faces. The four
                 // indices are the right amount for a strip of two triangles, so only the sum is
                 // off.
                 m.ItemU32(6000, 3).ItemU32(6001, 2).ItemU32(6005, 1).ItemU32s(6004, {1});
                 m.Channel(6003, 3, 1, 2, U16s({0, 1, 2, 0}));
             })},
        {"fewer strip lengths than strips",
         MeshScene([&](Builder& m)
                   { m.ItemU32(6000, 3).ItemU32(6001, 1).ItemU32(6005, 2).ItemU32s(6004, {1}); })},
        {"bone batch entry beyond the nodes", MeshScene(
                                                  [&](Builder& m) {
                                                      // 6018 is the number of bone slots per batch, 6019
                                                      // the number of batches, and 6015 to 6017 hold the
                                                      // bones, the bones used per batch and the batch
                                                      // offsets. Bone 5 names a node in a scene that has
                                                      // one.
                                                      m.ItemU32(6018, 2)
                                                          .ItemU32(6019, 1)
                                                          .ItemU32s(6015, {0, 5})
                                                          .ItemU32s(6016, {2})
                                                          .ItemU32s(6017, {0});
                                                  })},
        {"bone batch count above the maximum",
         MeshScene(
             [&](Builder& m) {
                 // The batch claims two bones although each batch has a single slot.
                 m.ItemU32(6018, 1).ItemU32(6019, 1).ItemU32s(6015, {0}).ItemU32s(6016, {2}).ItemU32s(6017,
                                                                                                      {0});
             })},
        {"bone batch arrays too short", MeshScene(
                                            [&](Builder& m)
                                            {
                                                // Two batches of two slots need four entries in
                                                // 6015, and there are two.
                                                m.ItemU32(6018, 2)
                                                    .ItemU32(6019, 2)
                                                    .ItemU32s(6015, {0, 0})
                                                    .ItemU32s(6016, {1, 1})
                                                    .ItemU32s(6017, {0, 0});
                                            })},
        {"bone batch slots without the bones",
         MeshScene([&](Builder& m)
                   { m.ItemU32(6018, 1).ItemU32(6019, 1).ItemU32s(6016, {0}).ItemU32s(6017, {0}); })},
        {"bone batch offset beyond the faces",
         MeshScene(
             [&](Builder& m) {
                 // No face count is given, so the mesh has 0 faces and an offset of 4 lies beyond
                 // them.
                 m.ItemU32(6018, 1).ItemU32(6019, 1).ItemU32s(6015, {0}).ItemU32s(6016, {1}).ItemU32s(6017,
                                                                                                      {4});
             })},
        {"mesh node without its mesh", Wrap(
                                           [](Builder& b)
                                           {
                                               // The node counts as a mesh node and asks for mesh
                                               // 0, but no mesh is declared.
                                               b.ItemU32(2005, 1)
                                                   .ItemU32(2006, 1)
                                                   .Begin(2013)
                                                   .ItemI32(5000, 0)
                                                   .ItemI32(5003, -1)
                                                   .ItemI32(5002, -1)
                                                   .End(2013);
                                           })},
        {"more mesh nodes than nodes", Wrap([](Builder& b) { b.ItemU32(2006, 1); })},
        {"camera without its node", Wrap([](Builder& b) { b.ItemU32(2002, 1).Begin(2010).End(2010); })},
        {"parent out of range",
         Wrap([](Builder& b)
              { b.ItemU32(2005, 1).Begin(2013).ItemI32(5003, 1).ItemI32(5002, -1).End(2013); })},
        {"node is its own parent (no parent item)",
         Wrap([](Builder& b) { b.ItemU32(2005, 1).Begin(2013).ItemI32(5002, -1).End(2013); })},
        {"parent cycle", Wrap(
                             [](Builder& b)
                             {
                                 // The parents are 2, 0 and 1, so following them from node 0 gives
                                 // 2, 1 and 0 again. Each parent is in range and no node is its
                                 // own parent, so only walking the chain reveals the loop.
                                 b.ItemU32(2005, 3);
                                 for (int p : {2, 0, 1})
                                     b.Begin(2013).ItemI32(5003, p).ItemI32(5002, -1).End(2013);
                             })},
        {"material index out of range",
         Wrap([](Builder& b)
              { b.ItemU32(2005, 1).Begin(2013).ItemI32(5003, -1).ItemI32(5002, 0).End(2013); })},
        {"texture index out of range",
         Wrap([](Builder& b) { b.ItemU32(2008, 1).Begin(2015).ItemI32(3012, 0).End(2015); })},
        {"light target out of range",
         Wrap(
             [](Builder& b)
             {
                 // With one node the only valid target is 0.
                 b.ItemU32(2003, 1).ItemU32(2005, 1).Begin(2011).ItemI32(7000, 1).End(2011);
                 b.Begin(2013).ItemI32(5000, 0).ItemI32(5003, -1).ItemI32(5002, -1).End(2013);
             })},
        {"animated keys fewer than frames",
         Wrap(
             [](Builder& b)
             {
                 // Three frames of three floats need 9 values, and 6 are given with no index array
                 // to share them.
                 b.ItemU32(2005, 1).ItemU32(2009, 3).Begin(2013).ItemI32(5003, -1).ItemI32(5002, -1);
                 b.ItemU32(5012, 1).ItemF32s(5007, {0, 0, 0, 1, 1, 1}).End(2013);
             })},
        {"key index past the keys",
         Wrap(
             [](Builder& b)
             {
                 // A rotation starting at float 3 needs floats 3 to 6, but the array ends at 5.
                 // Starting at 2 would just fit.
                 b.ItemU32(2005, 1).ItemU32(2009, 2).Begin(2013).ItemI32(5003, -1).ItemI32(5002, -1);
                 b.ItemU32(5012, 2).ItemU32s(5014, {0, 3}).ItemF32s(5008, {0, 0, 0, 1, 0, 0}).End(2013);
             })},
        {"index array shorter than frames",
         Wrap(
             [](Builder& b)
             {
                 // The index array needs one entry for each of the three frames; the single key it
                 // refers to is fine.
                 b.ItemU32(2005, 1).ItemU32(2009, 3).Begin(2013).ItemI32(5003, -1).ItemI32(5002, -1);
                 b.ItemU32(5012, 1).ItemU32s(5013, {0, 0}).ItemF32s(5007, {1, 1, 1}).End(2013);
             })},
        {"static key shorter than one key", Wrap(
                                                [](Builder& b) {
                                                    // A matrix that isn't animated still needs all
                                                    // sixteen floats of one key.
                                                    b.ItemU32(2005, 1)
                                                        .Begin(2013)
                                                        .ItemI32(5003, -1)
                                                        .ItemI32(5002, -1)
                                                        .ItemF32s(5011, {1, 0, 0})
                                                        .End(2013);
                                                })},
        {"field-of-view keys fewer than frames",
         Wrap(
             [](Builder& b)
             {
                 // The camera's own node is added below, so the two keys for three frames are the
                 // only reason to fail.
                 b.ItemU32(2002, 1)
                     .ItemU32(2005, 1)
                     .ItemU32(2009, 3)
                     .Begin(2010)
                     .ItemF32s(8004, {1, 2})
                     .End(2010);
                 b.Begin(2013).ItemI32(5000, 0).ItemI32(5003, -1).ItemI32(5002, -1).End(2013);
             })},
    };
    for (const Case& c : cases)
    {
        CMOXTModelKIV model;
        EXPECT_EQ(Read(model, c.file), 1) << c.name;
        EXPECT_FALSE(model.IsLoaded()) << c.name;
    }
}

// The consistent neighbours of the cases above read fine, so each of those fails
// for the fault it carries.
TEST(KIVReader, ConsistentNeighboursOfThoseCasesRead)
{
    const std::vector<uint8_t> threeVerts = Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    const Builder cases[] = {
        MeshScene(
            [&](Builder& m)
            {
                // Index 2 is the highest allowed for three vertices.
                m.ItemU32(6000, 3).ItemU32(6001, 1).Channel(6003, 3, 1, 2, U16s({0, 1, 2}));
                // The second channel has a stride of 16 for 12-byte elements, so padding between
                // elements is allowed as long as the block has 3 x 16 = 48 bytes.
                m.Channel(6006, 1, 3, 12, threeVerts)
                    .Channel(6007, 1, 3, 16, Floats({0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}));
            }),
        MeshScene(
            [&](Builder& m)
            {
                m.ItemU32(6000, 1).Item(6014, Floats({1, 2, 3, 4})).OffsetChannel(6006, 1, 3, 16, 0);
                // One float at offset 12 ends exactly at the 16-byte vertex, which is still
                // inside.
                m.OffsetChannel(6007, 1, 1, 16, 12);
            }),
        MeshScene([&](Builder& m) { m.ItemU32(6000, 6).ItemU32(6001, 2); }),
        MeshScene(
            [&](Builder& m)
            {
                // The strip length now matches the two faces. The indices are 32-bit this time, so
                // the wider type is accepted too.
                m.ItemU32(6000, 3).ItemU32(6001, 2).ItemU32(6005, 1).ItemU32s(6004, {2});
                m.Channel(6003, 17, 1, 4, U32s({0, 1, 2, 0}));
            }),
        MeshScene(
            [&](Builder& m)
            {
                // Two batches of two slots give four bone entries, and the scene has two nodes so
                // that bone 1 exists. The second batch uses only one of its slots.
                m.ItemU32(6000, 6).ItemU32(6001, 2).ItemU32(6018, 2).ItemU32(6019, 2).ItemU32s(6015,
                                                                                               {0, 1, 1, 0});
                m.ItemU32s(6016, {2, 1}).ItemU32s(6017, {0, 2});
            },
            2),
        Wrap(
            [](Builder& b)
            {
                b.ItemU32(2003, 1).ItemU32(2005, 1).Begin(2011).ItemI32(7000, 0).End(2011);
                b.Begin(2013).ItemI32(5000, 0).ItemI32(5003, -1).ItemI32(5002, -1).End(2013);
            }),
        Wrap(
            [](Builder& b)
            {
                b.ItemU32(2005, 1).ItemU32(2009, 2).Begin(2013).ItemI32(5003, -1).ItemI32(5002, -1);
                // The position keys come before their indices and the rotation keys after theirs,
                // so the two can only be compared once both are known. Rotation index 2 is
                // allowed, since floats 2 to 5 exist, even though it isn't a multiple of four.
                b.ItemU32(5012, 3).ItemF32s(5007, {0, 0, 0, 1, 1, 1}).ItemU32s(5014, {0, 2});
                b.ItemF32s(5008, {0, 0, 0, 1, 0, 0}).ItemU32s(5013, {0, 3}).End(2013);
            }),
        Wrap(
            [](Builder& b)
            {
                b.ItemU32(2002, 1)
                    .ItemU32(2005, 3)
                    .ItemU32(2009, 2)
                    .Begin(2010)
                    .ItemF32s(8004, {1, 2})
                    .End(2010);
                b.Begin(2013).ItemI32(5000, 0).ItemI32(5003, -1).ItemI32(5002, -1).End(2013);
                // The last two nodes belong to no mesh, light or camera, as only one camera is
                // declared. Their item 5000 therefore isn't checked, and 7 is accepted.
                b.Begin(2013).ItemI32(5000, 7).ItemI32(5003, 0).ItemI32(5002, -1).End(2013);
                b.Begin(2013).ItemI32(5000, 7).ItemI32(5003, 1).ItemI32(5002, -1).End(2013);
            }),
    };
    int i = 0;
    for (const Builder& b : cases)
    {
        CMOXTModelKIV model;
        EXPECT_EQ(Read(model, b), 0) << "case " << i++;
    }
}

// Counts and lengths that promise more than the file holds fail quickly, without
// trying to allocate what they claim.
TEST(KIVReader, HugeCountsAndLengthsFailCheaply)
{
    // Head writes a tag and a length without the payload, so a length close to 4 GiB can stand
    // before a few bytes of data. The last entry has 3000000 real bytes behind a far larger claim,
    // so the text runs out part way through.
    const Builder cases[] = {
        Wrap([](Builder& b) { b.ItemU32(2004, 0xFFFFFFFFu).Begin(2012).End(2012); }),
        Wrap([](Builder& b) { b.ItemU32(2005, 0xFFFFFFFFu).ItemU32(2009, 0xFFFFFFFFu); }),
        Wrap([](Builder& b)
             { b.ItemU32(2004, 1).Begin(2012).ItemU32(6002, 0xFFFFFFFFu).Channel(6010, 1, 2, 8, {}); }),
        Wrap([](Builder& b) { b.Head(2018, 0xFFFFFFF0u).U32(1); }),
        MeshScene([](Builder& m) { m.Begin(6006).ItemU32(9000, 1).Head(9003, 0xFFFFFFFCu).U32(0); }),
        Wrap([](Builder& b)
             { b.ItemU32(2007, 1).Begin(2014).Head(4000, 0x7FFFFFFFu).Raw(std::string(3000000, 'a')); }),
    };
    for (const Builder& b : cases)
    {
        CMOXTModelKIV model;
        EXPECT_EQ(Read(model, b), 1);
    }
}

// Every prefix of a valid file is a truncated file: each one fails cleanly (or, in
// the few places where the rest is optional, succeeds) without reading past its end.
TEST(KIVReader, EveryTruncationIsHandled)
{
    const std::vector<uint8_t> full = kivbuild::SmallScene().Bytes();
    int successes = 0;
    // Stops one byte short of the whole file, which is read separately at the end to prove that
    // the source file is valid.
    for (size_t n = 0; n < full.size(); ++n)
    {
        // Each prefix gets a buffer of its own. A read past the end then leaves the allocation,
        // where a memory checker can see it, instead of quietly landing in the rest of the file.
        std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<long>(n));
        CMOXTModelKIV model;
        // An empty vector may return a null pointer, and null data is a separate case tested
        // elsewhere. The empty string gives a valid pointer with length 0.
        const char* data = prefix.empty() ? "" : reinterpret_cast<const char*>(prefix.data());
        if (model.ReadFromMemory(data, prefix.size()) == 0)
            ++successes;
    }
    // For this scene no shortened form is acceptable, not even the one that lacks just the final
    // byte.
    EXPECT_EQ(successes, 0);
    CMOXTModelKIV model;
    EXPECT_EQ(model.ReadFromMemory(reinterpret_cast<const char*>(full.data()), full.size()), 0);
}

// Covers the ways in other than a plain memory read: a path, a registered name and the channel
// parser.
TEST(KIVReader, FileAndRegistryPaths)
{
    CMOXTModelKIV model;
    EXPECT_EQ(model.ReadFromFile(nullptr), 1);
    EXPECT_EQ(model.ReadFromFile("/nonexistent/folder/scene.kiv"), 1);
    EXPECT_EQ(model.ReadFromMemory(nullptr, 0), 1);

    // A registered in-memory file is found by its name.
    static const std::vector<uint8_t> bytes = kivbuild::SmallScene().Bytes();
    CMOXTMemoryFileSystem::RegisterMemoryFile("kiv_reader_test_builtin.kiv", bytes.data(), bytes.size(),
                                              false);
    ASSERT_EQ(model.ReadFromFile("kiv_reader_test_builtin.kiv"), 0);
    EXPECT_EQ(model.numMeshes, 1u);

    // The public channel parser on its own.
    Builder channel;
    // There is no begin marker, because the parser is called as if the marker had just been read.
    // The end marker must carry the same tag that is passed to ReadCKIVData.
    channel.ItemU32(9000, 3).ItemU32(9001, 1).ItemU32(9002, 2).ItemU16s(9003, {7, 8}).End(6003);
    CSourceStream source;
    ASSERT_TRUE(source.Init(channel.Data(), channel.Size()));
    CKIVData data = {EMOXTDataTypeNone, 0, 0, nullptr};
    ASSERT_TRUE(ReadCKIVData(data, source, 6003, true));
    EXPECT_EQ(static_cast<const uint16_t*>(data.data)[1], 8);
    // This channel belongs to no model, so the test has to reset it itself.
    data.Reset();
    EXPECT_TRUE(MOXTIsLittleEndian());
}

// The largest face index is taken piece by piece while the indices are read; a
// bad index in any piece, of either width, still fails the scene, and indices
// past the face count stay unchecked as before.
template <typename T> std::vector<uint8_t> LittleEndian(const std::vector<T>& values)
{
    // Shifting takes the lowest byte first, so 0x0102 gives 02 01 whatever the byte order of the
    // machine running the test.
    std::vector<uint8_t> bytes;
    for (T v : values)
        for (size_t k = 0; k < sizeof(T); ++k)
            bytes.push_back(uint8_t(v >> (8 * k)));
    return bytes;
}

// A source that keeps no block in place: payloads are read piece by piece into
// their arrays, the way a source without the whole file at hand is read.
class CPieceSource : public CSource
{
public:
    explicit CPieceSource(const Builder& b) { m_Stream.Init(b.Data(), b.Size()); }
    // Only Read and Skip are passed on to the stream. Everything else keeps the behaviour of the
    // base class, which is what forces the reader onto its piecewise path.
    bool Read(void* buffer, uint32_t n) override { return m_Stream.Read(buffer, n); }
    bool Skip(uint32_t n) override { return m_Stream.Skip(n); }

private:
    CSourceStream m_Stream;
};

// Reads the scene block of a built file from a source without views; 0 when it reads.
int ReadInPieces(const Builder& b)
{
    CPieceSource source(b);
    uint32_t tag = 0, length = 0;
    // Items before the scene are stepped over unread, so the version isn't checked here. On
    // leaving the loop at the scene marker the source stands at the first item inside the block,
    // where ReadScene starts.
    while (source.ReadMarker(tag, length) && tag != MOXTKIVTag::Scene)
        if (!source.Skip(length))
            return 1;
    // The loop also ends when no further marker can be read, and that must not be mistaken for a
    // scene.
    if (tag != MOXTKIVTag::Scene)
        return 1;
    SKIVScene scene;
    if (!ReadScene(scene, source))
        return 1;
    // After a successful read the scene belongs to this function and no model will free it.
    MOXTModelKIVFreeScene(scene);
    return 0;
}

TEST(KIVReader, FaceIndicesAreCheckedInEveryPieceRead)
{
    const std::vector<uint8_t> threeVerts = Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    const uint32_t faces = 7000; // 42000 bytes of 16-bit indices: three pieces
    struct Case
    {
        const char* name;
        bool wide;
        // The position counts indices, not bytes. Index 8192 of a 16-bit array begins at byte
        // 16384, the start of the second piece.
        size_t badAt; // SIZE_MAX: none
        uint32_t badValue;
        uint32_t extra; // indices past the face count
        bool reads;
    };
    const size_t none = SIZE_MAX;
    // 3 is the smallest index that is out of range. 0xFFFF and 0x80000000 would turn negative if
    // the largest index were taken with signed numbers, and would then slip through.
    const Case cases[] = {
        {"all valid", false, none, 0, 0, true},
        {"bad in the first piece", false, 5, 3, 0, false},
        {"bad in the last piece", false, 3 * faces - 1, 3, 0, false},
        {"bad on a piece boundary", false, 8192, 0xFFFF, 0, false},
        {"32-bit, all valid", true, none, 0, 0, true},
        {"32-bit, bad in the middle piece", true, 5000, 0x80000000u, 0, false},
        {"bad index past the face count", false, 3 * faces + 1, 3, 3, true},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> indices(3 * size_t(faces) + c.extra);
        // Repeating 0, 1, 2 keeps every index valid for three vertices, so the one overwritten
        // below is the only bad one.
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = uint32_t(i % 3);
        if (c.badAt != none)
            indices[c.badAt] = c.badValue;
        // In the 16-bit cases every value fits, so nothing is lost. The wide case's 0x80000000
        // would become 0, but that case doesn't use this copy.
        std::vector<uint16_t> narrow(indices.begin(), indices.end());
        const Builder b = MeshScene(
            [&](Builder& m)
            {
                m.ItemU32(6000, 3).ItemU32(6001, faces);
                if (c.wide)
                    m.Channel(6003, 17, 1, 4, LittleEndian(indices));
                else
                    m.Channel(6003, 3, 1, 2, LittleEndian(narrow));
                m.Channel(6006, 1, 3, 12, threeVerts);
            });
        CMOXTModelKIV model;
        // Both ways of reading are compared with the same expected result, because each may find
        // the largest index by different code.
        EXPECT_EQ(Read(model, b) == 0, c.reads) << c.name;
        EXPECT_EQ(ReadInPieces(b) == 0, c.reads) << c.name << ", read in pieces";
        if (c.reads)
        {
            // The copy that takes the largest index on the way copies every index.
            const size_t bytes = 3 * size_t(faces) * (c.wide ? 4 : 2);
            // The expected bytes may be longer than what is compared: the length covers the 21000
            // counted indices and leaves out the extra ones.
            const std::vector<uint8_t> want = c.wide ? LittleEndian(indices) : LittleEndian(narrow);
            ASSERT_EQ(model.numMeshes, 1u);
            EXPECT_EQ(std::memcmp(model.meshes[0].faces.data, want.data(), bytes), 0) << c.name;
        }
    }
}

// The largest face index of each piece is taken in vector steps of 128 bytes and a
// scalar tail: a bad index at either end of a step, in the tail or as the very
// last index still fails the scene, of either width and whether the count ends on
// a step or not; valid indices arrive whole.
template <typename T> void FaceIndicesCheckedAtEveryStep()
{
    const std::vector<uint8_t> threeVerts = Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // One step is 64 indices of 16 bits or 32 indices of 32 bits.
    const size_t step = 128 / sizeof(T);
    // 5 faces give 15 indices, less than a step, so the tail does all the work. 64 faces give 192,
    // a whole number of steps for both widths, and 65 give 195, leaving a tail of three.
    for (uint32_t faces : {5u, 64u, 65u})
    {
        const size_t count = 3 * size_t(faces);
        // Integer division rounds down to whole steps: 195 / 64 * 64 = 192. It is 0 when the count
        // is shorter than one step.
        const size_t fullSteps = count / step * step;
        std::vector<size_t> positions = {0, count - 1};
        // The last index of the first step and the last index of the final full step.
        if (fullSteps)
            positions.insert(positions.end(), {step - 1, fullSteps - 1});
        if (fullSteps < count)
            positions.push_back(fullSteps);
        for (size_t at : positions)
            for (uint32_t bad : {3u, uint32_t(T(~T(0)))})
            {
                // Nested loops run this body many times, so the trace adds width, count, value and
                // position to any failure message.
                SCOPED_TRACE(testing::Message() << sizeof(T) * 8 << "-bit, " << count << " indices, "
                                                << bad << " at " << at);
                std::vector<T> indices(count);
                for (size_t i = 0; i < count; ++i)
                    indices[i] = T(i % 3);
                auto scene = [&](const std::vector<T>& values)
                {
                    return MeshScene(
                        [&](Builder& m)
                        {
                            m.ItemU32(6000, 3).ItemU32(6001, faces);
                            // Type 3 goes with 16-bit indices and 17 with 32-bit ones; the stride
                            // is the size of a single index.
                            m.Channel(6003, sizeof(T) == 2 ? 3 : 17, 1, sizeof(T), LittleEndian(values));
                            m.Channel(6006, 1, 3, 12, threeVerts);
                        });
                };
                CMOXTModelKIV model;
                // The unchanged scene must read first. After that a single index is altered, so
                // the failure below can come only from that index.
                ASSERT_EQ(Read(model, scene(indices)), 0);
                ASSERT_EQ(model.numMeshes, 1u);
                EXPECT_EQ(std::memcmp(model.meshes[0].faces.data, indices.data(), count * sizeof(T)), 0);
                indices[at] = T(bad);
                EXPECT_NE(Read(model, scene(indices)), 0);
                EXPECT_NE(ReadInPieces(scene(indices)), 0);
            }
    }
}

TEST(KIVReader, FaceIndicesAreCheckedAtEveryVectorStep)
{
    FaceIndicesCheckedAtEveryStep<uint16_t>();
    FaceIndicesCheckedAtEveryStep<uint32_t>();
}

// A mesh may have more UVW channels than the parse keeps the bookkeeping of in
// place: every channel, the later ones too, is read, checked and freed alike.
TEST(KIVReader, MeshesWithManyUVWChannels)
{
    // The checks go up to the last channel, so the number should stay above what the parser keeps
    // in place; a smaller one would no longer reach the later channels.
    const uint32_t channels = 7;
    // The channel loop stops before this value, so no channel ever matches it and all are written
    // correctly.
    const uint32_t none = channels;
    struct Case
    {
        const char* name;
        bool interleaved;
        uint32_t present; // channels in the file
        uint32_t badAt;   // a channel whose stride is too small, or whose offset is past the vertex
        bool reads;
    };
    const Case cases[] = {
        {"all present", false, channels, none, true},
        {"one missing", false, channels - 1, none, false},
        {"a late channel too narrow", false, channels, channels - 2, false},
        {"an early channel too narrow", false, channels, 1, false},
        {"interleaved, all present", true, channels, none, true},
        {"interleaved, a late offset past the vertex", true, channels, channels - 1, false},
    };
    for (const Case& c : cases)
    {
        const Builder b = MeshScene(
            [&](Builder& m)
            {
                m.ItemU32(6000, 2).ItemU32(6002, channels);
                if (c.interleaved)
                    m.Item(6014, Floats({0, 0, 0, 1})).OffsetChannel(6006, 1, 2, 8, 0);
                for (uint32_t k = 0; k < c.present; ++k)
                {
                    const float u = float(k);
                    if (c.interleaved)
                        m.OffsetChannel(6010, 1, 2, 8, k == c.badAt ? 4 : 0);
                    else
                        m.Channel(6010, 1, 2, k == c.badAt ? 4 : 8, Floats({u, 0, u, 1}));
                }
                if (!c.interleaved)
                    m.Channel(6006, 1, 3, 12, Floats({0, 0, 0, 1, 0, 0}));
            });
        CMOXTModelKIV model;
        EXPECT_EQ(Read(model, b) == 0, c.reads) << c.name;
        EXPECT_EQ(ReadInPieces(b) == 0, c.reads) << c.name << ", read in pieces";
        // A failed read leaves no meshes to look at.
        if (!c.reads)
            continue;
        ASSERT_EQ(model.meshes[0].numUVWChannels, channels) << c.name;
        // Element 2 is the first coordinate of the second vertex and equals the channel number, so
        // channels must keep their file order. Interleaved channels are left out because their
        // data is an offset and can't be read through.
        for (uint32_t k = 0; k < channels && !c.interleaved; ++k)
            EXPECT_EQ(static_cast<const float*>(model.meshes[0].uvws[k].data)[2], float(k)) << c.name << " " << k;
    }
}
