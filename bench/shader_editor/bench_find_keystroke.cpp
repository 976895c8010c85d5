// One letter typed in the find field of the find and replace dialog over a tab of 20,000 and of
// 200,000 lines of shader text (0.4 and 3.8 MB), beside the time to open the same text in a tab,
// in the same run:
// - "open_ms": File > Open of the text until the tab has painted it and the event loop answers
//   again (as bench_open_file_size measures it);
// - "key_ms": "e" typed in the find field, until the field has painted it and the event loop
//   answers again: the wait the keystroke costs (goal: under 50 ms at both sizes);
// - "count_ms": from the key until the count of every match is shown (goal: within "open_ms");
//   "count_of_open" is the one over the other;
// - "stall_ms": the longest stall of the event loop from the key until the count is shown;
// - "close_ms": the dialog closed, until the event loop answers again;
// - "matches": the count shown at the end.
// The same over the text of 200,000 lines on a single line of 3.8 MB.
// The same after Find All, which searches every tab while the dialog stays open: "e" typed in the
// find field over the large tab beside a small one, the count the sum of both.
// The word under the caret (cursor-word matching on): the caret put on a word with a match on
// three lines of five, as a click or an arrow key puts it:
// - "shown_ms": until the word's highlights in view are painted;
// - "stall_ms": the longest stall of the event loop from the move until every match is found;
// - "key_ms": a letter then typed at the caret, until it is painted and the event loop answers
//   again (goal: under 50 ms); "key_stall_ms" the longest stall from it until its word's matches
//   are all found;
// - "matches": the highlights of the word at the end, in view or not.
// And the dialog's opening over the same tab with a word selected (BM_FindDialogOpening).
#include "PaintSpy.h"
#include "StallWatch.h"
#include "WidgetBenchmarkMain.h"
#include "EditorBenchSupport.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/ShaderEditorDelegate.h"
#include "shader_editor/ShaderHighlighter.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTest>
#include <QTimer>

#include <functional>

namespace
{
using namespace editorbench;

// lines lines of shader text, 19 bytes a line on average (200,000 lines make 3.8 MB, a size a
// tab opens), with an "e" or two on most lines.
QByteArray ShaderText(int lines, bool oneLine = false)
{
    static const char* const body[] = {
        "    vec4 c = texture2D(s, v);\n",
        "    c.rgb *= fog;\n",
        "    gl_FragColor = c;\n",
        "\n",
        "    float e = 0.5;\n",
    };
    QByteArray text = "precision mediump float;\nvoid main()\n{\n";
    for (int i = 3; i < lines - 1; ++i)
        text += body[i % 5];
    text += "}";
    // The same text, every line break a blank.
    if (oneLine)
        text.replace('\n', ' ');
    return text;
}

bool WriteShader(const QString& path, int lines, bool oneLine = false)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(ShaderText(lines, oneLine)) >= 0;
}

// The shader of state.range(0) lines written in dir; empty, with the benchmark skipped, where it
// cannot be written.
QString LargeShaderFile(benchmark::State& state, const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("large.fsh"));
    if (WriteShader(path, int(state.range(0))))
        return path;
    state.SkipWithError("cannot make the file");
    return QString();
}

// An editor shown with path opened in a tab (after the small tab of extra, when given), its
// colouring done; openMs the time the large tab took to open.
struct SOpenEditor
{
    CQuietDelegate delegate;
    CShaderEditor editor{CShaderEditor::Tabbed, &delegate};
    CShaderEditPanel* panel = nullptr;
    double openMs = 0;

    explicit SOpenEditor(const QString& path, const QString& extra = QString())
    {
        editor.resize(900, 700);
        editor.show();
        if (!QTest::qWaitForWindowExposed(&editor))
            qWarning("the editor window was not exposed");
        if (!extra.isEmpty())
            editor.OnOpenFile(extra);
        UntilTheLoopAnswers();

        QElapsedTimer clock;
        clock.start();
        panel = editor.OnOpenFile(path) ? editor.CurrentEditPanel() : nullptr;
        if (!panel)
            return;
        UntilPainted(panel->viewport());
        UntilTheLoopAnswers();
        openMs = MsSince(clock);
        // The colouring of the rest of the text is not what is measured here.
        const auto* highlighter = panel->document()->findChild<CShaderHighlighter*>();
        while (highlighter && highlighter->IsColouringPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ~SOpenEditor()
    {
        editor.OnCloseAllTabs(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// "e" typed in the find field of a dialog over the editor, after Find All when findAll.
void FindKeystroke(benchmark::State& state, bool findAll, bool oneLine = false)
{
    const int lines = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.fsh"));
    const QString small = dir.filePath(QStringLiteral("small.fsh"));
    if (!WriteShader(path, lines, oneLine) || !WriteShader(small, 50))
    {
        state.SkipWithError("cannot make the file");
        return;
    }
    double openMs = 0, keyMs = 0, countMs = 0, stallMs = 0, closeMs = 0;
    int matches = 0;
    for (auto _ : state)
    {
        SOpenEditor open(path, findAll ? small : QString());
        if (!open.panel)
        {
            state.SkipWithError("the file did not open");
            return;
        }
        openMs = open.openMs;

        auto* dialog = new CFindReplaceDialog(&open.editor, FindOptFlags(eFindTextual));
        open.editor.ServeFindDialog(*dialog);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog))
            qWarning("the dialog was not exposed");
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("findLineEdit"));
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("NumMatchesLabel"));
        if (findAll)
            dialog->findChild<QAbstractButton*>(QStringLiteral("findAll"))->click();
        UntilTheLoopAnswers();

        CStallWatch watch;
        watch.Start();
        CPaintSpy spy;
        field->installEventFilter(&spy);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(field, Qt::Key_E);
        while (!spy.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        UntilTheLoopAnswers();
        keyMs = MsSince(clock);
        while (dialog->IsCounting())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        countMs = MsSince(clock);
        stallMs = watch.StopMs();
        matches = label->text().section(QLatin1Char(' '), -1).toInt();

        clock.restart();
        dialog->close();
        UntilTheLoopAnswers();
        closeMs = MsSince(clock);
        delete dialog;
        state.SetIterationTime(keyMs / 1e3);
    }
    state.counters["open_ms"] = openMs;
    state.counters["key_ms"] = keyMs;
    state.counters["count_ms"] = countMs;
    state.counters["count_of_open"] = openMs > 0 ? countMs / openMs : 0;
    state.counters["stall_ms"] = stallMs;
    state.counters["close_ms"] = closeMs;
    state.counters["matches"] = matches;
}

void BM_FindFieldKeystroke(benchmark::State& state)
{
    FindKeystroke(state, false);
}

void BM_FindAllKeystroke(benchmark::State& state)
{
    FindKeystroke(state, true);
}

// The text of lines lines on a single line (3.8 MB at 200,000).
void BM_FindFieldKeystrokeOneLine(benchmark::State& state)
{
    FindKeystroke(state, false, true);
}

void BM_WordUnderCaret(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = LargeShaderFile(state, dir);
    if (path.isEmpty())
        return;
    double openMs = 0, shownMs = 0, stallMs = 0, keyMs = 0, keyStallMs = 0;
    int matches = 0;
    for (auto _ : state)
    {
        SOpenEditor open(path);
        if (!open.panel)
        {
            state.SkipWithError("the file did not open");
            return;
        }
        openMs = open.openMs;
        CShaderEditPanel* panel = open.panel;
        // The "c" of "    vec4 c = ..." on the sixth line.
        QTextCursor caret(panel->document()->findBlockByNumber(5));
        caret.setPosition(caret.position() + 9);
        const int at = caret.position();
        // The word at the caret is highlighted (another word may be, from the caret of the open).
        const auto highlighted = [panel, at]
        {
            for (const QTextEdit::ExtraSelection& highlight : panel->extraSelections())
            {
                if (highlight.cursor.selectionStart() == at)
                    return true;
            }
            return false;
        };
        while (open.editor.IsMatchingCaretWord())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        CStallWatch watch;
        watch.Start();
        QElapsedTimer clock;
        clock.start();
        panel->setTextCursor(caret);
        while (!highlighted())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        UntilPainted(panel->viewport());
        shownMs = MsSince(clock);
        while (open.editor.IsMatchingCaretWord())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        stallMs = watch.StopMs();
        matches = open.editor.CaretWordMatches();

        // A letter typed while the word's highlights are shown, then its own matching.
        watch.Start();
        CPaintSpy spy;
        panel->viewport()->installEventFilter(&spy);
        clock.restart();
        QTest::keyClick(panel, Qt::Key_X);
        while (!spy.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        UntilTheLoopAnswers();
        keyMs = MsSince(clock);
        while (open.editor.IsMatchingCaretWord())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        keyStallMs = watch.StopMs();
        state.SetIterationTime(shownMs / 1e3);
    }
    state.counters["open_ms"] = openMs;
    state.counters["shown_ms"] = shownMs;
    state.counters["stall_ms"] = stallMs;
    state.counters["key_ms"] = keyMs;
    state.counters["key_stall_ms"] = keyStallMs;
    state.counters["matches"] = matches;
}

// The dialog opened (as Ctrl+F opens it) over the same tab with a word selected, which it takes
// as its find text: "dialog_ms" from the dialog's making until it has painted its field and the
// event loop answers again (goal: under 50 ms at both sizes, the count of the word still to
// come), "count_ms" until its count is whole, "stall_ms" the longest stall meanwhile.
void BM_FindDialogOpening(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = LargeShaderFile(state, dir);
    if (path.isEmpty())
        return;
    double openMs = 0, dialogMs = 0, countMs = 0, stallMs = 0;
    int matches = 0;
    for (auto _ : state)
    {
        SOpenEditor open(path);
        if (!open.panel)
        {
            state.SkipWithError("the file did not open");
            return;
        }
        openMs = open.openMs;
        CShaderEditPanel* panel = open.panel;
        // "c" on the fourth line, which most lines hold.
        QTextCursor word(panel->document()->findBlockByNumber(3));
        word.movePosition(QTextCursor::NextWord);
        word.movePosition(QTextCursor::NextWord);
        word.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        panel->setTextCursor(word);
        UntilTheLoopAnswers();

        CStallWatch watch;
        watch.Start();
        QElapsedTimer clock;
        clock.start();
        auto* dialog = new CFindReplaceDialog(&open.editor, FindOptFlags(eFindTextual));
        open.editor.ServeFindDialog(*dialog);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("findLineEdit"));
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("NumMatchesLabel"));
        CPaintSpy spy;
        field->installEventFilter(&spy);
        dialog->show();
        while (!spy.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        UntilTheLoopAnswers();
        dialogMs = MsSince(clock);
        while (dialog->IsCounting())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        countMs = MsSince(clock);
        stallMs = watch.StopMs();
        matches = label->text().section(QLatin1Char(' '), -1).toInt();

        dialog->close();
        delete dialog;
        state.SetIterationTime(dialogMs / 1e3);
    }
    state.counters["open_ms"] = openMs;
    state.counters["dialog_ms"] = dialogMs;
    state.counters["count_ms"] = countMs;
    state.counters["stall_ms"] = stallMs;
    state.counters["matches"] = matches;
}
} // namespace

BENCHMARK(BM_FindDialogOpening)
    ->ArgName("lines")
    ->Arg(20000)
    ->Arg(50000)
    ->Arg(200000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FindFieldKeystroke)
    ->ArgName("lines")
    ->Arg(20000)
    ->Arg(200000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FindAllKeystroke)
    ->ArgName("lines")
    ->Arg(20000)
    ->Arg(200000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FindFieldKeystrokeOneLine)
    ->ArgName("lines")
    ->Arg(200000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_WordUnderCaret)
    ->ArgName("lines")
    ->Arg(20000)
    ->Arg(200000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, false);
}
