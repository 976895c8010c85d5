// The editor's searches that run beside the typing, over long texts: Find All of the find dialog
// over every tab, and the highlights of the word under the caret. The letter typed and the caret
// moved are shown while the search goes on; the count comes whole at the end; each tab is shown
// only the highlights of the matches in its view, following the view.
#include "LongTextSupport.h"
#include "FakeEditorDelegate.h"
#include "FindReplaceFixture.h"
#include "WidgetEnvironment.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <QDeadlineTimer>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <bitset>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_long_matches"));

using Ranges = std::vector<std::pair<int, int>>;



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
// Checks, at every paint of a panel, that each highlight it paints of a format stands on a match
// of the text as it is then (the matches by the panel's own whole search, taken again after
// each edit).
struct SPaintedAreMatches : QObject
{
    CShaderEditPanel* panel;
    QString text;
    std::bitset<9> options;
    QColor colour;
    int revision = -1;
    Ranges matches;
    std::vector<std::string> wrong;
    int paints = 0;

    SPaintedAreMatches(CShaderEditPanel* panel, QString text, std::bitset<9> options, QColor colour)
        : panel(panel), text(std::move(text)), options(options), colour(colour)
    {
        panel->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == panel->viewport() && event->type() == QEvent::Paint)
        {
            ++paints;
            if (panel->document()->revision() != revision)
            {
                revision = panel->document()->revision();
                matches.clear();
                for (const QTextEdit::ExtraSelection& match : panel->findAll(text, options))
                    matches.emplace_back(match.cursor.selectionStart(), match.cursor.selectionEnd());
            }
            for (const QTextEdit::ExtraSelection& highlight : panel->extraSelections())
            {
                if (highlight.format.background().color() != colour)
                    continue;
                const std::pair<int, int> at(highlight.cursor.selectionStart(), highlight.cursor.selectionEnd());
                if (!std::binary_search(matches.begin(), matches.end(), at))
                    wrong.push_back(std::to_string(at.first) + " \"" + highlight.cursor.selectedText().toStdString() +
                                    "\"");
            }
        }
        return false;
    }
};

// The matches the panel's own whole search finds.
Ranges AllOf(CShaderEditPanel& panel, const QString& text, const std::bitset<9>& options)
{
    Ranges ranges;
    for (const QTextEdit::ExtraSelection& match : panel.findAll(text, options))
        ranges.emplace_back(match.cursor.selectionStart(), match.cursor.selectionEnd());
    return ranges;
}

struct SFindAllChangeCase
{
    const char* name;
    const char* text;
    unsigned long options;
};

class FindAllTabsChangeMidCount : public testing::TestWithParam<SFindAllChangeCase>
{
};

// Find All over four tabs while its count goes on: one tab closed, one read again from its file
// changed outside, one edited, the tab in front changed. The sum comes whole and exact for the tabs open at
// the end, each tab in front shows exactly the matches in its view, and no highlight painted
// ever stands on text that is not a match.
TEST_P(FindAllTabsChangeMidCount, TheSumIsThatOfTheTabsAsTheyAreAtTheEnd)
{
    SetFlags(false, true);
    const SFindAllChangeCase& c = GetParam();
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("reload.fsh"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(LargeShader(20000).toUtf8());
    }
    SEditor e({LargeShader(20000), LargeShader(20000), LargeShader(20000)});
    ASSERT_TRUE(e.editor.LoadShaderFromFile(path));
    const int reloaded = e.editor.TabCount() - 1;
    e.editor.ChangePanel(0);
    CFindReplaceDialog dialog(nullptr, FindOptFlags(c.options));
    e.editor.ServeFindDialog(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.SetSliceBudget(1, e.Ticks());
    const QColor colour = e.editor.RequestResultFormat().background().color();
    Child<QAbstractButton>(&dialog, "findAll")->click();
    auto* label = Child<QLabel>(&dialog, "NumMatchesLabel");
    const std::bitset<9> options(c.options);
    std::vector<std::unique_ptr<SPaintedAreMatches>> checks;
    for (int i = 0; i < e.editor.TabCount(); ++i)
        checks.push_back(std::make_unique<SPaintedAreMatches>(&e.Panel(i), c.text, options, colour));
    QTest::keyClicks(Child<QLineEdit>(&dialog, "findLineEdit"), QString::fromUtf8(c.text));
    ASSERT_TRUE(dialog.IsCounting());

    QPointer<CShaderEditPanel> closed = &e.Panel(1);
    checks.erase(checks.begin() + 1);
    ASSERT_TRUE(e.editor.OnCloseTabRequest(1, true));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("// read again\n" + LargeShader(3000).toUtf8());
    }
    ASSERT_TRUE(e.editor.GetEditPanelAtIndex(reloaded - 1)->ReloadContents());
    QTextCursor(e.Panel(1).document()).insertText(QStringLiteral("vec3 c = e;\n"));
    e.editor.ChangePanel(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(closed);
    ASSERT_TRUE(Until([&] { return !dialog.IsCounting(); }));

    size_t sum = 0;
    for (int i = 0; i < e.editor.TabCount(); ++i)
        sum += AllOf(e.Panel(i), c.text, options).size();
    EXPECT_EQ(label->text(), QStringLiteral("Matches: %1").arg(sum));
    for (int i = 0; i < e.editor.TabCount(); ++i)
    {
        e.editor.ChangePanel(i);
        CShaderEditPanel& panel = e.Panel(i);
        const Ranges all = AllOf(panel, c.text, options);
        const QTextBlock first = panel.cursorForPosition(QPoint(0, 0)).block();
        const QTextBlock last = panel.cursorForPosition(QPoint(0, panel.viewport()->height() - 1)).block();
        Ranges inView;
        for (const auto& range : all)
        {
            if (range.second >= first.position() && range.first < last.position() + last.length())
                inView.push_back(range);
        }
        EXPECT_TRUE(Until([&] { return Shown(panel) == inView; })) << "tab " << i;
    }
    for (const auto& check : checks)
        EXPECT_TRUE(check->wrong.empty()) << check->wrong.size() << " wrong, the first " << check->wrong.front();
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindAllTabsChangeMidCount,
    testing::Values(SFindAllChangeCase{"Textual", "e", eFindTextual},
                    SFindAllChangeCase{"RegEx", "e\\w", eFindRegularExpression},
                    SFindAllChangeCase{"MatchCase", "C", eFindTextual | eFindMatchCase},
                    SFindAllChangeCase{"WholeWord", "c", eFindTextual | eFindWholeWord}),
    [](const testing::TestParamInfo<SFindAllChangeCase>& info) { return std::string(info.param.name); });

struct SCaretWordCase
{
    const char* name;
    const char* text;
    int caret;
    Ranges expected;
};

class CaretWordCases : public testing::TestWithParam<SCaretWordCase>
{
};

// The word under the caret is highlighted wherever it stands as a whole word.
TEST_P(CaretWordCases, HighlightsEachWholeWord)
{
    SetFlags(true, false);
    const SCaretWordCase& c = GetParam();
    SEditor e({QString::fromUtf8(c.text)});
    CShaderEditPanel& panel = e.Panel(0);
    QTextCursor caret(panel.document());
    caret.setPosition(c.caret);
    panel.setTextCursor(caret);
    ASSERT_TRUE(Until([&] { return !e.editor.IsMatchingCaretWord(); }));
    EXPECT_EQ(Shown(panel), c.expected);
    EXPECT_EQ(e.editor.CaretWordMatches(), int(c.expected.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaretWordCases,
    testing::Values(SCaretWordCase{"AtTheEnd", "foo bar foo", 11, {{0, 3}, {8, 11}}},
                    // U+1D41A, a letter of two UTF-16 units.
                    SCaretWordCase{"PairInWord", "x\xF0\x9D\x90\x9A x\xF0\x9D\x90\x9A" "b x\xF0\x9D\x90\x9A", 1,
                                   {{0, 3}, {9, 12}}},
                    SCaretWordCase{"PairAfterWord", "ab ab\xF0\x9D\x90\x9A ab", 0, {{0, 2}, {8, 10}}}),
    [](const testing::TestParamInfo<SCaretWordCase>& info) { return std::string(info.param.name); });

// The tab of the word under the caret closed while its matching goes on: nothing is touched
// after, and the next tab's word is matched.
TEST(CaretWordLongText, TabClosedWhileMatching)
{
    SetFlags(true, false);
    SEditor e({LargeShader(20000), QStringLiteral("c d c")});
    e.editor.SetCaretWordSliceBudget(1, e.Ticks());
    CShaderEditPanel& panel = e.Panel(0);
    QTextCursor caret(panel.document());
    caret.setPosition(panel.document()->findBlockByNumber(5).position() + 9);
    panel.setTextCursor(caret);
    ASSERT_TRUE(Until([&] { return !Shown(panel).empty(); }));
    ASSERT_TRUE(e.editor.IsMatchingCaretWord());
    QPointer<CShaderEditPanel> closing = &panel;
    ASSERT_TRUE(e.editor.OnCloseTabRequest(0, true));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(closing);
    ASSERT_TRUE(Until([&] { return !e.editor.IsMatchingCaretWord(); }));
    CShaderEditPanel& other = e.Panel(0);
    QTextCursor there(other.document());
    there.setPosition(4);
    other.setTextCursor(there);
    ASSERT_TRUE(Until([&] { return !e.editor.IsMatchingCaretWord() && !Shown(other).empty(); }));
    EXPECT_EQ(Shown(other), (Ranges{{0, 1}, {4, 5}}));
}

// Typing changes the matches, an undo takes the change back: the highlights are those of the
// text as it is, never on text that is no match.
TEST(CaretWordLongText, UndoneEditIsMatchedAgain)
{
    SetFlags(true, false);
    SEditor e({LargeShader(20000)});
    e.editor.SetCaretWordSliceBudget(1, e.Ticks());
    CShaderEditPanel& panel = e.Panel(0);
    SPaintedAreMatches check(&panel, QStringLiteral("c"), std::bitset<9>(eFindTextual | eFindMatchCase | eFindWholeWord),
                             CShaderEditController::GetController()->EditorSettings().CursorMatchColour);
    QTextCursor caret(panel.document());
    caret.setPosition(panel.document()->findBlockByNumber(5).position() + 9);
    panel.setTextCursor(caret);
    ASSERT_TRUE(Until([&] { return !e.editor.IsMatchingCaretWord(); }));
    const Ranges before = Shown(panel);
    ASSERT_FALSE(before.empty());
    // "c.rgb" on the second line becomes "xc.rgb": no match there any more.
    QTextCursor edit(panel.document());
    edit.setPosition(panel.document()->findBlockByNumber(1).position() + 4);
    edit.insertText(QStringLiteral("x"));
    ASSERT_TRUE(Until([&] { return !e.editor.IsMatchingCaretWord(); }));
    EXPECT_EQ(e.editor.CaretWordMatches(), int(Matches(panel.toPlainText(), QStringLiteral("c"), true).size()));
    panel.document()->undo();
    ASSERT_TRUE(Until([&] { return !e.editor.IsMatchingCaretWord(); }));
    EXPECT_EQ(Shown(panel), InView(panel, QStringLiteral("c"), true));
    EXPECT_TRUE(check.wrong.empty()) << check.wrong.size() << " wrong, the first " << check.wrong.front();
}

// A line typed far above the view while the word's matches are known: the highlights in view
// stay, moved with the text, while the text is searched again, and the count stays near what it
// was instead of starting from nothing.
TEST(CaretWordLongText, AnEditAboveTheViewKeepsItsHighlights)
{
    SetFlags(true, false);
    SEditor e({LargeShader(20000)});
    e.editor.SetCaretWordSliceBudget(1, e.Ticks());
    CShaderEditPanel& panel = e.Panel(0);
    QTextCursor caret(panel.document());
    caret.setPosition(panel.document()->findBlockByNumber(19995).position() + 9);
    panel.setTextCursor(caret);
    ASSERT_TRUE(Until([&] { return !e.editor.IsMatchingCaretWord(); }));
    const int whole = e.editor.CaretWordMatches();
    ASSERT_FALSE(Shown(panel).empty());
    const qint64 ticks = e.tick;
    QTextCursor(panel.document()).insertText(QStringLiteral("// c\n"));
    // A slice or two of the search again.
    ASSERT_TRUE(Until([&] { return e.tick > ticks + 2; }));
    EXPECT_GT(e.editor.CaretWordMatches(), whole / 2);
    ASSERT_TRUE(e.editor.IsMatchingCaretWord());
    EXPECT_EQ(Shown(panel), InView(panel, QStringLiteral("c"), true));
    ASSERT_TRUE(Until([&] { return !e.editor.IsMatchingCaretWord(); }));
    EXPECT_EQ(e.editor.CaretWordMatches(), whole + 1);
    EXPECT_EQ(Shown(panel), InView(panel, QStringLiteral("c"), true));
}

// The find dialog's own search of "c" (whole word, matching case) in the middle of a long tab,
// counted in slices of a fixed stretch; every highlight painted is checked against the text.
struct SDialogInLongTab
{
    static constexpr unsigned long c_options = eFindTextual | eFindMatchCase | eFindWholeWord;
    SEditor e{{LargeShader(20000)}};
    CShaderEditPanel& panel = e.Panel(0);
    CFindReplaceDialog dialog{nullptr, FindOptFlags(c_options)};
    SPaintedAreMatches check{&panel, QStringLiteral("c"), std::bitset<9>(c_options),
                             CShaderEditController::GetController()->EditorSettings().FindResultColour};

    SDialogInLongTab()
    {
        e.editor.ServeFindDialog(dialog);
        dialog.SetSliceBudget(1, e.Ticks());
        QTextCursor caret(panel.document());
        caret.setPosition(Line(10000));
        panel.setTextCursor(caret);
        panel.centerCursor();
        Child<QLineEdit>(&dialog, "findLineEdit")->setText(QStringLiteral("c"));
    }
    int Line(int number) const { return panel.document()->findBlockByNumber(number).position(); }
    Ranges InViewNow() const { return InView(panel, QStringLiteral("c"), true); }
    QString Label() { return Child<QLabel>(&dialog, "NumMatchesLabel")->text(); }
};

// "vec4 c" on the line the view is centred on becomes "vec4 cc" by Replace, which then selects
// the next match.
void ReplaceInView(SDialogInLongTab& d)
{
    QTextCursor match(d.panel.document());
    match.setPosition(d.Line(10000) + 9);
    match.setPosition(d.Line(10000) + 10, QTextCursor::KeepAnchor);
    d.panel.setTextCursor(match);
    Child<QLineEdit>(&d.dialog, "replaceLineEdit")->setText(QStringLiteral("cc"));
    Child<QAbstractButton>(&d.dialog, "replace")->click();
}

struct SDialogEditCase
{
    const char* name;
    std::function<void(SDialogInLongTab&)> change;
};

class FindDialogLongTextEdit : public testing::TestWithParam<SDialogEditCase>
{
};

// An edit of the searched text while the dialog is open: right after it the view shows the
// matches of its lines as the text is now, those of the lines it did not touch kept while the
// text is searched again, never one on text that is no match; the count comes whole and exact.
TEST_P(FindDialogLongTextEdit, TheViewKeepsItsMatchesAsTheTextIsNow)
{
    SetFlags(false, true);
    SDialogInLongTab d;
    ASSERT_TRUE(Until([&] { return !d.dialog.IsCounting(); }));
    ASSERT_GT(d.InViewNow().size(), 5u);
    ASSERT_EQ(Shown(d.panel), d.InViewNow());

    GetParam().change(d);
    ASSERT_NE(d.panel.toPlainText(), LargeShader(20000)) << "the change edits the text";
    // Once the edit is whole, before anything is painted: none on text that is no match (a line
    // that came into view at the top may wait for the next slice).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    const Ranges now = Matches(d.panel.toPlainText(), QStringLiteral("c"), true);
    const Ranges shown = Shown(d.panel);
    EXPECT_TRUE(std::includes(now.begin(), now.end(), shown.begin(), shown.end()));
    EXPECT_GE(shown.size() + 2, d.InViewNow().size()) << "the view keeps its highlights";
    ASSERT_TRUE(d.dialog.IsCounting());
    EXPECT_TRUE(d.Label().endsWith(QChar(0x2026))) << d.Label().toStdString();
    const qint64 ticks = d.e.tick;
    ASSERT_TRUE(Until([&] { return d.e.tick > ticks + 2; }));
    ASSERT_TRUE(d.dialog.IsCounting()) << "a few slices into the search again";
    EXPECT_EQ(Shown(d.panel), d.InViewNow());

    ASSERT_TRUE(Until([&] { return !d.dialog.IsCounting(); }));
    EXPECT_EQ(Shown(d.panel), d.InViewNow());
    EXPECT_EQ(d.Label(),
              QStringLiteral("Matches: %1").arg(Matches(d.panel.toPlainText(), QStringLiteral("c"), true).size()));
    EXPECT_GT(d.check.paints, 0);
    EXPECT_TRUE(d.check.wrong.empty()) << d.check.wrong.size() << " wrong, the first " << d.check.wrong.front();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FindDialogLongTextEdit,
    testing::Values(
        SDialogEditCase{"Replace", [](SDialogInLongTab& d) { ReplaceInView(d); }},
        // The same after Find All: the search over every tab asked for again.
        SDialogEditCase{"ReplaceAfterFindAll",
                        [](SDialogInLongTab& d)
                        {
                            Child<QAbstractButton>(&d.dialog, "findAll")->click();
                            ASSERT_TRUE(Until([&] { return !d.dialog.IsCounting(); }));
                            ASSERT_EQ(Shown(d.panel), d.InViewNow());
                            ReplaceInView(d);
                        }},
        SDialogEditCase{"LineAboveTheView",
                        [](SDialogInLongTab& d)
                        { QTextCursor(d.panel.document()).insertText(QStringLiteral("// c\n")); }},
        // "vec4 c" in view becomes "vec4 xc": no match there any more.
        SDialogEditCase{"LetterBeforeAMatchInView",
                        [](SDialogInLongTab& d)
                        {
                            QTextCursor edit(d.panel.document());
                            edit.setPosition(d.Line(10000) + 9);
                            edit.insertText(QStringLiteral("x"));
                        }}),
    [](const testing::TestParamInfo<SDialogEditCase>& info) { return std::string(info.param.name); });

// Zoomed out, the tab shows more lines from the same top line: they are highlighted too.
TEST(FindDialogLongText, ZoomingOutHighlightsTheLinesNowInView)
{
    SetFlags(false, true);
    SDialogInLongTab d;
    ASSERT_TRUE(Until([&] { return !d.dialog.IsCounting(); }));
    const int top = d.panel.verticalScrollBar()->value();
    const size_t before = d.InViewNow().size();
    ASSERT_EQ(Shown(d.panel), d.InViewNow());
    const int paints = d.check.paints;
    d.panel.ZoomContents(CShaderEditPanel::ZoomOut);
    d.panel.ZoomContents(CShaderEditPanel::ZoomOut);
    ASSERT_TRUE(Until([&] { return d.check.paints > paints && Shown(d.panel) == d.InViewNow(); }));
    EXPECT_EQ(d.panel.verticalScrollBar()->value(), top);
    EXPECT_GT(d.InViewNow().size(), before);
    EXPECT_TRUE(d.check.wrong.empty()) << d.check.wrong.size() << " wrong, the first " << d.check.wrong.front();
}

// A plain text view (as that of the compiled output) given a smaller font shows more lines from
// the same top line, with no margin that would resize it: they are highlighted too.
TEST(FindDialogLongText, ASmallerFontHighlightsTheLinesNowInAPlainView)
{
    SDialogFixture f(LargeShader(2000), eFindTextual | eFindMatchCase | eFindWholeWord);
    QPlainTextEdit& view = f.delegate.editor;
    view.resize(500, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTextCursor caret(view.document());
    caret.setPosition(view.document()->findBlockByNumber(1000).position());
    view.setTextCursor(caret);
    view.centerCursor();
    f.find->setText(QStringLiteral("c"));
    ASSERT_TRUE(Until([&] { return !f.dialog.IsCounting(); }));
    const Ranges before = InView(view, QStringLiteral("c"), true);
    ASSERT_EQ(f.delegate.Highlighted(), before);
    const int top = view.verticalScrollBar()->value();

    QFont smaller = view.font();
    smaller.setPointSizeF(smaller.pointSizeF() / 2);
    view.setFont(smaller);
    ASSERT_TRUE(Until([&] { return f.delegate.Highlighted() == InView(view, QStringLiteral("c"), true); }));
    EXPECT_EQ(view.verticalScrollBar()->value(), top);
    EXPECT_GT(f.delegate.Highlighted().size(), before.size());
}
} // namespace

namespace
{
struct SOverAllCase
{
    const char* name;
    std::function<void(CShaderEditor&, CShaderEditPanel&)> act;
    QString left;
};

class CaretWordOverSelectAll : public testing::TestWithParam<SOverAllCase>
{
};

// The word under the caret highlighted in a text longer than the view, Select All, then the whole
// text taken away or typed over: the editor stays up, the text is what the command left and the
// highlights are those of the word under the caret in it.
TEST_P(CaretWordOverSelectAll, TheTextLeftIsMatched)
{
    SetFlags(true, false);
    QString text;
    for (int i = 0; i < 61; ++i)
        text += QStringLiteral("LINEAR-LINEAR-LINEAR;\n");
    SEditor e({text});
    CShaderEditPanel& panel = e.Panel(0);
    SPaintedAreMatches painted(&panel, QStringLiteral("LINEAR"),
                               std::bitset<9>(eFindTextual | eFindMatchCase | eFindWholeWord),
                               CShaderEditController::GetController()->EditorSettings().CursorMatchColour);
    QTest::mouseClick(panel.viewport(), Qt::LeftButton, Qt::NoModifier,
                      panel.cursorRect(QTextCursor(panel.document()->findBlockByNumber(2))).center() + QPoint(4, 0));
    ASSERT_TRUE(Until([&] { return !e.editor.IsMatchingCaretWord() && !Shown(panel).empty(); }));
    ASSERT_EQ(Shown(panel), InView(panel, QStringLiteral("LINEAR"), true));

    QTest::keyClick(&panel, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(panel.textCursor().selectedText().size(), text.size());
    GetParam().act(e.editor, panel);
    ASSERT_TRUE(Until([&] { return !e.editor.IsMatchingCaretWord(); }));
    EXPECT_EQ(panel.toPlainText(), GetParam().left);
    const Ranges expected = GetParam().left.isEmpty() ? Ranges{} : Ranges{{0, 1}};
    EXPECT_EQ(Shown(panel), expected);
    // Painted before the edit, the highlights were LINEAR's; after it, the typed letter's own.
    const auto wrong = std::count_if(painted.wrong.begin(), painted.wrong.end(),
                                     [](const std::string& at) { return at != "0 \"x\""; });
    EXPECT_EQ(wrong, 0) << (painted.wrong.empty() ? std::string() : painted.wrong.front());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaretWordOverSelectAll,
    testing::Values(
        SOverAllCase{"DeleteKey", [](CShaderEditor&, CShaderEditPanel& p) { QTest::keyClick(&p, Qt::Key_Delete); }, {}},
        SOverAllCase{"DeleteCommand", [](CShaderEditor& e, CShaderEditPanel&) { e.OnDelete(); }, {}},
        SOverAllCase{"Backspace", [](CShaderEditor&, CShaderEditPanel& p) { QTest::keyClick(&p, Qt::Key_Backspace); }, {}},
        SOverAllCase{"CutKey", [](CShaderEditor&, CShaderEditPanel& p) { QTest::keyClick(&p, Qt::Key_X, Qt::ControlModifier); }, {}},
        SOverAllCase{"CutCommand", [](CShaderEditor& e, CShaderEditPanel&) { e.OnCut(); }, {}},
        SOverAllCase{"Letter", [](CShaderEditor&, CShaderEditPanel& p) { QTest::keyClick(&p, Qt::Key_X); },
                     QStringLiteral("x")}),
    [](const testing::TestParamInfo<SOverAllCase>& info) { return std::string(info.param.name); });
} // namespace

namespace
{
struct SReplaceAllCase
{
    const char* name;
    QString text;
    const char* find;
    bool regex;
    const char* replacement;
    bool findAll = true; // Find All asked for before, or the dialog's own count of the tab
};

class ReplaceAllUnderFindAll : public testing::TestWithParam<SReplaceAllCase>
{
};

QString ShortLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("line %1 a = b;\n").arg(i);
    return text;
}

// Lines ended by each of the three line ends in turn, then a long line.
QString MixedLineEnds()
{
    QString text;
    const char* const ends[] = {"\n", "\r\n", "\r"};
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("line %1 a = b;").arg(i) + QLatin1String(ends[i % 3]);
    return text + QString(5000, QLatin1Char('x')) + QStringLiteral("\r\n");
}

// Replace All with Find All's highlights shown in every tab: the text is replaced, the tab
// shows highlights only of the text as it is, the search counts it whole, the program is up.
TEST_P(ReplaceAllUnderFindAll, TheTextIsReplacedAndItsHighlightsAreMatches)
{
    const SReplaceAllCase& c = GetParam();
    SetFlags(true, true);
    SEditor e({c.text, c.text});
    // The caret on a word of every line: its other places are highlighted too.
    QTextCursor caret(e.Panel(0).document());
    caret.setPosition(1);
    e.Panel(0).setTextCursor(caret);
    e.Panel(0).setFocus();
    ASSERT_TRUE(Until([&] { return !e.editor.IsMatchingCaretWord(); }));
    CFindReplaceDialog dialog(nullptr, FindOptFlags(c.regex ? eFindRegularExpression : eFindTextual));
    e.editor.ServeFindDialog(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Child<QLineEdit>(&dialog, "findLineEdit")->setText(QString::fromUtf8(c.find));
    if (c.findAll)
        Child<QAbstractButton>(&dialog, "findAll")->click();
    ASSERT_TRUE(Until([&] { return !dialog.IsCounting(); }));
    ASSERT_FALSE(Shown(e.Panel(0)).empty());

    Child<QLineEdit>(&dialog, "replaceLineEdit")->setText(QString::fromUtf8(c.replacement));
    QString message;
    WhenModal(
        [&](QWidget* modal)
        {
            message = qobject_cast<QMessageBox*>(modal) ? qobject_cast<QMessageBox*>(modal)->text() : QString();
            // The message is up while the edit's work follows: let it run before closing.
            QTimer::singleShot(50, modal, &QWidget::close);
        });
    Child<QAbstractButton>(&dialog, "replaceAll")->click();
    ASSERT_TRUE(Until([&] { return !dialog.IsCounting(); }));
    QCoreApplication::processEvents();

    const QRegularExpression pattern(c.regex ? QString::fromUtf8(c.find)
                                             : QRegularExpression::escape(QString::fromUtf8(c.find)));
    QString expected;
    QString lines = c.text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : lines.split(QLatin1Char('\n')))
        expected += QString(line).replace(pattern, QString::fromUtf8(c.replacement)) + QLatin1Char('\n');
    expected.chop(1);
    EXPECT_EQ(e.Panel(0).toPlainText(), expected);
    EXPECT_FALSE(message.isEmpty()) << "the count of replacements is told";
    // The find results among the highlights (the caret's word has its own colour).
    const QColor found = CShaderEditController::GetController()->EditorSettings().FindResultColour;
    for (const QTextEdit::ExtraSelection& highlight : e.Panel(0).extraSelections())
    {
        if (highlight.format.background().color() != found)
            continue;
        const QString shown = highlight.cursor.selectedText();
        EXPECT_TRUE(!shown.isEmpty() && pattern.match(shown).hasMatch())
            << highlight.cursor.selectionStart() << " " << highlight.cursor.selectionEnd();
    }
    dialog.close();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReplaceAllUnderFindAll,
    testing::Values(
        SReplaceAllCase{"EveryLineEmptied", ShortLines(300), ".+", true, ""},
        SReplaceAllCase{"EveryLineEmptiedBesideALongLine",
                        ShortLines(300) + QString(5000, QLatin1Char('x')) + QLatin1Char('\n'), ".+", true, ""},
        SReplaceAllCase{"EveryLineEmptiedBesideALongLineWithoutFindAll",
                        ShortLines(300) + QString(5000, QLatin1Char('x')) + QLatin1Char('\n'), ".+", true, "", false},
        SReplaceAllCase{"EveryLineEmptiedInMixedLineEnds", MixedLineEnds(), ".+", true, ""},
        SReplaceAllCase{"EveryBRemoved", ShortLines(300), "b", false, ""},
        SReplaceAllCase{"EveryLineMadeLonger", ShortLines(300), "line", false, "a longer line"}),
    [](const testing::TestParamInfo<SReplaceAllCase>& info) { return std::string(info.param.name); });
} // namespace
