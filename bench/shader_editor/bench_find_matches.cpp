// What the find dialog's collecting search (CFindReplaceSearch::CollectMatches, run on every
// key typed in its find field, by Find All in every tab and after every replacement) and its
// Replace All cost in a text at the largest size a tab opens (4 MiB), by the shape of the text
// and of the search:
// - "lines_letter": a common letter in 62,500 lines of shader code;
// - "line_empty_expression": "x*", which matches only empty strings, on a line of 1 MiB (a file
//   of one line): every empty match is stepped over;
// - "line_letter": a letter on a line of 16 KiB that holds it 4,096 times;
// - "replace_all_highlighted": Replace All of the common letter while the typing search's
//   highlights of it are held, as the dialog holds them (CFindReplaceDialog::DoReplaceAll);
// - "lines_whole_word": "s" as a whole word in the shader lines, where most of its occurrences
//   are parts of words;
// - "line_whole_word_rejected": "1," as a whole word on a line of 1 MiB of "1,1,1,": every
//   candidate but the last follows a digit;
// - "line_expression_whole_word": "[a-z]+," as a whole word on a line of 1 MiB of "ab,ab,":
//   every candidate but the last is followed by a letter;
// - "step_whole_word": Next from the start and Previous from the end (CFindReplaceSearch::
//   FindStep) of "e" as a whole word in the shader lines, where it is none: each walks it all.
// "ms" is the time of one search or replacement, "matches" the matches it found.
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/FindReplaceSearch.h"
#include "WidgetBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

namespace
{
enum EShape
{
    eLinesLetter,
    eLineEmptyExpression,
    eLineLetter,
    eReplaceAllHighlighted,
    eLinesWholeWord,
    eLineWholeWordRejected,
    eLineExpressionWholeWord,
    eStepWholeWord,
};

QString ShaderLines()
{
    const QString line = QStringLiteral("    vec4 colour = texture2D(sTex, vTex) * mix(a, b, 0.5); // s\n");
    return line.repeated(4 * 1024 * 1024 / line.size());
}

// The dialog's delegate over a plain editor; it keeps the highlights the dialog hands it.
class CHoldingDelegate : public IFindReplaceDelagte
{
public:
    QPlainTextEdit editor;
    QList<QTextEdit::ExtraSelection> highlights;

    void SetExtraSelection(const QList<QTextEdit::ExtraSelection>& selections) override
    {
        highlights = selections;
    }
    void ClearExtraSelection() override { highlights.clear(); }
    QPlainTextEdit* RequestTarget() override { return &editor; }
    QTextCharFormat RequestResultFormat() override { return {}; }
    QString InitialQuery() override { return {}; }
    bool CanReplace() override { return true; }
};

void BM_FindMatches(benchmark::State& state)
{
    const auto shape = static_cast<EShape>(state.range(0));
    QString text;
    QString find = QStringLiteral("e");
    FindOptFlags options(eFindTextual);
    switch (shape)
    {
    case eLinesLetter:
    case eReplaceAllHighlighted:
        text = ShaderLines();
        break;
    case eLineEmptyExpression:
        text = QString(1024 * 1024, QLatin1Char('a'));
        find = QStringLiteral("x*");
        options = FindOptFlags(eFindRegularExpression);
        break;
    case eLineLetter:
        text = QStringLiteral("abcd").repeated(4096);
        find = QStringLiteral("a");
        break;
    case eLinesWholeWord:
        text = ShaderLines();
        find = QStringLiteral("s");
        options = FindOptFlags(eFindTextual | eFindWholeWord);
        break;
    case eLineWholeWordRejected:
        text = QStringLiteral("1,").repeated(512 * 1024);
        find = QStringLiteral("1,");
        options = FindOptFlags(eFindTextual | eFindWholeWord);
        break;
    case eLineExpressionWholeWord:
        text = QStringLiteral("ab,").repeated(1024 * 1024 / 3);
        find = QStringLiteral("[a-z]+,");
        options = FindOptFlags(eFindRegularExpression | eFindWholeWord);
        break;
    case eStepWholeWord:
        text = ShaderLines();
        options = FindOptFlags(eFindTextual | eFindWholeWord);
        break;
    }
    int matches = 0;
    for (auto _ : state)
    {
        if (shape == eStepWholeWord)
        {
            state.PauseTiming();
            QTextDocument document(text);
            QTextCursor end(&document);
            end.movePosition(QTextCursor::End);
            state.ResumeTiming();
            const QTextCursor next = CFindReplaceSearch::FindStep(document, QTextCursor(&document), find,
                                                                  options | FindOptFlags(eFindForward));
            const QTextCursor previous =
                CFindReplaceSearch::FindStep(document, end, find, options | FindOptFlags(eFindBackward));
            matches = !next.isNull() + !previous.isNull();
            continue;
        }
        if (shape != eReplaceAllHighlighted)
        {
            QTextDocument document(text);
            matches = CFindReplaceSearch::CollectMatches(document, find, options).size();
            continue;
        }
        state.PauseTiming();
        CHoldingDelegate delegate;
        delegate.editor.setPlainText(text);
        CFindReplaceDialog dialog(nullptr, options);
        dialog.SetDelegate(&delegate);
        QTextCursor unused;
        dialog.DoFind(find, options | FindOptFlags(eFindQuick), unused);
        matches = delegate.highlights.size();
        // The count's message box closes as soon as it shows.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout,
                         [] {
                             if (QWidget* box = QApplication::activeModalWidget())
                                 box->close();
                         });
        closer.start(10);
        state.ResumeTiming();
        dialog.DoReplaceAll(find, options | FindOptFlags(eFindForward), QStringLiteral("E"));
    }
    state.counters["matches"] = matches;
}

void Shapes(benchmark::internal::Benchmark* b)
{
    b->ArgName("shape");
    for (int shape : {eLinesLetter, eLineEmptyExpression, eLineLetter, eReplaceAllHighlighted,
                      eLinesWholeWord, eLineWholeWordRejected, eLineExpressionWholeWord, eStepWholeWord})
        b->Arg(shape);
}
} // namespace

BENCHMARK(BM_FindMatches)->Apply(Shapes)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, false);
}
