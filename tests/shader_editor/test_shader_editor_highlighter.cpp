// The highlighting engine against golden files (an input shader per file in
// golden/, the expected colouring of every line beside it in a file ending
// ".expected"), and the document highlighter that applies it.
//
// MOX_UPDATE_GOLDEN=1 rewrites the expected files from the current output;
// read the difference before committing it.
#include "AppEnvironment.h"
#include "HighlightTestSupport.h"

#include "shader_editor/ShaderHighlightController.h"
#include "shader_editor/ShaderHighlighter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace
{
// Runs shader text through the highlighting engine one line at a time, handing each line the state
// the line before it left, and compares the outcome with recorded text, with the formats a
// highlighter leaves in a QTextDocument, and with plain regular expressions. The edit tests then
// count how many blocks a change colours again. The tests read their rules through the one
// controller GetController() returns, so a test that changes a colour must put it back. The
// environment is registered during static initialisation, before main runs, and GoogleTest owns
// and deletes it.
testing::Environment* const c_environment =
    testing::AddGlobalTestEnvironment(new CAppEnvironment("test_shader_editor_highlighter"));

// The lookup is exact and case-sensitive, and a suffix missing from the table falls back to plain
// text, so a golden input of a new kind needs its entry here or it is recorded without the colours
// of its language.
ESyntaxMode::Type ModeOfSuffix(const QString& suffix)
{
    static const QMap<QString, ESyntaxMode::Type> modes = {
        {QStringLiteral("glsl"), ESyntaxMode::GLSL},          {QStringLiteral("jex"), ESyntaxMode::JEX2},
        {QStringLiteral("jex3"), ESyntaxMode::JEX3},          {QStringLiteral("txt"), ESyntaxMode::PlainText},
        {QStringLiteral("cl"), ESyntaxMode::OpenCL},          {QStringLiteral("hlsl"), ESyntaxMode::HLSL},
        {QStringLiteral("rt"), ESyntaxMode::KVN_ray_tracing},
    };
    return modes.value(suffix, ESyntaxMode::PlainText);
}

// Drops a single final line break, so "a\nb\n" gives two lines while "a\n\n" gives "a" and an
// empty one; an empty file gives one empty line. The failed open is only an EXPECT because ASSERT
// cannot be used in a function that returns a value.
QStringList Lines(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// The colouring of a whole text, block after block, as the golden files hold it.
QString Describe(const QStringList& lines, ESyntaxMode::Type mode)
{
    CShaderHighlightEngine engine(*CShaderHighlightController::GetController());
    QString out;
    // -1 is the state Qt reports before the first block of a document, so the text starts here as
    // it would in an editor.
    int state = -1;
    for (int n = 0; n < lines.size(); ++n)
    {
        const CShaderHighlightEngine::SBlockResult result = engine.highlightBlock(lines[n], state, mode);
        // A line that sets no state leaves the carried one alone, so the next line still receives
        // the last state that was set; the output marks such a line with "-".
        if (result.stateSet)
            state = result.state;
        // The line and its state go in through one two-argument arg() call, which replaces both
        // markers in a single pass. With chained calls, a shader line that itself contains "%3"
        // would have the state written into it.
        out += QStringLiteral("%1: %2 | state %3\n")
                   .arg(n + 1)
                   .arg(lines[n], result.stateSet ? QString::number(result.state) : QStringLiteral("-"));
        for (const QString& run : DescribeRuns(lines[n], ResolveOrigins(result, lines[n].size())))
            out += QStringLiteral("    ") + run + QLatin1Char('\n');
    }
    return out;
}

// GoogleTest calls this while registering the parameterised tests, before any environment is set
// up, so it must not rely on the application. Sorting by name keeps the order of the tests stable,
// and suffix() looks only past the last dot, so "a.glsl.expected" is skipped and "a.glsl" is kept.
std::vector<std::string> GoldenInputs()
{
    QDir dir(QStringLiteral(MOX_GOLDEN_DIR));
    std::vector<std::string> inputs;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name))
        if (info.suffix() != QLatin1String("expected"))
            inputs.push_back(info.absoluteFilePath().toStdString());
    return inputs;
}

class GoldenTest : public testing::TestWithParam<std::string>
{
};

TEST_P(GoldenTest, EngineColoursEveryLineAsRecorded)
{
    const QFileInfo input(QString::fromStdString(GetParam()));
    const QString actual = Describe(Lines(input.absoluteFilePath()), ModeOfSuffix(input.suffix()));
    const QString expectedPath = input.absoluteFilePath() + QStringLiteral(".expected");
    // With the variable set, the comparison below reads back what was just written, so the run
    // records and proves nothing about the colours. The inner scope closes the file, which flushes
    // it before it is opened again for reading.
    if (qEnvironmentVariableIsSet("MOX_UPDATE_GOLDEN"))
    {
        QFile out(expectedPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(actual.toUtf8());
    }
    QFile expected(expectedPath);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << "no golden file " << expectedPath.toStdString();
    EXPECT_EQ(actual.toStdString(), QString::fromUtf8(expected.readAll()).toStdString());
}

// The document highlighter shows exactly what the engine computes, block
// state included, when it colours a whole document.
TEST_P(GoldenTest, DocumentHighlighterAppliesTheEngineResult)
{
    const QFileInfo input(QString::fromStdString(GetParam()));
    const ESyntaxMode::Type mode = ModeOfSuffix(input.suffix());
    const QStringList lines = Lines(input.absoluteFilePath());

    // Each line break starts a new block, so blocks and golden lines correspond one to one.
    QTextDocument document(lines.join(QLatin1Char('\n')));
    CShaderHighlighter highlighter(&document, mode);
    // The highlighter's constructor only schedules a colouring for the event loop; this call does
    // it at once, so the loop below finds the formats in place.
    highlighter.rehighlight();

    // A second engine, with a state carried by hand, gives the reference independently of the
    // highlighter's own.
    CShaderHighlightEngine engine(*CShaderHighlightController::GetController());
    int state = -1;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    {
        const QString text = block.text();
        const CShaderHighlightEngine::SBlockResult result = engine.highlightBlock(text, state, mode);
        if (result.stateSet)
        {
            state = result.state;
            EXPECT_EQ(block.userState(), result.state) << "line " << block.blockNumber() + 1;
        }
        const QVector<QTextCharFormat> expected = ResolveFormats(result, text.size());
        // Ranges are spread out to one format per character, so the comparison does not depend on
        // how neighbouring runs are cut or merged. Characters no range covers keep a default
        // format, which must then also be what the engine resolves for them.
        QVector<QTextCharFormat> shown(text.size());
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            for (int i = range.start; i < range.start + range.length && i < text.size(); ++i)
                shown[i] = range.format;
        for (int i = 0; i < text.size(); ++i)
            EXPECT_EQ(shown[i], expected[i]) << "line " << block.blockNumber() + 1 << " column " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenTest, testing::ValuesIn(GoldenInputs()),
                         [](const testing::TestParamInfo<std::string>& info)
                         {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, so "a.glsl" becomes "a_glsl". Other punctuation in a golden
                             // file's name would be refused, and so would two names that differ
                             // only in a dot against an underscore.
                             return QFileInfo(QString::fromStdString(info.param))
                                 .fileName()
                                 .replace(QLatin1Char('.'), QLatin1Char('_'))
                                 .toStdString();
                         });

// The engine finds plain whole words by a word lookup instead of one regular
// expression per pattern; next to letters outside ASCII, underscores and digits
// both ways must colour the same characters.
TEST(HighlightEngineTest, WordLookupColoursWhatEveryPatternMatches)
{
    const CShaderHighlightController& controller = *CShaderHighlightController::GetController();
    // A hex escape in C++ swallows every hex digit after it, so a new sample must not put a digit
    // or a letter from a to f straight after one. Samples must also hold no comment markers, since
    // the reference built below knows nothing of comments.
    const QStringList lines = {
        QString::fromUtf8(
            "\xc3\xa9vec4 vec4\xc3\xa9 \xc3\xbc_int int\xc3\xa9gral _vec4 vec4_ 4vec4 vec4 mix"),
        QString::fromUtf8("\xe2\x88\x91mix(a) mix\xe2\x88\x91 sizeof(sampler3DRect) __pixel_localEXT x.xyz"),
        QStringLiteral("texture2DLod textureCube2 gl_FragColor.rgb gl_FragColor1 main() mainly"),
        QStringLiteral("COLOR12 COLOR TEXTUREX TEXTURE[ NEAREST_ LINEAR"),
    };
    for (ESyntaxMode::Type mode : {ESyntaxMode::GLSL, ESyntaxMode::OpenCL, ESyntaxMode::JEX2})
    {
        CShaderHighlightEngine engine(controller);
        for (const QString& line : lines)
        {
            const CShaderHighlightEngine::SBlockResult result = engine.highlightBlock(line, -1, mode);
            QVector<QString> expected(line.size());
            // Later calls overwrite earlier ones, so the order of the calls is the precedence.
            // These expressions lack the Unicode option, so only ASCII letters, digits and
            // underscore count as word characters: \b falls between a letter outside ASCII and
            // "vec4", but not within "_vec4".
            auto apply = [&](const QRegularExpression& expression, const QString& origin)
            {
                QRegularExpressionMatchIterator it = expression.globalMatch(line);
                while (it.hasNext())
                {
                    const QRegularExpressionMatch match = it.next();
                    for (int i = match.capturedStart(); i < match.capturedEnd(); ++i)
                        expected[i] = origin;
                }
            };
            // Numbers go first so that any rule may paint over them. In "4vec4" neither digit
            // matches, because a word character adjoins each of them.
            if (mode != ESyntaxMode::JEX2)
                apply(QRegularExpression(QStringLiteral("\\b([0-9]+(\\.[0-9]+f?)?)\\b")),
                      QStringLiteral("number"));
            const QMap<QString, HighlightingRule> rules = controller.getSyntaxRules(mode);
            // QMap iterates in key order, so where two rules match the same character the one with
            // the later key wins, and the engine has to settle it the same way.
            for (auto rule = rules.cbegin(); rule != rules.cend(); ++rule)
                for (const QString& pattern : rule.value().patterns)
                    apply(QRegularExpression(pattern),
                          QString::fromUtf8(ESyntaxMode::names[mode]) + QLatin1Char(':') + rule.key());
            EXPECT_EQ(DescribeRuns(line, ResolveOrigins(result, line.size())), DescribeRuns(line, expected))
                << ESyntaxMode::names[mode] << ": " << line.toStdString();
        }
    }
}

// Counts the blocks coloured, so a test can see how far an edit reaches.
class CCountingHighlighter : public CShaderHighlighter
{
public:
    using CShaderHighlighter::CShaderHighlighter;
    int blocks = 0;

protected:
    void highlightBlock(const QString& text) override
    {
        ++blocks;
        CShaderHighlighter::highlightBlock(text);
    }
};

QString NumberedShader(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("    vec4 v%1 = mix(a, b, 0.%1); // line %1\n").arg(i);
    return text;
}

// An edit inside one line re-colours that line only; an edit that opens a
// block comment re-colours on until the state no longer changes, and closing
// it again restores the code colours below.
// The state a line too long to colour passes on is the one colouring it would leave, whatever
// order its comment markers, divisions and slashes come in.
TEST(HighlightEngineTest, StateWithoutColoursIsTheStateColouringLeaves)
{
    CShaderHighlightEngine engine(*CShaderHighlightController::GetController());
    const QStringList lines = {
        QStringLiteral("float a = b / c;"),
        QStringLiteral("a = b / c; /* open"),
        QStringLiteral("a = b; // line /* not opened"),
        QStringLiteral("a /* one */ b /* two */ c / d"),
        QStringLiteral("a /* one */ b // c /* d"),
        QStringLiteral("///* line comment"),
        QStringLiteral("/*/ still open"),
        QStringLiteral("closes */ a / b /* again"),
        QStringLiteral("closes */ then // line"),
        QStringLiteral("a / / b /"),
        QStringLiteral("/"),
        QStringLiteral("*/"),
        QString(),
    };
    for (const QString& line : lines)
        for (const int previous : {-1, int(CShaderHighlightEngine::Normal), int(CShaderHighlightEngine::InComment)})
        {
            SCOPED_TRACE(line.toStdString() + " after state " + std::to_string(previous));
            const CShaderHighlightEngine::SBlockResult coloured = engine.highlightBlock(line, previous, ESyntaxMode::GLSL);
            const CShaderHighlightEngine::SBlockResult stateOnly = engine.StateOnly(line, previous, ESyntaxMode::GLSL);
            EXPECT_EQ(stateOnly.stateSet, coloured.stateSet);
            EXPECT_EQ(stateOnly.state, coloured.state);
        }
}

TEST(HighlighterEditTest, EditsRecolourOnlyWhatTheirStateReaches)
{
    QTextDocument document(NumberedShader(200));
    // A document announces its edits only once it has a layout, as in an editor.
    document.documentLayout();
    CCountingHighlighter highlighter(&document, ESyntaxMode::GLSL);
    highlighter.rehighlight();
    ASSERT_EQ(highlighter.blocks, document.blockCount());

    // Block 100 ends in a line comment, so the added letter leaves its state as it was and the
    // colouring stops there.
    QTextCursor cursor(document.findBlockByNumber(100));
    cursor.movePosition(QTextCursor::EndOfBlock);
    highlighter.blocks = 0;
    cursor.insertText(QStringLiteral("x"));
    EXPECT_EQ(highlighter.blocks, 1);

    highlighter.blocks = 0;
    QTextCursor opener(document.findBlockByNumber(150));
    opener.insertText(QStringLiteral("/*"));
    // Nothing in the text closes the comment, so each block from 150 to 200 changes state: 201 -
    // 150 = 51 blocks.
    EXPECT_EQ(highlighter.blocks, document.blockCount() - 150);
    EXPECT_EQ(document.findBlockByNumber(199).userState(),
              CShaderHighlighter::Normal | CShaderHighlighter::InComment);

    highlighter.blocks = 0;
    opener.insertText(QStringLiteral("*/"));
    EXPECT_EQ(highlighter.blocks, document.blockCount() - 150);
    EXPECT_EQ(document.findBlockByNumber(199).userState(), int(CShaderHighlighter::Normal));
}

// The panel replaces the mode and asks for a full re-colouring.
TEST(HighlighterEditTest, ModeReplacedByTheOwnerTakesEffectOnRehighlight)
{
    QTextDocument document(QStringLiteral("vec4 c;"));
    CShaderHighlighter highlighter(&document, ESyntaxMode::PlainText);
    highlighter.rehighlight();
    const QVector<QTextLayout::FormatRange> plain = document.begin().layout()->formats();
    ASSERT_EQ(plain.size(), 1);
    // Plain text is a single run over all seven characters of "vec4 c;".
    EXPECT_EQ(plain[0].length, 7);

    highlighter.m_mode = ESyntaxMode::GLSL;
    highlighter.rehighlight();
    const QVector<QTextLayout::FormatRange> glsl = document.begin().layout()->formats();
    ASSERT_FALSE(glsl.isEmpty());
    EXPECT_EQ(glsl[0].start, 0);
    EXPECT_EQ(glsl[0].length, 4);
    EXPECT_EQ(glsl[0].format.foreground().color(), QColor(96, 0, 96));
    EXPECT_EQ(document.begin().userState(), int(CShaderHighlighter::Normal));
}

// A colour changed through the controller shows at the next block coloured,
// without building a new highlighter.
TEST(HighlighterEditTest, FormatsAreReadFromTheControllerAtEveryBlock)
{
    CShaderHighlightController* controller = CShaderHighlightController::GetController();
    const QTextCharFormat original =
        controller->getSyntaxRules(ESyntaxMode::GLSL).value(QStringLiteral("Types")).format;
    QTextCharFormat red = original;
    red.setForeground(QColor(255, 0, 0));
    controller->setRuleFormat(ESyntaxMode::GLSL, QStringLiteral("Types"), red);

    QTextDocument document(QStringLiteral("vec4 c;"));
    CShaderHighlighter highlighter(&document, ESyntaxMode::GLSL);
    highlighter.rehighlight();
    const QVector<QTextLayout::FormatRange> formats = document.begin().layout()->formats();
    // Restored before the assertions, because a failing ASSERT leaves the test at once and the
    // controller would stay red for whatever runs next. The formats were copied out first.
    controller->setRuleFormat(ESyntaxMode::GLSL, QStringLiteral("Types"), original);
    ASSERT_FALSE(formats.isEmpty());
    EXPECT_EQ(formats[0].format.foreground().color(), QColor(255, 0, 0));
}
} // namespace
