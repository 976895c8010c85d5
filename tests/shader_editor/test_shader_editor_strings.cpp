/*
 * Checks the shader editor's text table, which is looked up by number and handed out as a QString,
 * a C string or a toolkit string. The tests pin odd wordings, line breaks and UTF-8 bytes, then
 * walk the whole table to show that the three forms agree and that the C strings lie end to end.
 * The language is shared static state, so the test that sets an invalid one must set English again
 * before it ends.
 */
#include "shader_editor/ShaderEditComponentStrings.h"

#include <gtest/gtest.h>

#include <cstring>

using Strings = CShaderEditComponentStrings;

namespace
{
// The cast lets the tests loop over plain numbers and also pass ids that no enumerator has.
Strings::EStringVals Id(unsigned i)
{
    return static_cast<Strings::EStringVals>(i);
}
} // namespace

// Texts whose spelling or wording looks wrong but is the component's own.
TEST(ShaderEditStrings, OddTextsAreKeptAsTheyAre)
{
    struct Case
    {
        unsigned id;
        const char* text;
    };
    const Case cases[] = {
        {0, "All files"},
        {27, "Cursor Matcing"},
        {32, "NEWDEFINE"},
        {117, "occurence(s) replaced."},
        {123, "ERROR: Failed create interprocess pipes."},
        {127, "(read only)"},
        {154, "untitled"},
        {161, "Wrap around"},
        {86, "This file has been modified outside of Quillwork.\n\nDo you want to reload and lose local "
             "changes?"},
        {53, "This file has been deleted and doesn't exist anymore.\n\nDo you want to keep this file in the "
             "editor?"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Strings::QtText(Id(c.id)), QString::fromUtf8(c.text));
        EXPECT_STREQ(Strings::CStrText(Id(c.id)), c.text);
        EXPECT_STREQ(Strings::MOXText(Id(c.id)).c_str(), c.text);
    }
    // Ties two enumerators to their numbers, so a text inserted in the middle of the table cannot
    // shift the names unnoticed.
    EXPECT_EQ(Strings::eCursorMatching, 27);
    EXPECT_EQ(Strings::eWrapAround, 161);
}

TEST(ShaderEditStrings, TemplateDescriptionsHaveTheirLineBreaks)
{
    EXPECT_EQ(Strings::QtText(Id(54)).count(QStringLiteral("\n\n\n\n")), 1);
    // Four line ends in all and one run of four mean that they stand together, with none elsewhere
    // in the text.
    EXPECT_EQ(Strings::QtText(Id(54)).count('\n'), 4);
    EXPECT_TRUE(Strings::QtText(Id(54)).endsWith(
        QStringLiteral("3.1.\n\n\n\nBackground compilation is enabled for this type.")));
    for (unsigned id = 55; id <= 60; ++id)
    {
        SCOPED_TRACE(id);
        const QString text = Strings::QtText(Id(id));
        // The ending checked next already contains both line ends, so the description before it is
        // a single line.
        EXPECT_EQ(text.count('\n'), 2);
        EXPECT_TRUE(text.endsWith(QStringLiteral(".\n\nBackground compilation is enabled for this type.")));
    }
    // The desktop and DirectX descriptions are one line each.
    for (unsigned id = 61; id <= 69; ++id)
        EXPECT_EQ(Strings::QtText(Id(id)).count('\n'), 0) << id;
}

TEST(ShaderEditStrings, TypographicQuotesAreDecodedFromUtf8)
{
    const QString text = Strings::QtText(Id(115));
    EXPECT_EQ(
        text,
        QString::fromUtf8(
            "Number of texture loads that can be pre-fetched; they are \xE2\x80\x98independent\xE2\x80\x99"
            " of the processing of the shader."));
    EXPECT_EQ(text.count(QChar(0x2018)), 1);
    EXPECT_EQ(text.count(QChar(0x2019)), 1);
    // The C-string and toolkit-string forms keep the raw UTF-8 bytes.
    EXPECT_NE(std::strstr(Strings::CStrText(Id(115)), "\xE2\x80\x98independent\xE2\x80\x99"), nullptr);
    // Both lengths count bytes: each of the two quotes takes three bytes here but is one character
    // in the QString.
    EXPECT_EQ(Strings::MOXText(Id(115)).length(), std::strlen(Strings::CStrText(Id(115))));
    // Every other text is plain ASCII.
    for (unsigned id = 0; id < Strings::c_numStrings; ++id)
    {
        if (id == 115)
            continue;
        for (const char* p = Strings::CStrText(Id(id)); *p; ++p)
            ASSERT_EQ(static_cast<unsigned char>(*p) & 0x80u, 0u) << "text " << id;
    }
}

// The three forms agree for every id, and the C strings lie back to back in one block.
TEST(ShaderEditStrings, FormsAgreeAndTextsFormOneBlock)
{
    for (unsigned id = 0; id < Strings::c_numStrings; ++id)
    {
        SCOPED_TRACE(id);
        const char* text = Strings::CStrText(Id(id));
        ASSERT_NE(text, nullptr);
        EXPECT_GT(std::strlen(text), 0u);
        EXPECT_EQ(Strings::QtText(Id(id)), QString::fromUtf8(text));
        EXPECT_STREQ(Strings::MOXText(Id(id)).c_str(), text);
        // Compares the pointers, not the characters, so a caller can keep the pointer across
        // lookups.
        EXPECT_EQ(Strings::CStrText(Id(id)), text) << "lookups return the same storage";
        if (id + 1 < Strings::c_numStrings)
        {
            // The next text starts right after the terminating zero. "All files" has 9 characters,
            // so text 1 begins 10 bytes after text 0.
            EXPECT_EQ(Strings::CStrText(Id(id + 1)), text + std::strlen(text) + 1);
        }
    }
}

TEST(ShaderEditStrings, LanguageName)
{
    Strings::Initialise(Strings::eEnglish);
    Strings::SetLanguage(Strings::eEnglish);
    EXPECT_EQ(Strings::LangNameAsQtText(Strings::eEnglish), QStringLiteral("English"));
    EXPECT_STREQ(Strings::LangNameAsCStrText(Strings::eEnglish), "English");
    EXPECT_STREQ(Strings::LangNameAsMOXText(Strings::eEnglish).c_str(), "English");
    EXPECT_EQ(Strings::QtText(Strings::eAllSupportedFormats), QStringLiteral("All supported formats"));
}

// An id or language outside the table gives an empty text instead of reading past it.
TEST(ShaderEditStrings, OutOfRangeLookupsAreEmpty)
{
    // 162 directly follows 161, an id shown above to have a text, so this tries the edge of the
    // table.
    EXPECT_TRUE(Strings::QtText(Id(162)).isEmpty());
    EXPECT_STREQ(Strings::CStrText(Id(1000)), "");
    // All bits set is the same pattern as -1, so this id must be refused however the range check
    // treats the sign.
    EXPECT_TRUE(Strings::MOXText(Id(0xFFFFFFFFu)).empty());
    const auto badLang = static_cast<Strings::ELanguages>(3);
    EXPECT_TRUE(Strings::LangNameAsQtText(badLang).isEmpty());
    EXPECT_STREQ(Strings::LangNameAsCStrText(badLang), "");
    EXPECT_TRUE(Strings::LangNameAsMOXText(badLang).empty());

    Strings::SetLanguage(badLang);
    // With an invalid language even a valid id gives an empty text; there is no fallback to
    // English.
    EXPECT_TRUE(Strings::QtText(Id(0)).isEmpty());
    Strings::SetLanguage(Strings::eEnglish);
    EXPECT_EQ(Strings::QtText(Id(0)), QStringLiteral("All files"));
}
