#include "LongLineWalk.h"

#include "shader_editor/EditorSettings.h"
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderHighlightController.h"
#include "shader_editor/SyntaxMode.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QInputMethodQueryEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace LongWalk
{
namespace
{
constexpr int c_long = CLongLineLayout::c_longLine;
// Bits of CShaderEditController::SetEditorSettings, as the preferences pages set them.
constexpr unsigned c_tabAsSpace = 0x1;
constexpr unsigned c_tabSize = 0x80;
constexpr unsigned c_showWhitespace = 0x100; // read by a panel when it is made

bool Blank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// A text as a failure shows it: breaks and tabs written out, the middle of a long one left out.
std::string Quoted(const QString& text, int around = -1)
{
    QString shown = text;
    if (around >= 0 && shown.size() > 80)
        shown = QStringLiteral("…") + shown.mid(std::max(0, around - 40), 80) + QStringLiteral("…");
    else if (shown.size() > 80)
        shown = shown.left(40) + QStringLiteral("…") + shown.right(40);
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return "\"" + shown.toStdString() + "\"";
}

// The caret's rectangle as the view tells an input method: the panel answers it from a long
// line's pieces, where the text view would answer from the line's start.
QRectF CaretRect(QWidget* view)
{
    QInputMethodQueryEvent query(Qt::ImCursorRectangle);
    QCoreApplication::sendEvent(view, &query);
    return query.value(Qt::ImCursorRectangle).toRectF();
}

// The dark pixels of a strip of a grab, one byte a pixel.
std::vector<uchar> Ink(const QImage& grab, const QRect& strip)
{
    std::vector<uchar> ink(size_t(strip.width() * strip.height()), 0);
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            ink[size_t(y * strip.width() + x)] = qGray(grab.pixel(strip.left() + x, strip.top() + y)) < 128;
    return ink;
}

// The first inked pixel of a with no inked pixel of b within one pixel either way, or (-1, -1):
// glyphs placed alike differ only in how their edges are smoothed, a glyph one pixel or more out
// of place leaves ink where the other has none.
QPoint Unmatched(const std::vector<uchar>& a, const std::vector<uchar>& b, int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            if (!a[size_t(y * width + x)])
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                {
                    const int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < width && ny < height && b[size_t(ny * width + nx)];
                }
            if (!near)
                return QPoint(x, y);
        }
    return QPoint(-1, -1);
}
} // namespace

CWholeLineView::CWholeLineView()
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

qreal CWholeLineView::PlaceX(const QTextBlock& block, int positionInBlock) const
{
    const QTextLayout* laid = block.layout();
    const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
    if (!laid || laid->lineCount() < 1)
        return box.left();
    return box.left() + laid->position().x() + laid->lineAt(0).cursorToX(positionInBlock);
}

// Ctrl+Left in a short line of the editor: from inside the line's text to the end of its
// indentation, as from the line's start; from inside the indentation a word to the left.
bool CWholeLineView::ToIndentationEnd(bool select)
{
    QTextCursor cursor = textCursor();
    bool toIndentation = cursor.atBlockStart();
    for (QTextCursor probe = cursor; !toIndentation && !probe.atBlockStart();)
    {
        probe.movePosition(QTextCursor::WordLeft);
        toIndentation = !Blank(document()->characterAt(probe.position()));
    }
    if (!toIndentation)
        return false;
    const QTextCursor::MoveMode mode = select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    cursor.movePosition(QTextCursor::StartOfBlock, mode);
    while (!cursor.atBlockEnd() && Blank(document()->characterAt(cursor.position())))
        cursor.movePosition(QTextCursor::NextCharacter, mode);
    setTextCursor(cursor);
    return true;
}

void CWholeLineView::keyPressEvent(QKeyEvent* event)
{
    // Undo of a cut or of a selection taken away gives the selection back, Redo the caret the
    // edit left, as the panel's one-step commands do; so does Undo of letters typed or text pasted
    // over a selection, whose Redo leaves the caret where the view puts it, after the last letter.
    // Any other step as the text view leaves it.
    const bool undo = event->matches(QKeySequence::Undo);
    if (undo || event->matches(QKeySequence::Redo))
    {
        const int steps = document()->availableUndoSteps();
        undo ? QPlainTextEdit::undo() : QPlainTextEdit::redo();
        // Undo or Redo with nothing left to do leaves the caret where the user put it since.
        const bool did = document()->availableUndoSteps() != steps;
        const auto kept = m_selections.find(undo ? steps : document()->availableUndoSteps());
        if (did && kept != m_selections.end())
        {
            const std::pair<int, int> selection = undo ? kept->second.first : kept->second.second;
            if (selection.first >= 0)
            {
                QTextCursor cursor = textCursor();
                cursor.setPosition(selection.first);
                cursor.setPosition(selection.second, QTextCursor::KeepAnchor);
                setTextCursor(cursor);
            }
        }
        ensureCursorVisible();
        event->accept();
        return;
    }
    // Kept as numbers: a cursor would move with the edit.
    const std::pair<int, int> given{textCursor().anchor(), textCursor().position()};
    const bool takesSelection =
        textCursor().hasSelection() &&
        (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Delete) ||
         event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord) ||
         (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)));
    const QString textBefore = toPlainText();
    const int start = textCursor().selectionStart();
    const int end = textCursor().selectionEnd();
    const int stepsBefore = document()->availableUndoSteps();
    const int revisionBefore = document()->revision();
    KeyPress(event);
    if (document()->revision() == revisionBefore)
        return;
    // An edit drops the steps Redo had, and its own place if it is a new step; letters the view
    // joins to the step before keep its place.
    const int steps = document()->availableUndoSteps();
    const bool joined = steps == stepsBefore;
    m_selections.erase(joined ? m_selections.upper_bound(steps) : m_selections.lower_bound(steps),
                       m_selections.end());
    const bool putOver =
        start != end && (event->matches(QKeySequence::Paste) ||
                         toPlainText() == QString(textBefore).replace(start, end - start, event->text()));
    if (takesSelection)
        m_selections[steps] = {given, {textCursor().anchor(), textCursor().position()}};
    else if (putOver)
        m_selections[steps] = {given, {-1, -1}};
}

void CWholeLineView::KeyPress(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left && (event->modifiers() & Qt::ControlModifier) &&
        ToIndentationEnd(event->modifiers() & Qt::ShiftModifier))
    {
        event->accept();
        return;
    }
    const bool breaking = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                          !(event->modifiers() & ~Qt::KeypadModifier);
    const int revision = document()->revision();
    QPlainTextEdit::keyPressEvent(event);
    // The break typed leaves the caret at the start of the line after it.
    if (!breaking || document()->revision() == revision || !textCursor().atBlockStart() ||
        !textCursor().block().previous().isValid())
        return;
    // The line after the break begins with the blanks the broken line begins with, one edit.
    const QTextBlock block = textCursor().block().previous();
    QString lead;
    for (const QChar c : block.text())
    {
        if (!Blank(c))
            break;
        lead += c;
    }
    if (lead.isEmpty())
        return;
    QTextCursor insert = textCursor();
    insert.beginEditBlock();
    for (const QChar c : lead)
        insert.insertText(QString(c));
    insert.endEditBlock();
    setTextCursor(insert);
}

CLongWalk::CLongWalk(unsigned seed, int steps)
    : m_seed(seed), m_steps(steps), m_rng(seed), m_trace(qEnvironmentVariableIntValue("MOX_WALK_TRACE") != 0)
{
    QApplication::setCursorFlashTime(0);
    // The settings every walk starts from, whatever one before it left.
    CShaderHighlightController* highlight = CShaderHighlightController::GetController();
    highlight->OnSetFont(highlight->DefaultFont());
    CShaderEditController* controller = CShaderEditController::GetController();
    Settings::SEditor settings = controller->EditorSettings();
    settings.TabSize = 4;
    settings.ShowWhitespace = false;
    settings.TreatTabAsSpace = false;
    controller->SetEditorSettings(settings, c_tabSize | c_showWhitespace | c_tabAsSpace);
    m_font = highlight->Font();
    m_tabSize = 4;
    m_tabDistance = m_tabSize * QFontMetricsF(m_font).horizontalAdvance(QLatin1Char(' '));

    m_panel = std::make_unique<CShaderEditPanel>(nullptr, QStringLiteral("walk.fsh"));
    // Uncoloured, as a long line is: the reference draws every line in the text's own colour.
    m_panel->setSyntaxMode(ESyntaxMode::PlainText);
    m_panel->resize(720, 260);
    m_reference = std::make_unique<CWholeLineView>();
    m_reference->resize(720, 260);
    ApplyReferenceSettings();
    m_parking = std::make_unique<QWidget>();
    m_parking->setFocusPolicy(Qt::StrongFocus);
    m_parking->resize(40, 40);

    // Each walk writes in some of the scripts: code always, the others by chance.
    m_kinds = 1u << Code;
    const int odds[c_kinds] = {100, 50, 35, 35, 50, 40, 50, 60};
    for (int kind = 1; kind < c_kinds; ++kind)
        if (Chance(odds[kind]))
            m_kinds |= 1u << kind;
    QString text = InitialText();
    Log(QStringLiteral("text of %1 characters, lines %2, kinds %3")
            .arg(text.size())
            .arg(text.count(QLatin1Char('\n')) + 1)
            .arg(m_kinds, 0, 2));
    m_panel->SetContent(text.toUtf8());
    m_reference->setPlainText(text);
    m_reference->document()->clearUndoRedoStacks();
    m_panel->show();
    m_reference->show();
    m_parking->show();
    if (!QTest::qWaitForWindowExposed(m_panel.get()) || !QTest::qWaitForWindowExposed(m_reference.get()))
        m_fault = "the views were not shown";
    Settle();
}

CLongWalk::~CLongWalk() = default;

void CLongWalk::Log(const QString& what)
{
    m_log << QStringLiteral("%1: %2").arg(m_step).arg(what);
    if (m_trace)
    {
        fprintf(stderr, "long walk %u step %d: %s\n", m_seed, m_step, what.toUtf8().constData());
        fflush(stderr);
    }
}

QString CLongWalk::Piece()
{
    static const char* const code[] = {"float", "vec3", "n", "=", "normalize(v);", "//", "x", "1.0;", "if",
                                       "(a", "<", "b)", "{", "}", "return", "gl_FragColor", "q_1", "0.5*t"};
    static const char* const japanese[] = {u8"日本語", u8"コメント", u8"の", u8"影"};
    static const char* const hebrew[] = {u8"שלום", u8"עולם", u8"מילה"};
    static const char* const arabic[] = {u8"مرحبا", u8"عالم", u8"كلمة"};
    static const char* const emoji[] = {u8"😀", u8"👍🏽", u8"👋🏿", u8"👨‍👩‍👧", u8"👩🏽‍💻"};
    static const char* const flags[] = {u8"🇯🇵", u8"🇩🇪🇮🇱🇫🇷", u8"🇯🇵🇯🇵🇯🇵🇯🇵"};
    static const ushort marks[] = {0x0301, 0x0308, 0x0323, 0x0300, 0x0302, 0x0303, 0x0327};
    const auto from = [this](const auto& words) { return QString::fromUtf8(words[Draw(int(std::size(words)))]); };
    for (;;)
    {
        const int kind = Draw(c_kinds);
        if (!(m_kinds & (1u << kind)))
            continue;
        switch (kind)
        {
        case Japanese:
            return from(japanese);
        case Hebrew:
            return from(hebrew);
        case Arabic:
            return from(arabic);
        case Emoji:
            return from(emoji);
        case Flags:
            return from(flags);
        case Marks:
        {
            // A letter carrying one to four stacked marks, in a word.
            QString word = QString(QLatin1Char("aoeqx"[Draw(5)]));
            for (int n = 1 + Draw(4); n > 0; --n)
                word += QChar(marks[Draw(int(std::size(marks)))]);
            return Chance(50) ? word + QStringLiteral("bc") : QStringLiteral("ab") + word;
        }
        case Tabs:
            return Chance(50) ? QStringLiteral("\t") : QStringLiteral("    ");
        default:
            return Chance(80) ? from(code) : QString::number(Draw(1000));
        }
    }
}

QString CLongWalk::Words(int characters, bool breaks)
{
    QString text;
    while (text.size() < characters)
    {
        text += Piece();
        if (breaks && Chance(2))
            text += QLatin1Char('\n');
        else if (Chance(75))
            text += QLatin1Char(' ');
    }
    return text;
}

QString CLongWalk::InitialText()
{
    QStringList lines;
    const int count = Chance(40) ? 1 : 2 + Draw(2);
    for (int i = 0; i < count; ++i)
    {
        // Near the long-line mark on either side, short, or well over it.
        const int length = Chance(50) ? c_long - 40 + Draw(80) : Chance(50) ? 20 + Draw(100) : 2100 + Draw(900);
        QString line = (m_kinds & (1u << Hebrew)) && Chance(20) ? QString::fromUtf8(u8"// מילה0 מילה1 ") : QString();
        line += Words(length - line.size(), false);
        lines << line;
    }
    // A file of one line often ends without a break, as a minified shader does.
    return lines.join(QLatin1Char('\n')) + (Chance(50) ? QStringLiteral("\n") : QString());
}

void CLongWalk::Focus(QWidget* widget)
{
    QApplication::setActiveWindow(widget);
    widget->setFocus();
}

// The action done to the reference, then to the panel, each with the focus.
void CLongWalk::Both(const std::function<void(QWidget*)>& action)
{
    for (QWidget* view : {static_cast<QWidget*>(m_reference.get()), static_cast<QWidget*>(m_panel.get())})
    {
        Focus(view);
        QWidget* focus = QApplication::focusWidget();
        action(focus ? focus : view);
    }
}

void CLongWalk::Key(QWidget* to, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (text.isEmpty())
        QTest::keyClick(to, Qt::Key(key), modifiers);
    else
        QTest::sendKeyEvent(QTest::Click, to, Qt::Key(key), text, modifiers);
}

void CLongWalk::Type(QWidget* to, const QString& text)
{
    for (int i = 0; i < text.size(); ++i)
    {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size())
        {
            Key(to, Qt::Key_unknown, Qt::NoModifier, text.mid(i, 2));
            ++i;
        }
        else if (c.unicode() < 0x80 && c.isLetterOrNumber())
            QTest::keyClick(to, c.toLatin1());
        else if (c == QLatin1Char(' '))
            Key(to, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        else if (c == QLatin1Char('\t'))
            Key(to, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        else
            Key(to, Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
}

void CLongWalk::Settle()
{
    const CLongLineLayout* layout = CLongLineLayout::Of(m_panel->document());
    QApplication::processEvents();
    // The two text areas as wide: the panel's margins, which widen with the count of lines and
    // the font, stand beside its viewport.
    const int wider = m_panel->viewport()->width() - m_reference->viewport()->width();
    if (wider)
    {
        m_reference->resize(m_reference->width() + wider, m_reference->height());
        QApplication::processEvents();
    }
    // Every piece measured from the font's shaping, as it is where the line is shown.
    if (!QTest::qWaitFor([&] { return !layout->Measuring(); }, 60000) && m_fault.empty())
        m_fault = "the long lines were still being measured after a minute";
    QApplication::processEvents();
    QApplication::processEvents();
}

void CLongWalk::ApplyReferenceSettings()
{
    m_reference->setFont(m_font);
    m_reference->setTabStopDistance(m_tabDistance);
    QTextOption option = m_reference->document()->defaultTextOption();
    option.setFlags(m_showBlanks ? option.flags() | QTextOption::ShowTabsAndSpaces
                                 : option.flags() & ~QTextOption::ShowTabsAndSpaces);
    m_reference->document()->setDefaultTextOption(option);
}

bool CLongWalk::Run()
{
    if (m_fault.empty())
        m_fault = Check();
    for (m_step = 0; m_step < m_steps && m_fault.empty(); ++m_step)
    {
        m_revisionBefore = m_reference->document()->revision();
        Step();
        Settle();
        if (m_fault.empty())
            m_fault = Check();
    }
    if (m_fault.empty())
    {
        m_step = m_steps - 1;
        return true;
    }
    --m_step;
    fprintf(stderr, "long walk seed %u, step %d: %s\nthe steps:\n%s\n", m_seed, m_step, m_fault.c_str(),
            m_log.join(QLatin1Char('\n')).toUtf8().constData());
    fflush(stderr);
    return false;
}

void CLongWalk::Step()
{
    const int pick = Draw(100);
    if (pick < 22)
        TypeStep();
    else if (pick < 30)
        PasteStep();
    else if (pick < 44)
        MoveStep();
    else if (pick < 52)
        DeleteStep();
    else if (pick < 62)
        UndoStep();
    else if (pick < 66)
        ClipboardStep();
    else if (pick < 69)
        BreakStep();
    else if (pick < 82)
        ClickStep(false);
    else if (pick < 90)
        ClickStep(true);
    else
        SettingStep();
}

void CLongWalk::TypeStep()
{
    QString text = Piece();
    if (Chance(40))
        text += QLatin1Char(' ') + Piece();
    // A Tab with a selection indents it, in any line: typed here without one.
    if (m_panel->textCursor().hasSelection())
        text.remove(QLatin1Char('\t'));
    if (text.isEmpty())
        text = QStringLiteral("z");
    Log(QStringLiteral("type ") + QString::fromStdString(Quoted(text)));
    Both([&](QWidget* to) { Type(to, text); });
}

void CLongWalk::PasteStep()
{
    // Often enough to make a short line long, or a long one longer.
    const int characters = Chance(50) ? 1 + Draw(40) : 300 + Draw(2200);
    const QString text = Words(characters, Chance(30));
    Log(QStringLiteral("paste %1 characters %2").arg(text.size()).arg(QString::fromStdString(Quoted(text))));
    QApplication::clipboard()->setText(text);
    Both([&](QWidget* to) { Key(to, Qt::Key_V, Qt::ControlModifier); });
}

void CLongWalk::MoveStep()
{
    static const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Up, Qt::Key_Down};
    const int key = keys[Draw(int(std::size(keys)))];
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (Chance(35))
        modifiers |= Qt::ShiftModifier;
    if ((key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End) && Chance(45))
        modifiers |= Qt::ControlModifier;
    const int times = key == Qt::Key_Left || key == Qt::Key_Right ? 1 + Draw(4) : 1;
    Log(QStringLiteral("key %1 x%2").arg(QKeySequence(int(modifiers) | key).toString()).arg(times));
    Both(
        [&](QWidget* to)
        {
            for (int i = 0; i < times; ++i)
                Key(to, key, modifiers);
        });
}

void CLongWalk::DeleteStep()
{
    const int key = Chance(50) ? Qt::Key_Backspace : Qt::Key_Delete;
    const Qt::KeyboardModifiers modifiers = Chance(25) ? Qt::ControlModifier : Qt::NoModifier;
    const int times = 1 + Draw(3);
    Log(QStringLiteral("key %1 x%2").arg(QKeySequence(int(modifiers) | key).toString()).arg(times));
    Both(
        [&](QWidget* to)
        {
            for (int i = 0; i < times; ++i)
                Key(to, key, modifiers);
        });
}

void CLongWalk::UndoStep()
{
    const bool undo = Chance(70);
    const int times = 1 + Draw(2);
    QKeySequence keys = QKeySequence(Qt::CTRL | Qt::Key_Z);
    if (!undo)
    {
        const QList<QKeySequence> redo = QKeySequence::keyBindings(QKeySequence::Redo);
        keys = redo.isEmpty() ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) : redo.first();
    }
    const int combined = keys[0];
    Log(QStringLiteral("%1 (%2) x%3").arg(undo ? "undo" : "redo", keys.toString()).arg(times));
    Both(
        [&](QWidget* to)
        {
            for (int i = 0; i < times; ++i)
                Key(to, combined & ~int(Qt::KeyboardModifierMask), Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask)));
        });
}

void CLongWalk::ClipboardStep()
{
    const bool cut = Chance(60);
    Log(cut ? QStringLiteral("cut") : QStringLiteral("copy and paste"));
    if (cut)
        Both([&](QWidget* to) { Key(to, Qt::Key_X, Qt::ControlModifier); });
    else
    {
        // The copy is taken from the reference: the panel pastes what it would have copied.
        Both([&](QWidget* to) { Key(to, Qt::Key_C, Qt::ControlModifier); });
        Both([&](QWidget* to) { Key(to, Qt::Key_End); Key(to, Qt::Key_V, Qt::ControlModifier); });
    }
}

void CLongWalk::BreakStep()
{
    Log(QStringLiteral("Return"));
    Both([&](QWidget* to) { Key(to, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); });
}

std::vector<SPanelLine> PanelLines(const QTextDocument& panel)
{
    std::vector<SPanelLine> lines;
    lines.reserve(size_t(panel.blockCount()));
    for (QTextBlock block = panel.firstBlock(); block.isValid(); block = block.next())
    {
        SPanelLine line;
        line.laid = CLongLineLayout::IsLong(block) || (block.layout() && block.layout()->lineCount() > 0);
        if (!CLongLineLayout::IsLong(block) && block.layout())
            line.formats = block.layout()->formats();
        lines.push_back(std::move(line));
    }
    return lines;
}

qreal WholeLineWidth(const QTextBlock& block, const QVector<QTextLayout::FormatRange>& formats)
{
    const QTextDocument* doc = block.document();
    QTextLayout layout(block.text(), doc->defaultFont());
    layout.setTextOption(doc->defaultTextOption());
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(qreal(INT_MAX));
    layout.endLayout();
    // A line's block is as wide as its text with the document's margin on both sides.
    return (line.isValid() ? line.naturalTextWidth() : 0) + 2 * doc->documentMargin();
}

int WholeReach(const QTextDocument& document, const std::vector<SPanelLine>& lines, int viewportWidth)
{
    qreal widest = 0;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
    {
        const size_t number = size_t(block.blockNumber());
        if (number < lines.size() && lines[number].laid)
            widest = std::max(widest, WholeLineWidth(block, lines[number].formats));
    }
    // As a plain text view sets its range from the document's width.
    return std::max(0, int(widest) - viewportWidth);
}

std::vector<int> CLongWalk::NearestPlaces(const QTextBlock& block, qreal x) const
{
    std::vector<std::pair<qreal, int>> places;
    const QString text = block.text();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    places.emplace_back(std::abs(m_reference->PlaceX(block, 0) - x), 0);
    for (int p = graphemes.toNextBoundary(); p > 0; p = graphemes.toNextBoundary())
        places.emplace_back(std::abs(m_reference->PlaceX(block, p) - x), p);
    qreal best = places.front().first;
    for (const auto& place : places)
        best = std::min(best, place.first);
    // The panel draws and hits in whole pixels: a place half a pixel further is as near.
    std::vector<int> nearest;
    for (const auto& place : places)
        if (place.first <= best + 0.5)
            nearest.push_back(block.position() + place.second);
    return nearest;
}

void CLongWalk::SyncReferenceScroll()
{
    m_reference->verticalScrollBar()->setValue(m_panel->verticalScrollBar()->value());
    m_reference->horizontalScrollBar()->setValue(m_panel->horizontalScrollBar()->value());
    QApplication::processEvents();
}

void CLongWalk::ClickStep(bool doubleClick)
{
    // A line in view, at a random x.
    const int lines = m_panel->document()->blockCount();
    // Lines do not wrap: the vertical bar counts blocks.
    const int first = std::min(lines - 1, m_panel->verticalScrollBar()->value());
    const int number = first + Draw(std::min(3, lines - first));
    const QTextBlock block = m_panel->document()->findBlockByNumber(number);
    QTextCursor at(m_panel->document());
    at.setPosition(block.position());
    const int y = m_panel->cursorRect(at).center().y();
    if (y < 0 || y >= m_panel->viewport()->height() - 4)
        return MoveStep();
    int x = Draw(m_panel->viewport()->width());
    // Far from a double click just made, or it would be the first of a third.
    if (m_doubleClicked && (QPoint(x, y) - m_doubleClickAt).manhattanLength() < 2 * QApplication::startDragDistance())
        x = (x + 4 * QApplication::startDragDistance()) % m_panel->viewport()->width();
    const bool shift = !doubleClick && !m_doubleClicked && Chance(25);
    Log(QStringLiteral("%1 at x %2 of line %3 (scrolled %4)")
            .arg(doubleClick ? "double click" : shift ? "Shift+click" : "click")
            .arg(x)
            .arg(number + 1)
            .arg(m_panel->horizontalScrollBar()->value()));

    // What a short line does there, by rule: the caret to the place drawn nearest the mouse, or
    // the word a double click selects at that place.
    SyncReferenceScroll();
    const QTextBlock referenceBlock = m_reference->document()->findBlockByNumber(number);
    // Where the panel's view stands past the whole line's reach (room for the caret after the
    // line's end), the whole line's places are taken as far along.
    const int beyond = m_panel->horizontalScrollBar()->value() - m_reference->horizontalScrollBar()->value();
    const std::vector<int> nearest = NearestPlaces(referenceBlock, x + beyond);
    const int anchorBefore = m_panel->textCursor().anchor();

    Focus(m_panel.get());
    QWidget* view = m_panel->viewport();
    const QPoint point(x, y);
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, point, view->mapToGlobal(point), Qt::LeftButton, buttons, modifiers);
        QCoreApplication::sendEvent(view, &event);
    };
    const int scrolledBefore = m_panel->horizontalScrollBar()->value();
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (doubleClick)
    {
        if (m_panel->horizontalScrollBar()->value() != scrolledBefore)
            Log(QStringLiteral("the first click scrolled the view to %1").arg(m_panel->horizontalScrollBar()->value()));
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
    m_doubleClicked = doubleClick;
    m_doubleClickAt = point;
    QApplication::processEvents();

    const QTextCursor shown = m_panel->textCursor();
    std::string fault;
    if (doubleClick)
    {
        std::vector<std::pair<int, int>> words;
        for (int place : nearest)
        {
            QTextCursor word(m_reference->document());
            word.setPosition(place);
            if (!referenceBlock.text().isEmpty())
                word.select(QTextCursor::WordUnderCursor);
            words.emplace_back(word.anchor(), word.position());
        }
        const std::pair<int, int> got(shown.anchor(), shown.position());
        if (std::find(words.begin(), words.end(), got) == words.end())
        {
            fault = std::string("a double click in a ") + (referenceBlock.length() - 1 > c_long ? "long" : "short") +
                    " line at x " + std::to_string(x) + " selected " + std::to_string(got.first) + ".." +
                    std::to_string(got.second) + " " +
                    Quoted(m_panel->document()->toPlainText().mid(shown.selectionStart(), shown.selectionEnd() - shown.selectionStart())) +
                    " where a whole line selects " + std::to_string(words.front().first) + ".." +
                    std::to_string(words.front().second) + " " +
                    Quoted(m_reference->document()->toPlainText().mid(words.front().first, words.front().second - words.front().first)) +
                    " around " + Quoted(referenceBlock.text(), nearest.front() - referenceBlock.position());
        }
    }
    else if (std::find(nearest.begin(), nearest.end(), shown.position()) == nearest.end() ||
             shown.anchor() != (shift ? anchorBefore : shown.position()))
    {
        const int inBlock = nearest.front() - referenceBlock.position();
        fault = std::string(shift ? "a Shift+click" : "a click") + " in a " +
                (referenceBlock.length() - 1 > c_long ? "long" : "short") + " line at x " + std::to_string(x) + " put the caret at " +
                std::to_string(shown.position()) + " (anchor " + std::to_string(shown.anchor()) + "), drawn at " +
                std::to_string(m_reference->PlaceX(referenceBlock, shown.position() - referenceBlock.position())) +
                " in a whole line, where the place drawn nearest is " + std::to_string(nearest.front()) + " at " +
                std::to_string(m_reference->PlaceX(referenceBlock, inBlock)) + ", in " +
                Quoted(referenceBlock.text().mid(std::max(0, inBlock - 12), 24));
    }
    if (!fault.empty())
    {
        m_fault = fault;
        return;
    }
    // The reference takes the same selection, as its own click would put it.
    QTextCursor same(m_reference->document());
    same.setPosition(shown.anchor());
    same.setPosition(shown.position(), QTextCursor::KeepAnchor);
    m_reference->setTextCursor(same);
}

void CLongWalk::SettingStep()
{
    CShaderEditController* controller = CShaderEditController::GetController();
    Settings::SEditor settings = controller->EditorSettings();
    switch (Draw(4))
    {
    case 0:
    {
        // Meta+wheel over the text, as the user zooms.
        const bool in = Chance(60);
        Log(in ? QStringLiteral("zoom in (Meta+wheel)") : QStringLiteral("zoom out (Meta+wheel)"));
        Focus(m_panel.get());
        QWidget* view = m_panel->viewport();
        const QPoint point(view->width() / 2, view->height() / 2);
        QWheelEvent wheel(point, view->mapToGlobal(point), QPoint(), QPoint(0, in ? 120 : -120), Qt::NoButton,
                          Qt::MetaModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
        m_font.setPointSize(std::max(6, std::min(48, m_font.pointSize() + (in ? 2 : -2))));
        break;
    }
    case 1:
    {
        static const int sizes[] = {2, 3, 4, 8, 9, 12};
        m_tabSize = sizes[Draw(int(std::size(sizes)))];
        Log(QStringLiteral("tab size %1").arg(m_tabSize));
        settings.TabSize = m_tabSize;
        controller->SetEditorSettings(settings, c_tabSize);
        m_tabDistance = m_tabSize * QFontMetricsF(m_font).horizontalAdvance(QLatin1Char(' '));
        break;
    }
    case 2:
    {
        static const char* const families[] = {"Menlo", "DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"};
        QFont font(QString::fromLatin1(families[Draw(int(std::size(families)))]));
        font.setPointSize(8 + 2 * Draw(3));
        Log(QStringLiteral("font %1 %2").arg(font.family()).arg(font.pointSize()));
        CShaderHighlightController::GetController()->OnSetFont(font);
        m_font = font;
        m_font.setStyleHint(QFont::Monospace);
        m_tabDistance = m_tabSize * QFontMetricsF(m_font).horizontalAdvance(QLatin1Char(' '));
        break;
    }
    default:
        m_showBlanks = !m_showBlanks;
        Log(m_showBlanks ? QStringLiteral("blanks shown") : QStringLiteral("blanks hidden"));
        // As the menu's toggle does.
        controller->OnToggledDisplayWhitespace(m_showBlanks);
        break;
    }
    ApplyReferenceSettings();
}

std::string CLongWalk::Check()
{
    const QString text = m_panel->toPlainText();
    const QString expected = m_reference->toPlainText();
    if (text != expected)
    {
        int at = 0;
        while (at < text.size() && at < expected.size() && text.at(at) == expected.at(at))
            ++at;
        return "the text parts at " + std::to_string(at) + ": the panel holds " + Quoted(text, at) +
               " (" + std::to_string(text.size()) + " characters), a whole line " + Quoted(expected, at) + " (" +
               std::to_string(expected.size()) + ")";
    }
    const QTextCursor shown = m_panel->textCursor();
    const QTextCursor whole = m_reference->textCursor();
    if (shown.position() != whole.position() || shown.anchor() != whole.anchor())
        return "the caret is at " + std::to_string(shown.position()) + " (anchor " + std::to_string(shown.anchor()) +
               ") where a whole line has it at " + std::to_string(whole.position()) + " (anchor " +
               std::to_string(whole.anchor()) + ") in " + Quoted(text, whole.position());
    // Undo and Redo are there in both or in neither; each is taken as a step and its text checked.
    if (m_panel->document()->isUndoAvailable() != m_reference->document()->isUndoAvailable() ||
        m_panel->document()->isRedoAvailable() != m_reference->document()->isRedoAvailable())
        return std::string("undo or redo is available in one and not in the other (panel undo ") +
               (m_panel->document()->isUndoAvailable() ? "yes" : "no") + ", redo " +
               (m_panel->document()->isRedoAvailable() ? "yes" : "no") + ")";

    // The sideways reach: as far as the widest line the text holds now needs. The reference's
    // own range is not taken: it keeps the width of a line that shrank or went, leaves out the
    // lines it has not laid out, and measures a line with the colours of an older text.
    const int reach = m_panel->horizontalScrollBar()->maximum();
    const std::vector<SPanelLine> lines = PanelLines(*m_panel->document());
    const int wholeReach = WholeReach(*m_reference->document(), lines, m_reference->viewport()->width());
    // The panel leaves room for the caret after the line's end, two pixels at most.
    if (reach < wholeReach || reach > wholeReach + 2)
        return "the view scrolls sideways to " + std::to_string(reach) + " px where a whole line reaches " +
               std::to_string(wholeReach);

    // The panel's short lines carry its highlighter's formats (in plain text too), which part the
    // shaping of a line where they meet: the whole line is given the same, a long one none.
    bool caretLineRecoloured = false;
    for (QTextBlock block = m_reference->document()->firstBlock(); block.isValid(); block = block.next())
    {
        QTextLayout* laid = block.layout();
        const size_t number = size_t(block.blockNumber());
        if (laid && number < lines.size() && laid->formats() != lines[number].formats)
        {
            laid->setFormats(lines[number].formats);
            caretLineRecoloured |= block == whole.block();
        }
    }
    QApplication::processEvents();

    // Where the caret is drawn, from the text's start.
    SyncReferenceScroll();
    const QRectF caret = CaretRect(m_panel.get());
    const qreal x = caret.x() + m_panel->horizontalScrollBar()->value();
    const qreal wholeX = m_reference->LineXOfRect(CaretRect(m_reference.get()));
    // The reference edits before the panel, so an edit in this step took the x kept for moves by
    // line from its line shaped with the colours of the text before; the panel's line had its own
    // colours by then. Taken again, as the same text laid out whole with them gives it, now that
    // asking for the caret's place has laid the line out again.
    if (caretLineRecoloured && m_reference->document()->revision() != m_revisionBefore)
        RetakeReferenceLineX();
    if (std::abs(x - wholeX) > 0.75)
        return "the caret at " + std::to_string(shown.position()) + " is drawn at x " + std::to_string(x) +
               " where a whole line draws it at " + std::to_string(wholeX) + " in " + Quoted(text, shown.position());
    return CheckGrab(wholeReach);
}

void CLongWalk::RetakeReferenceLineX()
{
    QTextCursor cursor = m_reference->textCursor();
    // No x kept: the next move by line takes it from the line as it is then.
    if (cursor.verticalMovementX() < 0)
        return;
    const QTextLayout* laid = cursor.block().layout();
    const QTextLine line = laid ? laid->lineForTextPosition(cursor.positionInBlock()) : QTextLine();
    if (!line.isValid())
        return;
    // Whole pixels, as the text cursor keeps it.
    const int x = int(line.cursorToX(cursor.positionInBlock()));
    if (x == cursor.verticalMovementX())
        return;
    cursor.setVerticalMovementX(x);
    m_reference->setTextCursor(cursor);
}

std::string CLongWalk::CheckGrab(int reach)
{
    // Neither shows its caret while the grab is made: the caret's place is checked above.
    Focus(m_parking.get());
    QApplication::processEvents();
    // The reference's bar stops short of the reach checked above where its range is stale: it
    // counts only the lines it has laid out in view since the last font or edit, where the
    // panel's long lines are always measured, and is not always set again when a line widens. The
    // reach held against fresh layouts is given to it, so that both are shown from the same x.
    QScrollBar* bar = m_reference->horizontalScrollBar();
    if (bar->maximum() < reach)
        bar->setMaximum(reach);
    SyncReferenceScroll();
    // The panel leaves room for the caret after the line's end, where the whole line has none:
    // both are shown from where the whole line can go.
    const int scrolled = m_panel->horizontalScrollBar()->value();
    if (scrolled > m_reference->horizontalScrollBar()->value() && scrolled <= m_reference->horizontalScrollBar()->maximum() + 2)
    {
        m_panel->horizontalScrollBar()->setValue(m_reference->horizontalScrollBar()->value());
        QApplication::processEvents();
    }
    const QTextBlock block = m_reference->textCursor().block();
    QTextCursor lineStart(m_reference->document());
    lineStart.setPosition(block.position());
    const QRect line = m_reference->cursorRect(lineStart);
    QTextCursor panelLineStart(m_panel->document());
    panelLineStart.setPosition(block.position());
    const QRect panelLine = m_panel->cursorRect(panelLineStart);
    std::string fault;
    const int width = m_panel->viewport()->width();
    const QRect strip(0, line.top(), width, line.height());
    if (m_panel->horizontalScrollBar()->value() != m_reference->horizontalScrollBar()->value())
        fault = "the views cannot be scrolled alike: " + std::to_string(m_panel->horizontalScrollBar()->value()) +
                " and " + std::to_string(m_reference->horizontalScrollBar()->value());
    else if (panelLine.top() == line.top() && strip.bottom() < m_panel->viewport()->height() &&
             strip.bottom() < m_reference->viewport()->height() && strip.top() >= 0 &&
             width == m_reference->viewport()->width())
    {
        const QImage shown = m_panel->viewport()->grab().toImage();
        const QImage expected = m_reference->viewport()->grab().toImage();
        const std::vector<uchar> a = Ink(shown, strip);
        const std::vector<uchar> b = Ink(expected, strip);
        QPoint out = Unmatched(a, b, strip.width(), strip.height());
        const char* what = "ink where a whole line has none";
        if (out.x() < 0)
        {
            out = Unmatched(b, a, strip.width(), strip.height());
            what = "no ink where a whole line has some";
        }
        if (out.x() >= 0)
        {
            // MOX_WALK_GRABS names a folder where the two lines of a parting grab are written.
            const QString folder = qEnvironmentVariable("MOX_WALK_GRABS");
            if (!folder.isEmpty())
            {
                shown.copy(strip).save(folder + QStringLiteral("/panel.png"));
                expected.copy(strip).save(folder + QStringLiteral("/whole.png"));
            }
            const int place = m_reference->cursorForPosition(QPoint(out.x(), strip.center().y())).position();
            fault = std::string("the ") + (block.length() - 1 > c_long ? "long" : "short") + " line in view shows " + what + " at x " + std::to_string(out.x()) + ", y " + std::to_string(out.y()) + " of " + std::to_string(strip.height()) + " (scrolled " +
                    std::to_string(m_panel->horizontalScrollBar()->value()) + "), near " +
                    Quoted(block.text(), place - block.position());
        }
    }
    m_panel->horizontalScrollBar()->setValue(scrolled);
    Focus(m_panel.get());
    QApplication::processEvents();
    return fault;
}
} // namespace LongWalk

