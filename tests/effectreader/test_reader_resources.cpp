// Textures, buffers and shaders of an XML effect: the keyword tables, the
// defaults and messages, and shader code per API version.
#include "effectreader/FileStream.h"
#include "effectreader/JexKeywords.h"
#include "effectreader/MoxError.h"
#include "support/LogCapture.h"
#include "support/ReadText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mox;

namespace
{

// The unnamed namespace gives this file its own g_log, separate from a variable of the same name
// elsewhere. Initialising it installs the log capture before any test of this file runs.
const bool g_log = (LogCapture::install(), true);

// The attributes are pasted behind the name "t", so the tests find the result with
// textures.at("t"). They must be complete name="value" pairs.
std::string texture(const std::string& attributes)
{
    return "<jex><texture name=\"t\" " + attributes + "/></jex>";
}

TEST(Textures, FormatTable)
{
    using F = TextureFormat;
    struct Case
    {
        const char* value;
        TextureFormat format;
    };
    // The order of the letters in the format name is kept, so rgba, abgr and bgra pack differently
    // although all have four 8-bit channels. The name matches in any case, and the ending _SRGB
    // sets the last field to 1.
    const Case cases[] = {
        {"r8_unorm", {F::pack("r", 8), 0, 0}},
        {"R8G8B8A8_UNORM_SRGB", {F::pack("rgba", 8, 8, 8, 8), 0, 1}},
        {"a8b8g8r8_sint", {F::pack("abgr", 8, 8, 8, 8), 1, 0}},
        {"r8g8b8a8_sint", {F::pack("rgba", 8, 8, 8, 8), 3, 0}},
        {"b8g8r8a8_unorm", {F::pack("bgra", 8, 8, 8, 8), 0, 0}},
        {"r16g16_sfloat", {F::pack("rg", 16, 16), 12, 0}},
        {"r32g32b32a32_uint", {F::pack("rgba", 32, 32, 32, 32), 10, 0}},
        {"d24s8", {F::pack("ds", 24, 8), 10, 0}},
        {"d16", {F::pack("d", 16), 6, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        LogCapture::clear();
        const effect::Effect effect = readText(texture(std::string("format=\"") + c.value + "\""));
        EXPECT_EQ(c.format, effect.textures.at("t").format);
        EXPECT_TRUE(LogCapture::take().empty());
    }
    // The low four bytes hold the channel letters from the lowest byte up: 0x72 'r', 0x67 'g',
    // 0x62 'b', 0x61 'a'. The high four bytes hold the bits of each channel, here 8 for all of
    // them.
    EXPECT_EQ(0x0808080861626772ull, F::pack("rgba", 8, 8, 8, 8));
}

TEST(Textures, AttributesDefaultsAndReplacement)
{
    struct Case
    {
        const char* attributes;
        int width, height;
        const char* path;
        bool warns;
    };
    // A width that is no number reads as 0 without a message. A missing format and an unknown one
    // both give rgba8, but only the unknown one is reported.
    const Case cases[] = {
        {"width=\"64\" height=\"32\" path=\"a.mox\"", 64, 32, "a.mox", false},
        {"width=\"wide\"", 0, 0, "", false},
        {"", 0, 0, "", false},
        {"format=\"rgba\"", 0, 0, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        LogCapture::clear();
        const effect::Effect effect = readText(texture(c.attributes));
        const effect::TextureDefinition& t = effect.textures.at("t");
        EXPECT_EQ(c.width, t.width);
        EXPECT_EQ(c.height, t.height);
        EXPECT_EQ(c.path, t.path.text);
        EXPECT_EQ(TextureFormat::rgba8(), t.format);
        const std::vector<std::string> log = LogCapture::take();
        if (c.warns)
            EXPECT_EQ(std::vector<std::string>{"WARNING: JexParser: 'format' attribute of <texture> element was "
                                               "provided, but the format rgba not recognized. Defaulting to RGBA8888."},
                      log);
        else
            EXPECT_TRUE(log.empty());
    }

    const effect::Effect unnamed = readText("<jex><texture width=\"1\"/><texture width=\"2\"/></jex>");
    // Textures without a name share the empty key, so the second replaces the first and its width
    // 2 remains.
    ASSERT_EQ(1u, unnamed.textures.size());
    EXPECT_EQ(2, unnamed.textures.at("").width);
}

TEST(Keywords, DataTypes)
{
    struct Case
    {
        const char* name;
        GpuDatatypes type;
    };
    // Names match in any case. Short matrix names stand for square ones, so "mat2" is mat2x2.
    // Boolean vectors map to integer vectors, and "bool" and "uint16_t" both become Integer.
    const Case cases[] = {
        {"VEC4", GpuDatatypes::vec4},    {"mat2", GpuDatatypes::mat2x2},   {"mat3x4", GpuDatatypes::mat3x4},
        {"Mat4", GpuDatatypes::mat4x4},  {"mat4x2", GpuDatatypes::mat4x2}, {"bvec3", GpuDatatypes::ivec3},
        {"float", GpuDatatypes::Float32}, {"uint16_t", GpuDatatypes::Integer}, {"bool", GpuDatatypes::Integer},
        {"double", GpuDatatypes::None},  {"", GpuDatatypes::None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture::clear();
        EXPECT_EQ(c.type, jex::dataTypeFromString(c.name));
        const std::vector<std::string> log = LogCapture::take();
        // None is the result for every name that is not recognised, the empty one included, so the
        // expected type alone tells whether a warning is due.
        if (c.type == GpuDatatypes::None)
            EXPECT_EQ(std::vector<std::string>{std::string("WARNING: Unrecognized datatype [") + c.name +
                                               "] reading JEX file"},
                      log);
        else
            EXPECT_TRUE(log.empty());
    }
}

// Keyword lookups that take an attribute: null value means no attribute.
TEST(Keywords, ScopesFiltersAndWraps)
{
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("n");
    // Replaces the attribute "a" on the one shared node and returns it. The comma expression first
    // appends and sets the attribute and then looks it up; a null value gives an empty handle
    // instead. The next call removes the attribute, so a handle is good only until then.
    auto attribute = [&node](const char* value) {
        node.remove_attribute("a");
        return value ? node.append_attribute("a") = value, node.attribute("a") : pugi::xml_attribute();
    };
    struct ScopeCase
    {
        const char* value;
        ScopeKind scope;
        bool logs;
    };
    // "Auto" and "automatic" are two spellings of one scope. Both "global" and a missing attribute
    // give Effect, but only the unknown word is an error.
    const ScopeCase scopes[] = {
        {"Auto", ScopeKind::Automatic, false}, {"automatic", ScopeKind::Automatic, false},
        {"MODEL", ScopeKind::Model, false},    {"effect", ScopeKind::Effect, false},
        {"node", ScopeKind::Node, false},      {"BoneBatch", ScopeKind::BoneBatch, false},
        {"global", ScopeKind::Effect, true},   {nullptr, ScopeKind::Effect, false},
    };
    for (const ScopeCase& c : scopes)
    {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        LogCapture::clear();
        EXPECT_EQ(c.scope, jex::scopeFromString(attribute(c.value)));
        const std::vector<std::string> log = LogCapture::take();
        if (c.logs)
            EXPECT_EQ(std::vector<std::string>{"ERROR: JEXParser: Type 'global' for buffer or uniform scope was not "
                                               "recognized. Valid values: 'model', 'node', 'effect'"},
                      log);
        else
            EXPECT_TRUE(log.empty());
    }

    // Both entry points of each table, the attribute's and its value's, give the
    // same; an unknown value is no keyword and logs nothing.
    const std::string longLinear = "linear" + std::string(100, ' ');
    // The table keeps only pointers, so longLinear has to be a named string that outlives it.
    // "line", " linear" and the padded 106-character value show that neither a prefix nor
    // surrounding blanks are accepted; all of them fall back to Nearest.
    const std::pair<const char*, Filter> filters[] = {
        {"nearest", Filter::Nearest}, {"Linear", Filter::Linear},   {"NONE", Filter::None},
        {"cubic", Filter::Cubic},     {"CuBiC", Filter::Cubic},     {"bilinear", Filter::Nearest},
        {"line", Filter::Nearest},    {" linear", Filter::Nearest}, {longLinear.c_str(), Filter::Nearest},
        {"", Filter::Nearest},        {nullptr, Filter::Nearest},
    };
    for (const auto& c : filters)
    {
        SCOPED_TRACE(c.first ? c.first : "(absent)");
        LogCapture::clear();
        EXPECT_EQ(c.second, jex::filterFromAttribute(attribute(c.first)));
        EXPECT_EQ(c.second, jex::filterFromString(attribute(c.first).value()));
        EXPECT_TRUE(LogCapture::take().empty());
    }

    const SamplerAddressMode repeat = SamplerAddressMode::Repeat, clamp = SamplerAddressMode::Clamp;
    const SamplerAddressMode odd = SamplerAddressMode(7);
    // Each row holds the value, the fallback handed in and the expected result. An unknown, empty
    // or missing value must return the fallback as it is, and the cast value in odd shows that it
    // comes back unchanged.
    const std::tuple<const char*, SamplerAddressMode, SamplerAddressMode> wraps[] = {
        {"Clamp", repeat, clamp},   {"REPEAT", clamp, repeat}, {"clamp", odd, clamp},
        {"mirror", repeat, repeat}, {"mirror", clamp, clamp},  {"clamp_to_edge", odd, odd},
        {"", clamp, clamp},         {nullptr, repeat, repeat}, {nullptr, odd, odd},
    };
    for (const auto& c : wraps)
    {
        SCOPED_TRACE(std::get<0>(c) ? std::get<0>(c) : "(absent)");
        LogCapture::clear();
        EXPECT_EQ(std::get<2>(c), jex::wrapFromAttribute(attribute(std::get<0>(c)), std::get<1>(c)));
        EXPECT_EQ(std::get<2>(c), jex::wrapFromString(attribute(std::get<0>(c)).value(), std::get<1>(c)));
        EXPECT_TRUE(LogCapture::take().empty());
    }
}

TEST(Buffers, EntriesScopesAndDefaults)
{
    LogCapture::clear();
    const effect::Effect effect = readText(R"(<jex>
      <buffer name="b" scope="Auto" multibuffering="true">
        <entry semantic="MVP" dataType="mat4"/>
        <whatever arrayElements="0" semantic="A" dataType="Vec4"/>
        <x arrayElements="8" dataType="double"/>
      </buffer>
      <buffer name="c" scope="global"/>
      <buffer name="d"/>
    </jex>)");
    const effect::BufferDefinition& b = effect.buffers.at("b");
    EXPECT_EQ(ScopeKind::Automatic, b.scope);
    EXPECT_TRUE(b.multibuffering);
    EXPECT_EQ(0u, b.bindingUses);
    EXPECT_FALSE(b.isDynamic);
    // Every child element counts as an entry whatever its tag, so <whatever> and <x> are read like
    // <entry>.
    ASSERT_EQ(3u, b.entries.size());
    EXPECT_EQ("MVP", b.entries[0].semantic.text);
    EXPECT_EQ(GpuDatatypes::mat4x4, b.entries[0].dataType);
    // A missing arrayElements gives 1, but an explicit 0 stays 0 in a buffer entry. A pipeline's
    // uniform differs: there 0 becomes 1.
    EXPECT_EQ(1, b.entries[0].arrayElements);
    EXPECT_EQ(0, b.entries[1].arrayElements);
    EXPECT_EQ(GpuDatatypes::vec4, b.entries[1].dataType);
    EXPECT_EQ("", b.entries[2].semantic.text);
    EXPECT_EQ(8, b.entries[2].arrayElements);
    // An unknown data type does not drop the entry; it is stored with None and a warning.
    EXPECT_EQ(GpuDatatypes::None, b.entries[2].dataType);
    EXPECT_EQ(ScopeKind::Effect, effect.buffers.at("c").scope);
    EXPECT_EQ(ScopeKind::Effect, effect.buffers.at("d").scope);
    EXPECT_FALSE(effect.buffers.at("d").multibuffering);
    // The messages come in document order, the entry of "b" before the scope of "c". Buffer "d"
    // has no scope attribute and adds none.
    EXPECT_EQ((std::vector<std::string>{
                  "WARNING: Unrecognized datatype [double] reading JEX file",
                  "ERROR: JEXParser: Type 'global' for buffer or uniform scope was not recognized. Valid values: "
                  "'model', 'node', 'effect'"}),
              LogCapture::take());
}

// The %s is filled in by withName(), not by printf; the name is left empty for a shader that has
// none.
const char c_noType[] =
    "ERROR: JEXReader: Shader with name [%s] was defined without the [type] attribute, or value was unrecognised.";
const char c_noName[] = "ERROR: JEXReader: <shader> element did not have a [name] attribute, and will be skipped as "
                        "it will not be possible to be referenced by other elements.";
const char c_strayChild[] =
    "WARNING: JexParser: Found node that was neither <code> nor <file> while parsing a <shader>. Skipping.";

// One document fragment with the shaders it must store and the messages it must log. Both lists
// are compared in full, so an extra shader or message fails the row too.
struct ShaderCase
{
    const char* what;
    const char* shaders; // children of the root
    // Expected "version:name=type:source" per stored shader in map order.
    std::vector<std::string> stored;
    std::vector<std::string> log;
};

// Puts the name in place of the two characters "%s". The format must contain them: otherwise
// find() returns npos and replace() throws.
std::string withName(const char* format, const char* name)
{
    std::string text = format;
    return text.replace(text.find("%s"), 2, name);
}

TEST(Shaders, TypesNamesAndVersionedCode)
{
    // Unversioned code goes into every version of its shader, in document order: A then B gives
    // "AB" for es3, the reverse gives "BA", and the empty version has just "A". Versions come from
    // the shader's own children only, so the es2 of a texture adds no entry. The type is printed
    // as a number, 1 for vertex and 2 for fragment. The rows list es3 before the empty version
    // because that is the map's key order, which is not alphabetical.
    const ShaderCase cases[] = {
        {"type in any case", R"(<shader name="s" type="Fragment"><code>F</code></shader>)", {":s=2:F"}, {}},
        // "g" has no children, so no piece, and is stored nowhere.
        {"every type keyword",
         R"(<shader name="a" type="vertex"><code/></shader><shader name="b" type="TessControl"><code/></shader>
            <shader name="c" type="tessellationcontrol"><code/></shader>
            <shader name="d" type="tessevaluation"><code/></shader>
            <shader name="e" type="TessellationEvaluation"><code/></shader>
            <shader name="f" type="geometry"><code/></shader><shader name="g" type="vertex"/>)",
         {}, {}},
        {"compute is no type", R"(<shader name="s" type="compute"><code>X</code></shader>)", {},
         {withName(c_noType, "s")}},
        {"no type, no name", R"(<shader><code>X</code></shader>)", {}, {withName(c_noType, "")}},
        {"no name", R"(<shader name="" type="vertex"><code>X</code></shader>)", {}, {c_noName}},
        {"unversioned then versioned",
         R"(<shader name="s" type="vertex"><code>A</code><code apiVersion="es3">B</code></shader>)",
         {"es3:s=1:AB", ":s=1:A"}, {}},
        {"versioned then unversioned",
         R"(<shader name="s" type="vertex"><code apiVersion="es3">B</code><code>A</code></shader>)",
         {"es3:s=1:BA", ":s=1:A"}, {}},
        // Present but empty, the attribute names the empty version and no other.
        {"empty apiVersion is not unversioned",
         R"(<shader name="s" type="vertex"><code apiVersion="">A</code><code apiVersion="es3">B</code></shader>)",
         {"es3:s=1:B", ":s=1:A"}, {}},
        {"only unversioned code, other versions in the document",
         R"(<shader name="s" type="vertex"><code>A</code></shader><texture apiVersion="es2"/>)", {":s=1:A"}, {}},
        {"a stray child names a version",
         R"(<shader name="s" type="vertex"><note apiVersion="x"/><code>A</code></shader>)",
         {"x:s=0:A", ":s=1:A"}, {c_strayChild}},
        {"stray text creates the unversioned entry",
         R"(<shader name="s" type="vertex">loose<code apiVersion="es3">B</code></shader>)",
         {"es3:s=1:B", ":s=0:"}, {c_strayChild}},
        {"code split by CDATA and a comment keeps every piece",
         "<shader name=\"s\" type=\"vertex\"><code>a<![CDATA[<b>]]>c<!-- gone -->d</code></shader>",
         {":s=1:a<b>cd"}, {}},
        {"file without path",
         R"(<shader name="s" type="vertex"><file/><code>A</code></shader>)",
         {":s=1:A"},
         {"WARNING: JexParser: Found <file> element in <shader>, but no 'path' attribute. Skipping. Syntax should be "
          "<file path=\"pathname...\"."}},
        {"same name replaces",
         R"(<shader name="s" type="vertex"><code>1</code></shader><shader name="s" type="fragment"><code>2</code></shader>)",
         {":s=2:2"}, {}},
    };
    for (const ShaderCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture::clear();
        const effect::Effect effect = readText(std::string("<jex>") + c.shaders + "</jex>");
        std::vector<std::string> stored;
        size_t count = 0;
        for (const auto& version : effect.shadersByVersion)
            for (const auto& shader : version.second)
            {
                ++count;
                EXPECT_EQ(shader.first, shader.second.name);
                // Strings are collected only if the row expects some. Rows that expect none rely
                // on count instead, which must then be 0.
                if (!c.stored.empty())
                    stored.push_back(version.first.text + ":" + shader.first.text + "=" +
                                     std::to_string(unsigned(shader.second.type)) + ":" + shader.second.source);
            }
        // This row stores six shaders with empty code and leaves its expected list empty, so it is
        // checked by type alone. It is recognised by its description; with another text it would
        // go to the other branch and fail there, as count is 6 and not 0.
        if (c.stored.empty() && std::string(c.what) == "every type keyword")
        {
            const auto& shaders = effect.shadersByVersion.at("");
            // The values for shaders "a" to "f". The two spellings of tessellation control share
            // 4, and those of tessellation evaluation share 5.
            const unsigned expected[] = {1, 4, 4, 5, 5, 6};
            ASSERT_EQ(6u, shaders.size());
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(expected[i], unsigned(shaders.at(std::string(1, char('a' + i))).type));
        }
        else
        {
            EXPECT_EQ(c.stored, stored);
            EXPECT_EQ(c.stored.size(), count);
        }
        EXPECT_EQ(c.log, LogCapture::take());
    }
}

// A new fixture object is made for each test, so each one gets its own folder member and file
// names can be used again.
class ShaderFiles : public ::testing::Test
{
protected:
    TempFolder m_folder;
};

TEST_F(ShaderFiles, FilesFromDiskAndFromAProvider)
{
    // The length is given because the text contains a zero byte, at which a plain literal would
    // end: 9 characters for "// common", the zero and "x" make 11. With "main" appended the es3
    // source has 15, so the byte must survive reading and joining.
    const std::string path = m_folder.write("common.glsl", std::string("// common\0x", 11));
    const std::string document = "<jex><shader name=\"s\" type=\"vertex\"><file path=\"" + path +
                                 "\"/><code apiVersion=\"es3\">main</code></shader></jex>";
    const effect::Effect fromDisk = readText(document);
    EXPECT_EQ(std::string("// common\0x", 11), fromDisk.shadersByVersion.at("").at("s").source);
    EXPECT_EQ(std::string("// common\0xmain", 15), fromDisk.shadersByVersion.at("es3").at("s").source);

    MemoryAssets assets;
    // The provider uses the same path as the file on disk but other content, so "served main"
    // proves that a provider, once given, is used instead of the disk.
    assets.files[path] = "served ";
    const effect::Effect provided = readText(document, &assets);
    EXPECT_EQ("served main", provided.shadersByVersion.at("es3").at("s").source);

    // A provider without any files. The path still exists on disk, so the error expected below
    // shows that the reader does not fall back to the disk when the provider lacks a file.
    MemoryAssets empty;
    assets.files[path] = "";
    // A file that is served but empty is no error: it adds nothing, and the version's own code
    // remains.
    EXPECT_EQ("main", readText(document, &assets).shadersByVersion.at("es3").at("s").source);
    try
    {
        readText(document, &empty);
        // Reached only if nothing was thrown. The try block stands in place of EXPECT_THROW
        // because the text of the error is checked as well.
        ADD_FAILURE() << "no error";
    }
    catch (const FileIOError& e)
    {
        EXPECT_EQ("[" + path + "]: File IO operation failed - JexParser: - File not found", e.what());
    }
}

TEST_F(ShaderFiles, FilesThatCannotBeReadEndTheRead)
{
    auto document = [](const std::string& path) {
        return "<jex><shader name=\"s\" type=\"vertex\"><file path=\"" + path + "\"/></shader></jex>";
    };
    EXPECT_THROW(readText(document(m_folder.file("missing.glsl"))), FileNotFoundError);
    EXPECT_THROW(readText(document("")), InvalidOperationError);

    // A FIFO would block the read for ever, a device would never end, a
    // folder is no text: only regular files are read.
    const std::string fifo = m_folder.file("pipe");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // All three paths exist, but none is a regular file, and each must give the same "File not
    // found" error as a file the provider lacks.
    for (const std::string& path : {fifo, std::string("/dev/zero"), m_folder.path()})
    {
        SCOPED_TRACE(path);
        try
        {
            readText(document(path));
            ADD_FAILURE() << "no error";
        }
        catch (const FileIOError& e)
        {
            EXPECT_EQ("[" + path + "]: File IO operation failed - JexParser: - File not found", e.what());
        }
    }
}

TEST_F(ShaderFiles, RelativePathsFollowTheCurrentFolder)
{
    m_folder.write("rel.glsl", "relative");
    char previous[4096];
    // The current folder is saved before it is changed. getcwd() returns null if the path does not
    // fit the buffer, and the test then stops with the folder untouched.
    ASSERT_NE(nullptr, ::getcwd(previous, sizeof previous));
    ASSERT_EQ(0, ::chdir(m_folder.path().c_str()));
    const effect::Effect effect =
        readText("<jex><shader name=\"s\" type=\"vertex\"><file path=\"rel.glsl\"/></shader></jex>");
    // chdir() acts on the whole process, so the old folder is restored right after the read and
    // before the result is checked; later tests start from where they expect to be.
    ASSERT_EQ(0, ::chdir(previous));
    EXPECT_EQ("relative", effect.shadersByVersion.at("").at("s").source);
}

} // namespace
