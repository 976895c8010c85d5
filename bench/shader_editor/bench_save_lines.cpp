// What a save of a changed tab costs to map the document's lines back onto the file's bytes
// (ShaderFileWriter::EncodeLines, which keeps the lines the edit left as they were), beside its
// peer in the same run: the whole re-encode the save did before it kept lines, every line written
// anew with the file's most common line end. By how the edit lies:
// - "two_edits": the first and the last line of a file at the largest size a tab opens
//   (CShaderEditPanel::FileSizeLimit()) of shader lines with mixed line ends;
// - "every_other_line": every other line of it changed, as a replace-all does;
// - "all_new": every line changed;
// - "reversed": the same lines in the opposite order (few can be kept);
// - "braces_kept": every line of code changed, the braces and blank lines between them left;
// - "braces_2000": 1.6 million two-byte lines, "{" and "}" in turn, with 2,000 scattered edits (a
//   line turned into the other brace, one deleted, one added): a line diff's worst, every line
//   has thousands of equals;
// - "comments_blanked": a file at the size limit of which every fifth line is a comment, each
//   blanked by a replace-all, among blank lines of its own;
// - "small_one_edit": an ordinary shader of 4 KB, one line in the middle changed;
// - "alike_reversed": 65,536 different lines, each 16 of "Aa" or "BB" (a plain polynomial hash
//   gives them all one value), in the opposite order and the first changed: every line is
//   numbered, none trimmed away;
// - "moved_block": the first 20,000 lines of the file at the size limit cut and pasted at its end,
//   far more edits than the line diff weighs at once;
// - "braces_rewritten": a file at the size limit of "{" and "}" at random with a line of code of its
//   own every 50 lines, every brace rewritten at random: the lines of their own lie close together,
//   and the search of the braces between them is cut short again and again;
// - "few_texts_redrawn": a file at the size limit of one-letter lines drawn at random from six, with
//   no line of its own, every line drawn again.
// "ms" is the time of one line-keeping save's mapping, "whole_ms" that of the whole re-encode of
// the same lines and "x_whole" the first over the second (medians of the repetitions); "kept" is
// how many of the file's lines the line diff keeps (the quality the time buys), "steps" the steps
// of its search.
#include "shader_editor/LineDiff.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderFileWriter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <map>

namespace
{

enum EShape
{
    eTwoEdits,
    eEveryOtherLine,
    eAllNew,
    eReversed,
    eBracesKept,
    eBraces2000,
    eCommentsBlanked,
    eSmallOneEdit,
    eAlikeReversed,
    eMovedBlock,
    eBracesRewritten,
    eFewTextsRedrawn,
};

const char* const c_ends[] = {"\r\n", "\n", "\r"};

// The file's lines up to limit bytes: code, braces and blank lines, each with CR LF, LF or CR in
// turn; with comments every fifth line when comments.
QByteArray Original(qint64 limit, bool comments, QStringList& lines)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() + 64 < limit; ++i)
    {
        QByteArray line;
        if (comments && i % 5 == 4)
            line = "    // the colour of step " + QByteArray::number(i);
        else
            switch (i % 4)
            {
            case 0:
                line = "vec4 colour" + QByteArray::number(i) + " = texture2D(sTexture, vUv);";
                break;
            case 1:
                line = "{";
                break;
            case 2:
                line = "    gl_FragColor = colour" + QByteArray::number(i - 2) + ";";
                break;
            default:
                line = (i % 8 == 3) ? "}" : "";
                break;
            }
        lines.append(QString::fromLatin1(line));
        bytes += line;
        bytes += c_ends[i % 3];
    }
    lines.append(QString());
    return bytes;
}

// 1.6 million lines, "{" and "}" in turn, each with an LF.
QByteArray Braces(QStringList& lines)
{
    QByteArray bytes;
    for (int i = 0; i < 1600000; ++i)
    {
        const char* line = i % 2 ? "}" : "{";
        lines.append(QString::fromLatin1(line));
        bytes += line;
        bytes += '\n';
    }
    lines.append(QString());
    return bytes;
}

// Braces at random up to limit bytes, every 50th line a line of code of its own, each with an LF.
QByteArray CodedBraces(qint64 limit, QStringList& lines)
{
    QByteArray bytes;
    unsigned random = 50;
    for (int i = 0; bytes.size() + 64 < limit; ++i)
    {
        random = random * 1103515245u + 12345u;
        const QByteArray line = i % 50 ? QByteArray((random >> 16) & 1 ? "}" : "{")
                                       : "gl_FragColor = vec4(" + QByteArray::number(i) + ");";
        lines.append(QString::fromLatin1(line));
        bytes += line;
        bytes += '\n';
    }
    lines.append(QString());
    return bytes;
}

// One-letter lines drawn at random from six up to limit bytes, each with an LF.
QByteArray FewTexts(qint64 limit, QStringList& lines)
{
    QByteArray bytes;
    unsigned random = 6;
    while (bytes.size() + 64 < limit)
    {
        random = random * 1103515245u + 12345u;
        const char line = static_cast<char>('a' + (random >> 16) % 6);
        lines.append(QString(QLatin1Char(line)));
        bytes += line;
        bytes += '\n';
    }
    lines.append(QString());
    return bytes;
}

// Every line of 16 pairs, "Aa" or "BB" by the bits of its number, each with an LF.
QByteArray Alike(QStringList& lines)
{
    QByteArray bytes;
    for (int v = 0; v < (1 << 16); ++v)
    {
        QByteArray line;
        for (int bit = 0; bit < 16; ++bit)
            line += (v >> bit) & 1 ? "BB" : "Aa";
        lines.append(QString::fromLatin1(line));
        bytes += line;
        bytes += '\n';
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
    case eBraces2000:
    {
        // From the end, so the places are those of the file.
        unsigned random = 2000;
        const int step = n / 2000;
        for (int e = 1999; e >= 0; --e)
        {
            random = random * 1103515245u + 12345u;
            const int at = e * step + static_cast<int>((random >> 8) % static_cast<unsigned>(step));
            switch (e % 3)
            {
            case 0:
                lines[at] = lines[at] == QLatin1String("{") ? QStringLiteral("}") : QStringLiteral("{");
                break;
            case 1:
                lines.removeAt(at);
                break;
            default:
                lines.insert(at, QStringLiteral("{"));
                break;
            }
        }
        break;
    }
    case eCommentsBlanked:
        for (QString& line : lines)
            if (line.startsWith(QLatin1String("    //")))
                line.clear();
        break;
    case eSmallOneEdit:
        lines[n / 2] += QStringLiteral(" // changed");
        break;
    case eAlikeReversed:
        std::reverse(lines.begin(), lines.end());
        lines.first() = QStringLiteral("// changed");
        break;
    case eMovedBlock:
    {
        // The document's last line is the empty one after the file's last line end: the block goes
        // before it, as a paste at the end of the text puts it.
        const QString last = lines.takeLast();
        lines = lines.mid(20000) + lines.mid(0, 20000);
        lines.append(last);
        break;
    }
    case eBracesRewritten:
    {
        unsigned random = 7;
        for (QString& line : lines)
            if (line.size() == 1)
            {
                random = random * 1103515245u + 12345u;
                line = (random >> 16) & 1 ? QStringLiteral("}") : QStringLiteral("{");
            }
        break;
    }
    case eFewTextsRedrawn:
    {
        unsigned random = 11;
        for (QString& line : lines)
            if (!line.isEmpty())
            {
                random = random * 1103515245u + 12345u;
                line = QString(QLatin1Char(static_cast<char>('a' + (random >> 16) % 6)));
            }
        break;
    }
    }
    return lines;
}

// What the save did before it kept lines: every line encoded anew, with the file's most common
// line end.
QByteArray WholeReencode(const QStringList& lines, const QByteArray& original)
{
    int crlf = 0, lf = 0, cr = 0;
    for (int i = 0; i < original.size(); ++i)
    {
        if (original[i] == '\r' && i + 1 < original.size() && original[i + 1] == '\n')
        {
            ++crlf;
            ++i;
        }
        else if (original[i] == '\n')
            ++lf;
        else if (original[i] == '\r')
            ++cr;
    }
    const QString end = (crlf > lf && crlf >= cr) ? QStringLiteral("\r\n")
                        : (cr > lf && cr > crlf)  ? QStringLiteral("\r")
                                                  : QStringLiteral("\n");
    return lines.join(end).toUtf8();
}

struct SCase
{
    QByteArray original;
    QStringList lines;
    QStringList edited;
    int kept = 0;         // the file's lines the line diff keeps
    long long steps = 0;  // and the steps its search takes
};

// How many of the lines the line diff keeps, with each text numbered as the save numbers it, and
// the steps its search takes.
int KeptLines(const QStringList& lines, const QStringList& edited, long long& steps)
{
    QHash<QString, int> numbers;
    const auto numbered = [&](const QStringList& side)
    {
        std::vector<int> out;
        out.reserve(static_cast<size_t>(side.size()));
        for (const QString& line : side)
        {
            auto it = numbers.constFind(line);
            if (it == numbers.constEnd())
                it = numbers.insert(line, numbers.size());
            out.push_back(it.value());
        }
        return out;
    };
    const std::vector<int> a = numbered(lines);
    const std::vector<int> b = numbered(edited);
    LineDiff::SWork work;
    const std::vector<int> kept = LineDiff::KeptLines(a, b, work);
    steps = work.steps;
    return static_cast<int>(std::count_if(kept.begin(), kept.end(), [](int j) { return j >= 0; }));
}

const SCase& Case(EShape shape)
{
    static std::map<int, SCase> cases;
    auto it = cases.find(shape);
    if (it != cases.end())
        return it->second;
    SCase c;
    const qint64 limit = static_cast<qint64>(CShaderEditPanel::FileSizeLimit());
    if (shape == eBraces2000)
        c.original = Braces(c.lines);
    else if (shape == eAlikeReversed)
        c.original = Alike(c.lines);
    else if (shape == eBracesRewritten)
        c.original = CodedBraces(limit, c.lines);
    else if (shape == eFewTextsRedrawn)
        c.original = FewTexts(limit, c.lines);
    else if (shape == eSmallOneEdit)
        c.original = Original(4096, true, c.lines);
    else
        c.original = Original(limit, shape == eCommentsBlanked, c.lines);
    c.edited = Edited(c.lines, shape);
    c.kept = KeptLines(c.lines, c.edited, c.steps);
    return cases.emplace(shape, std::move(c)).first->second;
}

void BM_SaveLines(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const SCase& c = Case(static_cast<EShape>(state.range(0)));
    QByteArray out;
    double wholeSeconds = 0;
    double keepSeconds = 0;
    for (auto _ : state)
    {
        const Clock::time_point before = Clock::now();
        QByteArray whole = WholeReencode(c.edited, c.original);
        benchmark::DoNotOptimize(whole.data());
        const Clock::time_point between = Clock::now();
        benchmark::DoNotOptimize(ShaderFileWriter::EncodeLines(c.edited, c.original, false, false, out));
        const Clock::time_point after = Clock::now();
        const double keep = std::chrono::duration<double>(after - between).count();
        wholeSeconds += std::chrono::duration<double>(between - before).count();
        keepSeconds += keep;
        state.SetIterationTime(keep);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["lines"] = c.lines.size();
    state.counters["kept"] = c.kept;
    state.counters["steps"] = static_cast<double>(c.steps);
    state.counters["whole_ms"] = 1000 * wholeSeconds / iterations;
    state.counters["x_whole"] = wholeSeconds > 0 ? keepSeconds / wholeSeconds : 0;
}

void Shapes(benchmark::internal::Benchmark* b)
{
    b->ArgName("shape");
    for (int shape : {eTwoEdits, eEveryOtherLine, eAllNew, eReversed, eBracesKept, eBraces2000,
                      eCommentsBlanked, eSmallOneEdit, eAlikeReversed, eMovedBlock, eBracesRewritten,
                      eFewTextsRedrawn})
        b->Arg(shape);
}

} // namespace

BENCHMARK(BM_SaveLines)->Apply(Shapes)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMillisecond);
