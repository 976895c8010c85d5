// The dialog's search changed while the count of a long text goes on (an option, the method, a
// step, a replacement, the selection searched): every highlight handed over is a match of the
// search the controls show at that moment, and the count and the highlights in view come out as
// an independent search gives them, or, where a replacement asked for the search again, as the
// same search begun afresh gives them.
#include "LongTextSupport.h"
#include "FindReplaceFixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <functional>
#include <string>
#include <vector>

namespace
{
using Ranges = std::vector<std::pair<int, int>>;


struct SProbe
{
    SDialogFixture f;
    qint64 tick = 0;
    QLabel* label;
    std::vector<std::string> wrong;
    SProbe() : f(LargeShader(20000))
    {
        f.ShowCountingInSlices(&tick);
        label = Child<QLabel>(&f.dialog, "NumMatchesLabel");
        QTextCursor caret(f.delegate.editor.document());
        caret.setPosition(f.delegate.editor.document()->findBlockByNumber(10000).position());
        f.delegate.editor.setTextCursor(caret);
        f.delegate.editor.centerCursor();
        f.delegate.onHighlights = [this](const QList<QTextEdit::ExtraSelection>& highlights)
        {
            const FindOptFlags options = f.dialog.GenerateOptions();
            const std::vector<SFindRange> all = Truth();
            for (const QTextEdit::ExtraSelection& h : highlights)
            {
                // Where the test does not know the selection searched, the text itself must match.
                bool found = fresh && CFindReplaceSearch::SelectionMatches(h.cursor, f.find->text(), options);
                for (const SFindRange& r : all)
                    found = found || (r.start == h.cursor.selectionStart() && r.end == h.cursor.selectionEnd());
                if (!found)
                    wrong.push_back(std::to_string(h.cursor.selectionStart()) + " \"" +
                                    h.cursor.selectedText().toStdString() + "\" opts " +
                                    std::to_string(options.to_ulong()));
            }
        };
    }
    // The selection searched with In selection, as the test knows it; compared against a fresh
    // search instead where a replacement moved it.
    QTextCursor scope;
    bool fresh = false;
    std::vector<SFindRange> Truth() const
    {
        const FindOptFlags options = f.dialog.GenerateOptions();
        const QTextDocument& d = *f.delegate.editor.document();
        QList<QTextCursor> m = HasOption(options, eFindInSelection) && !scope.isNull()
                                   ? CFindReplaceSearch::CollectMatches(d, f.find->text(), options, SFindRange::Of(scope))
                                   : CFindReplaceSearch::CollectMatches(d, f.find->text(), options);
        std::vector<SFindRange> r;
        for (const QTextCursor& c : m)
            r.push_back({c.selectionStart(), c.selectionEnd()});
        return r;
    }
    Ranges InView() const
    {
        const QPlainTextEdit& editor = f.delegate.editor;
        const QTextBlock first = editor.cursorForPosition(QPoint(0, 0)).block();
        const QTextBlock last = editor.cursorForPosition(QPoint(0, editor.viewport()->height() - 1)).block();
        Ranges r;
        for (const SFindRange& m : Truth())
            if (m.start >= first.position() && m.start < last.position() + last.length())
                r.emplace_back(m.start, m.end);
        return r;
    }
    void Check(const char* what)
    {
        if (fresh)
        {
            // Ticked and unticked, the search is begun from nothing: what was kept must agree.
            f.WaitForCount();
            const QString kept = label->text();
            const Ranges keptShown = f.delegate.Highlighted();
            f.Press("optMatchCase");
            f.WaitForCount();
            f.Press("optMatchCase");
            f.WaitForCount();
            EXPECT_EQ(kept, label->text()) << what;
            EXPECT_EQ(keptShown, f.delegate.Highlighted()) << what;
            EXPECT_TRUE(wrong.empty()) << what << " " << wrong.size() << " first " << (wrong.empty() ? "" : wrong.front());
            return;
        }
        f.WaitForCount();
        EXPECT_EQ(label->text(), QStringLiteral("Matches: %1").arg(Truth().size())) << what;
        EXPECT_EQ(f.delegate.Highlighted(), InView()) << what;
        EXPECT_TRUE(wrong.empty()) << what << " " << wrong.size() << " first " << (wrong.empty() ? "" : wrong.front());
    }
};

struct SCase
{
    const char* name;
    const char* find;
    std::function<void(SProbe&)> during;
};

class FindDialogMidCount : public testing::TestWithParam<SCase>
{
};

TEST_P(FindDialogMidCount, ShowsTheSearchInEffect)
{
    SProbe p;
    QTest::keyClicks(p.f.find, QString::fromLatin1(GetParam().find));
    ASSERT_TRUE(p.f.dialog.IsCounting());
    GetParam().during(p);
    p.Check(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindDialogMidCount,
    testing::Values(
        SCase{"Case", "c", [](SProbe& p) { p.f.Press("optMatchCase"); }},
        SCase{"CaseTwice", "c", [](SProbe& p) { p.f.Press("optMatchCase"); p.f.Press("optMatchCase"); }},
        SCase{"Word", "c", [](SProbe& p) { p.f.Press("optMatchWord"); }},
        SCase{"Regex", "c.", [](SProbe& p) { p.f.Press("methodRegEx"); }},
        SCase{"Next", "c", [](SProbe& p) { p.f.Press("findNext"); p.f.Press("findPrevious"); }},
        SCase{"Replace", "c",
              [](SProbe& p)
              {
                  p.f.replacement->setText(QStringLiteral("cc"));
                  p.f.Press("findNext");
                  p.f.Press("replace");
                  p.f.Press("replace");
              }},
        SCase{"ReplaceAllUndo", "c",
              [](SProbe& p)
              {
                  p.f.replacement->setText(QStringLiteral("xy"));
                  p.f.ReplaceAll();
                  p.f.WaitForCount();
                  p.f.delegate.editor.undo();
              }},
        // A larger selection searched again: the matches kept from the smaller one are not all.
        SCase{"InSelectionGrown", "c",
              [](SProbe& p)
              {
                  const QTextDocument& d = *p.f.delegate.editor.document();
                  p.f.delegate.Select(d.findBlockByNumber(9990).position(), d.findBlockByNumber(10010).position());
                  p.f.Press("optInSelection");
                  p.f.WaitForCount();
                  p.f.delegate.Select(d.findBlockByNumber(100).position(), d.findBlockByNumber(19000).position());
                  p.scope = p.f.delegate.editor.textCursor();
                  p.f.dialog.OnQuickFind();
              }},
        // The match replaced begins the selection searched: the edit moves the selection's start
        // past the replacement, which the dialog sets right before it asks for the search again.
        SCase{"InSelectionReplaceAtScopeStart", "c",
              [](SProbe& p)
              {
                  const QTextDocument& d = *p.f.delegate.editor.document();
                  p.f.delegate.Select(d.findBlockByNumber(2000).position() + 9, d.findBlockByNumber(19000).position());
                  p.scope = p.f.delegate.editor.textCursor();
                  p.f.Press("optInSelection");
                  p.f.WaitForCount();
                  p.fresh = true;
                  p.f.replacement->setText(QStringLiteral("cc"));
                  p.f.Press("findNext");
                  p.f.Press("replace");
                  p.f.Press("replace");
              }},
        SCase{"RegexReplaceInSelection", "c+",
              [](SProbe& p)
              {
                  p.f.Press("methodRegEx");
                  const QTextDocument& d = *p.f.delegate.editor.document();
                  p.f.delegate.Select(d.findBlockByNumber(2000).position() + 9, d.findBlockByNumber(19000).position());
                  p.f.Press("optInSelection");
                  p.f.WaitForCount();
                  p.fresh = true;
                  p.f.replacement->setText(QStringLiteral("cc"));
                  for (int i = 0; i < 5; ++i)
                      p.f.Press("replace");
              }},
        SCase{"FindAllThenCase", "c", [](SProbe& p) { p.f.Press("findAll"); p.f.Press("optMatchCase"); }}),
    [](const testing::TestParamInfo<SCase>& info) { return std::string(info.param.name); });
} // namespace
