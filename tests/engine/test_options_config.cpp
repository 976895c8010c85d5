#include "support/options_fixture.h"

#include "engine/COptions.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

using namespace optionsfixture;
using O = COptionsData;

namespace
{

class OptionsConfig : public ::testing::Test
{
protected:
    std::string File(const std::string& name) const { return m_home.path() + "/" + name; }

    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }

    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void Item(std::string& out, uint32_t tag, const std::string& payload)
    {
        uint32_t words[2] = {tag, static_cast<uint32_t>(payload.size())};
        for (uint32_t w : words)
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
        out += payload;
    }

    // A KIV file made byte by byte: the version, a history and an options text stored
    // exactly as given (no NUL unless the text has one), then an empty scene block.
    static std::string HandMadeKIV(const std::string& options, const std::string& history)
    {
        std::string f;
        Item(f, 1000, std::string("AB.KIV.2.0", 11));
        Item(f, 1003, history);
        Item(f, 1002, options);
        Item(f, 1001, "");
        Item(f, 0x800003E9u, "");
        return f;
    }

    // A text of total bytes: "cS=1", then one long line that crosses the cut at
    // c_textLimit and, when there is room, "cS=0" beyond it.
    static std::string Overlong(size_t total)
    {
        std::string text = "cS=1\nsMergeSrc=";
        std::string tail = total > COptions::c_textLimit + 16 ? "\ncS=0\n" : "";
        text += std::string(total - text.size() - tail.size(), 'a');
        return text + tail;
    }
    static constexpr size_t c_keptValue = COptions::c_textLimit - 5 - 10;

    TempHome m_home;
};

} // namespace

TEST_F(OptionsConfig, HeaderFileBetweenMarkers)
{
    struct Row
    {
        const char* what;
        std::string content;
        unsigned count;
        int coordSystem;
    };
    const Row rows[] = {
        {"markers", "// options\n\tExpOpt{\ncS=1\nbMerge=1\n\t}ExpOpt\ncS=0\n", 2, 1},
        {"CRLF lines", "\tExpOpt{\r\ncS=0\r\nuiBoneLimit=3\r\n\t}ExpOpt\r\n", 2, 0},
        {"end marker at the end of the file", "\tExpOpt{\ncS=1\n\t}ExpOpt", 1, 1},
        {"no end marker", "\tExpOpt{\ncS=1\n", 0, 2},
        {"no start marker", "cS=1\n\t}ExpOpt\n", 0, 2},
        {"markers must be whole lines", "  \tExpOpt{\ncS=1\n\t}ExpOpt\n", 0, 2},
        {"empty block", "\tExpOpt{\n\t}ExpOpt\n", 0, 2},
    };
    for (const Row& r : rows)
    {
        Write(File("opts.h"), r.content);
        COptions o;
        EXPECT_EQ(o.ReadConfig(File("opts.h").c_str()), r.count) << r.what;
        EXPECT_EQ(o.GetOption(O::eCoordSystem), r.coordSystem) << r.what;
    }
    // Lines inside the block longer than one read piece arrive whole.
    std::string longValue(30000, 'p');
    Write(File("long.H"), "\tExpOpt{\nsClPostArgs=" + longValue + "\n\t}ExpOpt\n");
    COptions o;
    EXPECT_EQ(o.ReadConfig(File("long.H").c_str()), 1u);
    EXPECT_EQ(o.GetOption(O::eClPostArgs), longValue);
}

TEST_F(OptionsConfig, OptionsOfAKIVFileWrittenByTheWriterReadBackEqual)
{
    COptions written;
    ChangeEverything(written);
    CMOXTModelKIV scene;
    ASSERT_EQ(scene.SaveKIV(File("scene.kiv").c_str(), written.ToString().c_str(), "Exported by a test"), 0);

    COptions read;
    EXPECT_EQ(read.ReadConfig(File("scene.kiv").c_str()), 91u);
    EXPECT_TRUE(read == written) << read.ToString();

    // The extension is compared without regard to case.
    std::rename(File("scene.kiv").c_str(), File("scene.KIV").c_str());
    COptions upper;
    EXPECT_EQ(upper.ReadConfig(File("scene.KIV").c_str()), 91u);
    EXPECT_TRUE(upper == written);

    // A file without stored options, and a missing file, read nothing.
    ASSERT_EQ(scene.SaveKIV(File("bare.kiv").c_str(), nullptr, "history only"), 0);
    COptions none;
    none.SetOption(O::eExportVisible, true);
    EXPECT_EQ(none.ReadConfig(File("bare.kiv").c_str()), 0u);
    EXPECT_EQ(none.ReadConfig(File("missing.kiv").c_str()), 0u);
    EXPECT_TRUE(none.GetOption(O::eExportVisible)) << "nothing applied, nothing forced";
}

TEST_F(OptionsConfig, OverlongTextsAreCutAtTheLimit)
{
    // Texts of 10240 bytes and more, stored without a terminating NUL in the KIV
    // file (and followed by other bytes), or as a plain file.
    for (size_t total : {size_t(10240), size_t(20000)})
    {
        SCOPED_TRACE(total);
        std::string text = Overlong(total);
        Write(File("big.kiv"), HandMadeKIV(text, std::string(total, 'h')));
        Write(File("big.txt"), text);
        for (const char* name : {"big.kiv", "big.txt"})
        {
            COptions o;
            EXPECT_EQ(o.ReadConfig(File(name).c_str()), 2u) << name;
            EXPECT_EQ(o.GetOption(O::eCoordSystem), 1) << name;
            EXPECT_EQ(o.GetOption(O::eMergeSrc).size(), c_keptValue) << name;
        }
    }
    // A text of exactly the limit is taken whole.
    std::string exact = "cS=0\nsMergeSrc=" + std::string(COptions::c_textLimit - 16, 'b') + "\n";
    ASSERT_EQ(exact.size(), COptions::c_textLimit);
    Write(File("exact.kiv"), HandMadeKIV(exact, "h"));
    COptions o;
    EXPECT_EQ(o.ReadConfig(File("exact.kiv").c_str()), 2u);
    EXPECT_EQ(o.GetOption(O::eMergeSrc).size(), COptions::c_textLimit - 16);
}

TEST_F(OptionsConfig, OtherKindsAndPaths)
{
    Write(File("opts.plist"), "cS=1\n");
    Write(File("opts.txt"), std::string("cS=1\nbMerge=1\n\0cS=0\n", 20));
    Write(File("empty.cfg"), "");
    Write(File("noext"), "cS=1\n");
    mkdir(File("dir.d").c_str(), 0700);
    Write(File("dir.d/options"), "cS=0\n");

    COptions o;
    EXPECT_EQ(o.ReadConfig(File("opts.plist").c_str()), 0u);
    EXPECT_EQ(o.ReadConfig(File("empty.cfg").c_str()), 0u);
    EXPECT_EQ(o.ReadConfig(File("noext").c_str()), 0u);
    EXPECT_EQ(o.ReadConfig(File("absent.txt").c_str()), 0u);
    EXPECT_EQ(o.ReadConfig(m_home.path().c_str()), 0u) << "a folder reads as unreadable";
    EXPECT_EQ(o.ReadConfig(nullptr), 0u);
    EXPECT_EQ(o.GetOption(O::eCoordSystem), 2);

    // The text ends at its first NUL.
    EXPECT_EQ(o.ReadConfig(File("opts.txt").c_str()), 2u);
    EXPECT_EQ(o.GetOption(O::eCoordSystem), 1);
    // The extension is whatever follows the last dot, even across a folder name.
    EXPECT_EQ(o.ReadConfig(File("dir.d/options").c_str()), 1u);
    EXPECT_EQ(o.GetOption(O::eCoordSystem), 0);
}

TEST_F(OptionsConfig, WrittenConfigReadsBackEqual)
{
    COptions written;
    ChangeEverything(written);
    ASSERT_TRUE(written.WriteConfig(File("out.cfg").c_str()));
    EXPECT_EQ(ReadAll(File("out.cfg")), written.ToString());
    COptions read;
    EXPECT_EQ(read.ReadConfig(File("out.cfg").c_str()), 91u);
    EXPECT_TRUE(read == written);

    EXPECT_FALSE(written.WriteConfig(nullptr));
    EXPECT_FALSE(written.WriteConfig(File("no/such/folder.cfg").c_str()));
    // A write that does not reach the disk is a failure.
    EXPECT_FALSE(written.WriteConfig("/dev/full"));
}

TEST_F(OptionsConfig, AssignmentAndDefaults)
{
    COptionsData source;
    ChangeEverything(source);
    source.SetOption(O::eBoneWeights, CVectorOpt::eEnable, 0xF8u);
    COptions o;
    COptions& same = (o = source);
    EXPECT_EQ(&same, &o);
    EXPECT_EQ(o.GetOption(O::eBoneWeights, CVectorOpt::eEnable), 0x808u);
    EXPECT_EQ(o.GetOption(O::eTextureSize), 104);
    o.ConfigDefault();
    EXPECT_TRUE(o == COptions());
    EXPECT_TRUE(COptions() == COptionsData());
}
