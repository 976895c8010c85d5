#pragma once

#include "toolkit/MOXTArray.h"
#include "toolkit/MOXTHash.h"
#include "toolkit/MOXTJEXParserEffect.h"
#include "toolkit/MOXTJEXParserShader.h"
#include "toolkit/MOXTJEXParserTexture.h"
#include "toolkit/MOXTJEXRenderPass.h"
#include "toolkit/MOXTSkipGraphRoot.h"
#include "toolkit/MOXTString.h"
#include "toolkit/MOXTStringHash.h"

#include <cstdint>
#include <string>

class CMOXTJEXParserReadContext;

/**
 * Reader of the sectioned JEX text effect format into plain records: header texts, textures and
 * render targets, vertex and fragment shaders, effects and render passes, with the order in which
 * the render passes must be drawn.
 *
 * Reading operations return 0 on success and 1 on failure, with one message (naming the section and
 * line) in the caller's error text. A parser is used by one thread at a time; any number of parsers
 * may run at once on different threads, as nothing is shared between them. Records keep their
 * addresses for the parser's life, also when a later parse on the same parser adds to the lists.
 */
class CMOXTJEXParser
{
public:
    /** Width or height of a render target that follows the viewport's size. */
    static constexpr uint32_t VIEWPORT_SIZE = 0xAAAA;
    /** Most lines a text may have. */
    static constexpr unsigned int MAX_LINES = 5000;

    CMOXTJEXParser();
    ~CMOXTJEXParser();

    CMOXTJEXParser(const CMOXTJEXParser&) = delete;
    CMOXTJEXParser& operator=(const CMOXTJEXParser&) = delete;

    /** The most bytes an effect file read from disk may have (4 MiB); a larger one is refused
     *  before it is read. */
    static uint64_t EffectFileSizeLimit();
    /** The most bytes a shader or binary shader file an effect names may have (2 MiB, what a tab
     *  of the editor opens); a larger one is refused before it is read. */
    static uint64_t ShaderFileSizeLimit();

    /**
     * Reads the file through CMOXTResourceFile (disk first, then the memory-file registry), remembers
     * its name for GetJEXFileName and parses its bytes. The names its FILE and BINARYFILE lines give
     * lead from the folder of the file on disk (GetFolder); those of a file of the registry are
     * taken as they are written. 1 with "Unable to open file <name>" when it
     * cannot be opened, followed by ": not a regular file" when the name leads to a folder, pipe or
     * device, or by the reason a file over EffectFileSizeLimit() or one memory cannot hold was refused
     * (": too large to open: the file is ..." with its size).
     */
    uint32_t ParseFromFile(const char* fileName, CMOXTString* error);
    /** Parses a NUL-terminated text of at most maxLines lines; a null text gives 1 without a
     *  message. A text the program made from a file of MAX_LINES lines (an effect whose fragment
     *  shader was replaced) is given the lines it added. folder is the folder of the file the
     *  text is of, from which the names of its FILE and BINARYFILE lines lead (made absolute
     *  once, as the kernel does); empty for a text of no file on disk, whose names are taken as
     *  they are written. */
    uint32_t ParseFromMemory(const char* text, CMOXTString* error, unsigned maxLines = MAX_LINES,
                             const std::string& folder = std::string());

    /** The folder the names of the last parse led from (absolute), or empty: see ParseFromMemory. */
    const std::string& GetFolder() const { return m_Folder; }

    /**
     * The file a name written in an effect leads to from folder: an absolute name as it stands,
     * a relative one after the folder, with '\' taken as a folder separator where the name as
     * written names nothing (MOXTResolveFolderSeparators), tidied as the kernel resolves it
     * (MOXTKernelPath). With an empty folder, the name with its separators so resolved only.
     */
    static std::string NamePath(const std::string& folder, const std::string& name);
    /** The folder the names in the effect file at path lead from: the folder where the file
     *  lies, an effect file that is a link followed to the file it leads to (MOXTNamesFolder). */
    static std::string FolderOf(const std::string& path);

    /** Tabs and line feeds to spaces, leading and trailing spaces removed, runs of spaces collapsed. */
    static void ReduceWhitespace(char* line);
    /** Index of the first stored line at or after startLine equal to "[/" + tagName + "]". */
    bool GetEndTag(const char* tagName, int startLine, int* endLine) const;
    /**
     * The text after the delimiter's first character up to the next space, where the delimiter follows
     * the first occurrence of parameter in text before the next space; empty otherwise.
     */
    static CMOXTString FindParameter(char* text, const CMOXTString& parameter, const CMOXTString& delimiter);

    const CMOXTString& GetVersion() const { return m_Version; }
    const CMOXTString& GetDescription() const { return m_Description; }
    const CMOXTString& GetCopyright() const { return m_Copyright; }

    /** Read access by index, without range checks. */
    unsigned int GetNumberEffects() const { return m_Effects.GetSize(); }
    SMOXTJEXParserEffect& GetEffect(unsigned int i) { return *m_Effects[i]; }
    const SMOXTJEXParserEffect& GetEffect(unsigned int i) const { return *m_Effects[i]; }
    unsigned int GetNumberVertexShaders() const { return m_VertexShaders.GetSize(); }
    SMOXTJEXParserShader& GetVertexShader(unsigned int i) { return *m_VertexShaders[i]; }
    const SMOXTJEXParserShader& GetVertexShader(unsigned int i) const { return *m_VertexShaders[i]; }
    unsigned int GetNumberFragmentShaders() const { return m_FragmentShaders.GetSize(); }
    SMOXTJEXParserShader& GetFragmentShader(unsigned int i) { return *m_FragmentShaders[i]; }
    const SMOXTJEXParserShader& GetFragmentShader(unsigned int i) const { return *m_FragmentShaders[i]; }
    unsigned int GetNumberTextures() const { return m_Textures.GetSize(); }
    SMOXTJEXParserTexture& GetTexture(unsigned int i) { return *m_Textures[i]; }
    const SMOXTJEXParserTexture& GetTexture(unsigned int i) const { return *m_Textures[i]; }
    unsigned int GetNumberRenderPasses() const { return m_RenderPasses.GetSize(); }
    SMOXTJEXRenderPass& GetRenderPass(unsigned int i) { return *m_RenderPasses[i]; }
    const SMOXTJEXRenderPass& GetRenderPass(unsigned int i) const { return *m_RenderPasses[i]; }
    /** The name given to the last ParseFromFile. */
    const CMOXTString& GetJEXFileName() const { return m_FileName; }
    /** Names of the render passes that some effect draws into, in render-pass order. */
    const CMOXTArray<CMOXTString>& GetPostProcessNames() const { return m_PostProcessNames; }

    /** Index of the first effect whose name has name's hash; -1 for the empty name or none. */
    int FindEffectByName(const CMOXTStringHash& name) const;
    /** Index of the first texture whose name has name's hash; -1 for the empty name or none. */
    int FindTextureByName(const CMOXTStringHash& name) const;
    /** Position of the first TEXTURE line of effect effectIndex with name's hash; -1 when none. */
    int FindTextureIndex(const CMOXTStringHash& name, unsigned effectIndex) const;

    /** Stores the size when both are non-zero (true); otherwise changes nothing (false). */
    bool SetViewportSize(unsigned width, unsigned height);
    unsigned GetViewportWidth() const { return m_uiViewportWidth; }
    unsigned GetViewportHeight() const { return m_uiViewportHeight; }

    /**
     * Links every render pass to the first effect whose TARGET line names it, checks the buffer type
     * against the pass's surface, lists the post-process names and builds the dependency graph. False
     * with a message on a surface mismatch or when render passes need each other in a cycle.
     */
    bool DetermineRenderPassDependencies(CMOXTString* error);
    /**
     * For the effect named by the first entry of effectNames, appends the passes it depends on, each
     * after the passes it needs and each once, ending with the effect's own pass when it draws into
     * one. passes must be empty. False for an empty or unknown name or a non-empty passes list.
     */
    bool RetrieveRenderPassDependencies(CMOXTArray<SMOXTJEXRenderPass*>& passes,
                                        CMOXTArray<CMOXTStringHash>& effectNames);
    /** The render-pass dependency graph of the last completed parse. */
    const CMOXTSkipGraphRoot<SMOXTJEXRenderPass*>& GetRenderPassGraph() const { return m_RenderPassGraph; }

private:
    /** Section dispatch and final checks over the stored lines. */
    bool Parse(CMOXTString* error);
    bool ParseHeader(int tagLine, int endLine, CMOXTString* error);
    bool ParseTextures(int tagLine, int endLine, CMOXTString* error);
    bool ParseTexture(int tagLine, int endLine, CMOXTString* error);
    bool ParseTarget(int tagLine, int endLine, CMOXTString* error);
    bool ParseGenericSurface(int tagLine, int endLine, SMOXTJEXParserTexture& texture,
                             CMOXTArray<CMOXTHash>& handled, const char* blockName, CMOXTString* error);
    bool ParseTextureFlags(const char* valueText, uint32_t* const* fields, unsigned fieldCount,
                           const char* const* names, unsigned nameCount, CMOXTString* error, int line,
                           const char* blockName);
    bool ReadStringToken(char* valueText, CMOXTString& value, CMOXTString* error, int line,
                         const char* blockName);
    bool ParseShader(int tagLine, int endLine, CMOXTString* error, SMOXTJEXParserShader& shader,
                     const char* sectionName);
    bool ParseEffect(SMOXTJEXParserEffect& effect, int tagLine, int endLine, CMOXTString* error);
    bool ParseSemantic(SMOXTJEXParserSemantic& semantic, int line, CMOXTString* error);

    /** Splits line text into words; the position belongs to this parser, so parses on other threads never
     * meet. */
    char* NextWord(char* text, const char* delimiters);

    const char* Line(int i) const;
    int LineNumber(int i) const;
    unsigned NumLines() const;

    CMOXTString m_Version;
    CMOXTString m_Description;
    CMOXTString m_Copyright;
    CMOXTArrayManagedPointers<SMOXTJEXParserTexture> m_Textures;
    CMOXTArrayManagedPointers<SMOXTJEXParserShader> m_FragmentShaders;
    CMOXTArrayManagedPointers<SMOXTJEXParserShader> m_VertexShaders;
    CMOXTArrayManagedPointers<SMOXTJEXParserEffect> m_Effects;
    CMOXTArrayManagedPointers<SMOXTJEXRenderPass> m_RenderPasses;
    CMOXTString m_FileName;
    std::string m_Folder;
    CMOXTJEXParserReadContext* m_pReadContext;
    CMOXTArray<CMOXTString> m_PostProcessNames;
    unsigned m_uiViewportWidth;
    unsigned m_uiViewportHeight;
    CMOXTSkipGraphRoot<SMOXTJEXRenderPass*> m_RenderPassGraph;

    char* m_pszWordPosition;
};
