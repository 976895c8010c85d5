// The fixed texts by number: the 64 user-interface texts and the renderer's 11.

#include "app/CMOXKalmirStrings.h"
#include "engine/CKalmirText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
using S = CMOXKalmirStrings;

// The position of a text is its id, so entry 0 belongs to the id with value 0 and entry 63 is the
// last. Adjacent literals without a comma join into one entry, as intended for the two long file
// filters at 26 and 27; a comma lost elsewhere would merge two texts and shift all those after
// them by one. Too many texts do not compile, while too few leave null pointers at the end, which
// the string comparison below reports as a mismatch.
const char* const c_uiTexts[S::eNumStrings] = {
    "Ambient Colour",
    "ASM Output",
    "Binormals",
    "Bone Batches",
    "Browse...",
    "Cancel",
    "Close tabs with middle mouse button",
    "Col",
    "Command Line",
    "Compile",
    "Compiler Paths",
    "Compile",
    "Compile Options",
    "Compile shaders in background when possible",
    "Custom Commandline",
    "Delete",
    "Directory",
    "Disable warnings (-nowarn)",
    "The document has been modified.",
    "Editor Colours",
    "Editor Settings",
    "Enable performance simulation (-perfsim)",
    "Generate per-line cycle counts (-profile)",
    "Faces",
    "DirectX Effect files (*.fx)",
    "Talvora Effect files (*.jex)",
    "Supported Formats (*.mox *.bmp *.gif *.tga *.pcx *.jpg *.png);;Talvora Texture files (*.mox);;Bitmap files "
    "(*.bmp);;GIF files (*.gif);;TARGA files (*.tga);;PCX files (*.pcx);;JPEG files (*.jpg);;PNG files (*.png)",
    "Supported Formats (*.bmp *.gif *.tga *.pcx *.jpg *.png);;Bitmap files (*.bmp);;GIF files (*.gif);;TARGA "
    "files (*.tga);;PCX files (*.pcx);;JPEG files (*.jpg);;PNG files (*.png)",
    "General",
    "Indexed",
    "Invalid commandline",
    "Line",
    "Node",
    "None",
    "Normals",
    "OK",
    "Open File",
    "Error opening file!",
    "Output",
    "Output directory",
    "Compiler Output",
    "Padding",
    "KIV Explorer",
    "Preferences",
    "Primitive",
    "Profile",
    "The current file is read-only. It is not possible to save changes.",
    "Save As",
    "Save session on exit and reload on start",
    "Scene Explorer",
    "Select Directory",
    "Select File",
    "Show references",
    "Source directory",
    "Source filename",
    "Source filename without extension",
    "Stride",
    "Tangents",
    "Type",
    "The document has unsaved changes. Compilation output will not reflect the current document.",
    "UVs",
    "Vertices",
    "Vtx Colours",
    "Do you want to save your changes?",
};

TEST(UiTexts, FirstLookupFillsTheTablesAndEveryLaterOneAgrees)
{
    // A copy rather than a reference, so the last comparison sets the earlier characters against a
    // new lookup and not an object against itself.
    const QString first = S::QtText(S::eKIVExplorer);
    EXPECT_EQ(first, "KIV Explorer");
    // Equal addresses show that both lookups refer to one stored string, not to a text built anew
    // for each call.
    EXPECT_EQ(&S::QtText(S::eKIVExplorer), &S::QtText(S::eKIVExplorer));
    EXPECT_EQ(S::QtText(S::eKIVExplorer), first);
}

TEST(UiTexts, EveryIdHasItsTextInBothForms)
{
    for (int id = 0; id < S::eNumStrings; ++id)
    {
        const auto e = static_cast<S::EStringVals>(id);
        // Both sides are compared as decoded characters; the id is printed on failure because the
        // loop goes on after a mismatch.
        EXPECT_EQ(S::QtText(e), QString::fromUtf8(c_uiTexts[id])) << id;
        EXPECT_STREQ(S::CStrText(e), c_uiTexts[id]) << id;
        // Ties the two forms to each other byte for byte, with UTF-8 as the encoding they share.
        EXPECT_EQ(S::QtText(e).toUtf8(), QByteArray(S::CStrText(e))) << id;
    }
}

// The table test goes by number alone and would not notice two enumerator names swapped. Here
// names are pinned to number and text: eCol must be 7 and give "Col".
TEST(UiTexts, NamedIdsTheProgramLooksUp)
{
    struct SCase
    {
        S::EStringVals id;
        int number;
        const char* text;
    };
    const SCase cases[] = {
        {S::eAmbientColour, 0, "Ambient Colour"},  {S::eCol, 7, "Col"},
        {S::eCompile, 9, "Compile"},               {S::eCompile2, 11, "Compile"},
        {S::eDelete, 15, "Delete"},                {S::eLine, 31, "Line"},
        {S::eKIVExplorer, 42, "KIV Explorer"},     {S::eSceneExplorer, 49, "Scene Explorer"},
        {S::eShowReferences, 52, "Show references"}, {S::eVtxColours, 62, "Vtx Colours"},
        {S::eReadOnlyFile, 46, "The current file is read-only. It is not possible to save changes."},
        {S::eSaveChangesQuestion, 63, "Do you want to save your changes?"},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(int(c.id), c.number) << c.text;
        EXPECT_EQ(S::QtText(c.id), c.text) << c.number;
    }
    // Ids 9 and 11 share one text, so a text does not identify its id.
    EXPECT_EQ(S::QtText(S::eCompile), S::QtText(S::eCompile2));
}

TEST(UiTexts, LanguageAndIdsOutsideTheTable)
{
    EXPECT_EQ(S::LangNameAsQtText(S::eEnglish), "English");
    EXPECT_STREQ(S::LangNameAsCStrText(S::eEnglish), "English");
    // A language number other than English's must still leave the English texts in use.
    S::SetLanguage(static_cast<S::ELanguages>(5));
    EXPECT_EQ(S::QtText(S::eOK), "OK");
    // The last valid id is 63, so 64 is the first past the end, and -1 below lies just before the
    // start.
    EXPECT_TRUE(S::QtText(static_cast<S::EStringVals>(64)).isEmpty());
    // EXPECT_STREQ tells a null pointer from an empty string, so this also demands a pointer that
    // can be read.
    EXPECT_STREQ(S::CStrText(static_cast<S::EStringVals>(-1)), "");
}

TEST(RendererTexts, EveryIdHasItsText)
{
    // Ordered by EText value, as the lookup loop uses the index for both sides.
    const char* const texts[CKalmirText::eTextCount] = {
        "Fatal error with renderer.",
        "The OpenGL version required for OpenGL:ES 3.0 support is too low.\nRequired: OpenGL 3.3\nFound: OpenGL "
        "%.1f",
        "Unknown GLSL:ES version number. Valid values are: '300' or '100'.",
        "Failed to strip GLSL:ES precision modifiers",
        "Invalid FILE tag data has been supplied.",
        "--- Loading Effects ---",
        "Built-in effects only support 1 light. Additional lights will not be rendered.",
        "Failed to load required extension 'GL_EXT_framebuffer_object'",
        "Failed to build uniform table.",
        "Invalid Textures.",
        "Shader uses too many uniforms!",
        "Compiler '%s' did not answer (%s): the shaders of this and the following effect files were not checked.",
    };
    for (int id = 0; id < CKalmirText::eTextCount; ++id)
        EXPECT_STREQ(CKalmirText::Text(static_cast<CKalmirText::EText>(id)).c_str(), texts[id]) << id;

    const CMOXTString& version = CKalmirText::Text(CKalmirText::eGLVersionTooLowForES3);
    // Built with the text's own length, so a wrong length would change what is searched below.
    const std::string text(version.c_str(), version.length());
    // Two line breaks make three lines: the message, the required version and the found one.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    // The lookup returns the format itself, with the place for the version number still unfilled.
    EXPECT_NE(text.find("%.1f"), std::string::npos);
}
} // namespace
