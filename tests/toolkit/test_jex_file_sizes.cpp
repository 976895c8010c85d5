// The limits of the files an effect is read from: the resource file's read within a limit, the
// JEX parser's refusal of an effect file or of a shader or binary shader file over its limit
// (with the file and its size in the message, nothing read), and a parse whose bytes memory
// cannot give failing with the reason rather than passing with a shader that has no code.

#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTResourceFile.h"

#include "../support/AddressSpaceLimit.h"
#include "../support/OddSizedFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{

class JexFileSizes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/jexsizeXXXXXX";
        std::vector<char> buffer(base.begin(), base.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_dir = buffer.data();
    }
    void TearDown() override
    {
        CMOXTResourceFile::SetLoadReleaseFunctions(nullptr, nullptr);
        ASSERT_EQ(std::system(("rm -rf '" + m_dir + "'").c_str()), 0);
    }

    // A file of size bytes: text, then comment lines.
    std::string Write(const std::string& name, uint64_t size, const std::string& text = std::string())
    {
        std::string bytes = text;
        while (bytes.size() < size)
            bytes += "//" + std::string(997, 'x') + "\n";
        bytes.resize(size);
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string m_dir;
};

// An effect whose fragment shader comes from file by keyword (FILE or BINARYFILE) on line 9.
std::string EffectNaming(const char* keyword, const std::string& file)
{
    std::string text = "[VERTEXSHADER]\nNAME VS\n[GLSL_CODE]\nvoid main() { gl_Position = vec4(0.0); }\n"
                       "[/GLSL_CODE]\n[/VERTEXSHADER]\n[FRAGMENTSHADER]\nNAME FS\n";
    text += std::string(keyword) + " " + file + "\n[/FRAGMENTSHADER]\n";
    return text + "[EFFECT]\nNAME E\nVERTEXSHADER VS\nFRAGMENTSHADER FS\n[/EFFECT]\n";
}

const char c_registered[] = "registered bytes";

} // namespace

namespace
{

// The caller's load of a block read before memory ran short, so that only the parser's copy of
// it needs memory.
std::string g_heldBlock;

void* HeldBlockLoad(const char*, char** data, size_t& size)
{
    *data = &g_heldBlock[0];
    size = g_heldBlock.size();
    return *data;
}

} // namespace

// A shader file within the limit whose bytes, or whose copy, memory cannot give: the parse fails
// and says so, never passing with a shader that has no code. First of the tests here, before
// others leave large blocks freed in the heap, which would give the memory the limit withholds.
TEST_F(JexFileSizes, AShaderFileMemoryCannotGiveFailsTheParseWithTheReason)
{
    if (!moxtest::c_addressSpaceLimitUsable)
        GTEST_SKIP() << "a sanitizer's build cannot be held to a limit of its memory";
    const uint64_t size = CMOXTJEXParser::ShaderFileSizeLimit();
    const std::string file = Write("big.fsh", size, "void main() { gl_FragColor = vec4(1.0); }\n");
    g_heldBlock.assign(size, 'x');
    const struct
    {
        const char* what;
        CMOXTResourceFile::PFNLoadFileFunc load;
    } cases[] = {
        {"the read cannot have its room", nullptr},
        {"the copy cannot be had", &HeldBlockLoad},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CMOXTResourceFile::SetLoadReleaseFunctions(c.load, nullptr);
        const std::string effect = EffectNaming("FILE", file);
        CMOXTJEXParser parser;
        CMOXTString message;
        uint32_t result = 0;
        {
            moxtest::AddressSpaceLimit scarce(size / 2);
            ASSERT_TRUE(scarce.Held());
            result = parser.ParseFromMemory(effect.c_str(), &message);
        }
        EXPECT_EQ(result, 1u);
        EXPECT_EQ(std::string(message.c_str()),
                  "Error loading file '" + file + "' in [FRAGMENTSHADER] on line 9: " + MOXTFileErrorText(ENOMEM) + "\n");
    }
}

TEST(FileTooLargeText, GivesTheSizeInBytesAndInTheUnitThatReadsAtAGlance)
{
    const struct
    {
        uint64_t size;
        const char* text;
    } cases[] = {
        {0, "too large to open"},
        {1, "too large to open: the file is 1 bytes (1 bytes)"},
        {1023, "too large to open: the file is 1023 bytes (1023 bytes)"},
        {1024, "too large to open: the file is 1.00 KiB (1024 bytes)"},
        // Half a hundredth goes up, as the editor's message (Qt's) rounds it.
        {1152, "too large to open: the file is 1.13 KiB (1152 bytes)"},
        {(uint64_t(2) << 20) + 1, "too large to open: the file is 2.00 MiB (2097153 bytes)"},
        {(uint64_t(1) << 20) - 1, "too large to open: the file is 1024.00 KiB (1048575 bytes)"},
        {uint64_t(1) << 30, "too large to open: the file is 1.00 GiB (1073741824 bytes)"},
        {(uint64_t(1) << 32) + 1, "too large to open: the file is 4.00 GiB (4294967297 bytes)"},
        {UINT64_MAX, "too large to open: the file is 16.00 EiB (18446744073709551615 bytes)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MOXTFileTooLargeText(c.size), c.text) << c.size;
}

TEST_F(JexFileSizes, AViewWithALimitRefusesALargerDiskFileUnreadAndAsksNoRegistry)
{
    const uint64_t limit = 4096;
    const struct
    {
        const char* what;
        uint64_t size;
        bool callersLoad;
        bool opens;
    } cases[] = {
        {"at the limit", limit, false, true},
        {"one byte over", limit + 1, false, false},
        {"sparse 1 GiB", uint64_t(1) << 30, false, false},
        {"one byte over, the caller's load", limit + 1, true, false},
        {"at the limit, the caller's load", limit, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("sized_") + std::to_string(c.size) + ".bin";
        const std::string path = m_dir + "/" + name;
        if (c.size > (uint64_t(1) << 20))
            ASSERT_TRUE(moxtest::MakeSparseFile(path, c.size));
        else
            Write(name, c.size);
        // A registered file of the name is not taken for the one on disk.
        CMOXTMemoryFileSystem::RegisterMemoryFile(path.c_str(), c_registered, sizeof c_registered - 1, false);
        CMOXTResourceFile::SetLoadReleaseFunctions(c.callersLoad ? &CMOXTResourceFile::LoadFileFunc : nullptr,
                                                   &CMOXTResourceFile::ReleaseFileFunc);
        const moxtest::ReadAndPeak before = moxtest::ReadAndPeak::Now();
        CMOXTResourceFile file(path.c_str(), CMOXTResourceFile::SReadLimit{limit});
        const moxtest::ReadAndPeak after = moxtest::ReadAndPeak::Now();
        EXPECT_EQ(file.IsOpen(), c.opens);
        EXPECT_FALSE(file.IsMemoryFile());
        if (c.opens)
        {
            EXPECT_EQ(file.Size(), c.size);
            EXPECT_EQ(file.Error(), 0);
            continue;
        }
        EXPECT_EQ(file.Error(), c_iMOXTFileTooLarge);
        EXPECT_EQ(file.RefusedSize(), c.size);
        EXPECT_EQ(file.ErrorText(), MOXTFileTooLargeText(c.size));
        if (!c.callersLoad)
        {
            EXPECT_LT(after.readBytes - before.readBytes, limit) << "the file was read";
        }

        // Without a limit the view reads it whole, as it always did.
        if (c.size <= (uint64_t(1) << 20))
        {
            CMOXTResourceFile whole(path.c_str());
            EXPECT_TRUE(whole.IsOpen());
            EXPECT_EQ(whole.Size(), c.size);
        }
    }
    CMOXTResourceFile::SetLoadReleaseFunctions(nullptr, nullptr);

    // A file missing on disk, or empty there, still leaves the registry to be asked.
    CMOXTMemoryFileSystem::RegisterMemoryFile("sized_only_registered.jex", c_registered, sizeof c_registered - 1,
                                              false);
    CMOXTResourceFile registered("sized_only_registered.jex", CMOXTResourceFile::SReadLimit{limit});
    EXPECT_TRUE(registered.IsMemoryFile());
    EXPECT_EQ(registered.Error(), 0);
}

// A file that counts 0 bytes when opened (/proc) and holds more than the limit is refused as it
// is read, with the bytes it has at least; one that holds the limit is read whole.
TEST_F(JexFileSizes, AViewWithALimitRefusesAFileThatHoldsMoreThanItCounted)
{
    const moxtest::KernelFile growing = moxtest::KernelFileCountingNothing();
    if (!growing.Found())
        GTEST_SKIP() << "no file here counts 0 bytes and holds text";
    SCOPED_TRACE(growing.path);
    const uint64_t held = growing.bytes.size();
    CMOXTResourceFile over(growing.path.c_str(), CMOXTResourceFile::SReadLimit{held - 1});
    EXPECT_FALSE(over.IsOpen());
    EXPECT_EQ(over.Error(), c_iMOXTFileTooLarge);
    EXPECT_GT(over.RefusedSize(), held - 1);
    EXPECT_EQ(over.ErrorText(), MOXTFileTooLargeText(over.RefusedSize()));

    CMOXTResourceFile within(growing.path.c_str(), CMOXTResourceFile::SReadLimit{held});
    ASSERT_TRUE(within.IsOpen());
    EXPECT_EQ(within.Error(), 0);
    EXPECT_EQ(std::string(within.DataPtr(), within.Size()), growing.bytes);
}

TEST_F(JexFileSizes, AFileOverItsLimitFailsTheParseWithTheFileAndItsSize)
{
    const uint64_t shaderLimit = CMOXTJEXParser::ShaderFileSizeLimit();
    const uint64_t effectLimit = CMOXTJEXParser::EffectFileSizeLimit();
    const std::string shader = "void main() { gl_FragColor = vec4(1.0); }\n";
    const std::string atLimit = Write("at_limit.fsh", shaderLimit, shader);
    const std::string overLimit = Write("over_limit.fsh", shaderLimit + 1, shader);
    const std::string sparse = m_dir + "/capture.mp4";
    ASSERT_TRUE(moxtest::MakeSparseFile(sparse, uint64_t(1) << 30));

    const struct
    {
        const char* keyword;
        std::string file;
        const char* size;
    } shaders[] = {
        {"FILE", atLimit, nullptr},
        {"BINARYFILE", atLimit, nullptr},
        {"FILE", overLimit, "2.00 MiB (2097153 bytes)"},
        {"BINARYFILE", overLimit, "2.00 MiB (2097153 bytes)"},
        {"FILE", sparse, "1.00 GiB (1073741824 bytes)"},
        {"BINARYFILE", sparse, "1.00 GiB (1073741824 bytes)"},
    };
    for (const auto& c : shaders)
    {
        SCOPED_TRACE(std::string(c.keyword) + " " + c.file);
        const std::string effect = EffectNaming(c.keyword, c.file);
        CMOXTJEXParser parser;
        CMOXTString message;
        const moxtest::ReadAndPeak before = moxtest::ReadAndPeak::Now();
        const uint32_t result = parser.ParseFromMemory(effect.c_str(), &message);
        const moxtest::ReadAndPeak after = moxtest::ReadAndPeak::Now();
        if (!c.size)
        {
            EXPECT_EQ(result, 0u) << message.c_str();
            ASSERT_EQ(parser.GetNumberFragmentShaders(), 1u);
            const SMOXTJEXParserShader& read = parser.GetFragmentShader(0);
            if (std::string(c.keyword) == "FILE")
            {
                EXPECT_EQ(std::string(read.code).substr(0, shader.size()), shader);
            }
            else
            {
                EXPECT_EQ(read.binarySize, shaderLimit);
            }
            continue;
        }
        EXPECT_EQ(result, 1u);
        EXPECT_EQ(std::string(message.c_str()), "Error loading file '" + c.file +
                                                    "' in [FRAGMENTSHADER] on line 9: too large to open: the file is " +
                                                    c.size + "\n");
        EXPECT_LT(after.readBytes - before.readBytes, uint64_t(64) << 10) << "the file was read";
    }

    // The effect file itself.
    const std::string effectAtLimit = Write("at_limit.jex", effectLimit, EffectNaming("FILE", atLimit));
    const std::string effectOverLimit = Write("over_limit.jex", effectLimit + 1, EffectNaming("FILE", atLimit));
    const struct
    {
        std::string file;
        const char* size;
    } effects[] = {
        {effectAtLimit, nullptr},
        {effectOverLimit, "4.00 MiB (4194305 bytes)"},
        {sparse, "1.00 GiB (1073741824 bytes)"},
    };
    for (const auto& c : effects)
    {
        SCOPED_TRACE(c.file);
        CMOXTJEXParser parser;
        CMOXTString message;
        const uint32_t result = parser.ParseFromFile(c.file.c_str(), &message);
        if (!c.size)
        {
            EXPECT_EQ(result, 0u) << message.c_str();
            continue;
        }
        EXPECT_EQ(result, 1u);
        EXPECT_EQ(std::string(message.c_str()),
                  "Unable to open file " + c.file + ": too large to open: the file is " + c.size);
    }
}

