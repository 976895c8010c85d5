/*
 * Checks how render passes are tied to the effects that draw into them, and in which order the
 * passes an effect needs are handed out. Small helpers build JEX sections as text; the parser
 * turns targets and camera textures into passes, links each to an effect and records in a graph
 * which pass samples which other one. Retrieve then asks for the passes of one effect and joins
 * their names, so an expected order can be written as a short string. The last test drives
 * CMOXTSkipGraphRoot, the graph template, on its own with plain pointers as keys.
 */
#include "test_jex_support.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTSkipGraphRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace jextest;

namespace
{

// The code blocks are empty because only the names vs and fs matter here. The messages expected in
// these tests contain no line numbers, so the length of this text is free to change.
const std::string c_shaders = "[VERTEXSHADER]\nNAME vs\n[GLSL_CODE]\n[/GLSL_CODE]\n[/VERTEXSHADER]\n"
                              "[FRAGMENTSHADER]\nNAME fs\n[GLSL_CODE]\n[/GLSL_CODE]\n[/FRAGMENTSHADER]\n";

// With no surface given the SURFACETYPE line is left out altogether, which tests the default type
// and not an empty value.
std::string Target(const std::string& name, const std::string& surface = "")
{
    return "[TARGET]\nNAME " + name + "\n" + (surface.empty() ? "" : "SURFACETYPE " + surface + "\n") +
           "[/TARGET]\n";
}

// The VIEW line is what makes the texture a camera pass, so it takes a place in the render pass
// list just as a target does.
std::string CameraTexture(const std::string& name)
{
    return "[TEXTURE]\nNAME " + name + "\nVIEW JEX_CURRENTVIEW\n[/TEXTURE]\n";
}

// An effect drawing into `target` (none when empty) with buffer type `buffer` and sampling `samples`.
std::string Effect(const std::string& name, const std::string& target,
                   const std::vector<std::string>& samples, const std::string& buffer = "COLOR")
{
    std::string text = "[EFFECT]\nNAME " + name + "\nVERTEXSHADER vs\nFRAGMENTSHADER fs\n";
    if (!target.empty())
    {
        text += "TARGET " + buffer + " " + target + "\n";
    }
    // Textures are numbered in the order of samples, which also sets the order in which an
    // effect's passes are retrieved. Each one gets a uniform referring to the same number.
    for (size_t i = 0; i < samples.size(); ++i)
    {
        text += "TEXTURE " + std::to_string(i) + " " + samples[i] + "\n";
        text += "UNIFORM s" + std::to_string(i) + " TEXTURE" + std::to_string(i) + "\n";
    }
    return text + "[/EFFECT]\n";
}

// The texture names of the passes retrieved for an effect, joined by spaces; "<false>" when refused.
std::string Retrieve(CMOXTJEXParser& parser, const char* effect)
{
    CMOXTArray<SMOXTJEXRenderPass*> passes;
    CMOXTArray<CMOXTStringHash> names;
    names.AddLast(CMOXTStringHash(effect));
    if (!parser.RetrieveRenderPassDependencies(passes, names))
    {
        // A refused call must leave the array empty; the second string makes a row fail if passes
        // were added before the refusal.
        return passes.GetSize() == 0 ? "<false>" : "<false but filled>";
    }
    std::string out;
    for (unsigned int i = 0; i < passes.GetSize(); ++i)
    {
        out += (i ? " " : "") + std::string(passes[i]->textureName.c_str());
    }
    return out;
}

// Runs f on a thread of its own and ends the test program when it does not return in time, so a walk
// that never ends fails instead of hanging.
template <typename F> void WithinSeconds(int seconds, F f)
{
    // A future taken from a packaged_task does not wait in its destructor, whereas one from
    // std::async would and could hang the test itself.
    std::packaged_task<void()> task(f);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready)
    {
        fprintf(stderr, "did not finish within %d seconds\n", seconds);
        // _exit leaves at once without running destructors or waiting for the thread that is still
        // busy. Returning instead would destroy a joinable std::thread, which terminates the
        // program.
        _exit(1);
    }
    runner.join();
}

} // namespace

// A target without a surface type counts as colour, so it suits COLOR but not DEPTH. Depth
// surfaces go with DEPTH and ZBUF only: DEPTH8 is refused for COLORDEPTH, and the colour surface
// RGB888 is refused for STENCIL.
TEST(JEXRenderPasses, SurfaceTypeMustFitTheBufferType)
{
    struct Case
    {
        std::string surface;
        std::string buffer;
        bool parses;
    } cases[] = {
        {"DEPTH24", "COLOR", false},  {"DEPTH24", "DEPTH", true},      {"", "DEPTH", false},
        {"", "COLOR", true},          {"RGB565", "COLOUR", true},      {"DEPTH16", "ZBUF", true},
        {"RGB888", "STENCIL", false}, {"DEPTH8", "COLORDEPTH", false}, {"RGBA8888", "MAIN", true},
    };
    for (const Case& c : cases)
    {
        CMOXTJEXParser parser;
        const SResult result =
            Parse(parser, Target("shadow", c.surface) + c_shaders + Effect("e", "shadow", {}, c.buffer));
        EXPECT_EQ(result.code, c.parses ? 0u : 1u) << c.surface << " " << c.buffer;
        EXPECT_EQ(result.error,
                  c.parses
                      ? ""
                      : "Surface type mismatch in [EFFECT]. \"shadow\" has different type than \"shadow\"\n")
            << c.surface << " " << c.buffer;
        // Holds for the refused rows too: pass and effect are already linked when the mismatch is
        // reported, and both stay in the lists.
        EXPECT_EQ(parser.GetRenderPass(0).effect, &parser.GetEffect(0)) << c.surface << " " << c.buffer;
    }
}

TEST(JEXRenderPasses, LinksPassesToTheFirstEffectDrawingIntoThem)
{
    CMOXTJEXParser parser;
    // Passes are numbered by their order in the text: mirror 0, glow 1, unused 2. Effects count
    // separately, from blur 0 to nowhere 4. The last one draws into a target that is not defined,
    // which does not fail the parse.
    const SResult result = Parse(parser, CameraTexture("mirror") + Target("glow") + Target("unused") +
                                             c_shaders + Effect("blur", "glow", {}) +
                                             Effect("again", "glow", {}) + Effect("reflect", "mirror", {}) +
                                             Effect("plain", "", {}) + Effect("nowhere", "missing", {}));
    ASSERT_EQ(result.code, 0u) << result.error;
    ASSERT_EQ(parser.GetNumberRenderPasses(), 3u);
    const SMOXTJEXRenderPass& mirror = parser.GetRenderPass(0);
    EXPECT_EQ(mirror.effect, &parser.GetEffect(2));
    EXPECT_EQ(mirror.renderPassType, 2u); // a camera pass an effect draws into becomes a post-process pass
    // Both blur and again draw into glow; the earlier effect keeps the link.
    EXPECT_EQ(parser.GetRenderPass(1).effect, &parser.GetEffect(0));
    // A target no effect draws into keeps a null effect, so code walking the passes has to check
    // for it.
    EXPECT_EQ(parser.GetRenderPass(2).effect, nullptr);
    EXPECT_EQ(parser.GetRenderPass(2).renderPassType, 2u);
    const CMOXTArray<CMOXTString>& names = parser.GetPostProcessNames();
    ASSERT_EQ(names.GetSize(), 2u);
    // The names follow the order of the passes, not of the effects: blur comes before reflect, yet
    // mirror is listed first. The pass without an effect is left out here but still has its node
    // in the graph.
    EXPECT_STREQ(names[0].c_str(), "mirror");
    EXPECT_STREQ(names[1].c_str(), "glow");
    EXPECT_EQ(parser.GetRenderPassGraph().GetNumNodes(), 3u);
}

TEST(JEXRenderPasses, RetrievalTable)
{
    CMOXTJEXParser parser;
    // camera C; P1 draws X sampling C; P2 draws Y sampling X; E samples X; F samples Y and C; N samples
    // nothing.
    const SResult result =
        Parse(parser, CameraTexture("C") + Target("X") + Target("Y") + c_shaders + Effect("P1", "X", {"C"}) +
                          Effect("P2", "Y", {"X"}) + Effect("E", "", {"X"}) + Effect("F", "", {"Y", "C"}) +
                          Effect("N", "", {}));
    ASSERT_EQ(result.code, 0u) << result.error;
    struct Case
    {
        const char* effect;
        const char* passes;
    } cases[] = {
        {"P1", "C X"}, {"P2", "C X Y"},  {"E", "X"},      {"F", "Y C"},
        {"N", ""},     {"Z", "<false>"}, {"", "<false>"},
    };
    // An effect with a target gets everything its target depends on, deepest first, and the target
    // last: P2 needs Y, which samples X, which samples C, hence "C X Y". An effect without a
    // target gets only the passes it samples itself, in sampling order, so E lists X without C. N
    // succeeds with an empty list, while an unknown or empty name is refused.
    for (const Case& c : cases)
    {
        EXPECT_EQ(Retrieve(parser, c.effect), c.passes) << c.effect;
    }

    CMOXTArray<SMOXTJEXRenderPass*> filled;
    filled.AddLast(&parser.GetRenderPass(0));
    CMOXTArray<CMOXTStringHash> names;
    names.AddLast(CMOXTStringHash("P1"));
    // The output array has to be empty on entry; otherwise the call is refused and the array is
    // left as it was.
    EXPECT_FALSE(parser.RetrieveRenderPassDependencies(filled, names));
    EXPECT_EQ(filled.GetSize(), 1u);
    CMOXTArray<SMOXTJEXRenderPass*> empty;
    CMOXTArray<CMOXTStringHash> noNames;
    EXPECT_FALSE(parser.RetrieveRenderPassDependencies(empty, noNames));
}

TEST(JEXRenderPasses, PassReachedAlongSeveralPathsIsListedOnce)
{
    // D samples L and R, both of which sample the camera pass C.
    CMOXTJEXParser parser;
    const SResult result = Parse(parser, CameraTexture("C") + Target("L") + Target("R") + Target("D") +
                                             c_shaders + Effect("left", "L", {"C"}) +
                                             Effect("right", "R", {"C"}) + Effect("down", "D", {"L", "R"}));
    ASSERT_EQ(result.code, 0u) << result.error;
    // The walk goes from D to L and on to C, listing C and then L. R finds C already listed and
    // adds only itself, and D follows once both of its inputs are there.
    EXPECT_EQ(Retrieve(parser, "down"), "C L R D");
}

TEST(JEXRenderPasses, CyclesFailTheParseAndEveryWalkEnds)
{
    WithinSeconds(
        20,
        []
        {
            CMOXTJEXParser parser;
            // A draws X from Y while B draws Y from X, so neither pass can be rendered first.
            const SResult result = Parse(parser, Target("X") + Target("Y") + c_shaders +
                                                     Effect("A", "X", {"Y"}) + Effect("B", "Y", {"X"}));
            EXPECT_EQ(result.code, 1u);
            EXPECT_EQ(result.error,
                      "Cyclic render pass dependency in [EFFECT]: \"X\" needs its own output\n");
            // The graph of the failed parse is still there; walking it ends.
            EXPECT_EQ(Retrieve(parser, "A"), "Y X");
            // Starting from the other side of the loop turns the order round: the pass the effect
            // draws into is still listed last.
            EXPECT_EQ(Retrieve(parser, "B"), "X Y");

            // Many targets of one name drawn and sampled by one effect all need each other.
            std::string text;
            // With 1500 passes depending on one another, a walk that followed each path instead of
            // visiting each node once would not end within the time limit.
            for (int i = 0; i < 1500; ++i)
            {
                text += Target("T");
            }
            CMOXTJEXParser crowded;
            const SResult many = Parse(crowded, text + c_shaders + Effect("loop", "T", {"T"}));
            EXPECT_EQ(many.error, "Cyclic render pass dependency in [EFFECT]: \"T\" needs its own output\n");
            EXPECT_FALSE(Retrieve(crowded, "loop").empty());
        });
}

TEST(JEXRenderPasses, SecondParseRebuildsTheGraph)
{
    CMOXTJEXParser parser;
    ASSERT_EQ(Parse(parser, Target("X") + c_shaders + Effect("P", "X", {})).code, 0u);
    const SMOXTJEXRenderPass* first = &parser.GetRenderPass(0);
    std::string more;
    for (int i = 0; i < 40; ++i)
    {
        // Forty more passes, to make the lists grow well past the single record of the first
        // parse.
        more += Target("T" + std::to_string(i));
    }
    const SResult second = Parse(parser, more + c_shaders + Effect("Q", "T3", {"X"}));
    ASSERT_EQ(second.code, 0u) << second.error;
    EXPECT_EQ(&parser.GetRenderPass(0), first);
    EXPECT_EQ(parser.GetRenderPass(0).effect, &parser.GetEffect(0));
    // X from the first parse and T3 from the second. Adding to the old names instead of rebuilding
    // them would list X twice and give 3.
    EXPECT_EQ(parser.GetPostProcessNames().GetSize(), 2u);
    EXPECT_EQ(parser.GetRenderPassGraph().GetNumNodes(), 41u);
    // Q belongs to the second text but samples a target of the first, so the rebuilt graph has to
    // span the passes of both parses.
    EXPECT_EQ(Retrieve(parser, "Q"), "X T3");
}

TEST(SkipGraph, NodesAndDependencies)
{
    // The keys are the addresses, so four variables of equal value are still four different keys.
    int a = 0, b = 0, c = 0, d = 0;
    CMOXTSkipGraphRoot<int*> graph;
    EXPECT_FALSE(graph.AddNodeDependency(&a, &b)); // empty graph
    EXPECT_TRUE(graph.AddNode(&a));
    EXPECT_TRUE(graph.AddNode(&a)); // same key: no second node
    EXPECT_EQ(graph.GetNumNodes(), 1u);
    graph.AddNode(&b);
    graph.AddNode(&c);
    EXPECT_FALSE(graph.AddNodeDependency(&a, &a));
    EXPECT_FALSE(graph.AddNodeDependency(&a, &d)); // unknown key
    EXPECT_TRUE(graph.AddNodeDependency(&a, &b));
    EXPECT_TRUE(graph.AddNodeDependency(&a, &b)); // already recorded: no change
    EXPECT_TRUE(graph.AddNodeDependency(&a, &c));
    EXPECT_TRUE(graph.AddNodeDependency(&b, &c));
    const CMOXTSkipGraphNode<int*>& nodeA = graph.GetNode(0);
    // b and c, in the order they were added. Recording the repeated dependency on b a second time
    // would give 3.
    ASSERT_EQ(nodeA.GetNumDependencies(), 2u);
    EXPECT_EQ(nodeA.GetDependency(0), 1u);
    EXPECT_EQ(nodeA.GetDependency(1), 2u);
    // Each dependency is also noted at its far end: both a and b need c.
    EXPECT_EQ(graph.GetNode(2).GetNumDependents(), 2u);
    EXPECT_EQ(graph.GetNode(0).GetData(), &a);

    // Nodes stay usable while the list grows past its first storage.
    std::vector<int> many(40);
    for (int& k : many)
    {
        graph.AddNode(&k);
        EXPECT_TRUE(graph.AddNodeDependency(&k, &a));
    }
    CMOXTArray<int*> order;
    // Dependencies are listed before the node that needs them. From the last element the walk goes
    // to a, then b, then c, so c comes out first; the direct link from a to c adds nothing more.
    // The other 39 elements need a but are not needed by it, so they stay out.
    graph.RecursiveSortedListAdd(order, static_cast<unsigned int>(graph.FindNode(&many[39])));
    ASSERT_EQ(order.GetSize(), 4u);
    EXPECT_EQ(order[0], &c);
    EXPECT_EQ(order[1], &b);
    EXPECT_EQ(order[2], &a);
    EXPECT_EQ(order[3], &many[39]);
    unsigned int cycleNode = 99;
    EXPECT_FALSE(graph.FindCycle(&cycleNode));
    // Closes a loop: many[0] needs a, a needs b, b needs c, and c now needs many[0]. The graph
    // accepts such a link without complaint, so a loop is only noticed when FindCycle is called.
    EXPECT_TRUE(graph.AddNodeDependency(&c, &many[0]));
    EXPECT_TRUE(graph.FindCycle(&cycleNode));
}
