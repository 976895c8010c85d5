#pragma once

// What the main window's tests share: the window shown under Xvfb, the message boxes it
// asks with, the bytes of the files it writes, and a scene opened and drawn in it.

#include "GuiFixture.h"
#include "../support/MenuShownText.h"
#include "../support/MessageBoxAnswer.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/AddSemanticDialog.h"
#include "dialogs/KivInfoDialog.h"
#include "engine/CScene.h"
#include "engine/TreeItemKinds.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"
#include "panels/CTaskList.h"
#include "shader_editor/ShaderEditor.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPoint>
#include <QPushButton>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Under Xvfb the windows go to the X server, not to the offscreen platform; set before the
// application object is made.
inline const bool c_onDisplay = std::getenv("DISPLAY") && ::setenv("QT_QPA_PLATFORM", "xcb", 1) == 0;

/// Saves the built-in teapot at kivPath with one material that uses effect of the file jex.
inline void SaveTeapotWithEffect(const QString& kivPath, const char* material, const QString& jex,
                                 const char* effect)
{
    CScene builtIn("__teapot.kiv");
    builtIn.Load();
    builtIn.AddMaterial(material);
    builtIn.SetObjectMaterial(0, 0);
    builtIn.SetMaterialToUseEffectFile(0, jex.toStdString(), effect);
    builtIn.SaveKiv(kivPath.toStdString());
}

/// Writes a 16 x 8 image at texturePath and, at kivPath, the built-in teapot with one material
/// "Brick" that draws that image without an effect file.
inline void SaveTexturedTeapot(const QString& kivPath, const QString& texturePath)
{
    QImage image(16, 8, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 30));
    ASSERT_TRUE(image.save(texturePath, "PNG"));
    CScene builtIn("__teapot.kiv");
    builtIn.Load();
    builtIn.AddMaterial("Brick");
    builtIn.SetObjectMaterial(0, 0);
    builtIn.SetMaterialToUseNoEffectFileEffect(0, texturePath.toStdString());
    builtIn.SaveKiv(kivPath.toStdString());
}

/// Rewrites the scene file at kivPath so that its material (the first unless told) names its
/// effect file as name, as a scene written by hand or another exporter may (a name relative to
/// the scene's folder).
inline void NameEffectFile(const QString& kivPath, const char* name, unsigned material = 0)
{
    const QByteArray path = QFile::encodeName(kivPath);
    char options[4096] = {};
    char history[4096] = {};
    CMOXTModelKIV texts;
    ASSERT_EQ(
        texts.ReadFromFile(path.constData(), options, sizeof(options) - 1, history, sizeof(history) - 1), 0);
    CMOXTModelKIV model;
    ASSERT_EQ(model.ReadFromFile(path.constData()), 0);
    ASSERT_GT(model.numMaterials, material);
    std::free(model.materials[material].effectFile);
    model.materials[material].effectFile = strdup(name);
    ASSERT_EQ(model.SaveKIV(path.constData(), options, history), 0);
}

/// Double-clicks the tree's row as the user does: its branch opened and scrolled to, the row
/// clicked first, so that the double-click acts on the row the click selected.
inline void DoubleClickRow(QTreeWidget* tree, QTreeWidgetItem* row)
{
    for (QTreeWidgetItem* up = row->parent(); up; up = up->parent())
        up->setExpanded(true);
    tree->scrollToItem(row);
    const QRect rect = tree->visualItemRect(row);
    ASSERT_FALSE(rect.isEmpty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    ASSERT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{row});
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

/// The window's Task List rows as it shows them, top to bottom: each row's description cell.
inline QStringList TaskListRows(const QWidget* window)
{
    QStringList rows;
    const auto* list = window->findChild<CTaskList*>(QStringLiteral("TaskList"));
    for (int row = 0; list && row < list->Table()->rowCount(); ++row)
        rows << list->Table()->item(row, 1)->text();
    return rows;
}

/// The numbers of the table's selected rows, top to bottom.
inline std::vector<int> SelectedRows(const QTableWidget* table)
{
    std::vector<int> rows;
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->selectionModel()->isRowSelected(row, QModelIndex()))
            rows.push_back(row);
    return rows;
}

/// The first row of that kind at or below item; null when there is none.
inline QTreeWidgetItem* FindRow(QTreeWidgetItem* item, int type)
{
    if (item->type() == type)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = FindRow(item->child(i), type))
            return found;
    return nullptr;
}

/// The window's next start is tabbed, with no floating scene or editor geometry stored; called
/// before the window is made.
inline void StartTabbedWithoutFloatingGeometry()
{
    const std::shared_ptr<CKalmirData> data = KalmirController::GetController()->GetKalmirData();
    data->SetMainWindowState(3);
    data->SetFloatingSceneGeometry(MOXTVec4(0, 0, 0, -1));
    data->SetFloatingEditorGeometry(MOXTVec4(0, 0, 0, -1));
}

/// Waits until the view has drawn one more frame.
inline void DrawOneFrame(CScenePanel* view)
{
    QSignalSpy painted(view, &CScenePanel::FramePainted);
    view->update();
    ASSERT_TRUE(painted.wait(5000));
}

/// Presses button at `from` in the view as the user does, moves the mouse to `to` with the button
/// held and releases it there (at `from` too: a click), the keys `modifiers` held meanwhile. The
/// view's window is made the active one first, as the window manager does on a press in a window
/// behind another.
inline void DragInView(CScenePanel* view, Qt::MouseButton button, QPoint from, QPoint to,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* window = view->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
    QTest::mousePress(view, button, modifiers, from);
    if (to != from)
    {
        QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, button, modifiers);
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, button, modifiers, to);
}

/// Opens the scene file in the window and waits until its view is on screen and has drawn.
inline void OpenAndDraw(const QString& kivPath, CScenePanel*& view)
{
    KalmirController* c = KalmirController::GetController();
    c->OnOpenFile(kivPath);
    view = c->GetMainScenePanel();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    DrawOneFrame(view);
}

/// Makes the KIV explorer's row of material the current one, as a click on it does.
inline void SelectMaterialRow(QWidget* window, unsigned material)
{
    // The kind of a material row of the explorer trees.
    constexpr int materialRow = 1002;
    const QDockWidget* dock = window->findChild<QDockWidget*>(QStringLiteral("KIV ExplorerDockWidget"));
    QTreeWidget* tree = dock ? dock->findChild<QTreeWidget*>() : nullptr;
    ASSERT_NE(tree, nullptr);
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->type() == materialRow && (*it)->data(0, Qt::UserRole).toUInt() == material)
        {
            tree->setCurrentItem(*it);
            return;
        }
    FAIL() << "no row of material " << material;
}

/// Opens a post-process menu by `open`, chooses the entry of that text (or, where two entries
/// share a text, "<menu> > <text>"; none for an empty text) and returns what the menu offered:
/// each entry's text as shown, "*" after a checked one, submenu entries after "<menu> > ".
inline QStringList ChooseFromPostProcessMenu(const QString& entry, const std::function<void()>& open)
{
    QStringList offered;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout,
                     [&]()
                     {
                         auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                         if (!menu)
                             return;
                         poll.stop();
                         QAction* chosen = nullptr;
                         for (QAction* a : menu->actions())
                         {
                             const QList<QAction*> inner =
                                 a->menu() ? a->menu()->actions() : QList<QAction*>{a};
                             for (QAction* b : inner)
                             {
                                 if (b->isSeparator())
                                     continue;
                                 const QString shown =
                                     (a->menu() ? MenuShownText(a->text()) + QStringLiteral(" > ") : QString()) +
                                     MenuShownText(b->text());
                                 offered << shown + (b->isChecked() ? QStringLiteral("*") : QString());
                                 if (MenuShownText(b->text()) == entry || shown == entry)
                                     chosen = b;
                             }
                         }
                         menu->close();
                         if (chosen)
                             chosen->trigger();
                     });
    poll.start();
    open();
    return offered;
}

/// The view's post-process menu, opened as the view opens it, its entry chosen as
/// ChooseFromPostProcessMenu does.
inline QStringList ChoosePostProcess(const QString& entry)
{
    return ChooseFromPostProcessMenu(entry, [] { KalmirController::GetController()->activePPContextMenu(); });
}

/// While it lives, answers the first message box that shows with `button` and records it (Seen):
/// a box that a dialog's own button asks from within that dialog, which a whenModal watcher busy
/// with the dialog cannot answer.
class CNextMessageBoxAnswer
{
public:
    explicit CNextMessageBoxAnswer(QMessageBox::StandardButton button)
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout,
                         [this, button]()
                         {
                             auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                             if (!box || !box->isVisible())
                                 return;
                             m_poll.stop();
                             Answer(m_seen, button)(box);
                         });
        m_poll.start();
    }
    const SBox& Seen() const { return m_seen; }

private:
    SBox m_seen;
    QTimer m_poll;
};

/// The file's bytes; empty when it cannot be read.
inline QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The main window made and shown, exposed, for each test; the current folder as it was
/// before the test is set again after it. A test's own closing of scenes and tabs goes in
/// its TearDown before this one's.
class MainWindowFixture : public GuiFixture
{
protected:
    /// `size`, when valid, is the window's size before it shows.
    explicit MainWindowFixture(QSize size = QSize()) : m_windowSize(size) {}

    void SetUp() override
    {
        GuiFixture::SetUp();
        ASSERT_TRUE(c_onDisplay) << "runs under Xvfb";
        m_startDir = QDir::currentPath();
        BeforeWindow();
        m_window = std::make_unique<MOXKalmirWindow>();
        if (m_windowSize.isValid())
            m_window->resize(m_windowSize);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void TearDown() override
    {
        m_window.reset();
        QDir::setCurrent(m_startDir);
        GuiFixture::TearDown();
    }

    /// Settings the window reads as it is made.
    virtual void BeforeWindow() {}

    /// Closes the open scene, its changes dropped unsaved so that no question is asked.
    static void CloseSceneUnsaved()
    {
        KalmirController* c = KalmirController::GetController();
        if (c->GetScene())
            c->GetScene()->RestoreModified(false);
        c->CloseCurrentKiv();
    }

    /// Closes the editor's tabs and then the scene, all without saving or asking.
    void CloseTabsAndSceneUnsaved()
    {
        if (CShaderEditor* editor = m_window->ShaderEditor())
            editor->OnCloseAllTabs(false);
        CloseSceneUnsaved();
    }

    /// Runs the posted work: widgets moved between windows show through queued calls, and
    /// disposed floating windows are deleted later.
    static void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    /// Puts the window in the mode of `mode` (an action of the View menu), as the menu does.
    static void EnterMode(QAction* mode)
    {
        if (!mode->isChecked())
        {
            mode->trigger();
            Settle();
        }
    }

    /// Makes `widget`'s window the active one and gives `widget` the focus, as a click does.
    static void FocusIn(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        QWidget* window = widget->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // The widgets' side of the activation may come after the window system's (a modal
        // dialog just closed, a floating window just shown): it would move the focus again.
        ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
        widget->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }

    std::unique_ptr<MOXKalmirWindow> m_window;
    QString m_startDir;

private:
    QSize m_windowSize;
};

/// MainWindowFixture with the window's KIV Explorer (m_kiv) and the scene's view once one is
/// opened (m_view).
class KivExplorerWindowFixture : public MainWindowFixture
{
protected:
    using MainWindowFixture::MainWindowFixture;

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_kiv = m_window->findChild<CContainerTreePanel*>(QStringLiteral("KIVExplorer"));
        ASSERT_NE(m_kiv, nullptr);
    }

    /// Opens the scene, waits for its first frame (m_view) and takes the explorer's first texture
    /// row under its materials.
    void OpenAndFindTextureRow(const QString& kivPath, QTreeWidgetItem*& row)
    {
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(kivPath, m_view));
        m_kiv->OnUpdate(TreePanel::eMaterial);
        row = FindRow(m_kiv->MaterialsItem(), TreePanel::eTexture);
        ASSERT_NE(row, nullptr);
    }

    /// Double-clicks the explorer's row with the mouse and runs run in the dialog of type Dialog
    /// that opens; a dialog still open after run is cancelled. Fails when no such dialog opens.
    template <typename Dialog>
    void InDialogOfRow(QTreeWidgetItem* row, const std::function<void(Dialog&)>& run)
    {
        ASSERT_NE(row, nullptr);
        m_kiv->scrollToItem(row);
        m_kiv->setCurrentItem(row);
        bool ran = false;
        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<Dialog*>(w);
                ASSERT_NE(dialog, nullptr);
                ran = true;
                run(*dialog);
                if (dialog->isVisible())
                    dialog->reject();
            });
        QTest::mouseDClick(m_kiv->viewport(), Qt::LeftButton, Qt::NoModifier,
                           m_kiv->visualItemRect(row).center());
        stopModalWatchers();
        ASSERT_TRUE(ran) << "the double-click opens its dialog";
    }

    /// "Add User Semantic" on the material's effect file, as its right-click menu offers it: the
    /// semantic `name` of the add semantic dialog's data type `dataType`, accepted with OK.
    void AddUserSemantic(unsigned material, const char* name, const QString& dataType)
    {
        QAction action(QStringLiteral("Add User Semantic"), nullptr);
        action.setData(material);
        QObject::connect(&action, SIGNAL(triggered()), KalmirController::GetController(),
                         SLOT(OnAddUserSemantic()));
        bool accepted = false;
        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<AddSemanticDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("semanticNameText")), name);
                dialog->findChild<QComboBox*>(QStringLiteral("dataTypeCombobox"))->setCurrentText(dataType);
                dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                accepted = !dialog->isVisible() && dialog->result() == QDialog::Accepted;
            });
        action.trigger();
        stopModalWatchers();
        ASSERT_TRUE(accepted);
    }

    /// The view's next frame, as it is on screen (m_view follows the scene's view); a null
    /// image when there is no view or the frame cannot be saved.
    QImage ViewFrame()
    {
        m_view = KalmirController::GetController()->GetMainScenePanel();
        const QString file = home() + QStringLiteral("/frame.png");
        if (!m_view || !m_view->SaveScreenshot(file))
            return QImage();
        return QImage(file);
    }

    /// KIV Info's Resources, as its list shows them; the dialog is closed again.
    QStringList KivInfoResources()
    {
        QStringList shown;
        whenModal(
            [&shown](QWidget* w)
            {
                auto* dialog = qobject_cast<KivInfoDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                auto* list = dialog->findChild<QListWidget*>(QStringLiteral("listViewResources"));
                ASSERT_NE(list, nullptr);
                for (int i = 0; i < list->count(); ++i)
                    shown << list->item(i)->text();
                dialog->reject();
            });
        m_window->Form().actionKIV_Info->trigger();
        stopModalWatchers();
        return shown;
    }

    CContainerTreePanel* m_kiv = nullptr;
    CScenePanel* m_view = nullptr;
};

/// KivExplorerWindowFixture, its window 1100 x 800, with no texture tool set, from before the
/// window reads the setting to after the test.
class TextureToolWindowFixture : public KivExplorerWindowFixture
{
protected:
    TextureToolWindowFixture() : KivExplorerWindowFixture(QSize(1100, 800)) {}

    void TearDown() override
    {
        if (m_window)
            Controller()->CloseCurrentKiv();
        stopModalWatchers();
        m_window.reset();
        Data()->SetPathTexToolGUI(std::string());
        KivExplorerWindowFixture::TearDown();
    }

    void BeforeWindow() override { Data()->SetPathTexToolGUI(std::string()); }

    static KalmirController* Controller() { return KalmirController::GetController(); }
    static std::shared_ptr<CKalmirData> Data() { return Controller()->GetKalmirData(); }

    /// The file the recording stand-ins write their arguments into.
    QString ToolRecord() const { return home() + QStringLiteral("/tool-arguments"); }

    /// A texture tool stand-in at relative (from home) that writes the arguments it is started
    /// with, each ended by a NUL, into ToolRecord(), whole once written.
    QString MakeRecordingTool(const QString& relative)
    {
        ::setenv("MOX_TOOL_RECORD", ToolRecord().toLocal8Bit().constData(), 1);
        const QString tool =
            makeFile(relative, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$MOX_TOOL_RECORD.part\" && "
                               "mv \"$MOX_TOOL_RECORD.part\" \"$MOX_TOOL_RECORD\"\n");
        QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner);
        return tool;
    }

    /// The arguments a recording stand-in received, once it has run, its record then removed
    /// for the next run; none when it did not run within 10 s, empty when its record is unreadable.
    std::optional<QStringList> RecordedToolArguments()
    {
        const QString record = ToolRecord();
        if (!QTest::qWaitFor([&record] { return QFileInfo::exists(record); }, 10000))
            return std::nullopt;
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        QStringList arguments;
        for (const QByteArray& a : file.readAll().split('\0'))
            arguments << QString::fromUtf8(a);
        arguments.removeLast();
        file.remove();
        return arguments;
    }
};
