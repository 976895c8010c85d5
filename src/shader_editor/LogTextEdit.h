#pragma once

#include <QTextEdit>

class LoadingSpinner;

/**
 * The read-only view of the compiler log. It owns the busy spinner (a child of
 * the view's parent, so that it can lie over the view), follows the editor's
 * output word-wrap setting, and turns a double click on a diagnostic line into
 * a JumpToLine request.
 */
class LogTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    /** The view keeps the newest lines up to this count; older ones drop off the top. */
    static constexpr int c_maxLines = 10000;

    explicit LogTextEdit(QWidget* parent);

    /** Lays the spinner over the view and starts it, or stops and hides it. */
    void setSpinnerActive(bool active);
    LoadingSpinner* Spinner() const { return m_pSpinner; }

    /**
     * The jump target of one log line: "ERROR: 0:12: ..." gives (12, 0);
     * "f.fsh:7:5: error: ..." gives (7, 4) (the last such position of the line,
     * column 0 taken as 1). False when the line names no position.
     */
    static bool JumpTarget(const QString& line, int* lineNumber, int* column);

    /**
     * The log of a compile whose text starts on line `by` + 1 of the file that holds it (an
     * effect's inline shader), with the line each diagnostic names (the one JumpTarget reads,
     * at every position of a line in the second form) moved on by `by`: the compiler numbered
     * the lines of the text it was given, the user reads those of the file. Other text, and a
     * number too long to count with, stays as written.
     */
    static QString FileLines(const QString& log, int by);

signals:
    void JumpToLine(int line, int column);

public slots:
    void setEnableOutputWordWrapState(bool state);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    LoadingSpinner* m_pSpinner = nullptr;
};
