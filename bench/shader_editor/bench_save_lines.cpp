// What a save of a changed tab costs to map the document's lines back onto the file's bytes
// (ShaderFileWriter::EncodeLines, which finds the lines the edit left as they were), for a file of
// shader lines with mixed line ends at the largest size a tab opens
// (CShaderEditPanel::FileSizeLimit()), by how the edit lies:
// - "two_edits": the first and the last line changed;
// - "every_other_line": every other line changed, as a replace-all does;
// - "all_new": every line changed;
// - "reversed": the same lines in the opposite order (few can be kept);
// - "braces_kept": every line of code changed, the braces and blank lines between them left.
// "ms" is the time of one mapping (the mean of the iterations).
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderFileWriter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QStringList>

#include <algorithm>

namespace
{

enum EShape
{
    eTwoEdits,
    eEveryOtherLine,
    eAllNew,
    eReversed,
    eBracesKept,
};

// The file's lines: code, braces and blank lines, each with CR LF, LF or CR in turn.
QByteArray Original(QStringList& lines)
{
    const qint64 limit = static_cast<qint64>(CShaderEditPanel::FileSizeLimit());
    QByteArray bytes;
    for (int i = 0; bytes.size() + 64 < limit; ++i)
    {
        QByteArray line;
        switch (i % 4)
        {
        case 0: line = "vec4 colour" + QByteArray::number(i) + " = texture2D(sTexture, vUv);"; break;
        case 1: line = "{"; break;
        case 2: line = "    gl_FragColor = colour" + QByteArray::number(i - 2) + ";"; break;
        default: line = (i % 8 == 3) ? "}" : ""; break;
        }
        lines.append(QString::fromLatin1(line));
        bytes += line;
        bytes += i % 3 == 0 ? "\r\n" : (i % 3 == 1 ? "\n" : "\r");
    }
    lines.append(QString());
    return bytes;
}

QStringList Edited(QStringList lines, EShape shape)
{
    const int n = lines.size();
    switch (shape)
    {
    case eTwoEdits:
        lines.first() += QStringLiteral(" // changed");
        lines.last() = QStringLiteral("// end");
        break;
    case eEveryOtherLine:
        for (int i = 0; i < n; i += 2)
            lines[i] += QStringLiteral(" // changed");
        break;
    case eAllNew:
        for (QString& line : lines)
            line += QStringLiteral(" // changed");
        break;
    case eReversed:
        std::reverse(lines.begin(), lines.end());
        break;
    case eBracesKept:
        for (QString& line : lines)
            if (line.size() > 1)
                line += QStringLiteral(" // changed");
        break;
    }
    return lines;
}

void BM_SaveLines(benchmark::State& state)
{
    QStringList lines;
    const QByteArray original = Original(lines);
    const QStringList edited = Edited(lines, static_cast<EShape>(state.range(0)));
    QByteArray out;
    for (auto _ : state)
        benchmark::DoNotOptimize(ShaderFileWriter::EncodeLines(edited, original, false, false, out));
    state.counters["lines"] = lines.size();
}

void Shapes(benchmark::internal::Benchmark* b)
{
    b->ArgName("shape");
    for (int shape : {eTwoEdits, eEveryOtherLine, eAllNew, eReversed, eBracesKept})
        b->Arg(shape);
}

} // namespace

BENCHMARK(BM_SaveLines)->Apply(Shapes)->Iterations(3)->Unit(benchmark::kMillisecond);
