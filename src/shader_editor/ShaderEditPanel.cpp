#include "shader_editor/ShaderEditPanel.h"
#include "gui_common/RegularFileRead.h"

#include "shader_editor/FindReplaceSearch.h"
#include "shader_editor/LineNumberArea.h"
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditComponentStrings.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderFileWriter.h"
#include "shader_editor/ShaderHighlightController.h"
#include "shader_editor/ShaderHighlighter.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTRegularFile.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QMetaMethod>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QRegExp>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>

#include <utility>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

namespace
{
constexpr int c_minPointSize = 6;
constexpr int c_maxPointSize = 48;

ESyntaxMode::Type ModeForFile(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).completeSuffix();
    if (QRegExp(QStringLiteral("\\b(ocl|cl)\\b"), Qt::CaseSensitive).indexIn(suffix) >= 0)
        return ESyntaxMode::OpenCL;
    if (QRegExp(QStringLiteral("\\bjex\\b"), Qt::CaseSensitive).indexIn(suffix) >= 0)
        return ESyntaxMode::JEX2;
    return ESyntaxMode::GLSL;
}
} // namespace

CShaderEditPanel::CShaderEditPanel(QWidget* parent, const QString& fileName)
    : QPlainTextEdit(parent), m_fileName(fileName)
{
    // A document whose layout leaves a very long line without a text layout: such a line is
    // drawn and walked by column here (ShaderEditPanelLongLines.cpp).
    auto* text = new QTextDocument(this);
    text->setDocumentLayout(new CLongLineLayout(text));
    setDocument(text);
    m_pLongLineNotice = new QLabel(this);
    m_pLongLineNotice->setObjectName(QStringLiteral("LongLineNotice"));
    m_pLongLineNotice->setWordWrap(true);
    m_pLongLineNotice->setMargin(3);
    m_pLongLineNotice->setAutoFillBackground(true);
    m_pLongLineNotice->hide();
    m_pLongLineNoticeTimer = new QTimer(this);
    m_pLongLineNoticeTimer->setSingleShot(true);
    m_pLongLineNoticeTimer->setInterval(0);
    connect(m_pLongLineNoticeTimer, &QTimer::timeout, this, &CShaderEditPanel::UpdateLongLineNotice);
    connect(text, &QTextDocument::contentsChange, m_pLongLineNoticeTimer, [this] { m_pLongLineNoticeTimer->start(); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CShaderEditPanel::KeepLongCaretInView);
    // Undo, Redo, Paste and Cut from a command or the context menu end by scrolling sideways to
    // where the text view thinks a long line's caret is, its start, after the caret has moved:
    // when the bar has moved by the next turn of the event loop (before the view is painted)
    // and left the caret out of view, the caret's column decides.
    connect(text, &QTextDocument::contentsChange, this,
            [this]
            {
                if (m_scrollBeforeEdit >= 0)
                    return;
                m_scrollBeforeEdit = horizontalScrollBar()->value();
                QMetaObject::invokeMethod(
                    this,
                    [this]
                    {
                        const int before = std::exchange(m_scrollBeforeEdit, -1);
                        const QTextCursor cursor = textCursor();
                        if (horizontalScrollBar()->value() == before || !CLongLineLayout::IsLong(cursor.block()))
                            return;
                        const qreal x = LineX(cursor.block(), cursor.positionInBlock()) - horizontalScrollBar()->value();
                        if (x < 0 || x + cursorWidth() > viewport()->width())
                            KeepLongCaretInView();
                    },
                    Qt::QueuedConnection);
            });
    for (QObject* child : children())
        if (child->inherits("QWidgetTextControl"))
            m_pTextControl = child;
    if (m_pTextControl)
        m_pTextControl->installEventFilter(this);
    m_pLongCaretBlink = new QTimer(this);
    connect(m_pLongCaretBlink, &QTimer::timeout, this,
            [this]
            {
                m_bLongCaretShown = !m_bLongCaretShown;
                if (!CaretInLongLine() || !hasFocus())
                {
                    m_pLongCaretBlink->stop();
                    m_bLongCaretShown = true;
                }
                viewport()->update();
            });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CShaderEditPanel::RestartLongCaretBlink);
    connect(text, &QTextDocument::contentsChange, this, &CShaderEditPanel::RestartLongCaretBlink);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &CShaderEditPanel::FitVerticalRange);

    if (!fileName.isEmpty())
        m_lastModified = QFileInfo(fileName).lastModified();

    m_pLineNumberArea = new CLineNumberArea(this, LineNumbers);
    m_pCycleCountArea = new CLineNumberArea(this, CycleCounts);

    m_identifier = CShaderEditController::GenerateHashID(fileName);

    if (!fileName.isEmpty() && QFileInfo::exists(fileName))
        m_bWritable = QFileInfo(fileName).isWritable();

    connect(this, &QPlainTextEdit::updateRequest, this, &CShaderEditPanel::UpdateLineNumberArea);
    connect(document(), &QTextDocument::contentsChange, this, &CShaderEditPanel::OnTextChanged);

    CShaderHighlightController* highlight = CShaderHighlightController::GetController();
    CShaderEditController* controller = CShaderEditController::GetController();
    setFont(highlight->Font());
    OnTabSizeChanged(controller->EditorSettings().TabSize);
    setWordWrapMode(QTextOption::NoWrap);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    UpdateViewport();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    OnToggleShowWhitespace(controller->EditorSettings().ShowWhitespace);

    m_pSyntaxHighlighter = new CShaderHighlighter(document(), ModeForFile(fileName));
    // Large shaders are common: colouring all of one at once would freeze the
    // window, so what is shown is coloured at once and the rest between events.
    m_pSyntaxHighlighter->SetVisibleBlocks([this] { return VisibleBlocks(); });
    // A tab behind waits for its colours until the one in front has its own.
    m_pSyntaxHighlighter->SetShown([this] { return isVisible(); });
    m_pSyntaxHighlighter->SetBackgroundColouring(true);

    connect(highlight, &CShaderHighlightController::SyntaxColoursChanged, m_pSyntaxHighlighter,
            &CShaderHighlighter::RehighlightInBackground);
    connect(highlight, &CShaderHighlightController::FontChanged, this, &CShaderEditPanel::OnFontChanged);
    connect(controller, &CShaderEditController::TabSizeChanged, this, &CShaderEditPanel::OnTabSizeChanged);
    connect(controller, &CShaderEditController::ToggleShowWhitespace, this,
            &CShaderEditPanel::OnToggleShowWhitespace);
}

CShaderEditPanel::~CShaderEditPanel()
{
    // The document and its highlighter outlive this part of the panel.
    m_pSyntaxHighlighter->SetVisibleBlocks(nullptr);
    m_pSyntaxHighlighter->SetShown(nullptr);
}

void CShaderEditPanel::SetFileName(const QString& name)
{
    m_fileName = name;
    m_lastModified = QFileInfo(name).lastModified();
    emit SourceFileChanged(name, !m_bWritable);
}

QString CShaderEditPanel::getFileSuffix() const
{
    if (m_fileName.isEmpty())
        return QString();
    return QFileInfo(m_fileName).completeSuffix();
}

bool CShaderEditPanel::HasChanges() const
{
    if (document()->isModified() || m_bKeptOffDisk)
        return true;
    return !m_fileName.isEmpty() && !QFileInfo::exists(m_fileName);
}

void CShaderEditPanel::KeepAsChanged()
{
    m_bKeptOffDisk = true;
}

ESyntaxMode::Type CShaderEditPanel::getSyntaxMode() const
{
    return m_pSyntaxHighlighter->m_mode;
}

void CShaderEditPanel::setSyntaxMode(ESyntaxMode::Type mode)
{
    m_pSyntaxHighlighter->m_mode = mode;
    m_pSyntaxHighlighter->RehighlightInBackground();
}

void CShaderEditPanel::SetContent(const char* text)
{
    SetContent(QByteArray(text ? text : ""));
}

void CShaderEditPanel::SetContent(const QByteArray& text)
{
    // Decoded by size: QString::fromUtf8(QByteArray) would stop at a NUL byte.
    setPlainText(QString::fromUtf8(text.constData(), text.size()));
    document()->clearUndoRedoStacks();
    document()->setModified(false);
}

namespace
{
// Whether memory holds what a document made of text takes besides the text: its copy of the
// characters and a record of each line.
bool RoomForText(const QString& text)
{
    const size_t lines = size_t(text.count(QLatin1Char('\n'))) + 1;
    const size_t needed = size_t(text.size()) * sizeof(QChar) + lines * 256;
    const std::unique_ptr<char[]> room(new (std::nothrow) char[needed]);
    return room != nullptr;
}
} // namespace

bool CShaderEditPanel::SetContentFromFile(const QByteArray& bytes)
{
    const bool latin1 = !ShaderFileWriter::IsUtf8(bytes);
    QString text;
    try
    {
        text = ShaderFileWriter::Decode(bytes, latin1);
    }
    catch (const std::bad_alloc&)
    {
        // Nothing has changed yet: the panel keeps its text and what it knew of its file.
        return false;
    }
    // The document takes a copy of the text and a record of each line, and the text view
    // cannot be left half filled when memory runs out on the way: the room is asked for first.
    if (!RoomForText(text))
        return false;
    m_fileBytes = bytes;
    m_bFileBytesKnown = true;
    m_bLatin1 = latin1;
    m_bKeptOffDisk = false;
    setPlainText(text);
    document()->clearUndoRedoStacks();
    document()->setModified(false);
    return true;
}

void CShaderEditPanel::SetFileBytes(const QByteArray& bytes)
{
    m_fileBytes = bytes;
    m_bFileBytesKnown = true;
    m_bLatin1 = !ShaderFileWriter::IsUtf8(bytes);
}

uint64_t CShaderEditPanel::FileSizeLimit()
{
    // The scene's effect files are the largest files it reads and sends the user to (its shader
    // files are smaller): whatever a scene loads, a tab opens and mends.
    return CMOXTJEXParser::EffectFileSizeLimit();
}

bool CShaderEditPanel::ReadFile(const QString& path, QByteArray* bytes, QString* reason, int* error)
{
    // The read puts right a save of this file cut short in the middle of writing it in place
    // first, so the tab never shows torn text as the file.
    int code = 0;
    try
    {
        if (ReadRegularFile(path, bytes, reason, &code, FileSizeLimit()))
        {
            if (error)
                *error = 0;
            return true;
        }
    }
    catch (const std::bad_alloc&)
    {
        *bytes = QByteArray();
        code = ENOMEM;
    }
    if (code == ENOMEM)
    {
        // Bytes that memory cannot hold are too many for a tab all the same.
        code = c_iMOXTFileTooLarge;
        if (reason)
            *reason = RegularFileTooLargeText(static_cast<uint64_t>(std::max<qint64>(0, QFileInfo(path).size())));
    }
    if (error)
        *error = code;
    return false;
}

CShaderEditPanel::EFileOnDisk CShaderEditPanel::FileOnDisk() const
{
    if (!m_bFileBytesKnown || m_fileName.isEmpty())
        return FileAsRead;
    const QFileInfo info(m_fileName);
    if (!info.exists())
        return FileRemoved;
    // Read without waiting: a pipe put in the file's place would hold the window. A file larger
    // than a tab opens and than what was read is not what was read, and is not read to tell.
    QByteArray bytes;
    int error = 0;
    const uint64_t limit = std::max<uint64_t>(FileSizeLimit(), static_cast<uint64_t>(m_fileBytes.size()));
    if (!ReadRegularFile(m_fileName, &bytes, nullptr, &error, limit))
        return error == c_iMOXTFileTooLarge ? FileModified : FileAsRead;
    return bytes == m_fileBytes ? FileAsRead : FileModified;
}

bool CShaderEditPanel::BytesToSave(bool utf8, QByteArray& out) const
{
    // The blocks' own text: the document's plain text would turn a no-break
    // space into a space.
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return ShaderFileWriter::EncodeLines(lines, m_bFileBytesKnown ? m_fileBytes : QByteArray(), m_bLatin1,
                                         m_bLatin1 && !utf8, out);
}

void CShaderEditPanel::SetContentsSaved()
{
    m_bKeptOffDisk = false;
    const bool blocked = blockSignals(true);
    document()->setModified(false);
    blockSignals(blocked);
    m_lastModified = QFileInfo(m_fileName).lastModified();
}

bool CShaderEditPanel::ReloadContents()
{
    if (m_fileName.isEmpty())
        return true;
    QByteArray bytes;
    QString reason;
    if (ReadFile(m_fileName, &bytes, &reason))
    {
        if (SetContentFromFile(bytes))
        {
            m_lastModified = QFileInfo(m_fileName).lastModified();
            SetContentsSaved();
            // A text kept for a file that had gone is the file's again: its tab loses the mark,
            // which no change of the document's own flag would tell.
            emit SourceFileChanged(m_fileName, !m_bWritable);
            return true;
        }
        reason = RegularFileTooLargeText(static_cast<uint64_t>(bytes.size()));
    }
    // Emptying the document here would throw away what the user had; it
    // stays, and the failure is reported instead.
    emit ReloadFailed(m_fileName, reason);
    return false;
}

void CShaderEditPanel::SetCursorToStart()
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
}

void CShaderEditPanel::SetCursorToLine(int line, int column)
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::MoveAnchor, line - 1);
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, column);
    setTextCursor(cursor);

    const int first = cursorForPosition(QPoint(0, 0)).blockNumber();
    const int last = cursorForPosition(QPoint(viewport()->width(), viewport()->height())).blockNumber();
    verticalScrollBar()->setValue(cursor.blockNumber() - (last - first) / 2);
}

QList<QTextEdit::ExtraSelection> CShaderEditPanel::findAll(const QString& text, const std::bitset<9>& flags)
{
    QTextCharFormat format;
    format.setBackground(QBrush(CShaderEditController::GetController()->EditorSettings().FindResultColour));
    const SFindRange range =
        HasOption(flags, eFindInSelection) ? SFindRange::Of(textCursor()) : SFindRange::Whole(*document());
    return CFindReplaceSearch::Highlights(CFindReplaceSearch::CollectMatches(*document(), text, flags, range),
                                          format);
}

void CShaderEditPanel::ZoomContents(EZoomDirection direction)
{
    SetFontPointSize(font().pointSize() + (direction == ZoomIn ? 2 : -2));
}

void CShaderEditPanel::SetFontPointSize(int size)
{
    QFont changed = font();
    changed.setPointSize(std::max(c_minPointSize, std::min(c_maxPointSize, size)));
    setFont(changed);
}

void CShaderEditPanel::requestRecompile()
{
    if (!m_bCompileEnabled)
        return;
    std::string text = toPlainText().toUtf8().toStdString();
    if (getSyntaxMode() != ESyntaxMode::JEX2)
        m_defineOverrides.applyActiveDefines(text);
    QString directory;
    // The names the text holds lead from where its file lies, as the effect's load has them,
    // also for a tab opened through a link to the file.
    if (!m_fileName.isEmpty())
    {
        const std::string folder = CMOXTJEXParser::FolderOf(QFile::encodeName(m_fileName).toStdString());
        directory = (folder.empty() ? QFileInfo(m_fileName).path() : QFile::decodeName(folder.c_str())) +
                    QDir::separator();
    }
    emit sig_compileContents(m_identifier.GetHash(), QString::fromUtf8(text.data(), int(text.size())),
                             directory, getSyntaxMode());
}

void CShaderEditPanel::OnEnableOverwrite(bool on)
{
    setOverwriteMode(on);
}

void CShaderEditPanel::OnFontChanged(const QFont& font)
{
    setFont(font);
    OnTabSizeChanged(CShaderEditController::GetController()->EditorSettings().TabSize);
}

void CShaderEditPanel::OnTabSizeChanged(int iSize)
{
    setTabStopDistance(std::max(0, iSize) * QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')));
}

void CShaderEditPanel::OnToggleShowWhitespace(bool bShow)
{
    QTextOption option = document()->defaultTextOption();
    QTextOption::Flags flags = option.flags();
    if (bShow)
        flags |= QTextOption::ShowTabsAndSpaces;
    else
        flags &= ~QTextOption::ShowTabsAndSpaces;
    option.setFlags(flags);
    document()->setDefaultTextOption(option);
}

void CShaderEditPanel::HoldDiskCheck(bool held, bool seen)
{
    m_bDiskCheckHeld = held;
    if (!held && seen && !m_fileName.isEmpty())
        m_lastModified = QFileInfo(m_fileName).lastModified();
}

bool CShaderEditPanel::event(QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, this, &CShaderEditPanel::RestartLongCaretBlink);
    // Not asked here: a show comes in the middle of a page switch, while the page is not painted
    // yet, and a question asked then would stand over the page before it. The check waits for
    // the paint that shows the panel.
    if ((event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) && !m_fileName.isEmpty() &&
        !m_bDiskCheckHeld)
    {
        m_bDiskCheckDue = true;
        viewport()->update();
    }
    return QPlainTextEdit::event(event);
}

void CShaderEditPanel::RunDueDiskCheck()
{
    m_bDiskCheckQueued = false;
    if (!m_bDiskCheckDue)
        return;
    // Held, the editor's own question about the tab stands for it; hidden again meanwhile, the
    // paint that shows the panel again runs it.
    if (m_bDiskCheckHeld || m_fileName.isEmpty())
        m_bDiskCheckDue = false;
    if (!m_bDiskCheckDue || !isVisible())
        return;
    m_bDiskCheckDue = false;
    if (FileTimeChanged() && isSignalConnected(QMetaMethod::fromSignal(&CShaderEditPanel::DiskQuestionDue)))
        emit DiskQuestionDue();
    else
        CheckFileOnDisk();
}

bool CShaderEditPanel::FileTimeChanged() const
{
    return QFileInfo(m_fileName).lastModified() != m_lastModified;
}

void CShaderEditPanel::CheckFileOnDisk()
{
    if (m_fileName.isEmpty())
        return;
    const QFileInfo info(m_fileName);
    const QDateTime modified = info.lastModified();
    if (modified != m_lastModified)
    {
        m_lastModified = modified;
        if (info.exists())
        {
            QMessageBox box(this);
            box.setText(m_fileName);
            box.setInformativeText(
                CShaderEditComponentStrings::QtText(CShaderEditComponentStrings::eFileModifiedQuestion));
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            const QPointer<CShaderEditPanel> self(this);
            const bool reload = box.exec() == QMessageBox::Yes;
            if (!self)
                return;
            if (reload)
                ReloadContents();
            else
            {
                // Kept, the text is not the file's: it is a changed text, marked, saved by Save
                // and Save All (which ask about the outside change first), and compiled as the
                // tab's own, until it is saved or read again.
                KeepAsChanged();
                emit SourceFileChanged(m_fileName, !m_bWritable);
            }
        }
        else
        {
            QMessageBox box(this);
            box.setText(m_fileName);
            box.setInformativeText(
                CShaderEditComponentStrings::QtText(CShaderEditComponentStrings::eFileDeletedQuestion));
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // No closes the tab without a save question, and the tab may hold the file's only copy:
            // Escape and the box's close button keep it, so only the button itself lets it go.
            box.setEscapeButton(QMessageBox::Yes);
            if (box.exec() == QMessageBox::No)
            {
                emit RequestClose();
                return;
            }
            // Kept, the text is in no file: it stays a changed text (an undo cannot take that
            // back) also when a file of the name comes back, until it is saved or read again.
            KeepAsChanged();
            emit SourceFileChanged(m_fileName, false);
        }
    }
    const QFileInfo now(m_fileName);
    if (now.exists() && now.isWritable() != m_bWritable)
    {
        m_bWritable = now.isWritable();
        emit SourceFileChanged(m_fileName, !m_bWritable);
    }
}

void CShaderEditPanel::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() == Qt::MetaModifier)
        SetFontPointSize(font().pointSize() + (event->angleDelta().y() > 0 ? 2 : -2));
    QPlainTextEdit::wheelEvent(event);
}

void CShaderEditPanel::doSetTextCursor(const QTextCursor& cursor)
{
    QPlainTextEdit::doSetTextCursor(cursor);
    KeepLongCaretInView();
}

void CShaderEditPanel::paintEvent(QPaintEvent* event)
{
    // Lines scrolled into view, or shown before the view had settled on a new
    // text, may still wait for their colours.
    const std::pair<int, int> visible = VisibleBlocks();
    m_pSyntaxHighlighter->ColourNow(visible.first, visible.second);
    const CLongLineLayout* longLines = CLongLineLayout::Of(document());
    if (longLines && longLines->LongLines().count > 0)
        PaintLinesInOrder(event);
    else
        QPlainTextEdit::paintEvent(event);
    // Queued: it runs once this paint, and the rest of the window's painted with it, is on
    // the screen.
    if (m_bDiskCheckDue && !m_bDiskCheckQueued)
    {
        m_bDiskCheckQueued = true;
        QTimer::singleShot(0, this, &CShaderEditPanel::RunDueDiskCheck);
    }
}

void CShaderEditPanel::PaintLinesInOrder(QPaintEvent* event)
{
    // The text view's own paint draws every line it has laid out, and knows nothing of a long
    // line; drawing long lines after it would lay them over the lines below. So the lines are
    // painted here one after another, each as the text view would.
    QPainter painter(viewport());
    QPointF offset = contentOffset();
    const QRect area = event->rect();
    const QRect viewRect = viewport()->rect();
    const qreal maximumWidth = document()->documentLayout()->documentSize().width();
    painter.setBrushOrigin(offset);
    // The right margin stays clear of full-width selections.
    QRect clip = area;
    clip.setRight(std::min(clip.right(), int(offset.x() + std::max(qreal(viewRect.width()), maximumWidth) -
                                             document()->documentMargin() + cursorWidth())));
    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    painter.setPen(context.palette.text().color());

    QTextBlock block = firstVisibleBlock();
    while (block.isValid())
    {
        const QRectF r = blockBoundingRect(block).translated(offset);
        if (block.isVisible() && r.bottom() >= clip.top() && r.top() <= clip.bottom())
        {
            if (CLongLineLayout::IsLong(block))
            {
                painter.setClipRect(area);
                PaintLongLine(painter, block, r.top(), area, context);
            }
            else
            {
                painter.setClipRect(clip);
                PaintShortLine(painter, block, offset, clip, maximumWidth, context);
            }
        }
        offset.ry() += r.height();
        if (block.isVisible() && offset.y() > viewRect.height())
            break;
        block = block.next();
    }

    if (backgroundVisible() && !block.isValid() && offset.y() <= clip.bottom() &&
        (centerOnScroll() || verticalScrollBar()->maximum() == verticalScrollBar()->minimum()))
    {
        painter.setClipRect(clip);
        painter.fillRect(QRect(QPoint(clip.left(), int(offset.y())), clip.bottomRight()), palette().window());
    }
}

void CShaderEditPanel::PaintShortLine(QPainter& painter, const QTextBlock& block, const QPointF& at,
                                      const QRect& clip, qreal maximumWidth,
                                      const QAbstractTextDocumentLayout::PaintContext& context)
{
    QTextLayout* layout = block.layout();
    const QRectF r = blockBoundingRect(block).translated(at);
    const QBrush background = block.blockFormat().background();
    if (background != Qt::NoBrush)
    {
        QRectF contents = r;
        contents.setWidth(std::max(r.width(), maximumWidth));
        painter.save();
        painter.setBrushOrigin(contents.topLeft());
        painter.fillRect(contents, background);
        painter.restore();
    }

    const int blockStart = block.position();
    const int blockLength = block.length();
    QVector<QTextLayout::FormatRange> selections = SelectionsIn(block, context, layout);

    const bool editable = !isReadOnly();
    const bool drawCaret = (editable || (textInteractionFlags() & Qt::TextSelectableByKeyboard)) &&
                           context.cursorPosition >= blockStart && context.cursorPosition < blockStart + blockLength;
    bool caretAsBlock = drawCaret && overwriteMode();
    if (caretAsBlock)
    {
        if (context.cursorPosition == blockStart + blockLength - 1)
            caretAsBlock = false;
        else
        {
            QTextLayout::FormatRange range;
            range.start = context.cursorPosition - blockStart;
            range.length = 1;
            range.format.setForeground(palette().base());
            range.format.setBackground(palette().text());
            selections.append(range);
        }
    }

    layout->draw(&painter, at, selections, clip);
    if ((drawCaret && !caretAsBlock) ||
        (editable && context.cursorPosition < -1 && !layout->preeditAreaText().isEmpty()))
    {
        int position = context.cursorPosition;
        if (position < -1)
            position = layout->preeditAreaPosition() - (position + 2);
        else
            position -= blockStart;
        layout->drawCursor(&painter, at, position, cursorWidth());
    }
}

QVector<QTextLayout::FormatRange> CShaderEditPanel::SelectionsIn(const QTextBlock& block,
                                                                const QAbstractTextDocumentLayout::PaintContext& context,
                                                                const QTextLayout* layout)
{
    const int blockStart = block.position();
    const int blockLength = block.length();
    QVector<QTextLayout::FormatRange> selections;
    for (const QAbstractTextDocumentLayout::Selection& selection : context.selections)
    {
        const int s = selection.cursor.selectionStart() - blockStart;
        const int e = selection.cursor.selectionEnd() - blockStart;
        QTextLayout::FormatRange range;
        range.format = selection.format;
        if (s < blockLength && e > 0 && e > s)
        {
            range.start = s;
            range.length = e - s;
            selections.append(range);
        }
        else if (layout && !selection.cursor.hasSelection() &&
                 selection.format.hasProperty(QTextFormat::FullWidthSelection) &&
                 block.contains(selection.cursor.position()) && layout->lineCount() > 0)
        {
            // A full-width selection needs no selected text, only a place on the line it marks.
            const QTextLine line = layout->lineForTextPosition(selection.cursor.position() - blockStart);
            if (!line.isValid())
                continue;
            range.start = line.textStart();
            range.length = line.textLength();
            if (range.start + range.length == blockLength - 1)
                ++range.length; // with the line's end
            selections.append(range);
        }
    }
    return selections;
}

std::pair<int, int> CShaderEditPanel::VisibleBlocks() const
{
    // Lines do not wrap, so the viewport holds about its height in lines; a
    // line or two more costs little and covers a partly shown last line.
    const int first = firstVisibleBlock().blockNumber();
    const int lines = viewport()->height() / std::max(1, fontMetrics().lineSpacing());
    return {std::max(0, first), std::max(0, first) + lines + 2};
}
