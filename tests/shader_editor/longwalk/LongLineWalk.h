// A seeded random walk that holds the editor's panel, whose lines of more than 2,000 characters
// are laid out in pieces (CLongLineLayout), against a reference that lays every line out whole: a
// plain text view with the same font, tab width, shown blanks and zoom, which can afford a line of
// a few thousand characters. Both take the same steps by the user's roads (keys to the focused
// widget, the mouse, Meta+wheel, the settings the preferences set) over texts of code, Japanese,
// Hebrew and Arabic words, stacked marks, emoji with skin tones, joiners and flags, and tabs, with
// lines made long and short by typing, paste, Return and Undo. After every step they must agree on
// the text, the caret and the selection, the caret's drawn x, the sideways scroll range and the ink
// of the caret's line; a click lands on the place drawn nearest the mouse in the reference, a
// double click selects the word a short line selects there.
#pragma once

#include <QFont>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

class CShaderEditPanel;
class QTextBlock;
class QTextDocument;

namespace LongWalk
{
// The reference: a plain text view that lays each line out whole, with the rules by which the
// panel's short lines differ from the view's own keys (Ctrl+Left to the indentation's end, a line
// broken by Return indented as the one broken, Undo of a cut, of a selection taken away and of
// text typed or pasted over one giving the selection back and Redo the caret it left).
class CWholeLineView : public QPlainTextEdit
{
public:
    CWholeLineView();
    /** The x of a place of block in the viewport, as the line's layout draws it. */
    qreal PlaceX(const QTextBlock& block, int positionInBlock) const;
    /** The x of the caret as the view answers an input method, from the text's start. */
    qreal LineXOfRect(const QRectF& rect) const { return rect.x() - contentOffset().x(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool ToIndentationEnd(bool select);
    void KeyPress(QKeyEvent* event);
    // The selection given and the caret left by each step that took a selection away, by the
    // count of undo steps it ends; no caret (-1) where Redo leaves it as the view puts it.
    std::map<int, std::pair<std::pair<int, int>, std::pair<int, int>>> m_selections;
};

/** A line of the panel's text as the walk's model takes it: the formats its highlighter set
 *  (none for a long line, which is drawn without them), and whether the panel has laid it out
 *  (a long line always is): a line never shown is not measured, in a large text it would cost
 *  the layout of every line. */
struct SPanelLine
{
    QVector<QTextLayout::FormatRange> formats;
    bool laid = false;
};
std::vector<SPanelLine> PanelLines(const QTextDocument& panel);
/** The width a plain text view's block gives the line laid out whole, now, in the document's
 *  font and text option with the formats given: its text and the margins on both sides. */
qreal WholeLineWidth(const QTextBlock& block, const QVector<QTextLayout::FormatRange>& formats);
/** How far a view viewportWidth wide scrolls sideways to show the widest line of the document
 *  laid out whole, each line (by number) with the panel's formats, among the lines it laid out. */
int WholeReach(const QTextDocument& document, const std::vector<SPanelLine>& lines, int viewportWidth);

class CLongWalk
{
public:
    CLongWalk(unsigned seed, int steps);
    ~CLongWalk();
    /** Runs the steps; false at the first after which the panel and the reference part. */
    bool Run();
    int StepsRun() const { return m_step + 1; }

private:
    int Draw(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool Chance(int percent) { return Draw(100) < percent; }
    void Log(const QString& what);

    // Texts: the kinds of words a walk writes.
    enum EKind
    {
        Code,
        Japanese,
        Hebrew,
        Arabic,
        Marks,
        Emoji,
        Flags,
        Tabs,
        c_kinds
    };
    unsigned m_kinds = 1;
    QString Piece();
    QString Words(int characters, bool breaks);
    QString InitialText();

    // The roads.
    void Focus(QWidget* widget);
    void Both(const std::function<void(QWidget*)>& action);
    void Key(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString());
    void Type(QWidget* to, const QString& text);
    void Settle();

    // The steps.
    void Step();
    void TypeStep();
    void PasteStep();
    void MoveStep();
    void DeleteStep();
    void UndoStep();
    void ClipboardStep();
    void BreakStep();
    void ClickStep(bool doubleClick);
    void SettingStep();
    void ApplyReferenceSettings();

    // Checks.
    std::string Check();
    /** The ink of the caret's line in both views shown from the same x, reach being the
     *  sideways reach already checked against fresh layouts. */
    std::string CheckGrab(int reach);
    /** The places of the line in the reference drawn nearest x (within rounding to whole pixels). */
    std::vector<int> NearestPlaces(const QTextBlock& block, qreal x) const;
    void SyncReferenceScroll();
    /** Takes the x the reference's caret keeps for moves by line again from its line as laid out now. */
    void RetakeReferenceLineX();

    unsigned m_seed;
    int m_steps;
    int m_step = -1;
    std::mt19937 m_rng;
    QStringList m_log;
    const bool m_trace;
    std::unique_ptr<CShaderEditPanel> m_panel;
    std::unique_ptr<CWholeLineView> m_reference;
    std::unique_ptr<QWidget> m_parking;
    // The settings as the walk set them: the reference takes them from here.
    QFont m_font;
    int m_tabSize = 4;
    qreal m_tabDistance = 0;
    bool m_showBlanks = false;
    // A double click may be taken for the first of a third, and a Shift+click after one goes
    // on by words: the walk keeps the next clicks apart from it.
    bool m_doubleClicked = false;
    QPoint m_doubleClickAt;
    std::string m_fault;
    // The reference's revision before the step now taken: whether the step edited it.
    int m_revisionBefore = -1;
};
} // namespace LongWalk
