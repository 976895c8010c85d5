/*
 * Turns the message literals into string objects once and hands out references to them by language
 * and number. The rows of the literal table must stay in the order of EText, since the number is
 * the index.
 */
#include "engine/CKalmirText.h"

CKalmirText::ELanguage CKalmirText::m_eCurrentLang = CKalmirText::eEnglish;

namespace
{
const char* const c_texts[CKalmirText::eLanguageCount][CKalmirText::eTextCount] = {{
    "Fatal error with renderer.",
    "The OpenGL version required for OpenGL:ES 3.0 support is too low.\nRequired: OpenGL 3.3\n"
    "Found: OpenGL %.1f",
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
}};

// Built before main (the renderer reads them from static initialisers of its own).
struct STextTable
{
    CMOXTString texts[CKalmirText::eLanguageCount][CKalmirText::eTextCount];
    CMOXTString empty;
    STextTable()
    {
        for (int l = 0; l < CKalmirText::eLanguageCount; ++l)
            for (int i = 0; i < CKalmirText::eTextCount; ++i)
                texts[l][i] = c_texts[l][i];
    }
};

// The local static is built on the first call, so a static initialiser in another source file that
// asks early still gets a filled table.
const STextTable& Table()
{
    static const STextTable table;
    return table;
}

// Forces the build during start-up if nobody has asked before.
const STextTable& c_builtAtStart = Table();
} // namespace

const CMOXTString& CKalmirText::Text(EText id)
{
    const STextTable& t = Table();
    // Checked before indexing; 12, the count itself, is already outside.
    if (id < 0 || id >= eTextCount)
        return t.empty;
    return t.texts[m_eCurrentLang][id];
}
