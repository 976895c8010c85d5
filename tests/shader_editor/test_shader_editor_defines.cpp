// The define-override model: scanning a shader's preprocessor tests for
// candidate names, merging a scan into the model and writing the active
// overrides into a compile's text.
#include "shader_editor/DefinesExtraction.h"
#include "shader_editor/DefinesOverrideDialogData.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
using Names = std::set<std::string>;

// One row of the scan table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct SScanCase
{
    const char* name;
    std::string text;
    Names expected;
};

class DefineScanTest : public testing::TestWithParam<SScanCase>
{
};

// The scan written with the standard library's regular expressions, which the
// hand-written one replaces because it overflows the stack on long lines; on
// short texts both must agree.
Names RegexScan(const std::string& text)
{
    // Holds what follows each directive up to the end of its line. The dot matches neither a line
    // feed nor a carriage return, while the space class matches both, so "#ifdef\nNEXT_LINE" gives
    // the rest "NEXT_LINE".
    std::vector<std::string> rests;
    for (const char* pattern : {"#[[:space:]]*ifdef[[:space:]](.*)", "#[[:space:]]*ifndef[[:space:]](.*)",
                                "#[[:space:]]*if[[:space:]](.*)"})
    {
        const std::regex expression(pattern);
        // Matches do not overlap. In "#ifdef A #ifdef B" the first match takes the whole line, so
        // the only rest is "A #ifdef B" and "ifdef" is then found as a word.
        for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it)
            rests.push_back((*it)[1].str());
    }
    Names words;
    // Digits are word characters too, which is why "#if QUALITY > 2" yields both "QUALITY" and
    // "2".
    const std::regex word("(\\w+)");
    for (const std::string& rest : rests)
    {
        // Cuts at the first slash of any kind, be it a comment or a division. Without one, find
        // returns npos and substr keeps the whole rest.
        const std::string part = rest.substr(0, rest.find('/'));
        for (std::sregex_iterator it(part.begin(), part.end(), word), end; it != end; ++it)
            words.insert((*it)[1].str());
        words.erase("defined");
        words.erase("endif");
    }
    return words;
}

// Each text goes through both scanners against the same expected set, so a wrong expectation
// cannot be hidden by adjusting just one of them.
TEST_P(DefineScanTest, FindsTheNamesOfTheTests)
{
    EXPECT_EQ(CIDefinesExtraction::ProcessText(GetParam().text), GetParam().expected);
    EXPECT_EQ(RegexScan(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DefineScanTest,
    testing::Values(SScanCase{"Ifdef", "#ifdef USE_FOG\nvoid main() {}\n#endif\n", {"USE_FOG"}},
                    SScanCase{"IfdefWithLineComment", "#ifdef A // the A switch\n#endif\n", {"A"}},
                    SScanCase{"IfdefWithBlockComment", "#ifndef B /* off */\n#endif\n", {"B"}},
                    SScanCase{"IfOfZero", "#if 0\n#endif\n", {"0"}},
                    SScanCase{"IfComparison", "#if QUALITY > 2\n#endif\n", {"QUALITY", "2"}},
                    SScanCase{"DefinedAndName", "#if defined(A) && B\n#endif\n", {"A", "B"}},
                    SScanCase{"BlanksAfterHash", "#   ifdef SPACED\n#endif\n", {"SPACED"}},
                    SScanCase{"IndentedDirective", "    #ifdef INDENTED\n", {"INDENTED"}},
                    SScanCase{"ElifIgnored", "#if A\n#elif B\n#endif\n", {"A"}},
                    SScanCase{"ElseAndEndifIgnored", "#else\n#endif\n#define C 1\n", {}},
                    SScanCase{"EndifWordDropped", "#if endif || defined X\n", {"X"}},
                    SScanCase{"DirectiveWordNeedsABlank", "#ifdefNOPE\n#if(PAREN)\n", {}},
                    SScanCase{"RestEndsAtTheLine", "#ifdef A\nint B;\n", {"A"}},
                    SScanCase{"CommentOnlyRest", "#if // nothing\n", {}},
                    SScanCase{"NoDirectives", "void main() { gl_FragColor = vec4(1.0); }", {}},
                    SScanCase{"EmptyText", "", {}},
                    SScanCase{"LineFeedAfterTheWord", "#ifdef\nNEXT_LINE\n", {"NEXT_LINE"}},
                    SScanCase{"LineFeedsAfterTheHash", "#\n\n  if Z\n", {"Z"}},
                    SScanCase{"TwoTestsOnOneLine", "#ifdef A #ifdef B\n", {"A", "ifdef", "B"}},
                    SScanCase{"CarriageReturnEndsTheRest", "#ifdef A\r\nint B;\r\n", {"A"}},
                    SScanCase{"DirectiveAtTheVeryEnd", "#ifdef", {}},
                    SScanCase{
                        "AllKinds", "#ifdef A\n#ifndef B\n#if C == 1\n#ifdef A\n", {"A", "B", "C", "1"}}),
    [](const testing::TestParamInfo<SScanCase>& info) { return std::string(info.param.name); });

// The rests are listed pattern by pattern: all ifdef rests, then ifndef, then if.
TEST(DefineScanTest, MainLinesComeInPatternOrder)
{
    // The directives stand in the reverse of the expected order, so a scanner that listed them by
    // position would fail. The comment after D2 is still there, since it is getDefines that cuts
    // it off.
    const std::string text = "#if X > 1\n#ifndef N\n#ifdef D1\n#ifdef D2 // c\n";
    EXPECT_EQ(CIDefinesExtraction::getMainLines(text),
              (std::vector<std::string>{"D1", "D2 // c", "N", "X > 1"}));
    // "/ x" is cut at its very first character and the empty rest has no words, so neither adds a
    // name; "defined(Y)" loses its keyword and leaves Y.
    EXPECT_EQ(CIDefinesExtraction::getDefines({"D2 // c", "/ x", "", "defined(Y)"}), (Names{"D2", "Y"}));
}

// A long minified line must not exhaust the scanner.
TEST(DefineScanTest, LongLinesAreScanned)
{
    // The run of x is itself one word and lands in the result, so the test asks for the two names
    // instead of comparing sets. SHORT stands on the next line to prove that the scan goes on past
    // the long one. RegexScan is left out here because such a line can exhaust its stack.
    const std::string text = "#ifdef LONG " + std::string(200000, 'x') + "\n#if SHORT\n";
    const Names names = CIDefinesExtraction::ProcessText(text);
    EXPECT_EQ(names.count("LONG"), 1u);
    EXPECT_EQ(names.count("SHORT"), 1u);
}

using Var = CDefinesOverrideDialogData::CIDefineVariable;

// One row of the table for writing overrides. The entries are a vector, not a map, so a case can
// add names out of order and show that the model sorts them.
struct SApplyCase
{
    const char* name;
    std::vector<std::pair<std::string, Var>> entries;
    std::string text;
    std::string expected;
};

class ApplyDefinesTest : public testing::TestWithParam<SApplyCase>
{
};

TEST_P(ApplyDefinesTest, WritesActiveOverridesAfterTheFirstLine)
{
    CDefinesOverrideDialogData model;
    for (const auto& entry : GetParam().entries)
        model.setKey(entry.first, entry.second.m_state, entry.second.m_value, entry.second.m_nameMutable);
    // A copy, since applyActiveDefines changes the text in place.
    std::string text = GetParam().text;
    model.applyActiveDefines(text);
    EXPECT_EQ(text, GetParam().expected);
}

// Plain overrides are written first and custom ones after them, each group by name: B on, A custom
// and C on come out as B, C, A. A text without a line feed gets one before the first define,
// except an empty text, which starts with the define itself.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyDefinesTest,
    testing::Values(
        SApplyCase{"EmptyModel", {}, "#version 100\nvoid main() {}\n", "#version 100\nvoid main() {}\n"},
        SApplyCase{"OnlyInactive", {{"A", Var(DefineState_Off, "", false)}}, "line one", "line one"},
        SApplyCase{"OnThenCustomEachInNameOrder",
                   {{"B", Var(DefineState_On, "", false)},
                    {"A", Var(DefineState_Custom, "1", false)},
                    {"C", Var(DefineState_On, "", false)}},
                   "#version 100\nvoid main() {}",
                   "#version 100\n#define B\n#define C\n#define A 1\nvoid main() {}"},
        SApplyCase{"CustomWithEmptyValueEndsInABlank",
                   {{"E", Var(DefineState_Custom, "", false)}},
                   "first\nsecond\n",
                   "first\n#define E \nsecond\n"},
        SApplyCase{"SingleLineGetsItsLineFeedFirst",
                   {{"X", Var(DefineState_On, "", false)}},
                   "void main() {}",
                   "void main() {}\n#define X\n"},
        SApplyCase{"EmptyText", {{"X", Var(DefineState_On, "", false)}}, "", "#define X\n"},
        SApplyCase{"UnknownStateWritesNothing",
                   {{"U", Var(static_cast<DefineState>(7), "v", false)}},
                   "a\nb",
                   "a\nb"}),
    [](const testing::TestParamInfo<SApplyCase>& info) { return std::string(info.param.name); });

// The count takes in a state outside the enumeration, here 9, so A, C and D make 3. That differs
// from applyActiveDefines, which writes no line for an unknown state.
TEST(DefinesModelTest, ActiveCountCountsEveryStateButOff)
{
    CDefinesOverrideDialogData model;
    EXPECT_EQ(model.getActiveDefinesCount(), 0);
    model.setKey("A", DefineState_On, "", false);
    model.setKey("B", DefineState_Off, "", false);
    model.setKey("C", DefineState_Custom, "2", true);
    model.setKey("D", static_cast<DefineState>(9), "", false);
    EXPECT_EQ(model.getActiveDefinesCount(), 3);

    const auto defines = model.getDefines();
    ASSERT_EQ(defines.size(), 4u);
    // The list comes in name order, with entries that are off included, so index 2 is C.
    EXPECT_EQ(defines[0].first, "A");
    EXPECT_EQ(defines[2].first, "C");
    EXPECT_EQ(defines[2].second.m_value, "2");
    EXPECT_TRUE(defines[2].second.m_nameMutable);

    // setKey overwrites.
    model.setKey("A", DefineState_Custom, "x", true);
    EXPECT_EQ(model.m_defines["A"].m_state, DefineState_Custom);
    EXPECT_EQ(model.m_defines["A"].m_value, "x");
}

// An empty model accepts a scan even though m_changed is not set. Scanned names start switched off
// and cannot be renamed.
TEST(DefinesModelTest, FirstScanFillsTheEmptyModel)
{
    CDefinesOverrideDialogData model;
    model.postProcessData({"A", "B"});
    ASSERT_EQ(model.m_defines.size(), 2u);
    EXPECT_EQ(model.m_defines["A"].m_state, DefineState_Off);
    EXPECT_FALSE(model.m_defines["A"].m_nameMutable);
    EXPECT_FALSE(model.m_changed);
}

TEST(DefinesModelTest, UnchangedFilledModelIgnoresANewScan)
{
    CDefinesOverrideDialogData model;
    model.postProcessData({"A"});
    // The model now has an entry and m_changed is false, so this scan is dropped whole: NEW is not
    // added.
    model.postProcessData({"A", "NEW"});
    EXPECT_EQ(model.m_defines.size(), 1u);
    EXPECT_EQ(model.m_defines.count("NEW"), 0u);
}

TEST(DefinesModelTest, RescanAfterAChangeKeepsUserNamesAndDropsVanishedOnes)
{
    CDefinesOverrideDialogData model;
    model.postProcessData({"A", "GONE"});
    model.setKey("A", DefineState_On, "", false);
    model.setKey("MINE", DefineState_Custom, "3", true);
    // Set by hand, because without the flag a filled model would ignore the second scan and none
    // of the merging below would happen.
    model.m_changed = true;

    // GONE is missing from the scan and its name is not mutable, so it is removed. MINE is missing
    // as well but was named by the user and stays. A keeps its state and B is added, which leaves
    // three entries.
    model.postProcessData({"A", "B"});
    EXPECT_EQ(model.getDefines().size(), 3u);
    EXPECT_EQ(model.m_defines.count("GONE"), 0u);
    EXPECT_EQ(model.m_defines["A"].m_state, DefineState_On); // existing entries keep their fields
    EXPECT_EQ(model.m_defines["B"].m_state, DefineState_Off);
    EXPECT_EQ(model.m_defines["MINE"].m_value, "3");
    // The merge uses up the flag, so a further scan is ignored until the next change.
    EXPECT_FALSE(model.m_changed);
}
} // namespace
