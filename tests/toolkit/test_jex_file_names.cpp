// The shader files an effect names lead from the effect's own folder: the one the effect file lies
// in, or the one given with its text, never the process's current folder.

#include "toolkit/MOXTJEXParser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

class ScratchFolder
{
public:
    ScratchFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/jexnames-XXXXXX";
        if (::mkdtemp(&pattern[0]))
        {
            // Named as the kernel names it, so paths read back compare as text.
            char* real = ::realpath(pattern.c_str(), nullptr);
            m_path = real ? real : pattern;
            std::free(real);
        }
    }
    ~ScratchFolder()
    {
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

void MakeFolder(const std::string& path)
{
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i)
        if (i == path.size() || (path[i] == '/' && i > 0))
        {
            partial = path.substr(0, i);
            ::mkdir(partial.c_str(), 0755);
        }
}

// The current folder as it was, put back however the test ends.
struct CurrentFolderBack
{
    std::string path;
    CurrentFolderBack()
    {
        char buffer[PATH_MAX];
        path = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
    }
    ~CurrentFolderBack() { (void)::chdir(path.c_str()); }
};

const std::string c_tail = "[FRAGMENTSHADER]\nNAME f\n[GLSL_CODE]\nvoid main() {}\n[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
                           "[EFFECT]\nNAME e\nVERTEXSHADER v\nFRAGMENTSHADER f\n[/EFFECT]\n";

std::string VertexWith(const std::string& body)
{
    return "[VERTEXSHADER]\nNAME v\n" + body + "[/VERTEXSHADER]\n" + c_tail;
}

} // namespace

// What each entry reads, from the folder given with the text: names in shader sections lead from
// it, a name inside a code block or a texture's is no shader file, a name nothing is at says
// which file it looked for, an absolute name stands as written.
TEST(JEXFileNames, NamesLeadFromTheFolderGiven)
{
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.Path().empty());
    const std::string folder = scratch.Path() + "/fx";
    MakeFolder(folder + "/sub");
    Write(folder + "/a.vsh", "from the folder");
    Write(folder + "/sub/b.vsh", "from sub");
    // A decoy of the same name in the current folder.
    const std::string current = scratch.Path() + "/current";
    MakeFolder(current + "/sub");
    Write(current + "/a.vsh", "decoy");
    Write(current + "/sub/b.vsh", "decoy");
    Write(current + "/missing.vsh", "decoy");
    CurrentFolderBack back;
    ASSERT_EQ(::chdir(current.c_str()), 0);

    const struct
    {
        const char* what;
        std::string text;
        std::string error;    // empty: parsed
        std::string code;     // the vertex shader's code
        std::string filePath; // the file it was read from
        std::string binaryPath;
    } cases[] = {
        {"a bare name", VertexWith("FILE a.vsh\n"), "", "from the folder", folder + "/a.vsh", ""},
        {"a name in a sub-folder, blanks and a comment around it",
         VertexWith("\tFILE   sub/b.vsh  // beside the effect\r\n"), "", "from sub", folder + "/sub/b.vsh", ""},
        {"a name written on Windows", VertexWith("FILE sub\\b.vsh\n"), "", "from sub", folder + "/sub/b.vsh", ""},
        {"a binary file beside inline code",
         VertexWith("[GLSL_CODE]\ncode\n[/GLSL_CODE]\nBINARYFILE a.vsh\n"), "", "code\n", "", folder + "/a.vsh"},
        {"FILE inside a code block is code", VertexWith("[GLSL_CODE]\nFILE a.vsh\n[/GLSL_CODE]\n"), "",
         "FILE a.vsh\n", "", ""},
        {"an absolute name", VertexWith("FILE " + folder + "/sub/b.vsh\n"), "", "from sub",
         folder + "/sub/b.vsh", ""},
        {"a name nothing is at", VertexWith("FILE missing.vsh\n"),
         "Error loading file '" + folder + "/missing.vsh' in [VERTEXSHADER] on line 3: " + std::strerror(ENOENT) +
             "\n",
         "", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CMOXTJEXParser parser;
        CMOXTString error;
        const uint32_t result =
            parser.ParseFromMemory(c.text.c_str(), &error, CMOXTJEXParser::MAX_LINES, folder + "/");
        const std::string message = error.c_str() ? error.c_str() : "";
        if (!c.error.empty())
        {
            EXPECT_EQ(result, 1u);
            EXPECT_EQ(message, c.error);
            continue;
        }
        ASSERT_EQ(result, 0u) << message;
        EXPECT_EQ(parser.GetFolder(), folder);
        const SMOXTJEXParserShader& shader = parser.GetVertexShader(0);
        EXPECT_EQ(std::string(shader.code ? shader.code : ""), c.code);
        EXPECT_EQ(shader.filePath, c.filePath);
        EXPECT_EQ(shader.binaryFilePath, c.binaryPath);
        if (!c.binaryPath.empty())
        {
            EXPECT_EQ(std::string(shader.binary, shader.binarySize), "from the folder");
        }
    }

    // A texture's name is kept as written: it is no shader file, and the load resolves it.
    CMOXTJEXParser parser;
    const std::string textures = "[TEXTURES]\nFILE base a.png LINEAR-LINEAR-NONE\n[/TEXTURES]\n" + VertexWith("FILE a.vsh\n");
    CMOXTString error;
    ASSERT_EQ(parser.ParseFromMemory(textures.c_str(), &error, CMOXTJEXParser::MAX_LINES, folder), 0u)
        << error.c_str();
    ASSERT_EQ(parser.GetNumberTextures(), 1u);
    EXPECT_EQ(parser.GetTexture(0).fileName.String().c_str(), std::string("a.png"));

    // Without a folder, a text of no file takes its names as written.
    CMOXTJEXParser loose;
    const std::string text = VertexWith("FILE a.vsh\n");
    ASSERT_EQ(loose.ParseFromMemory(text.c_str(), &error), 0u) << error.c_str();
    EXPECT_EQ(std::string(loose.GetVertexShader(0).code), "decoy");
}

// An effect file read by its path finds its names beside itself, from any current folder, by a
// relative path and through a link to the file too; a copy of the names in the current folder or
// beside the link is never read.
TEST(JEXFileNames, AnEffectFileReadsTheFilesBesideItself)
{
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.Path().empty());
    const std::string day = scratch.Path() + "/day";
    MakeFolder(day + "/shaders");
    Write(day + "/shaders/day.vsh", "day's own");
    Write(day + "/day.jex", VertexWith("FILE shaders/day.vsh\n"));
    const std::string copy = scratch.Path() + "/copy";
    MakeFolder(copy + "/shaders");
    Write(copy + "/shaders/day.vsh", "decoy");
    // An effect file that is a link to the effect, beside the decoy: the file it leads to is read.
    ASSERT_EQ(::symlink("../day/day.jex", (copy + "/link.jex").c_str()), 0);

    CurrentFolderBack back;
    for (const std::string& current : {copy, std::string("/"), day})
        for (const std::string& name :
             {day + "/day.jex", std::string("../day/day.jex"), copy + "/link.jex", std::string("link.jex")})
        {
            if (name[0] != '/' && current != copy)
                continue;
            SCOPED_TRACE(current + " " + name);
            ASSERT_EQ(::chdir(current.c_str()), 0);
            CMOXTJEXParser parser;
            CMOXTString error;
            ASSERT_EQ(parser.ParseFromFile(name.c_str(), &error), 0u) << error.c_str();
            EXPECT_EQ(parser.GetFolder(), day);
            EXPECT_EQ(std::string(parser.GetVertexShader(0).code), "day's own");
            EXPECT_EQ(parser.GetVertexShader(0).filePath, day + "/shaders/day.vsh");
            EXPECT_EQ(std::string(parser.GetVertexShader(0).fileName), "shaders/day.vsh");
        }

    // Gone from beside the effect, the name is not looked for anywhere else, and the message
    // names the file that was looked for.
    ASSERT_EQ(::chdir(copy.c_str()), 0);
    ASSERT_EQ(::unlink((day + "/shaders/day.vsh").c_str()), 0);
    CMOXTJEXParser parser;
    CMOXTString error;
    EXPECT_EQ(parser.ParseFromFile((day + "/day.jex").c_str(), &error), 1u);
    EXPECT_EQ(std::string(error.c_str()), "Error loading file '" + day +
                                              "/shaders/day.vsh' in [VERTEXSHADER] on line 3: " +
                                              std::strerror(ENOENT) + "\n");
}

// The names lead as the kernel opens them from the folder: ".." after a folder that is a link is
// the parent of the folder the link leads to, the folder may be given through the link and "..",
// or relative to the current folder; and a folder whose path holds a line feed, runs of blanks or
// "//" reads as any other.
TEST(JEXFileNames, NamesLeadAsTheKernelOpensThem)
{
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.Path().empty());
    const std::string root = scratch.Path();
    MakeFolder(root + "/real/inner");
    MakeFolder(root + "/fx");
    ASSERT_EQ(::symlink("../real/inner", (root + "/fx/in").c_str()), 0);
    Write(root + "/real/a.vsh", "kernel");
    Write(root + "/fx/a.vsh", "tidied");
    const std::string text = VertexWith("FILE in/../a.vsh\n");

    CurrentFolderBack back;
    ASSERT_EQ(::chdir(root.c_str()), 0);
    for (const std::string& folder : {root + "/fx", root + "/fx/", root + "/fx/in/../../fx", std::string("fx")})
    {
        SCOPED_TRACE(folder);
        CMOXTJEXParser parser;
        CMOXTString error;
        ASSERT_EQ(parser.ParseFromMemory(text.c_str(), &error, CMOXTJEXParser::MAX_LINES, folder), 0u)
            << error.c_str();
        EXPECT_EQ(std::string(parser.GetVertexShader(0).code), "kernel");
        EXPECT_EQ(parser.GetVertexShader(0).filePath, root + "/real/a.vsh");
    }

    const std::string deep = std::string(200, 'd') + "/" + std::string(200, 'e') + "/" + std::string(200, 'f');
    for (const std::string& name : {std::string("ef\nfect"), std::string("two  blanks"), std::string("a//b"), deep})
    {
        SCOPED_TRACE(name);
        const std::string folder = root + "/" + name;
        MakeFolder(folder + "/sub");
        Write(folder + "/sub/shader.vsh", "odd folder");
        Write(folder + "/effect.jex", VertexWith("FILE sub/shader.vsh\n"));
        CMOXTJEXParser parser;
        CMOXTString error;
        ASSERT_EQ(parser.ParseFromFile((folder + "/effect.jex").c_str(), &error), 0u) << error.c_str();
        EXPECT_EQ(std::string(parser.GetVertexShader(0).code), "odd folder");
    }
}

// A shader file that cannot be read is named by the path it was looked for as, whatever the
// reason, so the row says which file it is: the effect's folder and the name as the kernel takes
// it, a name written on Windows resolved, the reason after it.
TEST(JEXFileNames, AShaderFileThatCannotBeReadIsNamedByThePathLookedFor)
{
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.Path().empty());
    const std::string folder = scratch.Path() + "/fx";
    MakeFolder(folder + "/shaders/folder.vsh");
    const std::string big = folder + "/shaders/big.vsh";
    Write(big, "void main() {}\n");
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(CMOXTJEXParser::ShaderFileSizeLimit() + 1)), 0);
    ASSERT_EQ(::mkfifo((folder + "/shaders/pipe.vsh").c_str(), 0600), 0);
    Write(folder + "/shaders/locked.vsh", "void main() {}\n");
    ASSERT_EQ(::chmod((folder + "/shaders/locked.vsh").c_str(), 0), 0);
    // A current folder holding files of every name: none of them is read or named.
    const std::string current = scratch.Path() + "/current";
    MakeFolder(current + "/shaders");
    for (const char* name : {"missing.vsh", "big.vsh", "folder.vsh", "pipe.vsh", "locked.vsh"})
        Write(current + "/shaders/" + name, "void main() {}\n");
    CurrentFolderBack back;
    ASSERT_EQ(::chdir(current.c_str()), 0);

    const struct
    {
        const char* what;
        std::string written;
        std::string looked;
        std::string reason; ///< how the reason begins
    } cases[] = {
        {"missing", "shaders/missing.vsh", folder + "/shaders/missing.vsh", std::strerror(ENOENT)},
        {"too large", "shaders/big.vsh", big, "too large to open: the file is 2.00 MiB"},
        {"too large, written on Windows", "shaders\\big.vsh", big, "too large to open"},
        {"too large, through ..", "shaders/../shaders/big.vsh", big, "too large to open"},
        {"a folder", "shaders/folder.vsh", folder + "/shaders/folder.vsh", std::strerror(EISDIR)},
        {"a pipe", "shaders/pipe.vsh", folder + "/shaders/pipe.vsh", "not a regular file"},
        {"unreadable", "shaders/locked.vsh", folder + "/shaders/locked.vsh", std::strerror(EACCES)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Whoever may read any file (root) reads the locked one: nothing to refuse.
        if (std::string(c.what) == "unreadable" && ::access(c.looked.c_str(), R_OK) == 0)
            continue;
        Write(folder + "/day.jex", VertexWith("FILE " + c.written + "\n"));
        for (const bool fromFile : {true, false})
        {
            SCOPED_TRACE(fromFile ? "the effect's load" : "a compile of the effect's text");
            CMOXTJEXParser parser;
            CMOXTString error;
            const uint32_t result =
                fromFile ? parser.ParseFromFile((folder + "/day.jex").c_str(), &error)
                         : parser.ParseFromMemory(VertexWith("FILE " + c.written + "\n").c_str(), &error,
                                                  CMOXTJEXParser::MAX_LINES, folder);
            EXPECT_EQ(result, 1u);
            const std::string message = error.c_str() ? error.c_str() : "";
            const std::string head = "Error loading file '" + c.looked + "' in [VERTEXSHADER] on line 3: ";
            EXPECT_EQ(message.substr(0, head.size()), head) << message;
            const std::string reason = message.size() > head.size() ? message.substr(head.size()) : "";
            EXPECT_GT(reason.size(), 1u) << "a reason is given: " << message;
            EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << message;
        }
    }
}
