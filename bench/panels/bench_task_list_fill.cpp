// Filling the task list with one rejected shader's compiler log, through
// AddItemParseJEXString, as a scene's load does on the window's thread: the
// list is shown (offscreen Qt platform) and each fill ends once the events it
// posted (layout, paint) have run.
//
// Cases, by the lines the compiler printed (error lines as a flooding compiler
// prints them, kept as a compiler run keeps them: CKeptOutput's compiler bounds):
//   3        a few lines: the peer, what a compiler usually says
//   300, 1000
//   20000    a flood: its kept first and last 4,000 lines and the line saying
//            what was left out, 8,001 rows (the goal: under 0.5 s)
//   2000 long  a flood of lines of 6,000 characters: each kept line is cut at
//            4,096 bytes and ends with a note of what was cut, the kept lines
//            bounded by their bytes (about 500 rows of very long messages)
// Counters: "rows", the rows the list shows; "us_per_row", the fill's time per
// row (flat when the cost is linear); "paint_ms", one repaint of the rows in
// view once filled; "names_as_resized", 1 when every row's file
// cell shows what re-shortening all names at the column's width gives, as a
// width change would; "name_shortened", 1 when the long path of the log is
// shown shortened, as its column is too narrow for it; "end_painted", 1 when
// the top row paints the end of its message (for a cut line, its note).
#include "PaintedText.h"
#include "WidgetBenchmarkMain.h"
#include "compilers/KeptOutput.h"
#include "panels/CTaskList.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableWidget>

namespace
{
struct SCase
{
    int printed; ///< lines the compiler printed
    int width;   ///< characters of each line, at least
};
const SCase c_cases[] = {{3, 0}, {300, 0}, {1000, 0}, {20000, 0}, {2000, 6000}};

const char c_file[] = "/home/someone/projects/mobile/effects/materials/shaders/green.jex";

// What a compile run keeps of a compiler printing `lines` error lines, each at least `width`
// characters long.
QString KeptLog(int lines, int width)
{
    QString printed;
    for (int n = 0; n < lines; ++n)
    {
        QString line =
            QStringLiteral("ERROR: 0:%1: 'flood%2' : undeclared identifier").arg(n % 1000 + 1).arg(n);
        while (line.size() < width)
            line += QStringLiteral(", and 'flood%1' too").arg(line.size());
        printed += line + QLatin1Char('\n');
    }
    return CKeptOutput::Keep(printed, CKeptOutput::c_compilerBounds);
}

// Whether the top row paints the last characters of its description.
bool TopRowPaintsItsEnd(QTableWidget* table)
{
    if (table->rowCount() == 0)
        return false;
    const QString whole = table->item(0, 1)->text();
    const QRect cell = table->visualRect(table->model()->index(0, 1));
    QString painted;
    for (const SPaintedRun& run : CPaintedTextRecorder::Render(table->viewport(), cell))
        painted += run.text;
    return painted.endsWith(whole.right(10));
}

QStringList FileCells(const QTableWidget* table)
{
    QStringList cells;
    for (int row = 0; row < table->rowCount(); ++row)
        cells.append(table->item(row, 2) ? table->item(row, 2)->text() : QString());
    return cells;
}

void BM_TaskListFill(benchmark::State& state)
{
    const SCase& c = c_cases[state.range(0)];
    const QString log = KeptLog(c.printed, c.width);
    const QString file = QString::fromLatin1(c_file);

    CTaskList list;
    list.resize(900, 300);
    list.show();
    QCoreApplication::processEvents();

    double totalMs = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        list.ClearAllItems();
        QCoreApplication::processEvents();
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        list.AddItemParseJEXString(log, file);
        QCoreApplication::processEvents();
        totalMs += clock.nsecsElapsed() / 1e6;
    }

    QTableWidget* table = list.Table();
    const int repaints = 5;
    QElapsedTimer paintClock;
    paintClock.start();
    for (int i = 0; i < repaints; ++i)
        table->viewport()->repaint();
    const double paintMs = paintClock.nsecsElapsed() / 1e6 / repaints;

    const int rows = table->rowCount();
    const QStringList filled = FileCells(table);
    list.UpdateFileNames();
    state.SetLabel(QStringLiteral("%1 lines printed%2")
                       .arg(c.printed)
                       .arg(c.width > 0 ? QStringLiteral(" of %1 characters").arg(c.width) : QString())
                       .toStdString());
    state.counters["rows"] = rows;
    state.counters["us_per_row"] = rows > 0 ? totalMs * 1000.0 / double(state.iterations()) / rows : 0.0;
    state.counters["paint_ms"] = paintMs;
    state.counters["end_painted"] = TopRowPaintsItsEnd(table) ? 1 : 0;
    state.counters["names_as_resized"] = filled == FileCells(table) ? 1 : 0;
    state.counters["name_shortened"] = rows > 0 && filled.front().size() < file.size() &&
                                               filled.front().endsWith(QStringLiteral("green.jex"))
                                           ? 1
                                           : 0;
}

BENCHMARK(BM_TaskListFill)
    ->DenseRange(0, int(sizeof c_cases / sizeof c_cases[0]) - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, false);
}
