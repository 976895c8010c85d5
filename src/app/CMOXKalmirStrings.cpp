#include "app/CMOXKalmirStrings.h"

#include <array>
#include <cstdint>

namespace
{
// The English texts, in id order, each ending with a NUL.
constexpr char c_englishBlock[] =
    "Ambient Colour\0"
    "ASM Output\0"
    "Binormals\0"
    "Bone Batches\0"
    "Browse...\0"
    "Cancel\0"
    "Close tabs with middle mouse button\0"
    "Col\0"
    "Command Line\0"
    "Compile\0"
    "Compiler Paths\0"
    "Compile\0"
    "Compile Options\0"
    "Compile shaders in background when possible\0"
    "Custom Commandline\0"
    "Delete\0"
    "Directory\0"
    "Disable warnings (-nowarn)\0"
    "The document has been modified.\0"
    "Editor Colours\0"
    "Editor Settings\0"
    "Enable performance simulation (-perfsim)\0"
    "Generate per-line cycle counts (-profile)\0"
    "Faces\0"
    "DirectX Effect files (*.fx)\0"
    "Talvora Effect files (*.jex)\0"
    "Supported Formats (*.mox *.bmp *.gif *.tga *.pcx *.jpg *.png);;Talvora Texture files (*.mox);;"
    "Bitmap files (*.bmp);;GIF files (*.gif);;TARGA files (*.tga);;PCX files (*.pcx);;JPEG files (*.jpg);;"
    "PNG files (*.png)\0"
    "Supported Formats (*.bmp *.gif *.tga *.pcx *.jpg *.png);;Bitmap files (*.bmp);;GIF files (*.gif);;"
    "TARGA files (*.tga);;PCX files (*.pcx);;JPEG files (*.jpg);;PNG files (*.png)\0"
    "General\0"
    "Indexed\0"
    "Invalid commandline\0"
    "Line\0"
    "Node\0"
    "None\0"
    "Normals\0"
    "OK\0"
    "Open File\0"
    "Error opening file!\0"
    "Output\0"
    "Output directory\0"
    "Compiler Output\0"
    "Padding\0"
    "KIV Explorer\0"
    "Preferences\0"
    "Primitive\0"
    "Profile\0"
    "The current file is read-only. It is not possible to save changes.\0"
    "Save As\0"
    "Save session on exit and reload on start\0"
    "Scene Explorer\0"
    "Select Directory\0"
    "Select File\0"
    "Show references\0"
    "Source directory\0"
    "Source filename\0"
    "Source filename without extension\0"
    "Stride\0"
    "Tangents\0"
    "Type\0"
    "The document has unsaved changes. Compilation output will not reflect the current document.\0"
    "UVs\0"
    "Vertices\0"
    "Vtx Colours\0"
    "Do you want to save your changes?";

constexpr char c_languageNames[] = "English";
constexpr uint32_t c_languageNameOffsets[CMOXKalmirStrings::eNumLanguages] = {0};

constexpr size_t CountTexts(const char* block, size_t size)
{
    size_t n = 0;
    for (size_t i = 0; i < size; ++i)
        n += block[i] == '\0';
    return n;
}

static_assert(CountTexts(c_englishBlock, sizeof(c_englishBlock)) == CMOXKalmirStrings::eNumStrings,
              "one text per id");

using OffsetTable = std::array<uint32_t, CMOXKalmirStrings::eNumStrings>;

constexpr OffsetTable OffsetsOf(const char* block, size_t size)
{
    OffsetTable offsets{};
    size_t k = 0;
    for (size_t i = 0; i + 1 < size && k + 1 < offsets.size(); ++i)
        if (block[i] == '\0')
            offsets[++k] = static_cast<uint32_t>(i + 1);
    return offsets;
}

constexpr OffsetTable c_englishOffsets = OffsetsOf(c_englishBlock, sizeof(c_englishBlock));

const QString c_emptyQt;

void InitialiseType_Qt(QString* texts, const uint32_t* offsets, const char* block, QString& name,
                       const uint32_t* nameOffsets, const char* nameBlock)
{
    for (int i = 0; i < CMOXKalmirStrings::eNumStrings; ++i)
        texts[i] = QString::fromUtf8(block + offsets[i]);
    name = QString::fromUtf8(nameBlock + nameOffsets[0]);
}

void InitialiseType_CString(const char** texts, const uint32_t* offsets, const char* block, const char*& name,
                            const uint32_t* nameOffsets, const char* nameBlock)
{
    for (int i = 0; i < CMOXKalmirStrings::eNumStrings; ++i)
        texts[i] = block + offsets[i];
    name = nameBlock + nameOffsets[0];
}
} // namespace

QString CMOXKalmirStrings::m_QtText[eNumLanguages][eNumStrings];
const char* CMOXKalmirStrings::m_CStrText[eNumLanguages][eNumStrings] = {};
QString CMOXKalmirStrings::m_LangNameQtText[eNumLanguages];
const char* CMOXKalmirStrings::m_LangNameCStrText[eNumLanguages] = {};
CMOXKalmirStrings::ELanguages CMOXKalmirStrings::m_eLang = CMOXKalmirStrings::eEnglish;
bool CMOXKalmirStrings::m_bInit = false;

void CMOXKalmirStrings::Initialise(ELanguages)
{
    InitialiseType_Qt(m_QtText[eEnglish], c_englishOffsets.data(), c_englishBlock, m_LangNameQtText[eEnglish],
                      c_languageNameOffsets, c_languageNames);
    InitialiseType_CString(m_CStrText[eEnglish], c_englishOffsets.data(), c_englishBlock,
                           m_LangNameCStrText[eEnglish], c_languageNameOffsets, c_languageNames);
    m_bInit = true;
}

void CMOXKalmirStrings::SetLanguage(ELanguages lang)
{
    if (lang >= 0 && lang < eNumLanguages)
        m_eLang = lang;
}

const QString& CMOXKalmirStrings::QtText(EStringVals id)
{
    if (!m_bInit)
        Initialise(m_eLang);
    return id >= 0 && id < eNumStrings ? m_QtText[m_eLang][id] : c_emptyQt;
}

const char* CMOXKalmirStrings::CStrText(EStringVals id)
{
    if (!m_bInit)
        Initialise(m_eLang);
    return id >= 0 && id < eNumStrings ? m_CStrText[m_eLang][id] : "";
}

const QString& CMOXKalmirStrings::LangNameAsQtText(ELanguages lang)
{
    if (!m_bInit)
        Initialise(m_eLang);
    return lang >= 0 && lang < eNumLanguages ? m_LangNameQtText[lang] : c_emptyQt;
}

const char* CMOXKalmirStrings::LangNameAsCStrText(ELanguages lang)
{
    if (!m_bInit)
        Initialise(m_eLang);
    return lang >= 0 && lang < eNumLanguages ? m_LangNameCStrText[lang] : "";
}
