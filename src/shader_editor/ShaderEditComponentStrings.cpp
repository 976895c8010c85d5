/*
 * Turns a table of English literals into lookup tables for three string types. At compile time the
 * literals are packed into one character block with an offset per text; at run time Fill turns the
 * offsets into pointers and converts each text to a toolkit string and a QString. Each lookup
 * first passes EnsureInitialised, and the text lookups then map id and current language to a slot
 * through Index. The tables are static and shared by all threads, so a mutex and an atomic flag
 * let one thread fill them before others read.
 */
#include "shader_editor/ShaderEditComponentStrings.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace
{
// The English texts in id order. "\n" is a line break inside a text; the
// typographic quotes of text 115 are spelt out as UTF-8 bytes.
// clang-format off
constexpr const char* c_englishTexts[] = {
    /*   0 */ "All files",
    /*   1 */ "All supported formats",
    /*   2 */ "GLSL",
    /*   3 */ "GLSL ES",
    /*   4 */ "HLSL",
    /*   5 */ "OpenCL",
    /*   6 */ "Author:",
    /*   7 */ "Background colour:",
    /*   8 */ "Bold",
    /*   9 */ "Browse...",
    /*  10 */ "Cancel",
    /*  11 */ "Code Elements",
    /*  12 */ "Colour compiler output",
    /*  13 */ "No compiler specified.",
    /*  14 */ "The compiler failed to execute. The shell environment returned an error while launching the "
              "process.",
    /*  15 */ "ERROR: The compiler returned a critical error. Please check that the command line arguments "
              "are valid.",
    /*  16 */ "Language:",
    /*  17 */ "The compiler specified is not executable. Please check that the permissions are correct.",
    /*  18 */ "Compiler Output",
    /*  19 */ "The compiler specified is unrecognised. Failed to parse the argument specification.",
    /*  20 */ "The compiler specified does not exist. Please check the path is correct.",
    /*  21 */ "The compiler core and revision used for this compile.",
    /*  22 */ "Version:",
    /*  23 */ "Compiler:",
    /*  24 */ "Compile failed.",
    /*  25 */ "Compile succeeded.",
    /*  26 */ "Compute Shader",
    /*  27 */ "Cursor Matcing",
    /*  28 */ "Custom Compiler",
    /*  29 */ "Defaults",
    /*  30 */ "Warning",
    /*  31 */ "No row was selected, reset all values?",
    /*  32 */ "NEWDEFINE",
    /*  33 */ "Defines Override",
    /*  34 */ "Description:",
    /*  35 */ "Effect Name:",
    /*  36 */ "Empty File",
    /*  37 */ "Emulated Cycles (Worst Case):",
    /*  38 */ "Emulated Cycles:",
    /*  39 */ "An estimation after compilation optimizations of the number of cycles.",
    /*  40 */ "An estimation after compilation optimizations of the number of cycles for all shaders in "
              "this file.",
    /*  41 */ "Emulated Cycle Total:",
    /*  42 */ "An estimation after compilation optimizations of the number of cycles when all conditional "
              "branches succeed and are processed.",
    /*  43 */ "Enable cursor matching",
    /*  44 */ "Error colour:",
    /*  45 */ "Error while reading file:",
    /*  46 */ "ERROR: Failed to execute compiler. Please check the path is valid.",
    /*  47 */ "ERROR: Failed to execute compiler. The shell environment reported 'execution failed'.",
    /*  48 */ "ERROR: The compiler timed-out while attempting to compile the source and was forcibly killed.",
    /*  49 */ "ERROR: The compiler caused an access violation and was terminated.",
    /*  50 */ "ERROR: The compiler caused an unknown error while executing and was terminated.",
    /*  51 */ "ERROR: Failed to fork process.",
    /*  52 */ "Error while parsing JEX:",
    /*  53 */ "This file has been deleted and doesn't exist anymore.\n\nDo you want to keep this file in "
              "the editor?",
    /*  54 */ "A blank compute shader for use with OpenGL ES 3.1.\n\n\n\nBackground compilation is enabled "
              "for this type.",
    /*  55 */ "A blank fragment shader for use with OpenGL ES 2.0, 3.0 or 3.1.\n\nBackground compilation is "
              "enabled for this type.",
    /*  56 */ "A blank geometry shader for use with OpenGL ES 3.2 or 3.1 with Android Extension "
              "Pack.\n\nBackground compilation is enabled for this type.",
    /*  57 */ "A basic template for a Talvora Effect file for use with OpenGL ES 2.0, 3.0 or "
              "3.1.\n\nBackground compilation is enabled for this type.",
    /*  58 */ "A blank tessellation control shader for use with OpenGL ES 3.2 or 3.1 with Android Extension "
              "Pack.\n\nBackground compilation is enabled for this type.",
    /*  59 */ "A blank tessellation evaluation shader for use with OpenGL ES 3.2 or 3.1 with Android "
              "Extension Pack.\n\nBackground compilation is enabled for this type.",
    /*  60 */ "A blank vertex shader for use with OpenGL ES 2.0, 3.0 or 3.1.\n\nBackground compilation is "
              "enabled for this type.",
    /*  61 */ "A blank fragment shader for use with 'desktop' OpenGL.",
    /*  62 */ "A basic template for a Talvora Effect file for use with 'desktop' OpenGL.",
    /*  63 */ "A blank vertex shader for use with 'desktop' OpenGL.",
    /*  64 */ "A blank fragment shader for use with Microsoft DirectX.",
    /*  65 */ "A blank effect for use with Microsoft DirectX.",
    /*  66 */ "A blank geometry shader for use with Microsoft DirectX.",
    /*  67 */ "A blank vertex shader for use with Microsoft DirectX.",
    /*  68 */ "A blank OpenCL kernel for general-purpose computing.",
    /*  69 */ "A plain text file.",
    /*  70 */ "GLSL ES Compute Shader",
    /*  71 */ "GLSL ES Fragment Shader",
    /*  72 */ "GLSL ES Frame Shader",
    /*  73 */ "GLSL ES Geometry Shader",
    /*  74 */ "Talvora Effect File (GLSL ES)",
    /*  75 */ "GLSL ES Ray Shader",
    /*  76 */ "GLSL ES Tessellation Control Shader",
    /*  77 */ "GLSL ES Tessellation Evaluation Shader",
    /*  78 */ "GLSL ES Vertex Shader",
    /*  79 */ "GLSL Fragment Shader",
    /*  80 */ "Talvora Effect File (GLSL)",
    /*  81 */ "GLSL Vertex Shader",
    /*  82 */ "HLSL Fragment Shader",
    /*  83 */ "HLSL FX File",
    /*  84 */ "HLSL Geometry Shader",
    /*  85 */ "HLSL Vertex Shader",
    /*  86 */ "This file has been modified outside of Quillwork.\n\nDo you want to reload and lose local "
              "changes?",
    /*  87 */ "OpenCL Kernel",
    /*  88 */ "Plain Text",
    /*  89 */ "Find",
    /*  90 */ "Find Results",
    /*  91 */ "Find:",
    /*  92 */ "Finish",
    /*  93 */ "Font colour:",
    /*  94 */ "Font face:",
    /*  95 */ "Font size:",
    /*  96 */ "Fragment Shader",
    /*  97 */ "Geometry Shader",
    /*  98 */ "Global background colour:",
    /*  99 */ "Global cursor colour:",
    /* 100 */ "Number of instructions that can be extracted and performed once per frame rather than once "
              "per use of the shader.",
    /* 101 */ "Global ALU Instructions:",
    /* 102 */ "Compiler Details",
    /* 103 */ "Custom compiler path:",
    /* 104 */ "GLSL Implementation:",
    /* 105 */ "GLSL Preferences",
    /* 106 */ "Highlight find results",
    /* 107 */ "Location for temporary files:",
    /* 108 */ "ERROR: Malformed profile file.",
    /* 109 */ "Matches:",
    /* 110 */ "Match case",
    /* 111 */ "Match whole word",
    /* 112 */ "Method",
    /* 113 */ "New File",
    /* 114 */ "Next",
    /* 115 */ "Number of texture loads that can be pre-fetched; they are "
              "\xE2\x80\x98""independent\xE2\x80\x99"" of the processing of the shader.",
    /* 116 */ "Non-Dependent Texture Loads:",
    /* 117 */ "occurence(s) replaced.",
    /* 118 */ "Kernel",
    /* 119 */ "Options",
    /* 120 */ "The sum of all per-line cycle estimates for all shaders in this file. Not as reliable as "
              "Emulated Cycle Total.",
    /* 121 */ "Per-Line Cycle Estimate Total:",
    /* 122 */ "JEX Preferences",
    /* 123 */ "ERROR: Failed create interprocess pipes.",
    /* 124 */ "Previous",
    /* 125 */ "Number of logical input entities. The number of registers consumed by a primary attribute "
              "will depend on the number of elements and on its precision.",
    /* 126 */ "Primary Attributes Used:",
    /* 127 */ "(read only)",
    /* 128 */ "Regular Expression",
    /* 129 */ "Replace",
    /* 130 */ "Replace All",
    /* 131 */ "Replace With:",
    /* 132 */ "Sample:",
    /* 133 */ "Select Compiler",
    /* 134 */ "Select Directory",
    /* 135 */ "Shader Language Profile:",
    /* 136 */ "Shader Language Version:",
    /* 137 */ "Shader:",
    /* 138 */ "Specific Language Version:",
    /* 139 */ "Supported options:",
    /* 140 */ "Tab",
    /* 141 */ "Tab size:",
    /* 142 */ "Tab space size:",
    /* 143 */ "Extra data storage required to process a shader. Overflowing the storage allocated might "
              "cause degradation in performance.",
    /* 144 */ "Temporary Registers Used:",
    /* 145 */ "Tessellation Control Shader",
    /* 146 */ "Tessellation Evaluation Shader",
    /* 147 */ "Textual",
    /* 148 */ "Textured:",
    /* 149 */ "Texture Filename:",
    /* 150 */ "ERROR: Could not create temporary file. Please check that the temporary directory is "
              "writable.",
    /* 151 */ "Treat tabs as spaces",
    /* 152 */ "Underline",
    /* 153 */ "Unknown",
    /* 154 */ "untitled",
    /* 155 */ "Use Global",
    /* 156 */ "The driver revision used for this compile.",
    /* 157 */ "Vertex Shader",
    /* 158 */ "Warning colour:",
    /* 159 */ "WARNING: It appears that the compiler does not match the source type. This could cause "
              "failures.",
    /* 160 */ "WARNING: Compiler executed successfully but the compiler could not be identified.",
    /* 161 */ "Wrap around",
};
// clang-format on

constexpr std::size_t c_textCount = sizeof(c_englishTexts) / sizeof(c_englishTexts[0]);
// Compares counts only, so two texts in swapped order still compile and show up under each other's
// id. A dropped comma is caught: neighbouring literals join into one, as the two halves of text 14
// do on purpose, and the count comes out one short.
static_assert(c_textCount == CShaderEditComponentStrings::c_numStrings, "one text per id");

// Bytes needed for all texts, each with its terminator. The first three take 9 + 1, 21 + 1 and 4 +
// 1 bytes, 37 together. Bytes are counted, not characters: each typographic quote in text 115 adds
// three.
constexpr std::size_t TextBlockSize()
{
    std::size_t size = 0;
    for (const char* text : c_englishTexts)
    {
        // The loop stops on the NUL without counting it, hence the extra increment after it. Only
        // the local copy of the pointer moves; the table entry stays as it is.
        while (*text++)
            ++size;
        ++size;
    }
    return size;
}

// All texts packed into one block of NUL-terminated strings, with the offset
// of every text's first byte; built by the compiler so the two cannot disagree.
struct STextBlock
{
    // Sized by the same table that BuildTextBlock copies from, so the last terminator lands in the
    // last byte.
    char data[TextBlockSize()];
    // The block is a few kilobytes long, so 32 bits are ample for an offset.
    std::uint32_t offsets[c_textCount];
};

// Copies the texts one after another in id order. Ids 0, 1, 2 and 3 start at offsets 0, 10, 32 and
// 37, each start being the previous one plus that text's length and terminator.
constexpr STextBlock BuildTextBlock()
{
    // The braces zero the whole block; before C++20 a constexpr function may not leave a local
    // variable uninitialised.
    STextBlock block{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < c_textCount; ++i)
    {
        // Recorded before the copy loop moves pos on, so it names the text's first byte.
        block.offsets[i] = static_cast<std::uint32_t>(pos);
        for (const char* text = c_englishTexts[i]; *text; ++text)
            block.data[pos++] = *text;
        // The terminator lets a bare pointer into the block serve as a C string, which is how Fill
        // uses it.
        block.data[pos++] = '\0';
    }
    return block;
}

// Being constexpr forces the build to happen in the compiler, where a write past the end of data
// would be an error instead of a silent overrun. The block has static storage, so pointers into it
// stay valid until the process ends.
constexpr STextBlock c_textBlock = BuildTextBlock();

const char* const CShaderEditComponentStrings_Data = c_textBlock.data;
const std::uint32_t* const CShaderEditComponentStrings_Offsets = c_textBlock.offsets;
const char CShaderEditComponentStrings_LangData[] = "English";
// One offset per language name; with a single language that is the start of the string.
const std::uint32_t CShaderEditComponentStrings_LangOffsets[] = {0};

// The one lock for filling the tables. As a function-local static it is constructed on first use,
// and the language makes that construction safe when several threads arrive together.
std::mutex& FillMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The lookups return references, so their fallback must be an object that outlives the call; a
// temporary would leave the caller with a dangling reference.
const QString c_emptyQt;
const CMOXTString c_emptyMOX;
} // namespace

// The text tables are laid out language by language, c_numStrings slots each, in the order Index
// computes. These pointers stay null until Fill has run.
const char* CShaderEditComponentStrings::m_CStrText[eNumLanguages * c_numStrings] = {};
CMOXTString CShaderEditComponentStrings::m_MOXText[eNumLanguages * c_numStrings];
QString CShaderEditComponentStrings::m_QtText[eNumLanguages * c_numStrings];
const char* CShaderEditComponentStrings::m_LangNameCStrText[eNumLanguages] = {};
CMOXTString CShaderEditComponentStrings::m_LangNameMOXText[eNumLanguages];
QString CShaderEditComponentStrings::m_LangNameQtText[eNumLanguages];
CShaderEditComponentStrings::ELanguages CShaderEditComponentStrings::m_eLang = eEnglish;
std::atomic<bool> CShaderEditComponentStrings::m_bInit{false};

// Converts from m_CStrText and m_LangNameCStrText, so both must be set already. The loop index is
// used as the slot directly, which is right for English because its block starts at 0; another
// language would need its own base added.
void CShaderEditComponentStrings::InitialiseType_MOX()
{
    m_LangNameMOXText[eEnglish] = CMOXTString(m_LangNameCStrText[eEnglish], CMOXTString::npos);
    for (unsigned i = 0; i < c_numStrings; ++i)
        m_MOXText[i] = CMOXTString(m_CStrText[i], CMOXTString::npos);
}

// Has the same precondition and covers the same slots as InitialiseType_MOX. The bytes must be
// decoded as UTF-8: the three bytes \xE2\x80\x98 in text 115 become a single quote character.
void CShaderEditComponentStrings::InitialiseType_Qt()
{
    m_LangNameQtText[eEnglish] = QString::fromUtf8(m_LangNameCStrText[eEnglish]);
    for (unsigned i = 0; i < c_numStrings; ++i)
        m_QtText[i] = QString::fromUtf8(m_CStrText[i]);
}

// Runs with FillMutex held and before m_bInit is set. The pointer tables come first because both
// conversions read them.
void CShaderEditComponentStrings::Fill()
{
    m_LangNameCStrText[eEnglish] =
        CShaderEditComponentStrings_LangData + CShaderEditComponentStrings_LangOffsets[0];
    // Adds each offset to the start of the block: id 2 has offset 32 and so points at "GLSL". No
    // text is copied here.
    for (unsigned i = 0; i < c_numStrings; ++i)
        m_CStrText[i] = CShaderEditComponentStrings_Data + CShaderEditComponentStrings_Offsets[i];
    InitialiseType_MOX();
    InitialiseType_Qt();
}

// Filling happens once; a lookup racing the first fill waits for it rather
// than reading half-built tables.
void CShaderEditComponentStrings::EnsureInitialised()
{
    // The usual path once the tables exist, and it takes no lock. The acquire pairs with the
    // release store below, so a thread that reads true also sees everything Fill wrote.
    if (m_bInit.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(FillMutex());
    // Checked again because another thread may have filled the tables while this one waited for
    // the lock. Relaxed order is enough here, as the mutex already orders the two threads.
    if (m_bInit.load(std::memory_order_relaxed))
        return;
    Fill();
    // Set only after Fill returns; set earlier, it would let other threads past the first check
    // into half-filled tables. If Fill throws, the flag stays false and the next lookup tries
    // again.
    m_bInit.store(true, std::memory_order_release);
}

// Optional, as each lookup makes the same call; calling it early moves the cost of the conversions
// away from the first lookup. The argument has no effect, and the current language stays as
// SetLanguage left it.
void CShaderEditComponentStrings::Initialise(ELanguages /*lang*/)
{
    EnsureInitialised();
}

// Accepts the value unchecked; Index tests it at each text lookup, so an unknown language gives
// empty texts until a known one is set.
void CShaderEditComponentStrings::SetLanguage(ELanguages lang)
{
    m_eLang = lang;
}

// Index into the run-time tables, or c_numStrings for an id or language outside them.
unsigned CShaderEditComponentStrings::Index(EStringVals id)
{
    const unsigned text = static_cast<unsigned>(id);
    const unsigned lang = static_cast<unsigned>(m_eLang);
    // An enum with an unsigned base can hold values that have no enumerator, so both are tested
    // before indexing. The result for a miss is one past the last slot, 162 with one language, and
    // callers test against that same product.
    if (text >= c_numStrings || lang >= eNumLanguages)
        return eNumLanguages * c_numStrings;
    // English eCancel gives 0 * 162 + 10 = 10; a second language would start at slot 162.
    return lang * c_numStrings + text;
}

const QString& CShaderEditComponentStrings::QtText(EStringVals id)
{
    // Comes before the table is read, since until the fill the slots hold only empty strings. The
    // slots are not rewritten after it, so a returned reference keeps its text.
    EnsureInitialised();
    const unsigned i = Index(id);
    return i < eNumLanguages * c_numStrings ? m_QtText[i] : c_emptyQt;
}

const char* CShaderEditComponentStrings::CStrText(EStringVals id)
{
    EnsureInitialised();
    const unsigned i = Index(id);
    // An id or language out of range gives an empty literal, so the caller gets a valid pointer
    // and needs no null check.
    return i < eNumLanguages * c_numStrings ? m_CStrText[i] : "";
}

const CMOXTString& CShaderEditComponentStrings::MOXText(EStringVals id)
{
    EnsureInitialised();
    const unsigned i = Index(id);
    return i < eNumLanguages * c_numStrings ? m_MOXText[i] : c_emptyMOX;
}

// The name lookups use the language they are given, not the one set by SetLanguage, and index by
// it directly because these tables hold one entry per language.
const QString& CShaderEditComponentStrings::LangNameAsQtText(ELanguages lang)
{
    EnsureInitialised();
    return static_cast<unsigned>(lang) < eNumLanguages ? m_LangNameQtText[lang] : c_emptyQt;
}

const char* CShaderEditComponentStrings::LangNameAsCStrText(ELanguages lang)
{
    EnsureInitialised();
    // eNumLanguages itself fails this test, so the enumerator that only counts languages yields an
    // empty name.
    return static_cast<unsigned>(lang) < eNumLanguages ? m_LangNameCStrText[lang] : "";
}

const CMOXTString& CShaderEditComponentStrings::LangNameAsMOXText(ELanguages lang)
{
    EnsureInitialised();
    return static_cast<unsigned>(lang) < eNumLanguages ? m_LangNameMOXText[lang] : c_emptyMOX;
}
