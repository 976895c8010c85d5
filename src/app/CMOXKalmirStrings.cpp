/*
 * Holds the user-interface texts in one constant block and serves them by id. The position of each
 * text is worked out at compile time, and a single shared table combines block, positions and
 * language name. The public functions only forward to that table, so the current language is
 * shared by the whole program.
 */
#include "app/CMOXKalmirStrings.h"

#include "gui_common/TextTable.h"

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

// Catches a text or id added without its partner, but not two texts in the wrong order, so a new
// text must go at the same place as its id. Adjacent literals without a NUL between them join into
// one text, as the long file filters do. The last text is closed by the literal's own NUL, which
// sizeof counts. "Compile" appears twice because eCompile and eCompile2 each need an entry.
static_assert(TextTable::CountTexts(c_englishBlock, sizeof(c_englishBlock)) == CMOXKalmirStrings::eNumStrings,
              "one text per id");

// Has static storage, so the pointer handed to the table in Texts stays valid for the whole run.
constexpr auto c_englishOffsets =
    TextTable::OffsetsOf<CMOXKalmirStrings::eNumStrings>(c_englishBlock, sizeof(c_englishBlock));

using Table = TTextTable<CMOXKalmirStrings::eNumLanguages, CMOXKalmirStrings::eNumStrings>;

// The table is built on the first call rather than at program start, so code running during static
// initialisation can use it as well.
Table& Texts()
{
    static Table table(Table::Languages{{{c_englishBlock, c_englishOffsets.data(), c_languageNames}}});
    return table;
}
} // namespace

// Calling this is optional, as a lookup fills the tables itself; an early call only moves that
// work forward.
void CMOXKalmirStrings::Initialise(ELanguages)
{
    Texts().Initialise();
}

void CMOXKalmirStrings::SetLanguage(ELanguages lang)
{
    Texts().SetLanguage(lang);
}

const QString& CMOXKalmirStrings::QtText(EStringVals id)
{
    return Texts().QtText(id);
}

const char* CMOXKalmirStrings::CStrText(EStringVals id)
{
    return Texts().CStrText(id);
}

const QString& CMOXKalmirStrings::LangNameAsQtText(ELanguages lang)
{
    return Texts().LangNameAsQtText(lang);
}

const char* CMOXKalmirStrings::LangNameAsCStrText(ELanguages lang)
{
    return Texts().LangNameAsCStrText(lang);
}
