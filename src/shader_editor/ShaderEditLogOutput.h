#pragma once

#include <QDockWidget>

class COutputHighlighter;
class LogTextEdit;
struct CompileOutput;

/**
 * The compiler log dock ("Output"): the log of the latest compile request, a
 * bold italic heading per compiled shader followed by the compiler's text,
 * coloured by COutputHighlighter, with a busy spinner over the view from the
 * start of a request to its first result.
 */
class CShaderEditLogOutput : public QDockWidget
{
    Q_OBJECT

public:
    explicit CShaderEditLogOutput(QWidget* parent);

    /** Appends one shader's result: its name as a heading (when it has one), then
     *  its log as plain text; stops the spinner. */
    void appendCompileOutput(const CompileOutput& output);
    /** Empties the view. */
    void clearCompileOutput();
    /** Stops and hides the spinner without appending anything. */
    void OnCompileEnd();

    LogTextEdit* LogView() const { return m_pLogEdit; }
    COutputHighlighter* Highlighter() const { return m_pHighlighter; }

signals:
    void closed();
    void JumpToLine(int line, int column);

public slots:
    /** Lays the spinner over the view and starts it. */
    void OnCompileStart();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    COutputHighlighter* m_pHighlighter = nullptr;
    LogTextEdit* m_pLogEdit = nullptr;
};
