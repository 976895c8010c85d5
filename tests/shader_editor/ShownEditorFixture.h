#pragma once

#include "FakeEditorDelegate.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

/**
 * The tabbed editor in a shown, active window, with the editing commands' actions made as the
 * main window makes them: their keys act while the focus is inside the editor. A test adds the
 * actions it needs and what else the window holds (m_layout), then calls Show().
 */
class ShownEditorFixture : public testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_window = std::make_unique<QWidget>();
        m_layout = new QVBoxLayout(m_window.get());
        m_editor = new CShaderEditor(CShaderEditor::Tabbed, &m_delegate, m_window.get());
        m_layout->addWidget(m_editor);
    }

    void Show(int width, int height)
    {
        m_window->resize(width, height);
        m_window->show();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    /** An action of the editor's command with that key, acting while the focus is in the editor. */
    QAction* Action(const char* key, void (CShaderEditor::*slot)())
    {
        auto* action = new QAction(m_window.get());
        action->setShortcut(QKeySequence(QString::fromLatin1(key)));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_editor->addAction(action);
        QObject::connect(action, &QAction::triggered, m_editor, slot);
        return action;
    }

    /** Writes the file of that name in the test's folder and opens it in a new tab, in front. */
    void OpenFile(const QString& name, const QByteArray& text)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        ASSERT_TRUE(m_editor->OnOpenFile(path));
    }

    CShaderEditPanel* Panel() const { return m_editor->CurrentEditPanel(); }

    /** The key goes where the application sends it: to the widget with the focus. */
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
    }

    QTemporaryDir m_dir;
    CFakeEditorDelegate m_delegate;
    std::unique_ptr<QWidget> m_window;
    QVBoxLayout* m_layout = nullptr;
    CShaderEditor* m_editor = nullptr;
};
