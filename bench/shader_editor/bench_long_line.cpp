// A tab whose text is one line of 1 MiB and of 4 MiB (a minified shader: a light function
// repeated, its line ends made blanks; or the same with comments in Japanese, an emoji, tabs and
// letters with combining accents) beside the same bytes in lines of 20 characters, in the same
// run, in the shown editor:
// - "show_ms": File > Open until the tab has painted its text and the event loop answers again
//   (goal: the one line within twice the time of its peer in lines);
// - "key_ms": a letter typed in the middle of the text, until the tab has painted it and the event
//   loop answers again (goal: under 100 ms);
// - "caret_ms": the caret moved one character right, the same way (goal: under 100 ms);
// - "scroll_ms": the view scrolled a page (sideways in the one line, down in the lines), until
//   painted and the event loop answers (goal: under 100 ms);
// - "find_key_ms": "e" typed in the find field of the find dialog over the tab, until the field
//   has painted it and the event loop answers again (goal: under 100 ms);
// - "blink_stall_ms": the longest stall of the event loop while the caret blinks for 1.5 s after
//   the letter (goal: under 100 ms);
// - "stall_ms": the longest stall of the event loop over the key, the caret move and the scroll;
// - quality: "typed" (1 when the letter stands where it was typed), "whole_layouts" (the lines of
//   the tab that the text layout laid out whole although longer than a long line; 0 expected).
// DragAcrossALine: a line one character short of a long line (the words above, with a mark on a
// blank) scrolled to its end, a press halfway to the end and 200 moves with the button held,
// across its last characters and past its end, in the editor's panel beside a plain
// QPlainTextEdit of the same text and font in the same run: "drag_ms" and "plain_drag_ms" (goal:
// under 200 ms, a millisecond a move, the panel's own work included; a walk of the whole line's
// places on every move made it 2,300 ms); quality: "caret_at_end" (1 when the last move, past the
// line's end, left the caret there in both).
#include "MinifiedShader.h"
#include "PaintSpy.h"
#include "StallWatch.h"
#include "WidgetBenchmarkMain.h"
#include "EditorBenchSupport.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/ShaderEditorDelegate.h"
#include "shader_editor/ShaderHighlighter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

namespace
{
using namespace editorbench;

// What a step costs until the view has painted it and the event loop answers again.
template <typename Step>
double Timed(QWidget* painted, Step step)
{
    QElapsedTimer clock;
    clock.start();
    CPaintSpy spy;
    painted->installEventFilter(&spy);
    step();
    while (!spy.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    UntilTheLoopAnswers();
    return MsSince(clock);
}

int WholeLayoutsOfLongLines(const QTextDocument& document)
{
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        count += CLongLineLayout::IsLong(block) && block.layout()->lineCount() > 0;
    return count;
}

void LongLine(benchmark::State& state)
{
    const int bytes = int(state.range(0)) << 20;
    const bool oneLine = state.range(1) != 0;
    const bool authors = state.range(2) != 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("minified.fsh"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(MinifiedShaderText(bytes, oneLine, authors)) != bytes)
        {
            state.SkipWithError("cannot make the file");
            return;
        }
    }
    double showMs = 0, keyMs = 0, caretMs = 0, scrollMs = 0, findKeyMs = 0, stallMs = 0;
    int typed = 0, whole = 0;
    for (auto _ : state)
    {
        CQuietDelegate delegate;
        CShaderEditor editor(CShaderEditor::Tabbed, &delegate);
        editor.resize(900, 700);
        editor.show();
        if (!QTest::qWaitForWindowExposed(&editor))
            qWarning("the editor window was not exposed");
        UntilTheLoopAnswers();

        QElapsedTimer clock;
        clock.start();
        CShaderEditPanel* panel = editor.OnOpenFile(path) ? editor.CurrentEditPanel() : nullptr;
        if (!panel)
        {
            state.SkipWithError("the file did not open");
            return;
        }
        UntilPainted(panel->viewport());
        UntilTheLoopAnswers();
        showMs = MsSince(clock);
        const auto* highlighter = panel->document()->findChild<CShaderHighlighter*>();
        while (highlighter && highlighter->IsColouringPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        // The caret in the middle of the text, in view.
        QTextCursor middle = panel->textCursor();
        // At a blank, so a letter typed there stands by itself.
        int middlePosition = panel->document()->characterCount() / 2;
        while (middlePosition + 1 < panel->document()->characterCount() &&
               panel->document()->characterAt(middlePosition) != QLatin1Char(' '))
            ++middlePosition;
        middle.setPosition(middlePosition);
        panel->setTextCursor(middle);
        panel->setFocus();
        UntilPainted(panel->viewport());
        UntilTheLoopAnswers();

        CStallWatch watch;
        watch.Start();
        keyMs = Timed(panel->viewport(), [&] { QTest::keyClick(panel, Qt::Key_Q); });
        typed = panel->document()->characterAt(panel->textCursor().position() - 1).toLower() == QLatin1Char('q');
        {
            stallMs = watch.StopMs();
            CStallWatch blink;
            blink.Start();
            QTest::qWait(1500);
            state.counters["blink_stall_ms"] = blink.StopMs();
            watch.Start();
        }
        caretMs = Timed(panel->viewport(), [&] { QTest::keyClick(panel, Qt::Key_Right); });
        QScrollBar* bar = oneLine ? panel->horizontalScrollBar() : panel->verticalScrollBar();
        scrollMs = Timed(panel->viewport(), [&] { bar->setValue(bar->value() + bar->pageStep()); });
        stallMs = watch.StopMs();
        whole = WholeLayoutsOfLongLines(*panel->document());

        auto* dialog = new CFindReplaceDialog(&editor, FindOptFlags(eFindTextual));
        editor.ServeFindDialog(*dialog);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog))
            qWarning("the dialog was not exposed");
        UntilTheLoopAnswers();
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("findLineEdit"));
        findKeyMs = Timed(field, [&] { QTest::keyClick(field, Qt::Key_E); });
        dialog->close();
        UntilTheLoopAnswers();
        editor.OnCloseAllTabs(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["show_ms"] = showMs;
    state.counters["key_ms"] = keyMs;
    state.counters["caret_ms"] = caretMs;
    state.counters["scroll_ms"] = scrollMs;
    state.counters["find_key_ms"] = findKeyMs;
    state.counters["stall_ms"] = stallMs;
    state.counters["typed"] = typed;
    state.counters["whole_layouts"] = whole;
}

void DragAcrossALine(benchmark::State& state)
{
    static const QString unit = QString::fromUtf8(u8"float caf\u00e9 = 1.0; // \u65e5\u672c \U0001F600\tx \u0301y; ");
    QString line;
    while (line.size() < CLongLineLayout::c_longLine - 1)
        line += unit;
    line.truncate(CLongLineLayout::c_longLine - 1);
    double dragMs = 0, plainMs = 0;
    int atEnd = 0;
    for (auto _ : state)
    {
        CShaderEditPanel panel(nullptr, QStringLiteral("x.fsh"));
        QPlainTextEdit plain;
        plain.setFont(panel.font());
        plain.setTabStopDistance(panel.tabStopDistance());
        panel.SetContent(line.toUtf8());
        plain.setPlainText(line);
        const auto drag = [&](QPlainTextEdit& edit)
        {
            edit.resize(900, 300);
            edit.show();
            if (!QTest::qWaitForWindowExposed(&edit))
                qWarning("the text was not exposed");
            UntilTheLoopAnswers();
            QWidget* view = edit.viewport();
            // The line's end in view, so that the last moves go past it.
            edit.moveCursor(QTextCursor::End);
            edit.ensureCursorVisible();
            UntilTheLoopAnswers();
            const int y = edit.cursorRect().center().y();
            const int end = edit.cursorRect().center().x();
            QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(end / 2, y));
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < 200; ++i)
            {
                // Right across the line's last characters, the last moves past its end.
                const QPoint at(i < 150 ? end / 2 + end * i / 300 : end + 8, y);
                QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(view, &move);
            }
            const double ms = MsSince(clock);
            QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(end + 8, y));
            edit.hide();
            return ms;
        };
        plainMs = drag(plain);
        dragMs = drag(panel);
        atEnd = panel.textCursor().atBlockEnd() && plain.textCursor().atBlockEnd();
    }
    state.counters["drag_ms"] = dragMs;
    state.counters["plain_drag_ms"] = plainMs;
    state.counters["caret_at_end"] = atEnd;
}
} // namespace

BENCHMARK(DragAcrossALine)->Iterations(3)->Unit(benchmark::kMillisecond);

// {MiB, one line (1) or 20-character lines (0), shader text (0) or text with Japanese, an emoji
// and accents (1)}
BENCHMARK(LongLine)
    ->Args({1, 1, 0})
    ->Args({1, 0, 0})
    ->Args({4, 1, 0})
    ->Args({4, 0, 0})
    ->Args({1, 1, 1})
    ->Args({1, 0, 1})
    ->Args({4, 1, 1})
    ->Args({4, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, false);
}
