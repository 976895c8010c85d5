#pragma once

// The find and replace dialog over a fake delegate that hands out a plain text
// editor, and the dialog's controls by name.

#include "../support/QtTextPrinting.h"

#include "shader_editor/FindReplaceDialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

/** A delegate whose target is an editor of its own; it records what the dialog hands it. */
class CFakeDelegate : public IFindReplaceDelagte
{
public:
    QPlainTextEdit editor;
    bool hasTarget = true;
    QString query;
    bool canReplace = true;
    QList<QTextEdit::ExtraSelection> highlights;
    int highlightCalls = 0;
    int clears = 0;
    QStringList processed;
    /** Sees each hand-over of highlights as it comes, with the document as it is then. */
    std::function<void(const QList<QTextEdit::ExtraSelection>&)> onHighlights;

    void SetExtraSelection(const QList<QTextEdit::ExtraSelection>& selections) override
    {
        highlights = selections;
        ++highlightCalls;
        if (onHighlights)
            onHighlights(selections);
    }
    void ClearExtraSelection() override
    {
        highlights.clear();
        ++clears;
    }
    QPlainTextEdit* RequestTarget() override { return hasTarget ? &editor : nullptr; }
    QTextCharFormat RequestResultFormat() override
    {
        QTextCharFormat format;
        format.setBackground(QColor(255, 255, 128));
        return format;
    }
    QString InitialQuery() override { return query; }
    bool CanReplace() override { return canReplace; }
    void ProcessText(const QString& text) override { processed << text; }

    void Select(int anchor, int position)
    {
        QTextCursor cursor(editor.document());
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
    }
    std::pair<int, int> Selection() const
    {
        const QTextCursor cursor = editor.textCursor();
        return {cursor.anchor(), cursor.position()};
    }
    std::vector<std::pair<int, int>> Highlighted() const
    {
        std::vector<std::pair<int, int>> ranges;
        for (const QTextEdit::ExtraSelection& highlight : highlights)
            ranges.emplace_back(highlight.cursor.selectionStart(), highlight.cursor.selectionEnd());
        return ranges;
    }
};

/** The dialog's control of that object name. */
template <typename T> T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Runs action on the next modal widget that shows (a message box of the dialog).
inline void WhenModal(std::function<void(QWidget*)> action)
{
    auto poll = std::make_shared<std::function<void()>>();
    auto attempts = std::make_shared<int>(0);
    *poll = [poll, attempts, action]()
    {
        if (QWidget* modal = QApplication::activeModalWidget())
        {
            action(modal);
            return;
        }
        if (++*attempts < 500)
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

/** Presses the dialog's Replace All and closes the message it shows; that message's text. */
inline QString PressReplaceAll(QWidget* dialog)
{
    QString message;
    WhenModal(
        [&](QWidget* modal)
        {
            if (QMessageBox* box = qobject_cast<QMessageBox*>(modal))
                message = box->text();
            modal->close();
        });
    Child<QAbstractButton>(dialog, "replaceAll")->click();
    return message;
}

/** A dialog over a fake delegate holding text. */
struct SDialogFixture
{
    CFakeDelegate delegate;
    CFindReplaceDialog dialog;
    QLineEdit* find;
    QLineEdit* replacement;

    explicit SDialogFixture(const QString& text, unsigned long options = eFindTextual)
        : dialog(nullptr, FindOptFlags(options))
    {
        delegate.editor.setPlainText(text);
        dialog.SetDelegate(&delegate);
        find = Child<QLineEdit>(&dialog, "findLineEdit");
        replacement = Child<QLineEdit>(&dialog, "replaceLineEdit");
    }
    /** Shows the editor, small, and the dialog over it, and makes the count's clock one tick
     *  of *tick at every reading, so each slice of the count ends after its first step. */
    void ShowCountingInSlices(qint64* tick)
    {
        delegate.editor.resize(500, 300);
        delegate.editor.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&delegate.editor));
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.SetSliceBudget(1, [tick] { return ++*tick; });
    }
    /** Clicks a push button, check box or radio button of the dialog. */
    void Press(const char* button) { Child<QAbstractButton>(&dialog, button)->click(); }
    /** Presses Replace All and closes the message it shows; that message's text. */
    QString ReplaceAll() { return PressReplaceAll(&dialog); }
    QString Text() const { return delegate.editor.toPlainText(); }
    /** Runs the events until the collecting search of the find text has counted every match. */
    void WaitForCount()
    {
        while (dialog.IsCounting())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};
