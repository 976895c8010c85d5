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
// Counters: "rows", the rows the list shows; "us_per_row", the fill's time per
// row (flat when the cost is linear); "names_as_resized", 1 when every row's file
// cell shows what re-shortening all names at the column's width gives, as a
// width change would; "name_shortened", 1 when the long path of the log is
// shown shortened, as its column is too narrow for it.
#include "compilers/KeptOutput.h"
#include "panels/CTaskList.h"
#include "WidgetBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableWidget>

namespace
{
const int c_printed[] = {3, 300, 1000, 20000};

const char c_file[] = "/home/someone/projects/mobile/effects/materials/shaders/green.jex";

// What a compile run keeps of a compiler printing `lines` error lines.
QString KeptLog(int lines)
{
    QString printed;
    for (int n = 0; n < lines; ++n)
        printed += QStringLiteral("ERROR: 0:%1: 'flood%2' : undeclared identifier\n").arg(n % 1000 + 1).arg(n);
    return CKeptOutput::Keep(printed, CKeptOutput::c_compilerBounds);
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
    const int printed = c_printed[state.range(0)];
    const QString log = KeptLog(printed);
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

    const QTableWidget* table = list.Table();
    const int rows = table->rowCount();
    const QStringList filled = FileCells(table);
    list.UpdateFileNames();
    state.SetLabel(QStringLiteral("%1 lines printed").arg(printed).toStdString());
    state.counters["rows"] = rows;
    state.counters["us_per_row"] = rows > 0 ? totalMs * 1000.0 / double(state.iterations()) / rows : 0.0;
    state.counters["names_as_resized"] = filled == FileCells(table) ? 1 : 0;
    state.counters["name_shortened"] =
        rows > 0 && filled.front().size() < file.size() && filled.front().endsWith(QStringLiteral("green.jex")) ? 1 : 0;
}

BENCHMARK(BM_TaskListFill)
    ->DenseRange(0, int(sizeof c_printed / sizeof c_printed[0]) - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, false);
}
