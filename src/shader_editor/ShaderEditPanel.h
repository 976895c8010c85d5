#pragma once

#include "shader_editor/DefinesOverrideDialogData.h"
#include "shader_editor/FindReplaceDelegate.h"
#include "shader_editor/JEXJumpList.h"
#include "shader_editor/SyntaxMode.h"
#include "toolkit/MOXTHash.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPlainTextEdit>
#include <QSet>
#include <QString>
#include <QTextEdit>
#include <QTimer>

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CLineNumberArea;
class CShaderHighlighter;
class QLabel;
struct CompileOutput;

/**
 * One text panel of the shader editor: the document of one shader or effect
 * file with its language mode and highlighter, automatic indentation, block
 * indenting, zoom, the file watch that offers to reload a file changed outside
 * the program, compile requests, and two margins (line numbers with compiler
 * markers, per-line cycle counts) beside three lists of highlighted ranges.
 */
class CShaderEditPanel : public QPlainTextEdit
{
    Q_OBJECT

public:
    enum EZoomDirection
    {
        ZoomIn = 0,
        ZoomOut = 1
    };
    enum EPaintEvent
    {
        LineNumbers = 0,
        CycleCounts = 1
    };
    enum ESelectionType
    {
        CursorMatch = 0,
        FindResults = 1,
        BraceMatch = 2
    };

    /** An empty fileName makes an untitled panel; the mode follows the suffix. */
    CShaderEditPanel(QWidget* parent, const QString& fileName);
    ~CShaderEditPanel() override;

    /** Compile requests are sent only while this is set. */
    bool m_bCompileEnabled = false;

    const QString& GetFileName() const { return m_fileName; }
    /** Stores the name, re-reads its modification time and emits SourceFileChanged. */
    void SetFileName(const QString& name);
    /** Everything after the first dot of the file name; empty when untitled. */
    QString getFileSuffix() const;
    bool IsWritable() const { return m_bWritable; }
    /** The document is modified, its file no longer exists, or its text was kept for a file
     *  that had gone or changed outside (KeepAsChanged) and has not been saved or read again
     *  since. */
    bool HasChanges() const;
    /** Makes the text a changed one until it is saved (SetContentsSaved) or read from the file
     *  again: its file went, so a file that comes back under the name does not hold it. An
     *  undo to the document's last saved state does not take that back. */
    void KeepAsChanged();
    const CMOXTHash& GetIdentifier() const { return m_identifier; }

    ESyntaxMode::Type getSyntaxMode() const;
    /** Stores the mode and highlights the whole document again. */
    void setSyntaxMode(ESyntaxMode::Type mode);

    /** Sets the text from UTF-8 up to its NUL (null: empty); not modified
     * afterwards and without undo history. */
    void SetContent(const char* text);
    /** As above, from every byte of text: a NUL byte does not end it. */
    void SetContent(const QByteArray& text);
    /**
     * Sets the text from the bytes just read from the panel's file, as
     * SetContent, and remembers them as SetFileBytes does. Bytes that are not
     * UTF-8 are read as Latin-1, one character each, so that a save gives every
     * byte back. False, with the panel as it was, when their text cannot be
     * had (more than memory gives).
     */
    bool SetContentFromFile(const QByteArray& bytes);
    /** Remembers bytes as what the panel's file holds now: its line ends and
     * encoding for the next save, and what tells a change made outside. */
    void SetFileBytes(const QByteArray& bytes);

    /**
     * The most bytes of a file a tab opens: the most a scene's load reads of an
     * effect file (CMOXTJEXParser::EffectFileSizeLimit(), 4 MiB; its shader
     * files take less), so that every file a scene loads, and a task-list row
     * points into, opens in the editor. A file of shader lines that size shows
     * at once, and so does one long line, which is never laid out whole
     * (CLongLineLayout; bench/shader_editor/bench_open_file_size, bench_long_line).
     */
    static uint64_t FileSizeLimit();
    /**
     * Reads the file at path for a tab, as ReadRegularFile does, at most
     * FileSizeLimit() bytes. A larger file, or one whose bytes memory cannot
     * hold, is refused with c_iMOXTFileTooLarge in *error and the too-large
     * text with its size in *reason (when given); nothing is thrown.
     */
    static bool ReadFile(const QString& path, QByteArray* bytes, QString* reason = nullptr, int* error = nullptr);

    enum EFileOnDisk
    {
        FileAsRead = 0,
        FileModified = 1,
        FileRemoved = 2
    };
    /** Whether the file still holds the bytes the panel last read or wrote;
     * FileAsRead also when that cannot be told (nothing remembered, not a
     * readable regular file). */
    EFileOnDisk FileOnDisk() const;
    /** True when the file was not UTF-8 and its text is kept in Latin-1. */
    bool IsLatin1() const { return m_bLatin1; }
    /**
     * The bytes a save writes: the document's lines in the file's encoding (in
     * UTF-8 when utf8), the lines the user did not change keeping their bytes
     * and line ends (ShaderFileWriter::EncodeLines). False when a character
     * cannot be written in the file's encoding.
     */
    bool BytesToSave(bool utf8, QByteArray& out) const;

    /** One undoable edit replacing the whole document. */
    void ReplaceContent(const char* text);
    /** One undoable edit replacing start..end (end -1: to the document's end);
     * positions are clamped to the document. */
    void ReplaceContent(const QString& text, int start, int end);
    /** Replaces lines first..last with text, optionally repeating the first
     * line's lead on the following lines. */
    void ReplaceLines(const QString& text, int first, int last, bool reindent);
    /** Clears the modified flag silently and re-reads the file's time. */
    void SetContentsSaved();
    /** While held, showing or activating the panel does not look for changes made outside (nor
     *  ask to reload): the editor holds it while it asks a question of its own about the tab.
     *  Released with seen, the file as it is now counts as known, so an outside change the
     *  question was about is not asked about again. */
    void HoldDiskCheck(bool held, bool seen = false);
    /**
     * Looks whether the file changed or went since the panel last knew it and asks then, in a
     * box over the panel, whether to read it again (or, gone, whether to keep the tab); also
     * follows the file's writability. Showing or activating the panel runs it once the panel
     * has been painted, so the question is asked over the text it is about: through
     * DiskQuestionDue when that is connected and there is something to ask, here otherwise.
     */
    void CheckFileOnDisk();
    /**
     * Reads the file again. When it cannot be read the document is kept as it
     * is and ReloadFailed reports the file and the reason; returns false then.
     */
    bool ReloadContents();
    void SetCursorToStart();
    /** Line 1-based, column 0-based; the line is centred in the view. */
    void SetCursorToLine(int line, int column);
    /** Every match of text in document order, in the find-result format; with "in
     *  selection" (bit 4) those lying wholly inside the panel's selection. */
    QList<QTextEdit::ExtraSelection> findAll(const QString& text, const std::bitset<9>& flags);
    /** Indents (direction > 0) or unindents the selected lines, one undo step. */
    void indentSelection(int direction);
    /** Undo and Redo as every road takes them (the keys, the editor's commands, the right-click
     *  menu): a step made as one (CUndoStep) gives back the selection it was given over, or the
     *  one it left; the view shows the caret. */
    void UndoEdit();
    void RedoEdit();
    /** Cut and Delete of the selection as one step each (CUndoStep), by every road: Undo gives
     *  the selection back. Nothing without a selection. */
    void CutEdit();
    void DeleteEdit();
    void ZoomContents(EZoomDirection direction);

    // Margins and compile information.
    int LineNumberAreaWidth();
    /** Also updates the number of digits the cycle margin reserves. */
    int CycleCountAreaWidth();
    void PaintEvent(QPaintEvent* event, EPaintEvent kind);
    /** Adds one shader's cycle counts and markers, offset by its first line. */
    void updateFinishedCompile(const CompileOutput& output);
    /** Forgets every cycle count and marker. */
    void cleanLineInfo();
    /**
     * The margins show what compile `request` (made by the panel `asker`, this one or an
     * effect that reads this panel's file) says of this text: what an earlier request put
     * there goes now. Request ids grow with time.
     */
    void startLineInfo(qint64 request, uint asker);
    /**
     * Takes in one result of compile `request` made by `asker` about this text
     * (updateFinishedCompile). A result of an older request than the one the margins show is
     * left out (false); the first of a newer one replaces what they show.
     */
    bool takeLineInfo(qint64 request, uint asker, const CompileOutput& output);
    /**
     * Compile `request` of `asker` has ended: what an older request of the same asker put in
     * the margins, and this one did not renew, is no longer found and goes.
     */
    void endLineInfo(qint64 request, uint asker);
    /** The request whose results the margins show (0: none yet). */
    qint64 lineInfoRequest() const { return m_lineInfoRequest; }
    /** Replaces one highlight list and shows all three. Called again while the text control is
     *  still taking the lists (handing them over lays the view out, which may resize it and ask
     *  for highlights again), it only replaces the list: the control is handed the lists as they
     *  are then once it is done with those it holds. */
    void SetExtraSelection(ESelectionType kind, const QList<QTextEdit::ExtraSelection>& list);

    const QMap<int, int>& lineCycles() const { return m_lineCycles; }
    const QSet<unsigned int>& markedLines() const { return m_markedLines; }
    int cycleDigits() const { return m_cycleDigits; }

    /** The place between characters drawn nearest a point of the viewport, where a click there
     *  lands; in a long line (one the document's layout does not lay out, CLongLineLayout) found
     *  from its pieces. */
    int PositionAt(const QPoint& point) const;
    /** The line under the caret says what a tab leaves out of its long lines, or is hidden. */
    const QLabel* LongLineNotice() const { return m_pLongLineNotice; }

    /** Preprocessor overrides written into the text of every compile request. */
    CDefinesOverrideDialogData m_defineOverrides;

signals:
    void RequestClose();
    void PopulateJEXJumpList(QList<CJEXJumpList::SDesc> items);
    void CancelCompile(CMOXTHash identifier);
    void SourceFileChanged(QString Filename, bool bReadOnly);
    void sig_compileContents(uint identifier, QString text, QString directory, ESyntaxMode::Type mode);
    /** The file could not be read again; the document was kept. */
    void ReloadFailed(QString fileName, QString details);
    /** The panel, shown and painted, has a change made outside to ask about: the receiver
     *  runs CheckFileOnDisk(), which asks, where the question can be seen. */
    void DiskQuestionDue();

public slots:
    void OnEnableOverwrite(bool on);
    /** Emits sig_compileContents when compile requests are enabled. */
    void requestRecompile();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    /** The text view's menu, its Undo and Redo taking UndoEdit and RedoEdit. */
    void contextMenuEvent(QContextMenuEvent* event) override;
    /** Pastes as the text view does; letters typed right after join the paste's undo step.
     *  Pasted over a selection, Undo gives the selection back (CUndoStep). */
    void insertFromMimeData(const QMimeData* source) override;
    /** Text an input method puts in over a selection is one step whose Undo gives the selection
     *  back, as letters typed over it. */
    void inputMethodEvent(QInputMethodEvent* event) override;
    /** The text view scrolls sideways to where it thinks a long line's caret is, its start, also
     *  when a cursor set keeps the caret's position (a replace by the find dialog): the caret's
     *  column decides. */
    void doSetTextCursor(const QTextCursor& cursor) override;
    /** Indents the line after the break at position as the line holding the break. */
    void IndentBrokenLine(int position);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private slots:
    void UpdateLineNumberArea(const QRect& rect, int dy);
    /** Notes a line broken by Return or Enter typed; the indentation follows once the key's edit
     *  is whole (keyPressEvent), never from inside the document's signal. */
    void OnTextChanged(int position, int charsRemoved, int charsAdded);
    void OnFontChanged(const QFont& font);
    void OnTabSizeChanged(int iSize);
    void OnToggleShowWhitespace(bool bShow);
    void UpdateViewport();
    /** Scrolls a caret standing in a long line into view, both ways. */
    void KeepLongCaretInView();

private:
    /** Runs the check made due by a show or an activation, once the panel is painted. */
    void RunDueDiskCheck();
    /** Whether the file's modification time is not the one the panel last knew. */
    bool FileTimeChanged() const;
    void PlaceMargins();
    void SetFontPointSize(int size);
    bool MoveToIndentationEnd(QKeyEvent* event);
    /** With tabs treated as spaces, types the blanks that take the caret to the next tab stop
     *  (as the line shows it) and returns true; otherwise returns false and types nothing. */
    bool InsertTabAsBlanks();
    // Long lines (ShaderEditPanelLongLines.cpp): drawn, moved in and clicked by column here.
    /** Paints the lines the event reaches top to bottom, as the text view paints them, a long
     *  line in its turn: what a line lets hang into the next is covered by that line's
     *  selection, and what the next lets stand up into it is drawn over it. */
    void PaintLinesInOrder(QPaintEvent* event);
    /** Paints a line that has a layout of its own as the text view does: its background, its
     *  selections (full-width ones too), its text and its caret; at is its top left in the view. */
    void PaintShortLine(QPainter& painter, const QTextBlock& block, const QPointF& at, const QRect& clip,
                        qreal maximumWidth, const QAbstractTextDocumentLayout::PaintContext& context);
    /** The paint context's selections that reach the block, as ranges of it, in their order;
     *  given the block's own layout, a full-width selection without text also marks the line
     *  its place is on, as the text view does. */
    static QVector<QTextLayout::FormatRange> SelectionsIn(const QTextBlock& block,
                                                          const QAbstractTextDocumentLayout::PaintContext& context,
                                                          const QTextLayout* layout);
    /** Draws the part of a long line (its top at blockTop in the view) the area reaches, with
     *  the selections on it and the caret. */
    void PaintLongLine(QPainter& painter, const QTextBlock& block, qreal blockTop, const QRect& area,
                       const QAbstractTextDocumentLayout::PaintContext& context);
    /** Moves, types or deletes by character or word in a long line, or moves by line from or
     *  into one; true when the key was taken. */
    bool LongLineKey(QKeyEvent* event);
    /** The last edit typed in a long line: the next of its kind that goes on from where it
     *  ended joins its undo step, as typing does in any other line. */
    struct SLongLineEdit
    {
        int kind = 0; // 0 none, 1 inserted before the caret, 2 removed by Delete or Backspace, 4 typed in a short line
        int caret = -1;
        int revision = -1;
        /** Of a run of removals: whether a character taken away after the caret (Delete) or
         *  before it (Backspace) joins it, having gone into the text right after or before the run. */
        bool joinsAfter = true;
        bool joinsBefore = true;
    };
    SLongLineEdit m_lastLongEdit;
    /** The places of a long line where text put in or taken away there by the panel meets the
     *  text beside it, in order, while the document's revision is the one kept. */
    struct SLongSeams
    {
        std::vector<int> at;
        int revision = -1;
    };
    SLongSeams m_longSeams;
    /** What the edits of a long line join, as it was before a step of its own (depth: the
     *  document's undo commands then), given back when Undo takes the step; depth -1 when none. */
    struct SUndoneLongEdit
    {
        SLongLineEdit edit;
        std::vector<int> seams;
        bool seamsKnown = false;
        int depth = -1;
        /** Given back by Redo rather than Undo. */
        bool redone = false;
        /** m_longCommandsAdded when the step was last edited. */
        int commandsAdded = -1;
    };
    /** The undo commands the document has added since the panel began counting them (in the
     *  document m_commandsCountedIn). */
    int m_longCommandsAdded = 0;
    const QTextDocument* m_commandsCountedIn = nullptr;
    SUndoneLongEdit m_undoneLongEdit;
    /** What the last step made in a long line left, which Redo of it gives back. */
    std::shared_ptr<SUndoneLongEdit> m_longStepLeft;
    /** Notes what the last step made in a long line has left after an edit of it, made when the
     *  document had depthBefore undo commands. */
    void NoteLongStepLeft(int depthBefore);
    /** Whether an edit of the kind at the cursor joins the undo step of the last edit. */
    bool LongEditJoins(int kind, const QTextCursor& cursor) const;
    /** Whether the characters on either side of a boundary went into the text one right after
     *  the other, as far as the panel knows (m_longSeams). */
    bool LongTextJoinsAt(int boundary) const;
    /** Notes an edit of a long line (removed characters at at, then added), made while the
     *  document's revision was revisionBefore; goesOn: typed on from the letters before it. */
    void NoteLongChange(int revisionBefore, int at, int removed, int added, bool goesOn);
    /** What the edits of a long line join now. */
    SUndoneLongEdit LongEditNow() const;
    /** Puts into the step being made what Undo of it gives back (before, made before the step). */
    void KeepLongEditWithStep(SUndoneLongEdit before, bool inserts);
    /** Takes what Undo gave back, while the text is as Undo left it. */
    void TakeUndoneLongEdit();
    /** The document's revision right after composing began over a selection (which took the
     *  selection away as a step of its own), -1 when not: the text then committed joins that step. */
    int m_composedOverSelection = -1;
    /** Notes a letter the text view is about to type in a short line; the first letter typed
     *  after it in the line become long joins its undo step (JoinShortTyping, true when done). */
    void NoteShortTyping(const QKeyEvent* event);
    /** Takes Delete or Backspace in a line a run of them has just made short into that run's
     *  undo step; true when done. */
    bool GoOnRemovingFromLongLine(QKeyEvent* event);
    bool JoinShortTyping(QTextCursor& cursor, const QString& typed);
    /** The edits of LongLineKey in a long line (ShaderEditPanelLongEdits.cpp): Delete, Backspace
     *  and letters typed, at the cursor given, step(forward, word) giving where a move by
     *  character or word from the caret ends; true when the key was taken. */
    bool LongLineEditKey(QKeyEvent* event, QTextCursor& cursor, const std::function<int(bool forward, bool word)>& step);
    /** Notes text just pasted before the caret: letters typed right after it join its step. */
    void NotePasted(const QString& text);
    /** Whether a key types its text as a letter (not a command), as the text view takes it. */
    static bool TypesLetter(const QKeyEvent* event);
    /** The caret's and the anchor's rectangles for an input method by column in a long line
     *  (the text view would place them at the line's start, after laying out the whole line
     *  again for each question); any other question as the text view answers it. */
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    /** Whether the caret stands in a line over the long-line limit. */
    bool CaretInLongLine() const;
    /** Shows the caret of a long line at once and blinks it from there, as the text view does
     *  for any other line. */
    void RestartLongCaretBlink();
    /** The text view's control, whose blink asks where the caret is through the line's text
     *  layout: after an edit of a long line that lays out the whole line's text again (a fifth
     *  of a second at four megabytes). While the caret stands in a long line the panel blinks
     *  it instead. */
    QObject* m_pTextControl = nullptr;
    QTimer* m_pLongCaretBlink = nullptr;
    bool m_bLongCaretShown = true;
    /** The horizontal bar's value before the first edit of this turn of the event loop, while a
     *  look at the caret of a long line is queued after it; -1 when none is. */
    int m_scrollBeforeEdit = -1;
    /** Keeps the vertical bar from scrolling past the last line where long lines stand at the
     *  end (the text view counts no line for a line without a text layout). */
    void FitVerticalRange();
    /** Shows or hides the notice of what the long lines leave out. */
    void UpdateLongLineNotice();
    /** The height the notice of the long lines takes above the text (0 when hidden). */
    int LongLineNoticeHeight() const;
    /** The word around position in a long line, as a double click selects it in a short one. */
    std::pair<int, int> LongLineWord(int position) const;
    /** The x in its block of a position of a line (a long one's from its pieces). */
    qreal LineX(const QTextBlock& block, int positionInBlock) const;
    /** The position of a line nearest an x in its block. */
    int PositionAtLineX(const QTextBlock& block, qreal x) const;
    /** The x a move by line or page from the cursor keeps. */
    qreal GoalX(const QTextCursor& cursor) const;
    /** Keeps the x of a caret just put in a long line for the next move by line or page, as
     *  the text view keeps it in a short line. */
    void NoteLongCaretX();
    /** Measures the pieces of a long line not measured yet that the x of a position in it
     *  stands on (unless the line is being measured whole). */
    void MeasureLongLineBefore(const QTextBlock& block, int positionInBlock) const;
    /** Whether the x a move by line from the cursor keeps is the one the panel keeps. */
    bool KeepsGoalX(const QTextCursor& cursor) const;
    /** The mouse in a long line: clicks, a third click, drags and the middle button's paste
     *  placed from the line's pieces; true when the event was taken. */
    bool LongLineMousePress(QMouseEvent* event);
    /** Moves a caret the text view put at a point by its hit test (hit, made with the view
     *  scrolled sideways to scrolled) to the place between characters drawn nearest the point,
     *  where the two differ in a short line; the view goes back to where the mouse was over if
     *  it scrolled to show the caret at the hit. */
    void KeepClickedCaretNearest(QMouseEvent* event, const QTextCursor& hit, int scrolled);
    /** The place between characters of a short line drawn nearest the point, where the view's
     *  hit test there (hit) may be thrown away from it (after a combining mark, inside a cluster
     *  of several code points); the hit's wherever no place is drawn nearer, and always in a long
     *  line (PositionAt places a point there). */
    int NearestPlace(const QPoint& point, const QTextCursor& hit) const;
    /** Sets the cursor a press or a double click in a long line put: the view stays where it is
     *  while the caret is in view, as it does for a click in a short line, so that the second
     *  click of a double click falls where the first did. */
    void SetClickedCursor(const QTextCursor& cursor);
    /** The word a double click at position selects, as the text view selects it. */
    QTextCursor WordAt(int position) const;
    /** A point of the line at height y whose hit test the text view takes to select word at a
     *  double click (the word at place); none when no place of the word gives it. */
    std::optional<QPoint> PointSelecting(const QTextCursor& word, int place, int y) const;
    /** A double click the text view was handed at a stand-in point (its hit test there selects
     *  the word at the place nearest the click): a third click at the clicked point is handed
     *  the stand-in too, as the view tells a third click by its distance from the second. */
    struct SStandIn
    {
        QPoint clicked;
        QPoint point;
        QElapsedTimer clock;
    };
    SStandIn m_standIn;
    /** A double or third click selected by words or by the line: the press and the drag after
     *  it go by those, not by the places between characters. */
    bool m_bClickedByUnits = false;
    /** A plain press in the selection, which the view holds until it knows whether it drags. */
    bool m_bPressedInSelection = false;
    /** The last press: where, when, and how far the view was scrolled sideways before and
     *  after it. */
    struct SPressScroll
    {
        QPoint at;
        int before = 0;
        int after = 0;
        QElapsedTimer clock;
    };
    SPressScroll m_pressScroll;
    /** Scrolls the view back to where it stood before the last press, when that press scrolled
     *  it and event is the next click of a double click at its place. */
    void ScrollBackForNextClick(const QMouseEvent* event);
    /** Since the text view was handed a double click in a short line: its wait for a third
     *  click, whose end the panel held back (with the ids of the timers held) while the caret
     *  stood in a long line. */
    QElapsedTimer m_shortDoubleClick;
    std::vector<int> m_heldControlTimers;
    bool m_bHandingHeldTimers = false;
    /** Hands the text view the ends of its waits held back once its wait for a third click is
     *  over, so that a press is not taken for a third click long after. */
    void HandHeldControlTimers();
    bool LongLineMouseMove(QMouseEvent* event);
    bool LongLineMouseRelease(QMouseEvent* event);
    bool LongLineMouseDoubleClick(QMouseEvent* event);

    /** The first and last block number the viewport shows (roughly: a line more). */
    std::pair<int, int> VisibleBlocks() const;

    CLineNumberArea* m_pLineNumberArea = nullptr;
    CLineNumberArea* m_pCycleCountArea = nullptr;
    CShaderHighlighter* m_pSyntaxHighlighter = nullptr;
    QLabel* m_pLongLineNotice = nullptr;
    QTimer* m_pLongLineNoticeTimer = nullptr;
    /** What a drag begun in a long line selects by as the mouse moves: characters (after a
     *  click), words (after a double click) or lines (after a third click). */
    enum class ELongDrag
    {
        None,
        Characters,
        Words,
        Lines
    };
    ELongDrag m_longDrag = ELongDrag::None;
    int m_longDragLine = 0;
    /** The word a double click in a long line selected, which a drag from it keeps. */
    std::pair<int, int> m_longDragWord;
    /** Since a double click in a long line: a click soon after at its place is a third. */
    QElapsedTimer m_longThirdClick;
    QPoint m_longThirdClickAt;
    /** The x a move by line or page in or out of a long line keeps, while the caret stands
     *  where that move put it (revision: the document's then). */
    struct SLongGoal
    {
        qreal x = 0;
        int position = -1;
        int revision = -1;
        /** Set by a turn of a page: the caret's row in the view it keeps. */
        bool pageTurn = false;
        qreal row = 0;
    };
    SLongGoal m_longGoal;
    /** The document's revision when the caret's x was last noted (NoteLongCaretX). */
    int m_caretXRevision = -1;
    QString m_fileName;
    QDateTime m_lastModified;
    QByteArray m_fileBytes;
    bool m_bFileBytesKnown = false;
    bool m_bLatin1 = false;
    /** The text was kept for a file that had gone (KeepAsChanged). */
    bool m_bKeptOffDisk = false;
    CMOXTHash m_identifier = 0;
    bool m_bWritable = true;
    bool m_bDiskCheckHeld = false;
    /** Shown or activated since the last check: a check waits for the next paint. */
    bool m_bDiskCheckDue = false;
    /** The due check is queued to run after the paint that made it go. */
    bool m_bDiskCheckQueued = false;
    QList<QTextEdit::ExtraSelection> m_findResults;
    QList<QTextEdit::ExtraSelection> m_cursorMatches;
    QList<QTextEdit::ExtraSelection> m_braceMatches;
    /** The text control is being handed the highlight lists. */
    bool m_bHandingHighlights = false;
    /** A list changed since the control was last handed them. */
    bool m_bHighlightsChanged = false;
    QMap<int, int> m_lineCycles;
    QSet<unsigned int> m_markedLines;
    int m_cycleDigits = 2;
    qint64 m_lineInfoRequest = 0;
    uint m_lineInfoAsker = 0;
    /** While a key is handled: the position of the line broken by it, -1 when none. */
    int m_brokenLineAt = -1;
    /** A Return or Enter key is being handled: the only edit whose break is indented. */
    bool m_bBreakKeyTyped = false;
    /** The text view's size as the last resize left it (none before the first): a caret it
     *  showed whole is kept in view when the view takes another size. */
    QSize m_lastViewSize;
};
