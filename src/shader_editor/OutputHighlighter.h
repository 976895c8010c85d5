#pragma once

#include <QSyntaxHighlighter>

/**
 * Colours the compiler log line by line with the compiler settings' error and
 * warning formats: lines with a word starting ERROR or WARNING, and
 * diagnostics of the form "file:line:column: error:" (or warning) together
 * with the quoted source line and the caret line beneath them. Block states:
 * 0 plain, 1 ERROR, 2 WARNING, 4 error diagnostic (run), 8 warning diagnostic
 * (run). Nothing is coloured while the settings' ShouldFormat is off.
 */
class COutputHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    enum EBlockState
    {
        ePlain = 0,
        eError = 1,
        eWarning = 2,
        eErrorDiagnostic = 4,
        eWarningDiagnostic = 8
    };

    explicit COutputHighlighter(QObject* parent);

protected:
    void highlightBlock(const QString& text) override;
};
