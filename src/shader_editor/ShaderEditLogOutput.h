#pragma once

#include <QDockWidget>
#include <QString>
#include <QTimer>

#include <deque>

class COutputHighlighter;
class LogTextEdit;
struct CompileOutput;

/**
 * The compiler log dock ("Output"): the log of the latest compile request, a
 * bold italic heading per compiled shader followed by the compiler's text,
 * coloured by COutputHighlighter, with a busy spinner over the view from the
 * start of a request to its first result.
 *
 * A long log goes into the view a slice at a time, one slice per turn of the
 * event loop, so that the window goes on answering while it fills. Every slice
 * goes at the end of the log; the user's clicks and selections in the view
 * meanwhile stay as they are.
 */
class CShaderEditLogOutput : public QDockWidget
{
    Q_OBJECT

public:
    explicit CShaderEditLogOutput(QWidget* parent);

    /** Appends one shader's result: its name as a heading (when it has one; with the
     *  file it was read from, for a shader an effect names with FILE), then
     *  its log as plain text, each diagnostic naming the line of the file the result is
     *  about (the shader's line moved on by the result's firstLine, LogTextEdit::FileLines),
     *  its first and last lines when it is longer than the
     *  view can take (CKeptOutput); stops the spinner. A short log is in the view
     *  on return; a long one follows slice by slice. */
    void appendCompileOutput(const CompileOutput& output);
    /** Empties the view. */
    void clearCompileOutput();
    /** Stops and hides the spinner without appending anything. */
    void OnCompileEnd();
    /** True while a result is still going into the view slice by slice. */
    bool IsFilling() const { return !m_pending.empty(); }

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
    struct SPending
    {
        QString heading; ///< empty: none, or already shown
        QString text;
        int shown = 0; ///< characters of text in the view
    };
    /** Puts the next slice of the oldest pending result into the view. */
    void ShowSlice();
    /** Puts the view's cursor back to the user's selection from `anchor` to
     *  `position` when what went in moved it, without scrolling the view. */
    void KeepCursor(int anchor, int position);

    COutputHighlighter* m_pHighlighter = nullptr;
    LogTextEdit* m_pLogEdit = nullptr;
    std::deque<SPending> m_pending;
    QTimer m_fill;
};
