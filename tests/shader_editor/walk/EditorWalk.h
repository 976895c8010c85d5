// A seeded random walk of ordinary commands over the real tabbed editor, shown in a window that
// carries the editor's menu and its shortcuts as the program's does. Each command is taken by one
// of its roads drawn at random: its key sent to the widget with the focus, its menu action, or the
// mouse (the view, the tab bar, the find dialog's buttons). After each step, once its events are
// processed, the editor is checked against a plain model that rejects every wrong result: each
// tab's text, title, change mark and zoom, which tab is in front, undo and redo step by step, every
// highlight in view and every count shown, what a failed save said, each file on disk.
#pragma once

#include "../FakeEditorDelegate.h"
#include "CommentRule.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CFindReplaceDialog;
class CShaderEditPanel;
class CShaderEditor;
class QAction;
class QAbstractButton;
class QLineEdit;

namespace EditorWalk
{
constexpr int c_save = CFakeEditorDelegate::Save;
constexpr int c_discard = CFakeEditorDelegate::Discard;
constexpr int c_cancel = CFakeEditorDelegate::Cancel;
// A line longer than this is laid out by the editor's own long-line code.
constexpr int c_longLine = 2000;

// Answers every question from queues the walk fills before each step, and records what was asked.
class CWalkDelegate : public CFakeEditorDelegate
{
public:
    QList<int> saveAnswers;
    QStringList saveAsPaths; // an empty entry cancels the dialog
    QList<std::pair<QString, QString>> saveErrors; // file, what was said
    int unexpected = 0;

    int DoSaveQuestion(const QString&, const QString&) override;
    bool DoFileSaveAs(QString& path, const QString&) override;
    void SaveError(const QString& file, const QString& details) override { saveErrors.append({file, details}); }
    void IOError(const QString& file, const QString& details) override { saveErrors.append({file, details}); }
};

// A selection as the user has it: where it began (the anchor) and where the caret stands.
using SSel = std::pair<int, int>;

// One undo step as the document keeps it: letters typed in a row, or Backspace or Delete pressed
// in a row, are one step; anything else is a step of its own.
struct SUndo
{
    enum EKind
    {
        Typed,
        Backspace,
        Delete,
        Block
    };
    QString before;
    QString after;
    EKind kind = Block;
    int from = 0; // Typed: where the letters begin; Backspace/Delete: the start of what went
    int to = 0;   // Typed: where they end; Backspace/Delete: the end of what went
    // The texts between the edits joined into the step. Whether the document joins them depends
    // on where their characters lie in its own store too: undo may take back only the last ones.
    std::vector<QString> joins;
    // The selection before each joined edit: where the edits before it left the caret. A part of
    // an edit that is no typing or deleting (a paste, a command) has no place the texts tell, but
    // the caret it left is this.
    std::vector<SSel> joinSels;
    int insertEnd = -1;
    // The document's count of undo commands after the step's last edit: where a step left the text
    // as it found it, the count alone tells the whole step taken back from a part of it.
    int docAfter = -1;
    // Where Undo and Redo of the step leave the caret and the selection. A command that edits as
    // one step (Comment, Uncomment, Tab over lines, Replace, Replace All) gives back the selection
    // it was given over, and Redo the one it left; so do letters typed and text pasted over a
    // selection, with the letters typed after them: Undo gives the selection back, Redo puts the
    // caret after the last letter. Other typing and deleting follow the text control's own rule:
    // Undo puts the caret after the text it puts back, Redo after what it puts in.
    SSel undoSel{0, 0};
    SSel redoSel{0, 0};
    bool command = false;
    bool overSelection = false; // typed or pasted over a selection: Undo gives it back
    // A part of a step the document kept apart: which of equal characters beside each other it
    // took or put in is not in the texts, so the caret its Undo and Redo leave is taken from the view.
    bool selUnknown = false;
    QString what; // the command, for a failure to name
};

// How a file is written: the encoding and line ends a save keeps.
struct SFileForm
{
    bool latin1 = false;
    bool crlf = false;
    bool bom = false;
};

// A tab as the model has it.
struct STab
{
    QPointer<CShaderEditPanel> panel;
    QString path;        // empty: untitled
    QString untitled;    // the title of an untitled tab
    QString text;        // what the tab holds
    QString base;        // what was last read or saved
    bool kept = false;   // kept over an outside change or deletion: a changed text
    bool unasked = false; // its file changed outside and the tab has not asked yet
    bool readOnly = false; // its file may not be written
    bool newShader = false; // made by New Shader: changed from the start
    int pointSize = 0;
    std::vector<SUndo> undo;
    std::vector<SUndo> redo;
    int savedDepth = 0;  // the undo depth at the last save; -1 when none gives it back
    bool joinable = true; // the next edit may join the last undo step
    bool undoUnknown = false; // read again from its file: undo goes back over that
    std::vector<QString> history;
    SSel sel{0, 0};       // the caret and the selection
    bool selKnown = true; // false after a step whose caret the layout decides: taken from the view
    bool seeCaret = true; // the view must show the caret's line: false after a zoom until the caret moves
};

struct SBox
{
    QString file;
    bool deleted;
    bool yes;
};

// The selection the find dialog keeps to with "In selection", as the model knows it.
struct SScope
{
    const CShaderEditPanel* panel = nullptr;
    int start = 0;
    int end = 0;
    bool known = false;
    bool backward = false; // made from its end back to its start: given back so, the caret at the start

    /** The scope as a selection given back to the text: anchor, caret. */
    SSel Selection() const { return backward ? SSel{end, start} : SSel{start, end}; }
};

// Holds back the editor's wait for the caret to rest (a single-shot timer of 100 ms): the caret
// rests between steps only, when the walk lets it (CWalk::Settle). On a loaded machine a step can
// outlast the wait, and a word matched where the step only passed (a click before a drag) is none
// the model can name.
class CCaretRestHold : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class CWalk
{
public:
    // pauseMs: how long each wait inside a step lasts (a message box answered, the view's own
    // timers let run out); past the editor's wait for the caret to rest, as on a loaded machine.
    CWalk(unsigned seed, int steps, int pauseMs = 0);
    ~CWalk();
    // Runs the steps; false at the first one after which the editor is not what the model says.
    bool Run();
    int StepsRun() const { return m_step + 1; }

private:
    // Fixtures.
    QString FileName(int i) const;
    static QString InitialText(int i);
    void WriteFixtures();
    void WriteOutside(const QString& path, const QString& text);
    QByteArray Encode(const QString& text, const SFileForm& form) const;

    int Draw(int n);
    template <typename T> const T& Pick(const std::vector<T>& from) { return from[size_t(Draw(int(from.size())))]; }
    void Log(const QString& what);

    // The model.
    STab* TabOf(const CShaderEditPanel* panel);
    STab* TabOfPath(const QString& path);
    STab* Current();
    void Forget(const STab* tab);
    static void SetText(STab& tab, const QString& text);
    // An edit the user made: the text becomes after, as one undo step of kind or joined to the last.
    // insertEnd: where the last text the edit put in ends, -1 when it ended with a removal or a line
    // break: letters typed right there join the step.
    // selAfter: the selection the edit leaves. undoSel: where the text control's Undo puts the caret;
    // none for a command that edits as one step, whose Undo gives back the selection it was given over.
    void Edit(STab& tab, const QString& after, SUndo::EKind kind, int from, int to, int insertEnd,
              bool edited, SSel selAfter, std::optional<SSel> undoSel, const QString& what = QString());
    // A replacement typed, pasted or cut: the caret ends after what went in. command: one of the
    // Find dialog's, as one step with the selection rule. typedOrPasted: letters typed or text
    // pasted, whose Undo gives back the selection they went over (none: the text control's rule).
    void Replace(STab& tab, int start, int end, const QString& with, SUndo::EKind kind = SUndo::Block,
                 const QString& command = QString(), bool typedOrPasted = false);
    void MovedBy(const CShaderEditPanel* panel, int start, int removed, int added);
    void Saved(STab& tab);
    void OpenFile(const QString& path);
    void NewTab(const QString& text);
    void NewShader();

    // Running the events.
    void Settle();
    void AnswerBox();
    void ApplyBoxes();
    void ShowWindow();

    // The roads.
    QWidget* Focus();
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString());
    void TypeText(const QString& text);
    bool FocusPanel(CShaderEditPanel* panel);
    /** Makes the walk's window the active one, at the X server too, and waits until it is. */
    bool ActivateWindow();
    /** Makes window the active one at the X server and waits until it is; false past the bound. */
    bool ActivateWindow(QWidget* window);
    QPoint PointOf(CShaderEditPanel* panel, int position, bool* shown);
    bool Closing() const;
    void FormAsRead(const QString& path);
    bool DrawnApart(CShaderEditPanel* panel, const QString& text, int position);
    bool ShortLine(const QString& text, int position) const;
    void ClickTab(int index, Qt::MouseButton button);

    // The steps.
    void Step();
    void JoinStep(STab& tab, CShaderEditPanel* panel);
    void EdgeStep(STab& tab, CShaderEditPanel* panel);
    void TypeStep(STab& tab, CShaderEditPanel* panel);
    void DeleteStep(STab& tab, CShaderEditPanel* panel, bool backspace);
    void TabKeyStep(STab& tab, CShaderEditPanel* panel);
    void UndoStep(STab& tab, CShaderEditPanel* panel, bool undo);
    void ClipboardStep(STab& tab, CShaderEditPanel* panel);
    void CommentStep(STab& tab, CShaderEditPanel* panel, bool comment);
    void MoveStep(STab& tab, CShaderEditPanel* panel);
    void MouseStep(STab& tab, CShaderEditPanel* panel);
    void ZoomStep(STab& tab, CShaderEditPanel* panel);
    void SwitchStep();
    void SaveStep(STab& tab);
    void CloseStep(STab& tab);
    void OpenStep();
    void OutsideStep();
    void ReturnStep(STab& tab, CShaderEditPanel* panel);
    void PressReturn(STab& tab, int start, int end);
    // False when the click did not leave the caret there, or a question came up.
    bool PutCaret(STab& tab, CShaderEditPanel* panel, int place);
    void Comment(STab& tab, int start, int end);
    void Uncomment(STab& tab, int start, int end);
    // The selection read from the view, after a step whose caret the layout decides.
    void Adopt(STab& tab);
    // A road taken, counted for MOX_WALK_ROADS.
    void Road(const QString& name);
    void IndentModel(STab& tab, int start, int end, bool in);

    // Saves and closes as the model has them.
    void QueueAnswers();
    int NextSaveAnswer();
    bool ModelSave(STab& tab, bool changedKnown = false);
    bool ModelSaveAs(STab& tab);
    bool ModelClose(STab& tab);
    bool Changed(const STab& tab);

    // The find dialog.
    void FindStep(STab& tab, CShaderEditPanel* panel);
    void OpenFind();
    void SetBoxes(const QString& action, bool always = false);
    void ScopeShown();
    QAbstractButton* FindButton(const char* name) const;
    QLineEdit* FindField() const;
    void Press(QAbstractButton* button);
    void FindNextModel(STab& tab, CShaderEditPanel* panel, bool backward, std::pair<int, int> from);
    void TakeScopeModel();
    // Whether selection of panel is the one the dialog gave it, still over the text it selected.
    bool Placed(const CShaderEditPanel* panel, std::pair<int, int> selection);
    void Place(const CShaderEditPanel* panel, std::pair<int, int> selection, const QString& text);
    struct SSearch
    {
        QString what;
        bool regex = false;
        bool matchCase = false;
        bool whole = false;
        bool inSelection = false;
    };
    SSearch CurrentSearch() const;

    // Checks.
    std::string Check();
    std::string CheckTab(int index, STab& tab, bool current);
    std::string CheckHighlights(CShaderEditPanel& panel, STab& tab, bool current);
    std::string CheckCount();
    std::string CheckDisk();
    std::string CheckCaret(STab& tab, bool current);

    unsigned m_seed;
    int m_steps;
    std::mt19937 m_rng;
    std::mt19937 m_boxRng;
    QStringList m_log;
    QTemporaryDir m_dir;
    CWalkDelegate m_delegate;
    std::unique_ptr<QMainWindow> m_window;
    CShaderEditor* m_editor = nullptr;
    std::map<QString, QAction*> m_actions;
    std::unique_ptr<CFindReplaceDialog> m_find;
    bool m_findAll = false;
    SScope m_scope;
    // The selection the count and highlights show: taken when the dialog last counted.
    SScope m_countScope;
    // The selection the dialog last gave a tab, and the text it held then: the dialog keeps to it
    // only while it holds that text (a match cut leaves a caret there, which is the user's).
    std::pair<int, int> m_placed{-1, -1};
    QString m_placedText;
    const CShaderEditPanel* m_placedIn = nullptr;
    std::vector<STab> m_tabs;
    std::map<QString, QString> m_disk;
    std::map<QString, SFileForm> m_forms;
    std::map<QString, QString> m_deleted;
    std::set<const CShaderEditPanel*> m_modifiedBefore;
    int m_pauseMs = 0;
    // The panels of tabs the model closed, until the editor has freed them.
    std::vector<QPointer<CShaderEditPanel>> m_closing;
    QTimer m_boxHook;
    CCaretRestHold m_caretRestHold;
    QList<SBox> m_boxes;
    QString m_clipboard;
    std::vector<int> m_queuedClose;
    std::vector<int> m_queuedSaveAnswers;
    std::vector<QString> m_queuedSaveAs;
    QStringList m_expectedSaveErrors;
    // The word whose matches the caret's highlights show, in the tab in front.
    std::optional<QString> m_caretWord;
    const CShaderEditPanel* m_caretPanel = nullptr;
    // The step that follows the last one on its road: an undo after a join, an uncomment after a comment.
    int m_followUp = 0;
    // What happened in the step, in order: the caret of the tab in front moved, another tab came to the front.
    std::map<const CShaderEditPanel*, int> m_caretMoved;
    int m_events = 0;
    int m_switched = 0;
    const CShaderEditPanel* m_shownFront = nullptr;
    void Follow(CShaderEditPanel* panel);
    bool m_frontNew = false;
    bool m_caretWordKnown = true; // false after a Save As renamed a tab, until the caret moves // the tab in front was opened by the step

    bool m_searchRan = false;
    // The tab the dialog's own search counts; once it closes, nothing is counted until the next search.
    QPointer<CShaderEditPanel> m_counted;
    bool m_counting = false;
    const CShaderEditPanel* m_countedPanel = nullptr; // as last checked, also once it is gone
    const CShaderEditPanel* m_frontBefore = nullptr;
    int m_outsideTimes = 0;
    int m_step = -1;
    const bool m_trace = qEnvironmentVariableIntValue("MOX_WALK_TRACE") != 0;
    int m_untitled = 0;
    int m_saved = 0;
    std::string m_stepFault;
    // The tab the model has in front, when a step decides it.
    QPointer<CShaderEditPanel> m_front;
    bool m_frontKnown = false;
    // Each tab's selection as the step began: a step that moved the caret shows it.
    std::map<const CShaderEditPanel*, SSel> m_selBefore;
    bool m_undone = false;    // the step undid or redid: the view shows the change
    bool m_viewStays = false; // the step selected the whole text: the view need not follow the caret
    bool m_viewKept = false;  // a command moved the caret with its edit: the view stays where it was
};

// How many times the walks of this run took each road (MOX_WALK_ROADS=1 prints them).
std::map<std::string, int>& Roads();
using WalkRules::MoveWith;

// The places of what in text, line by line, as the find dialog and the word matching search.
// From from on: the line that holds it searched on from there, as a step of Next searches.
std::vector<std::pair<int, int>> Matches(const QString& text, const QString& what, bool matchCase, bool wholeWord,
                                         bool regex = false, int from = 0);
bool WordBefore(const QString& line, int position);
bool WordAfter(const QString& line, int position);
int LineStart(const QString& text, int position);
int LineEnd(const QString& text, int position);
// The caret's word at position of text as a plain document finds it, or none.
std::optional<QString> CaretWordAt(const QString& text, int position);
// A text as a failure shows it: line ends and tabs written out, the middle of a long one left out.
std::string Quoted(const QString& text);
// Where two texts part, with a little of each around it.
std::string Differ(const QString& shown, const QString& model);
bool GraphemeBoundary(const QString& text, int position);
int NextGrapheme(const QString& text, int position);
int PreviousGrapheme(const QString& text, int position);
} // namespace EditorWalk
