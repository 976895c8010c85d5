// Effect elements: passes, subpasses and groups, with missing levels read
// from the parent element, the default depth texture and conditions.
#include "support/ReadText.h"

#include <gtest/gtest.h>

using namespace mox;

namespace
{

// The name the reader is expected to give the depth texture it adds itself. It serves both as the
// key in effect.textures and as the targetDepthStencil of a pass that names no depth target.
const char c_depth[] = "JexDefaultDepthBuffer";

TEST(Effects, AnEffectWithoutChildrenIsOnePassSubpassAndGroup)
{
    const effect::Effect effect = readText("<jex><effect name=\"E\"/></jex>");
    EXPECT_EQ("E", effect.name.text);
    ASSERT_EQ(1u, effect.passes.size());
    const effect::Pass& pass = effect.passes[0];
    EXPECT_EQ("E", pass.name.text);
    EXPECT_EQ(c_depth, pass.targetDepthStencil.text);
    ASSERT_EQ(1u, pass.subpasses.size());
    const effect::Subpass& subpass = pass.subpasses[0];
    EXPECT_EQ("default", subpass.targets[0].text);
    // Target 0 alone gets a fallback name, "default"; the other three targets and the inputs stay
    // empty when their attributes are missing.
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(subpass.targets[i].empty());
    for (const StringHash& input : subpass.inputs)
        EXPECT_TRUE(input.empty());
    EXPECT_TRUE(subpass.usesDepthStencil);
    ASSERT_EQ(1u, subpass.groups.size());
    EXPECT_EQ("E", subpass.groups[0].name.text);
    EXPECT_TRUE(subpass.groups[0].pipelines.empty());

    const effect::TextureDefinition& depth = effect.textures.at(c_depth);
    EXPECT_EQ(c_depth, depth.name.text);
    EXPECT_TRUE(depth.path.empty());
    EXPECT_EQ(0, depth.width);
    // The inner parentheses are needed because the preprocessor would otherwise split the braced
    // initialiser at its commas into extra macro arguments.
    EXPECT_EQ((TextureFormat{TextureFormat::pack("d", 32), 10, 0}), depth.format);
}

TEST(Effects, PipelinesDirectlyUnderAnEffect)
{
    const effect::Effect effect = readText(R"(<jex><effect>
        <pipeline name="one"><condition type="RequiresUniformSemanticNotPresent" name="BONES"/>
          <condition type="requiresuniform" name="X"/><condition name="Y"/>
          <condition type="requiresAttributeSemantic"/><exportIdentifier name="out"/><exportIdentifier/></pipeline>
        <pipeline name="two"/>
    </effect></jex>)");
    ASSERT_EQ(1u, effect.passes.size());
    // Both pipelines share one implicit pass, subpass and group, in document order, since the
    // effect element has no pass, subpass or subpassgroup children.
    const auto& groups = effect.passes[0].subpasses.at(0).groups;
    ASSERT_EQ(1u, groups.size());
    ASSERT_EQ(2u, groups[0].pipelines.size());
    const effect::PipelineReference& one = groups[0].pipelines[0];
    EXPECT_EQ("one", one.pipelineName.text);
    using K = effect::PipelineConditionKind;
    // A condition whose type is "requiresuniform" or missing is kept as Always instead of being
    // dropped, so four elements give four conditions and the indices follow the document.
    ASSERT_EQ(4u, one.conditions.size());
    EXPECT_EQ(K::UniformSemanticNotPresent, one.conditions[0].type);
    EXPECT_EQ("BONES", one.conditions[0].value.text);
    EXPECT_EQ(K::Always, one.conditions[1].type);
    EXPECT_EQ(K::Always, one.conditions[2].type);
    EXPECT_EQ(K::AttributeSemanticPresent, one.conditions[3].type);
    EXPECT_TRUE(one.conditions[3].value.empty());
    ASSERT_EQ(2u, one.exportIdentifiers.size());
    EXPECT_EQ("out", one.exportIdentifiers[0].text);
    EXPECT_TRUE(one.exportIdentifiers[1].empty());
    EXPECT_EQ("two", groups[0].pipelines[1].pipelineName.text);
    EXPECT_TRUE(effect.name.empty());
}

TEST(Effects, DefaultDepthTextureOncePerRead)
{
    const effect::Effect two = readText(R"(<jex>
        <texture name="JexDefaultDepthBuffer" width="5" format="r8_unorm"/>
        <effect name="A"/><effect><pass targetDepthStencil=""/><pass targetDepthStencil="mine"/></effect>
    </jex>)");
    // Passes of both effect elements go into one list: A has no children and gives one implicit
    // pass, the second effect gives its two explicit ones. An empty targetDepthStencil counts as
    // missing and gets the default name.
    ASSERT_EQ(3u, two.passes.size());
    EXPECT_EQ(c_depth, two.passes[0].targetDepthStencil.text);
    EXPECT_EQ(c_depth, two.passes[1].targetDepthStencil.text);
    EXPECT_EQ("mine", two.passes[2].targetDepthStencil.text);
    EXPECT_EQ("A", two.name.text) << "an effect without a name leaves it";
    // Passes 0 and 1 both need the default texture, yet the map holds a single entry under that
    // name.
    ASSERT_EQ(1u, two.textures.size());
    EXPECT_EQ(0, two.textures.at(c_depth).width) << "the declared texture is replaced";

    const effect::Effect named =
        readText(R"(<jex><texture name="JexDefaultDepthBuffer" width="5"/>
                    <effect><pass targetDepthStencil="JexDefaultDepthBuffer"/></effect></jex>)");
    EXPECT_EQ(5, named.textures.at(c_depth).width) << "naming the default explicitly adds nothing";
}

TEST(Effects, SubpassesAndGroups)
{
    const effect::Effect effect = readText(R"(<jex><effect name="E"><pass name="P" targetDepthStencil="D">
        <subpass target0="colour" target2="t2" input1="in1" input3="in3" usesDepthStencil="0">
          <subpassgroup name="g1"><pipeline name="a"/></subpassgroup>
          <pipeline name="stray"/>
          <subpassgroup name="g2"/>
        </subpass>
        <subpass usesDepthStencil="yes"><pipeline name="b"/></subpass>
        <subpass usesDepthStencil="false"/>
        <subpass usesDepthStencil="TRUE"/>
    </pass></effect></jex>)");
    ASSERT_EQ(1u, effect.passes.size());
    const effect::Pass& pass = effect.passes[0];
    EXPECT_EQ("P", pass.name.text);
    EXPECT_EQ("D", pass.targetDepthStencil.text);
    // The pass names its own depth target "D", so no default texture is added, and naming "D"
    // creates no texture definition either.
    EXPECT_EQ(0u, effect.textures.size());
    ASSERT_EQ(4u, pass.subpasses.size());
    const effect::Subpass& first = pass.subpasses[0];
    EXPECT_EQ("colour", first.targets[0].text);
    EXPECT_TRUE(first.targets[1].empty());
    EXPECT_EQ("t2", first.targets[2].text);
    EXPECT_EQ("in1", first.inputs[1].text);
    EXPECT_EQ("in3", first.inputs[3].text);
    EXPECT_FALSE(first.usesDepthStencil);
    // Once a subpass has subpassgroup children, a pipeline beside them joins no group: "stray" is
    // in neither g1 nor g2. The second subpass has no subpassgroup, so its pipeline "b" lands in
    // an implicit group.
    ASSERT_EQ(2u, first.groups.size());
    EXPECT_EQ("g1", first.groups[0].name.text);
    ASSERT_EQ(1u, first.groups[0].pipelines.size());
    EXPECT_EQ("a", first.groups[0].pipelines[0].pipelineName.text);
    EXPECT_EQ("g2", first.groups[1].name.text);
    EXPECT_TRUE(first.groups[1].pipelines.empty());
    // "yes" and "TRUE" read as true, "0" and "false" as false.
    EXPECT_TRUE(pass.subpasses[1].usesDepthStencil);
    ASSERT_EQ(1u, pass.subpasses[1].groups.size());
    EXPECT_EQ("b", pass.subpasses[1].groups[0].pipelines.at(0).pipelineName.text);
    EXPECT_FALSE(pass.subpasses[2].usesDepthStencil);
    EXPECT_TRUE(pass.subpasses[3].usesDepthStencil);
}

} // namespace
