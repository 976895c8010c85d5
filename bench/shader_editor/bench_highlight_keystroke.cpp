// Re-colouring after one keystroke in a 10,000-line shader, against the bound
// of 5 ms per keystroke and against colouring the whole document (the peer:
// what every keystroke would cost if the highlighter did not stop once the
// block states stop changing). The counter "of_5ms" is the keystroke time as
// a fraction of the bound; "blocks" is the number of lines coloured per
// keystroke.
#include "shader_editor/ShaderHighlighter.h"
#include "WidgetBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace
{
const int c_lines = 10000;
const double c_boundSeconds = 0.005;

class CCountingHighlighter : public CShaderHighlighter
{
public:
    using CShaderHighlighter::CShaderHighlighter;
    long blocks = 0;

protected:
    void highlightBlock(const QString& text) override
    {
        ++blocks;
        CShaderHighlighter::highlightBlock(text);
    }
};

QString GlslShader(int lines, bool blockComments = true)
{
    static const char* const body[] = {
        "    vec4 colour = texture2D(sTexture, vTexCoord) * mix(a, b, 0.5); // sample",
        "    float fog = clamp((gl_FragCoord.z - 0.25) * 1.5f, 0.0, 1.0);",
        "    /* a short note */ highp vec3 n = normalize(vNormal);",
        "#ifdef USE_FOG",
        "    colour.rgb = mix(colour.rgb, uFogColour, fog);",
        "#endif",
        "    if (colour.a < 0.01) discard;",
        "    gl_FragColor = colour;",
    };
    QString text = QStringLiteral("precision mediump float;\nuniform sampler2D sTexture;\nvoid main()\n{\n");
    for (int i = 4; i < lines - 1; ++i)
        text += (i % 8 == 2 && !blockComments ? QStringLiteral("    highp vec3 n = normalize(vNormal);")
                                              : QString::fromUtf8(body[i % 8])) +
                QLatin1Char('\n');
    text += QStringLiteral("}");
    return text;
}

QString JexEffect(int lines)
{
    QString text =
        QStringLiteral("[HEADER]\n\tVERSION 01.00.00.00\n[/HEADER]\n[FRAGMENTSHADER]\n\tNAME Fragment\n"
                       "\t[GLSL_CODE]\n");
    const QString glsl = GlslShader(lines - 8);
    text += glsl + QStringLiteral("\n\t[/GLSL_CODE]\n[/FRAGMENTSHADER]");
    return text;
}

struct SDocument
{
    QTextDocument document;
    std::unique_ptr<CCountingHighlighter> highlighter;

    SDocument(const QString& text, ESyntaxMode::Type mode) : document(text)
    {
        // As in the editor: a plain-text layout, so that edits are announced.
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        highlighter = std::make_unique<CCountingHighlighter>(&document, mode);
        highlighter->rehighlight();
    }
};

// Types a character into the middle of a line near the middle of the
// document, then removes it again: two keystrokes per round.
void Keystrokes(benchmark::State& state, const QString& text, ESyntaxMode::Type mode)
{
    SDocument doc(text, mode);
    QTextCursor cursor(doc.document.findBlockByNumber(c_lines / 2));
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 10);
    double seconds = 0;
    long strokes = 0;
    doc.highlighter->blocks = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        cursor.insertText(QStringLiteral("x"));
        cursor.deletePreviousChar();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        strokes += 2;
    }
    state.SetItemsProcessed(strokes);
    state.counters["of_5ms"] = strokes ? seconds / strokes / c_boundSeconds : 0;
    state.counters["blocks"] = strokes ? double(doc.highlighter->blocks) / strokes : 0;
    state.counters["ms_per_key"] = strokes ? seconds / strokes * 1000 : 0;
}

void BM_KeystrokeGlsl(benchmark::State& state)
{
    Keystrokes(state, GlslShader(c_lines), ESyntaxMode::GLSL);
}
BENCHMARK(BM_KeystrokeGlsl)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeJexCodeSection(benchmark::State& state)
{
    Keystrokes(state, JexEffect(c_lines), ESyntaxMode::JEX2);
}
BENCHMARK(BM_KeystrokeJexCodeSection)->Unit(benchmark::kMicrosecond);

// Opening a block comment in a shader that closes none below changes the
// state of every later line, so the highlighter goes on to the end: the worst
// single keystroke (and its undoing).
void BM_KeystrokeOpeningAComment(benchmark::State& state)
{
    SDocument doc(GlslShader(c_lines, false), ESyntaxMode::GLSL);
    QTextCursor cursor(doc.document.findBlockByNumber(c_lines / 2));
    double seconds = 0;
    long strokes = 0;
    doc.highlighter->blocks = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        cursor.insertText(QStringLiteral("/*"));
        cursor.deletePreviousChar();
        cursor.deletePreviousChar();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        strokes += 1;
    }
    state.counters["ms_per_open_and_undo"] = strokes ? seconds / strokes * 1000 : 0;
    state.counters["blocks"] = strokes ? double(doc.highlighter->blocks) / strokes : 0;
}
BENCHMARK(BM_KeystrokeOpeningAComment)->Unit(benchmark::kMillisecond);

// The peer: colouring every line of the document once.
void BM_FullRehighlightGlsl(benchmark::State& state)
{
    SDocument doc(GlslShader(c_lines), ESyntaxMode::GLSL);
    for (auto _ : state)
        doc.highlighter->rehighlight();
    state.SetItemsProcessed(state.iterations() * c_lines);
}
BENCHMARK(BM_FullRehighlightGlsl)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Highlighting needs no display: always offscreen.
    return RunWidgetBenchmarks(argc, argv, false);
}
