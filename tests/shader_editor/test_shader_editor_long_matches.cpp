// The editor's searches that run beside the typing, over long texts: Find All of the find dialog
// over every tab, and the highlights of the word under the caret. The letter typed and the caret
// moved are shown while the search goes on; the count comes whole at the end; each tab is shown
// only the highlights of the matches in its view, following the view.
#include "FakeEditorDelegate.h"
#include "FindReplaceFixture.h"
#include "WidgetEnvironment.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <utility>
#include <vector>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_long_matches"));

using Ranges = std::vector<std::pair<int, int>>;

void SetFlags(bool cursorMatch, bool highlightFind)
{
    CShaderEditController* controller = CShaderEditController::GetController();
    Settings::SEditor settings = controller->EditorSettings();
    settings.PerformCursorMatch = cursorMatch;
    settings.HighlightFindResults = highlightFind;
    controller->SetEditorSettings(settings,
                                  EditorMask::PerformCursorMatch | EditorMask::HighlightFindResults);
}

// Lines of shader text, 19 characters a line on average, with an "e" on most and the word "c" on
// three lines of five.
QString LargeShader(int lines)
{
    static const char* const body[] = {
        "    vec4 c = texture2D(s, v);",
        "    c.rgb *= fog;",
        "    gl_FragColor = c;",
        "",
        "    float e = 0.5;",
    };
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QString::fromLatin1(body[i % 5]);
    return text.join(QLatin1Char('\n'));
}

bool WordCharacter(const QString& text, int at)
{
    return at >= 0 && at < text.size() && text.at(at).isLetterOrNumber();
}

// Each place of word in text starting in [from, to), as highlights are kept; with whole, only
// those with no letter or digit right before or after.
Ranges Matches(const QString& text, const QString& word, bool whole, int from = 0, int to = -1)
{
    Ranges found;
    for (int at = text.indexOf(word, from); at >= 0 && (to < 0 || at < to); at = text.indexOf(word, at + 1))
    {
        if (!whole || (!WordCharacter(text, at - 1) && !WordCharacter(text, at + word.size())))
            found.emplace_back(at, at + word.size());
    }
    return found;
}

// The highlights the panel shows.
Ranges Shown(const QPlainTextEdit& panel)
{
    Ranges ranges;
    for (const QTextEdit::ExtraSelection& highlight : panel.extraSelections())
        ranges.emplace_back(highlight.cursor.selectionStart(), highlight.cursor.selectionEnd());
    return ranges;
}

// The matches of word in the lines the panel shows.
Ranges InView(const QPlainTextEdit& panel, const QString& word, bool whole)
{
    const QTextBlock first = panel.cursorForPosition(QPoint(0, 0)).block();
    const QTextBlock last = panel.cursorForPosition(QPoint(0, panel.viewport()->height() - 1)).block();
    return Matches(panel.toPlainText(), word, whole, first.position(), last.position() + last.length());
}

// Runs the event loop until done answers true; false if it never does (the bound only stops a
// test that would wait for ever).
template <typename F> bool Until(F done)
{
    const QDeadlineTimer bound(60000);
    while (!done())
    {
        if (bound.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Records, at the first paint of widget after it is made, what state() says then.
template <typename T> struct SAtFirstPaint : QObject
{
    QWidget* widget;
    std::function<T()> state;
    bool painted = false;
    T seen{};

    SAtFirstPaint(QWidget* widget, std::function<T()> state) : widget(widget), state(std::move(state))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget && event->type() == QEvent::Paint && !painted && state)
        {
            // The state is that of this paint only when the paint shows it; not yet otherwise.
            painted = true;
            seen = state();
            widget->removeEventFilter(this);
        }
        return false;
    }
};

// A shown tabbed editor, its tabs made of texts, the first current.
struct SEditor
{
    CFakeEditorDelegate delegate;
    CShaderEditor editor{CShaderEditor::Tabbed, &delegate};
    qint64 tick = 0;

    explicit SEditor(const QStringList& texts)
    {
        for (int i = 0; i < texts.size(); ++i)
            editor.AddTab(QStringLiteral("t%1.fsh").arg(i), texts[i].toUtf8(), QString());
        editor.ChangePanel(0);
        editor.resize(500, 300);
        editor.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor));
    }
    CShaderEditPanel& Panel(int tab) const { return *editor.GetEditPanelAtIndex(tab); }
    // A clock that has always run past a slice's time: each slice searches a fixed stretch.
    std::function<qint64()> Ticks()
    {
        return [this] { return ++tick; };
    }
};

class FindAllLongText : public testing::TestWithParam<int>
{
};

// After Find All the key typed in the find field is painted while the count of every tab goes
// on; the sum comes whole, the current tab shows the highlights in its view and the tab behind it
// none until it comes to the front; an edit counts again; closing takes every highlight away.
TEST_P(FindAllLongText, TheLetterShowsBeforeTheSumIsWhole)
{
    SetFlags(false, true);
    const QString small = QStringLiteral("float e;\nvec3 e2 = e;");
    SEditor e({LargeShader(GetParam()), small});
    CShaderEditPanel& large = e.Panel(0);
    CFindReplaceDialog dialog(nullptr, FindOptFlags(eFindTextual));
    e.editor.ServeFindDialog(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.SetSliceBudget(1, e.Ticks());
    auto* find = Child<QLineEdit>(&dialog, "findLineEdit");
    auto* label = Child<QLabel>(&dialog, "NumMatchesLabel");
    Child<QAbstractButton>(&dialog, "findAll")->click();

    SAtFirstPaint<std::pair<QString, bool>> paint(
        find,
        [&] { return std::make_pair(find->text() + QLatin1Char(' ') + label->text(), dialog.IsCounting()); });
    QTest::keyClick(find, Qt::Key_E);
    ASSERT_TRUE(Until([&] { return paint.painted; }));
    EXPECT_TRUE(paint.seen.first.startsWith(QStringLiteral("e Matches: "))) << paint.seen.first.toStdString();
    EXPECT_TRUE(paint.seen.first.endsWith(QChar(0x2026))) << paint.seen.first.toStdString();
    EXPECT_TRUE(paint.seen.second) << "the count still goes on";

    ASSERT_TRUE(Until([&] { return !dialog.IsCounting(); }));
    const size_t inLarge = Matches(large.toPlainText(), QStringLiteral("e"), false).size();
    const size_t inSmall = Matches(small, QStringLiteral("e"), false).size();
    ASSERT_GT(inLarge, 10000u);
    EXPECT_EQ(label->text(), QStringLiteral("Matches: %1").arg(inLarge + inSmall));
    ASSERT_FALSE(InView(large, QStringLiteral("e"), false).empty());
    EXPECT_EQ(Shown(large), InView(large, QStringLiteral("e"), false));
    EXPECT_EQ(Shown(e.Panel(1)), Ranges()) << "a tab behind another shows nothing";

    // The tab behind comes to the front; the large one, back in front, shows its end.
    e.editor.ChangePanel(1);
    ASSERT_TRUE(Until([&] { return !Shown(e.Panel(1)).empty(); }));
    EXPECT_EQ(Shown(e.Panel(1)), Matches(small, QStringLiteral("e"), false));
    e.editor.ChangePanel(0);
    large.verticalScrollBar()->setValue(large.verticalScrollBar()->maximum());
    const Ranges atTheEnd = InView(large, QStringLiteral("e"), false);
    ASSERT_FALSE(atTheEnd.empty());
    EXPECT_EQ(atTheEnd.back(), Matches(large.toPlainText(), QStringLiteral("e"), false).back());
    ASSERT_TRUE(Until([&] { return Shown(large) == atTheEnd; }));

    // Three more at the start: the large tab is counted again, the sum whole at the end.
    QTextCursor(large.document()).insertText(QStringLiteral("eee "));
    EXPECT_TRUE(dialog.IsCounting());
    ASSERT_TRUE(Until([&] { return !dialog.IsCounting(); }));
    EXPECT_EQ(label->text(), QStringLiteral("Matches: %1").arg(inLarge + inSmall + 3));
    EXPECT_EQ(Shown(large), InView(large, QStringLiteral("e"), false)) << "the end, as the text is now";
    large.verticalScrollBar()->setValue(0);
    const Ranges atTheStart = InView(large, QStringLiteral("e"), false);
    ASSERT_GE(atTheStart.size(), 3u);
    EXPECT_EQ(Ranges(atTheStart.begin(), atTheStart.begin() + 3), (Ranges{{0, 1}, {1, 2}, {2, 3}}));
    ASSERT_TRUE(Until([&] { return Shown(large) == atTheStart; }));

    dialog.close();
    EXPECT_FALSE(dialog.IsCounting());
    EXPECT_EQ(Shown(large), Ranges());
    EXPECT_EQ(Shown(e.Panel(1)), Ranges());
}

INSTANTIATE_TEST_SUITE_P(Lines, FindAllLongText, testing::Values(20000, 200000));

// Closed while Find All counts, the dialog leaves no highlight in any tab and nothing is counted
// after.
TEST(FindAllLongTextClose, ClosingWhileCountingStopsIt)
{
    SetFlags(false, true);
    SEditor e({LargeShader(20000), QStringLiteral("e")});
    CFindReplaceDialog dialog(nullptr, FindOptFlags(eFindTextual));
    e.editor.ServeFindDialog(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.SetSliceBudget(1, e.Ticks());
    Child<QAbstractButton>(&dialog, "findAll")->click();
    QTest::keyClick(Child<QLineEdit>(&dialog, "findLineEdit"), Qt::Key_E);
    ASSERT_TRUE(dialog.IsCounting());
    ASSERT_FALSE(Shown(e.Panel(0)).empty()) << "the first slice's matches in view";
    dialog.close();
    EXPECT_FALSE(dialog.IsCounting());
    EXPECT_EQ(Shown(e.Panel(0)), Ranges());
    const qint64 ticks = e.tick;
    QCoreApplication::processEvents();
    EXPECT_EQ(e.tick, ticks) << "no slice after the close";
    EXPECT_EQ(Shown(e.Panel(0)), Ranges());
}

// The word under the caret of a long text: its highlights in view are painted while the matching
// goes on; once it is done they are exactly those in view, following the view, and the count is
// of the whole text; an edit is matched again.
TEST(CaretWordLongText, HighlightsInViewWhileTheMatchingGoesOn)
{
    SetFlags(true, false);
    SEditor e({LargeShader(200000)});
    e.editor.SetCaretWordSliceBudget(1, e.Ticks());
    CShaderEditPanel& panel = e.Panel(0);
    const QString word = QStringLiteral("c");
    // The "c" of "    vec4 c = ..." on the sixth line.
    const int at = panel.document()->findBlockByNumber(5).position() + 9;
    const auto wordShown = [&]
    {
        for (const auto& range : Shown(panel))
        {
            if (range.first == at)
                return true;
        }
        return false;
    };

    // The first paint that shows the word's highlight, and whether the matching went on then.
    struct SWatch : QObject
    {
        QWidget* viewport;
        std::function<bool()> shown;
        std::function<bool()> matching;
        bool seen = false;
        bool matchingThen = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (watched == viewport && event->type() == QEvent::Paint && !seen && shown())
            {
                seen = true;
                matchingThen = matching();
            }
            return false;
        }
    } watch;
    watch.viewport = panel.viewport();
    watch.shown = wordShown;
    watch.matching = [&] { return e.editor.IsMatchingCaretWord(); };
    panel.viewport()->installEventFilter(&watch);
    QTextCursor caret(panel.document());
    caret.setPosition(at);
    panel.setTextCursor(caret);
    ASSERT_TRUE(Until([&] { return watch.seen; }));
    panel.viewport()->removeEventFilter(&watch);
    EXPECT_TRUE(watch.matchingThen) << "the highlights in view are painted before the matching ends";

    ASSERT_TRUE(Until([&] { return !e.editor.IsMatchingCaretWord(); }));
    const Ranges all = Matches(panel.toPlainText(), word, true);
    ASSERT_GT(all.size(), 100000u);
    EXPECT_EQ(e.editor.CaretWordMatches(), int(all.size()));
    ASSERT_FALSE(InView(panel, word, true).empty());
    EXPECT_EQ(Shown(panel), InView(panel, word, true));

    // The view goes to the end without the caret: the highlights follow it.
    panel.verticalScrollBar()->setValue(panel.verticalScrollBar()->maximum());
    const Ranges atTheEnd = InView(panel, word, true);
    ASSERT_FALSE(atTheEnd.empty());
    EXPECT_EQ(atTheEnd.back(), all.back());
    ASSERT_TRUE(Until([&] { return Shown(panel) == atTheEnd; }));
    EXPECT_EQ(Shown(panel), atTheEnd);

    // A "c" typed at the start, away from the caret: the text is matched again, whole.
    panel.verticalScrollBar()->setValue(0);
    QTextCursor(panel.document()).insertText(QStringLiteral("c "));
    EXPECT_TRUE(e.editor.IsMatchingCaretWord());
    ASSERT_TRUE(Until([&] { return !e.editor.IsMatchingCaretWord(); }));
    EXPECT_EQ(e.editor.CaretWordMatches(), int(all.size()) + 1);
    const Ranges atTheStart = InView(panel, word, true);
    ASSERT_FALSE(atTheStart.empty());
    EXPECT_EQ(atTheStart.front(), (std::pair<int, int>(0, 1)));
    EXPECT_EQ(Shown(panel), atTheStart);
}
} // namespace
