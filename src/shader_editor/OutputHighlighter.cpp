/*
 * Tries each log line against four patterns in a fixed order; the first match gives both its
 * colour and its block state. A line matching none takes its colour from the state of the line
 * above, the only memory between lines. The patterns are built on first use and then shared.
 */
#include "shader_editor/OutputHighlighter.h"

#include "shader_editor/ShaderEditController.h"

#include <QRegularExpression>

namespace
{
const QRegularExpression& ErrorWord()
{
    // Case matters: "a:3:5: error: x" does not match here and falls through to the diagnostic
    // patterns.
    static const QRegularExpression expression(QStringLiteral("\\bERROR.*"));
    return expression;
}

const QRegularExpression& WarningWord()
{
    static const QRegularExpression expression(QStringLiteral("\\bWARNING.*"));
    return expression;
}

const QRegularExpression& ErrorDiagnostic()
{
    static const QRegularExpression expression(QStringLiteral(".*\\d+:\\d+: error:.*"));
    return expression;
}

const QRegularExpression& WarningDiagnostic()
{
    static const QRegularExpression expression(QStringLiteral(".*\\d+:\\d+: warning:.*"));
    return expression;
}

// The caret line under a quoted source line ends a diagnostic's run.
const QRegularExpression& MarkerLine()
{
    // Anchored at the line's start, so a quoted source line such as "a ^ b" does not end the run.
    static const QRegularExpression expression(QStringLiteral("^[\\t ]*~*[\\t ]*\\^[\\t ]*~*"));
    return expression;
}
} // namespace

COutputHighlighter::COutputHighlighter(QObject* parent) : QSyntaxHighlighter(parent) {}

void COutputHighlighter::highlightBlock(const QString& text)
{
    const Settings::SCompiler& settings = CShaderEditController::GetController()->CompilerSettings();
    if (!settings.ShouldFormat)
        return;

    // Set before the tests, so that a line leaving without a state of its own, the caret line
    // included, stops the colour from running on.
    setCurrentBlockState(ePlain);
    const int length = static_cast<int>(text.length());
    if (ErrorWord().match(text).hasMatch())
    {
        setCurrentBlockState(eError);
        setFormat(0, length, settings.ErrorFormat);
    }
    else if (WarningWord().match(text).hasMatch())
    {
        setCurrentBlockState(eWarning);
        setFormat(0, length, settings.WarningFormat);
    }
    else if (ErrorDiagnostic().match(text).hasMatch())
    {
        setCurrentBlockState(eErrorDiagnostic);
        setFormat(0, length, settings.ErrorFormat);
    }
    else if (WarningDiagnostic().match(text).hasMatch())
    {
        setCurrentBlockState(eWarningDiagnostic);
        setFormat(0, length, settings.WarningFormat);
    }
    else
    {
        const int previous = previousBlockState();
        if (previous != eErrorDiagnostic && previous != eWarningDiagnostic)
            return;
        setFormat(0, length, previous == eErrorDiagnostic ? settings.ErrorFormat : settings.WarningFormat);
        // The caret line is coloured but stays plain: a diagnostic, its source line and its caret
        // line get states 4, 4, 0.
        if (!MarkerLine().match(text).hasMatch())
            setCurrentBlockState(previous);
    }
}
