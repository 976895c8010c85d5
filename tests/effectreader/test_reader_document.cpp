// The document level of the XML effect reader: root checks, root attributes,
// API versions in hash order, hostile documents, reads one after another and
// inside one another.
#include "effectreader/BufferStream.h"
#include "effectreader/JexReader.h"
#include "effectreader/MoxError.h"
#include "effectreader/VersionCollector.h"
#include "support/EffectDump.h"
#include "support/LogCapture.h"
#include "support/ReadText.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <set>

using namespace mox;

namespace
{

// Set up during static initialisation, so the reads in the tests log into the temporary folder.
const bool g_log = (LogCapture::install(), true);

const char c_notXml[] = "[Invalid data provided]: [JexParser::readAsset_]: Failed to parse JEX file - not valid XML";
const char c_noRoot[] =
    "[Invalid data provided]: [JexParser::readAsset_]: Failed to parse JEX file - root <jex> element not found";

template <typename List>
std::vector<std::string> texts(const List& names)
{
    std::vector<std::string> out;
    for (const StringHash& name : names)
        out.push_back(name.text);
    return out;
}

// The keys come in the map's own order, which for StringHash is by hash and not alphabetical. The
// expected lists below are written that way.
template <typename Map>
std::vector<std::string> keys(const Map& map)
{
    std::vector<std::string> out;
    for (const auto& entry : map)
        out.push_back(entry.first.text);
    return out;
}

TEST(StringHash, Fnv1AndOrder)
{
    // This is the 32-bit FNV offset basis, the hash before any byte is mixed in, so the default
    // object and the empty text share it.
    EXPECT_EQ(2166136261u, StringHash().hash);
    EXPECT_EQ(2166136261u, StringHash("").hash);
    // FNV-1 (multiply first), not FNV-1a.
    EXPECT_EQ(0x050c5d7eu, StringHash("a").hash);
    EXPECT_EQ(0x31f0b262u, StringHash("foobar").hash);
    // The length is passed along, so a zero byte inside the text does not end it.
    EXPECT_EQ(std::string("a\0b", 3), StringHash(std::string("a\0b", 3)).text);
    // Order goes by hash: es3 comes before es2, and both come before the empty text.
    EXPECT_TRUE(StringHash("es3") < StringHash("es2"));
    EXPECT_TRUE(StringHash("es2") < StringHash(""));
    // A forced collision: with equal hashes the texts decide, so "a" sorts before "ab" and the two
    // stay unequal. Without that a map would merge two names whose hashes collide.
    StringHash sameHashLonger("ab");
    sameHashLonger.hash = StringHash("a").hash;
    EXPECT_TRUE(StringHash("a") < sameHashLonger);
    EXPECT_FALSE(sameHashLonger < StringHash("a"));
    EXPECT_FALSE(StringHash("a") == sameHashLonger);
}

TEST(ReadJex, RootChecks)
{
    struct Case
    {
        const char* document;
        const char* error; // null: reads
    };
    // Text that does not parse and text without any element give the first error. The second needs
    // well-formed XML whose root is not exactly jex, case included. A declaration, a comment or a
    // UTF-8 byte order mark before the root does no harm.
    const Case cases[] = {
        {"", c_notXml},
        {"   ", c_notXml},
        {"<jex>", c_notXml},
        {"<jex></effect>", c_notXml},
        {"<!-- only a comment -->", c_notXml},
        {"<JEX/>", c_noRoot},
        {"<effect/>", c_noRoot},
        {"<jexx/>", c_noRoot},
        {"<jex/>", nullptr},
        {"<?xml version=\"1.0\"?>\n<!-- before -->\n<jex/>", nullptr},
        {"\xEF\xBB\xBF<jex/>", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.document);
        if (!c.error)
        {
            EXPECT_NO_THROW(readText(c.document));
            continue;
        }
        try
        {
            readText(c.document);
            ADD_FAILURE() << "no error";
        }
        catch (const InvalidDataError& e)
        {
            EXPECT_STREQ(c.error, e.what());
        }
    }
}

TEST(ReadJex, EmptyRootHasOnlyTheEmptyVersion)
{
    // The root's own apiVersion is kept as an attribute but does not become a version. Of the two
    // author attributes the later one wins.
    const effect::Effect effect = readText("<jex apiVersion=\"es3\" author=\"me\" author=\"you\"/>");
    EXPECT_EQ(std::vector<std::string>{""}, keys(effect.shadersByVersion));
    EXPECT_EQ(std::vector<std::string>{""}, keys(effect.pipelinesByVersion));
    EXPECT_TRUE(effect.shadersByVersion.begin()->second.empty());
    EXPECT_EQ(std::vector<std::string>{""}, texts(effect.getVersions()));
    EXPECT_TRUE(effect.textures.empty());
    EXPECT_TRUE(effect.buffers.empty());
    EXPECT_TRUE(effect.passes.empty());
    EXPECT_EQ(2166136261u, effect.name.hash);
    ASSERT_EQ(2u, effect.rootAttributes.size());
    EXPECT_EQ("es3", effect.rootAttributes.at("apiVersion"));
    EXPECT_EQ("you", effect.rootAttributes.at("author"));
}

TEST(ReadJex, VersionsFromAnyDepthInHashOrder)
{
    // Elements the reader has no use for still contribute their versions, at any depth. The empty
    // apiVersion falls together with the empty version that a read adds anyway.
    const effect::Effect effect = readText(R"(<jex>
        <ignored><deeper><deepest apiVersion="es2"/></deeper></ignored>
        <texture name="t" apiVersion="es3"/>
        <other apiVersion=""/>
    </jex>)");
    EXPECT_EQ((std::vector<std::string>{"es3", "es2", ""}), keys(effect.shadersByVersion));
    EXPECT_EQ((std::vector<std::string>{"es3", "es2", ""}), keys(effect.pipelinesByVersion));
    EXPECT_EQ((std::vector<std::string>{"es3", "es2", ""}), texts(effect.getVersions()));
}

TEST(ReadJex, ReadingIntoAFilledEffectAddsAndKeepsTheVersionCache)
{
    effect::Effect effect;
    const std::string first = "<jex><texture name=\"a\" apiVersion=\"es2\"/></jex>";
    const std::string second = "<jex><texture name=\"b\" apiVersion=\"es3\"/></jex>";
    jex::readJEX(BufferStream("1", first.data(), first.size()), nullptr, effect);
    // This call fills the version cache while es3 is still unknown, which is why the same call
    // after the second read gives the old list.
    EXPECT_EQ((std::vector<std::string>{"es2", ""}), texts(effect.getVersions()));
    jex::readJEX(BufferStream("2", second.data(), second.size()), nullptr, effect);
    // The FNV-1 hash of b is 0x050c5d7d and that of a is 0x050c5d7e, so b comes first.
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), keys(effect.textures)) << "hash order";
    EXPECT_EQ((std::vector<std::string>{"es3", "es2", ""}), keys(effect.shadersByVersion));
    EXPECT_EQ((std::vector<std::string>{"es2", ""}), texts(effect.getVersions())) << "the cache is never refreshed";

    // A failing read leaves what came before.
    const std::string broken = "<jex><shader name=\"s\" type=\"vertex\"><file path=\"\"/></shader>";
    EXPECT_THROW(jex::readJEX(BufferStream("3", broken.data(), broken.size()), nullptr, effect), InvalidDataError);
    EXPECT_EQ(2u, effect.textures.size());
}

TEST(ReadJex, HostileDocumentsActNoEntityAndKeepNoDoctype)
{
    LogCapture::clear();
    const effect::Effect bomb = readText(R"(<?xml version="1.0"?>
<!DOCTYPE jex [
  <!ENTITY lol "lol">
  <!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
  <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
  <!ENTITY xxe SYSTEM "file:///etc/passwd">
]>
<jex><shader name="s" type="vertex"><code>&lol3;|&xxe;|&lt;&#65;&#x42;</code></shader></jex>)");
    // Entities declared in the DOCTYPE stay in the source as written, so nothing is expanded and
    // no file is read. The built-in &lt; and the character references 65 and hexadecimal 42 do
    // become <, A and B.
    EXPECT_EQ("&lol3;|&xxe;|<AB", bomb.shadersByVersion.at("").at("s").source);
}

// A document whose one versioned element lies 100,000 elements deep.
static std::string DeeplyNestedVersion()
{
    const int depth = 100000;
    std::string text = "<jex>";
    for (int i = 0; i < depth; ++i)
        text += "<n>";
    text += "<leaf apiVersion=\"deep\"/>";
    for (int i = 0; i < depth; ++i)
        text += "</n>";
    return text + "</jex>";
}

TEST(ReadJex, DeepNestingCostsNoStack)
{
    const std::string text = DeeplyNestedVersion();
    // A walk that called itself once per level would need 100,000 nested frames here.
    const effect::Effect effect = readText(text);
    EXPECT_EQ((std::vector<std::string>{"deep", ""}), keys(effect.shadersByVersion));
}

// The versions found below the root of each document, as the read's own walk
// finds them too (the read adds the empty version).
TEST(FindVersions, EveryElementBelowTheNodeInAnyOrder)
{
    struct Case
    {
        const char* document;
        std::vector<std::string> versions;
    };
    std::string many = "<jex>";
    std::vector<std::string> manyVersions;
    for (int i = 0; i < 20; ++i)
    {
        // More distinct versions than are remembered by text, each met twice.
        const std::string v = "v" + std::to_string(i);
        many += "<a apiVersion=\"" + v + "\"/><b apiVersion=\"" + v + "\"/>";
        manyVersions.push_back(v);
    }
    many += "</jex>";
    // The last row keeps a pointer into many, so that string must stay alive and unchanged while
    // the table is in use. The rows also fix that the root's own version is left out, that case
    // matters in both attribute name and value, and that the first of two apiVersion attributes on
    // an element counts.
    const Case cases[] = {
        {"<jex/>", {}},
        {"<jex apiVersion=\"root\"/>", {}},
        {"<jex apiVersion=\"root\"><a/>text<!--c--></jex>", {}},
        {"<jex><a apiVersion=\"es2\"/><b apiVersion=\"es3\"/></jex>", {"es3", "es2"}},
        {"<jex><a apiVersion=\"es2\"><b><c apiVersion=\"es3\"/></b></a><d apiVersion=\"es2\"/></jex>",
         {"es3", "es2"}},
        {"<jex><a apiVersion=\"\"/></jex>", {""}},
        {"<jex><a apiVersion=\"ES2\"/><a apiVersion=\"es2\"/></jex>", {"es2", "ES2"}},
        {"<jex><a apiVersion=\"first\" apiVersion=\"second\"/></jex>", {"first"}},
        {"<jex><a apiversion=\"lower\"/></jex>", {}},
        {many.c_str(), manyVersions},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.document);
        const std::string text = c.document;
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(text.c_str()));
        std::set<StringHash> found;
        jex::findVersions(found, document.first_child());
        // Building a set puts the row's versions into hash order and drops repeats, so a row may
        // list them in any order.
        const std::set<StringHash> expected(c.versions.begin(), c.versions.end());
        EXPECT_EQ(texts(expected), texts(found));

        // Adding the empty version gives what a full read should hold; for the row that already
        // has it the set does not change.
        found.insert(StringHash());
        EXPECT_EQ(texts(found), keys(readText(text).shadersByVersion));
    }
}

TEST(FindVersions, AddsToTheSetFromBelowTheGivenNodeOnly)
{
    pugi::xml_document document;
    ASSERT_TRUE(
        document.load_string("<jex><outer apiVersion=\"outer\"><inner apiVersion=\"inner\"/>"
                             "<other apiVersion=\"kept\"/></outer><after apiVersion=\"after\"/></jex>"));
    // kept is also found below the node and must not appear twice, while earlier is not in the
    // document and must survive the call.
    std::set<StringHash> found{StringHash(), StringHash("kept"), StringHash("earlier")};
    // The walk starts at outer. It must leave out that element's own version and stop at the end
    // of its subtree instead of going on to its sibling after.
    jex::findVersions(found, document.first_child().first_child());
    const std::set<StringHash> expected{StringHash(), StringHash("kept"), StringHash("earlier"),
                                        StringHash("inner")};
    EXPECT_EQ(expected, found);

    jex::findVersions(found, pugi::xml_node());
    EXPECT_EQ(expected, found) << "an empty node has nothing below it";
}

TEST(FindVersions, DeepNestingCostsNoStack)
{
    const std::string text = DeeplyNestedVersion();
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(text.c_str()));
    std::set<StringHash> found;
    jex::findVersions(found, document.first_child());
    // Called directly, the search adds no empty version, unlike a read of the same text.
    EXPECT_EQ(std::vector<std::string>{"deep"}, texts(found));
}

TEST(ReadJex, Utf16WithByteOrderMark)
{
    const std::string ascii = "<jex><texture name=\"wide\" width=\"7\"/></jex>";
    // FF FE marks UTF-16 with the low byte first, so each ASCII character below is followed by a
    // zero byte: < becomes 3C 00.
    std::string wide = "\xFF\xFE";
    for (char c : ascii)
    {
        wide += c;
        wide += '\0';
    }
    const effect::Effect effect = readText(wide);
    EXPECT_EQ(7, effect.textures.at("wide").width);
}

// A pipeline naming its own shader and one only the documents of manyShaders have.
const char c_ownShader[] = R"(<jex>
<shader name="own" type="fragment"><code>void main() {}</code><code apiVersion="es2">// es2</code></shader>
<pipeline name="p"><shader name="own"/><shader name="s7"/><attribute semantic="POSITION" variable="v" dataType="vec3"/></pipeline>
<effect name="e"><pass><subpass><pipeline name="p"/></subpass></pass></effect>
</jex>)";

TEST(ReadJex, ReadsOneAfterAnotherKeepNothingOfEachOther)
{
    // The baseline comes from a thread with no earlier reads, so nothing left over from other
    // tests on this thread can be part of it.
    const auto expected = readOnAFreshThread(c_ownShader);
    ASSERT_EQ(2u, expected.second.size())
        << "s7 is missing in both versions: " << ::testing::PrintToString(expected.second);
    // 1,500 names grow the reader's shader index past what it keeps for the next read.
    for (const int shaders : {20, 1500})
    {
        // Both sizes include s7, the shader that the small document names but lacks. If names from
        // this read survived, the next read would find s7 and its dump or its warnings would
        // change.
        const effect::Effect many = readText(documentWithShaders(shaders));
        ASSERT_EQ(size_t(shaders), many.shadersByVersion.at("es3").size());
        ASSERT_EQ(size_t(shaders), many.pipelinesByVersion.at("es3").at("all").shaders.size());
        // Drops whatever the large read logged, so take() below returns the lines of the small
        // read alone.
        LogCapture::clear();
        EXPECT_EQ(expected.first, dumpEffect(readText(c_ownShader))) << shaders;
        EXPECT_EQ(expected.second, LogCapture::take()) << shaders;
    }
    // Nor does a read that failed half-way.
    const std::string broken = "<jex><shader name=\"s7\" type=\"vertex\"><file path=\"missing.glsl\"/></shader></jex>";
    EXPECT_THROW(readText(broken, nullptr), FileNotFoundError);
    EXPECT_EQ(expected.first, dumpEffect(readText(c_ownShader)));
}

// Serves shader files, and reads another document each time it is asked for one.
class ReadingAssets : public MemoryAssets
{
public:
    std::unique_ptr<Stream> openAsset(const std::string& fileName, bool errorIfFileNotFound) const override
    {
        // The inner read starts and finishes while the outer one is waiting for its file. It is
        // given no provider, so it cannot come back here and recurse.
        innerReads.push_back(dumpEffect(readText(innerText)));
        return MemoryAssets::openAsset(fileName, errorIfFileNotFound);
    }

    std::string innerText;
    // Mutable because openAsset is const and still has to record its reads.
    mutable std::vector<std::string> innerReads;
};

TEST(ReadJex, AReadInsideAReadKeepsBothApart)
{
    const std::string outer = R"(<jex>
<shader name="a" type="vertex"><file path="a.glsl"/><code apiVersion="es3">// es3</code></shader>
<shader name="b" type="fragment"><code>void b() {}</code><file path="b.glsl" apiVersion="es2"/></shader>
<pipeline name="p"><shader name="a"/><shader name="b"/><uniform semantic="MVP" variable="m" dataType="mat4"/></pipeline>
</jex>)";
    MemoryAssets plain;
    plain.files = {{"a.glsl", "void a() {}"}, {"b.glsl", "// es2 b"}};
    // Read with a provider that starts no inner read, this is what the outer document must also
    // give when it is interrupted.
    const std::string expectedOuter = dumpEffect(readText(outer, &plain));

    ReadingAssets reading;
    reading.files = plain.files;
    // Forty shaders, none of them called a or b, and a pipeline with another name, so names or
    // uniforms leaking between the reads would show in one of the dumps.
    reading.innerText = documentWithShaders(40);
    const std::string expectedInner = dumpEffect(readText(reading.innerText));
    EXPECT_EQ(expectedOuter, dumpEffect(readText(outer, &reading)));
    // The outer document has two file elements, a.glsl and b.glsl, so the provider is asked twice
    // and the inner document is read twice.
    ASSERT_EQ(2u, reading.innerReads.size());
    EXPECT_EQ(expectedInner, reading.innerReads[0]);
    EXPECT_EQ(expectedInner, reading.innerReads[1]);
}

} // namespace
