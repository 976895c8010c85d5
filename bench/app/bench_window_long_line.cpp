// Typing in a tab of one line of 4 MiB (a minified shader) in the shown main window, beside the
// same bytes in lines of about 20 characters in the same run: the whole window with its panels,
// the status bar's line and column, the highlighter and the compile requests the typing sends.
//
// Each round, in the tab in front, with the caret at a blank in the middle of the text:
// - "key": a letter sent to the focused editor from the event loop, as a key comes, until the
//   editor's view has painted it (the first paint of the view after the key);
// - "caret": the first Right after that letter, until the view has painted the caret moved.
// Between rounds the window is left to settle, as after a pause in typing (the typing's compile
// asked and answered, the colours done).
//
// Counters, milliseconds: "long_key_ms" and "short_key_ms" (the median of the rounds) with
// "key_ratio", "long_caret_ms" and "short_caret_ms" with "caret_ratio" (goal: both ratios under
// 2), and the worst round of each ("..._worst_ms"). Quality beside them, 1 when every round of
// both tabs had it: "typed" (the letter stands where it was typed, the text one longer),
// "letter_painted" (a grab of the view after the paint shows ink in the letter's cell left of the
// caret, in a colour the blank right of it has nowhere), "caret_column" (after Right the status
// bar's column is the caret's, and the caret, in view, stands further right in the line).
//
// Without a display it restarts itself under Xvfb.
#include "WidgetBenchmarkMain.h"

#include "EventLoopSpin.h"
#include "MinifiedShader.h"
#include "PaintSpy.h"
#include "app/CMOXKalmirStrings.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/ShaderHighlighter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr int c_bytes = 4 << 20;
constexpr int c_rounds = 7;
constexpr int c_boundMs = 600000;

bool Spin(const std::function<bool()>& done)
{
    return SpinUntil(done, c_boundMs);
}

// Runs the event loop until a zero timer posted now has fired.
bool UntilTheLoopAnswers()
{
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    return Spin([&fired] { return fired; });
}

// The window left as after a pause in typing: the typing's compile asked and answered, the
// colours of every line done, nothing more queued.
bool Settle(MOXKalmirWindow& window, CShaderEditPanel& panel)
{
    const auto* highlighter = panel.document()->findChild<CShaderHighlighter*>();
    return Spin(
               [&]
               {
                   return !window.ShaderEditor()->TypingCompileDue() && !window.CompilesRunning() &&
                          !window.RecompileDue() && !(highlighter && highlighter->IsColouringPending());
               }) &&
           UntilTheLoopAnswers();
}

// Sends the key to the focused widget from the event loop, as a key comes, and times it until the
// view has painted after it.
double TimedKey(QWidget* view, Qt::Key key)
{
    QElapsedTimer clock;
    CPaintSpy spy;
    bool sent = false;
    QTimer::singleShot(0, view,
                       [&]
                       {
                           view->installEventFilter(&spy);
                           clock.start();
                           QTest::keyClick(QApplication::focusWidget(), key);
                           sent = true;
                       });
    if (!Spin([&] { return sent && spy.painted; }))
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

// The status bar's column: the label after the "Col" caption.
const QLabel* ColumnLabel(const MOXKalmirWindow& window)
{
    const QList<QLabel*> labels = window.Form().statusBar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    const QString caption = CMOXKalmirStrings::QtText(CMOXKalmirStrings::eCol);
    for (int i = 0; i + 1 < labels.size(); ++i)
    {
        if (labels[i]->text() == caption)
            return labels[i + 1];
    }
    return nullptr;
}

// Whether the letter's cell holds ink: a colour the blank cell beside it (the same row, its
// background and nothing more) has nowhere.
bool Inked(const QImage& letter, const QImage& blank)
{
    if (letter.isNull() || blank.isNull())
        return false;
    QSet<QRgb> background;
    for (int y = 0; y < blank.height(); ++y)
    {
        for (int x = 0; x < blank.width(); ++x)
            background.insert(blank.pixel(x, y));
    }
    for (int y = 0; y < letter.height(); ++y)
    {
        for (int x = 0; x < letter.width(); ++x)
        {
            if (!background.contains(letter.pixel(x, y)))
                return true;
        }
    }
    return false;
}

// The x in the view where the caret is drawn: a long line's from its pieces (the text view
// places its caret at the line's start), any other line's as the text view places it.
int CaretX(const CShaderEditPanel& panel)
{
    const QTextCursor cursor = panel.textCursor();
    const CLongLineLayout* layout = CLongLineLayout::Of(panel.document());
    if (!layout || !CLongLineLayout::IsLong(cursor.block()))
        return panel.cursorRect().x();
    return int(std::floor(layout->TextLeft() + layout->XAt(cursor.block(), cursor.positionInBlock()))) -
           panel.horizontalScrollBar()->value();
}

// The rows of the view the caret stands in: for a long line, the file's only line, the view's
// whole height; for any other line its row as the text view places it (asked of a long line, the
// text view would lay the line out whole).
QRect CaretRow(const CShaderEditPanel& panel)
{
    if (CLongLineLayout::IsLong(panel.textCursor().block()))
        return panel.viewport()->rect();
    return panel.cursorRect();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct STab
{
    std::vector<double> keyMs;
    std::vector<double> caretMs;
    bool typed = true;
    bool painted = true;
    bool caretColumn = true;
    bool ok = false;
};

// Opens the file in the window's editor and types the rounds in it; the tab is closed after.
STab TypeIn(MOXKalmirWindow& window, const QString& path)
{
    STab tab;
    CShaderEditor* editor = window.ShaderEditor();
    if (!editor->OnOpenFile(path))
        return tab;
    window.OnShowEditor();
    CShaderEditPanel* panel = editor->CurrentEditPanel();
    if (!panel || !Settle(window, *panel))
        return tab;
    QWidget* view = panel->viewport();
    const QLabel* column = ColumnLabel(window);

    // The caret at a blank in the middle of the text, in view, and the focus in the editor.
    QTextDocument& document = *panel->document();
    int at = document.characterCount() / 2;
    while (at + 1 < document.characterCount() && document.characterAt(at) != QLatin1Char(' '))
        ++at;
    QTextCursor cursor = panel->textCursor();
    cursor.setPosition(at);
    panel->setTextCursor(cursor);
    panel->setFocus();
    if (!Spin([&] { return QApplication::focusWidget() == panel; }) || !Settle(window, *panel))
        return tab;

    const int letterWidth = panel->fontMetrics().horizontalAdvance(QLatin1Char('q'));
    for (int round = 0; round < c_rounds; ++round)
    {
        const int characters = document.characterCount();

        const double keyMs = TimedKey(view, Qt::Key_Q);
        if (keyMs < 0)
            return tab;
        tab.keyMs.push_back(keyMs);
        const QTextCursor typed = panel->textCursor();
        tab.typed = tab.typed && document.characterCount() == characters + 1 &&
                    document.characterAt(typed.position() - 1) == QLatin1Char('q');
        // The letter's cell, left of the caret, against the blank's right of it (the caret stood
        // before a blank); the caret's own columns left out of both.
        const int x = CaretX(*panel);
        const QRect row = CaretRow(*panel);
        const int cell = std::max(1, letterWidth - 3);
        tab.painted = tab.painted && Inked(view->grab(QRect(x - letterWidth + 1, row.top(), cell, row.height())).toImage(),
                                           view->grab(QRect(x + 2, row.top(), cell, row.height())).toImage());

        // Where the caret stands in the line, the view's scrolling left out.
        const auto lineX = [&] { return CaretX(*panel) + panel->horizontalScrollBar()->value(); };
        const int caretX = lineX();
        const double caretMs = TimedKey(view, Qt::Key_Right);
        if (caretMs < 0)
            return tab;
        tab.caretMs.push_back(caretMs);
        const QTextCursor moved = panel->textCursor();
        tab.caretColumn = tab.caretColumn && moved.position() == typed.position() + 1 && column &&
                          column->text() == QString::number(moved.positionInBlock() + 1) &&
                          lineX() > caretX && CaretX(*panel) >= 0 && CaretX(*panel) < view->width();

        // The next letter before a blank again (the text is ASCII: a character a step).
        int next = moved.position();
        while (next + 1 < document.characterCount() && document.characterAt(next) != QLatin1Char(' '))
            ++next;
        QTextCursor atBlank = panel->textCursor();
        atBlank.setPosition(next);
        panel->setTextCursor(atBlank);
        if (!Settle(window, *panel))
            return tab;
    }
    tab.ok = true;
    if (!tab.typed || !tab.painted || !tab.caretColumn)
        qWarning("%s: typed %d, letter painted %d, caret column %d", qPrintable(path), tab.typed, tab.painted,
                 tab.caretColumn);
    editor->OnCloseAllTabs(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return tab;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void BM_TypeInALongLine(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString longPath = folder.filePath(QStringLiteral("minified.fsh"));
    const QString shortPath = folder.filePath(QStringLiteral("lines.fsh"));
    if (!WriteFile(longPath, MinifiedShaderText(c_bytes, true)) || !WriteFile(shortPath, MinifiedShaderText(c_bytes, false)))
    {
        state.SkipWithError("the shaders could not be written");
        return;
    }
    MOXKalmirWindow window;
    window.resize(1200, 900);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("the window was not activated");
    STab longTab, shortTab;
    for (auto _ : state)
    {
        shortTab = TypeIn(window, shortPath);
        longTab = TypeIn(window, longPath);
        if (!shortTab.ok || !longTab.ok)
        {
            state.SkipWithError("a tab did not open, take the focus or settle");
            return;
        }
    }
    const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    const double longKey = Median(longTab.keyMs), shortKey = Median(shortTab.keyMs);
    const double longCaret = Median(longTab.caretMs), shortCaret = Median(shortTab.caretMs);
    state.counters["long_key_ms"] = longKey;
    state.counters["short_key_ms"] = shortKey;
    state.counters["key_ratio"] = longKey / std::max(shortKey, 1e-3);
    state.counters["long_caret_ms"] = longCaret;
    state.counters["short_caret_ms"] = shortCaret;
    state.counters["caret_ratio"] = longCaret / std::max(shortCaret, 1e-3);
    state.counters["long_key_worst_ms"] = worst(longTab.keyMs);
    state.counters["short_key_worst_ms"] = worst(shortTab.keyMs);
    state.counters["long_caret_worst_ms"] = worst(longTab.caretMs);
    state.counters["short_caret_worst_ms"] = worst(shortTab.caretMs);
    state.counters["typed"] = longTab.typed && shortTab.typed;
    state.counters["letter_painted"] = longTab.painted && shortTab.painted;
    state.counters["caret_column"] = longTab.caretColumn && shortTab.caretColumn;
}

BENCHMARK(BM_TypeInALongLine)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (!RestartUnderXvfbWithoutDisplay(argc, argv))
        return 1;
    return RunWidgetBenchmarks(argc, argv);
}
