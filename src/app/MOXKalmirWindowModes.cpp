#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "panels/CScenePanel.h"
#include "shader_editor/ShaderEditor.h"

#include <QAction>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLayoutItem>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

// Window modes: the scene and the editor as pages of the tab widget (3), or one of them in a
// floating window of its own while the other fills the central area (1 editor floats,
// 2 scene floats).

namespace
{
constexpr int c_modeFloatingEditor = 1;
constexpr int c_modeFloatingScene = 2;
constexpr int c_modeTabbed = 3;
// Larger stored sizes than this come from a damaged store, not from a window.
constexpr float c_largestStoredSize = 32767.0f;

MOXTVec4 GeometryOf(const QWidget& window)
{
    const QRect r = window.geometry();
    return MOXTVec4(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
}

bool UsableCoordinate(float value)
{
    return std::isfinite(value) && std::fabs(value) <= c_largestStoredSize;
}

// The stored rectangle, when it is one a window can take: a stored height of -1 means none
// was stored, and values that no window had (empty, not finite, out of range) come from a
// damaged store.
bool StoredGeometry(const MOXTVec4& stored, QRect& rect)
{
    if (!UsableCoordinate(stored.x) || !UsableCoordinate(stored.y) || !UsableCoordinate(stored.z) ||
        !UsableCoordinate(stored.w) || stored.z <= 0.0f || stored.w <= 0.0f)
        return false;
    rect = QRect(int(stored.x), int(stored.y), int(stored.z), int(stored.w));
    return !rect.isEmpty();
}

// A floating window holds the scene or the editor, not a question: Escape pressed in the view
// or the text, and not taken there, leaves the window and the mode the user chose. Its close
// button still closes it.
class CFloatingWindow : public QDialog
{
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel))
        {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

// The actions of the menus (submenus too) whose keys act in the window that holds them. A
// floating window is a top-level window of its own, where those keys would find no receiver
// unless it holds the actions as well. Qt keeps one shortcut per action, whatever number of
// widgets hold it, and fires it when one of them is in the active window: a key fires its
// action once, from either window, and not while a modal dialog is the active window. Keys
// bound to a widget (the editor's text-changing keys and Copy, the indent keys) stay with that
// widget.
void CollectWindowKeyActions(const QList<QAction*>& actions, QList<QAction*>& into)
{
    for (QAction* action : actions)
    {
        if (QMenu* menu = action->menu())
            CollectWindowKeyActions(menu->actions(), into);
        else if (!action->isSeparator() && action->shortcutContext() == Qt::WindowShortcut &&
                 !into.contains(action))
            into.append(action);
    }
}

// Drops a floating window without its closed slot running: its geometry is not stored. The
// main window's actions leave it at once, not when it is deleted later.
void DisposeFloatingWindow(QDialog*& window, QObject* receiver, const char* closedSlot)
{
    if (!window)
        return;
    for (QAction* action : window->actions())
        window->removeAction(action);
    QObject::disconnect(window, SIGNAL(finished(int)), receiver, closedSlot);
    QObject::connect(window, &QDialog::rejected, window, &QObject::deleteLater);
    window->reject();
    window = nullptr;
}
} // namespace

int MOXKalmirWindow::WindowMode() const
{
    return m_windowMode;
}

void MOXKalmirWindow::OnTabSceneAndEditor()
{
    ConvertMainWindow(c_modeTabbed);
}

void MOXKalmirWindow::ConvertMainWindow(int mode)
{
    if (mode == m_windowMode)
        return;
    m_windowMode = mode;
    CScenePanel* view = KalmirController::GetController()->GetMainScenePanel();

    switch (mode)
    {
    case c_modeFloatingEditor:
        m_centralLayout->removeWidget(m_tabs);
        m_tabs->hide();
        m_centralLayout->addWidget(m_sceneToolbar);
        if (view)
            m_centralLayout->addWidget(view, 1);
        break;
    case c_modeFloatingScene:
        m_centralLayout->removeWidget(m_tabs);
        m_tabs->hide();
        m_centralLayout->addWidget(m_editorToolbar);
        m_centralLayout->addWidget(m_shaderEditor, 1);
        break;
    case c_modeTabbed:
    {
        while (QLayoutItem* item = m_centralLayout->takeAt(0))
            delete item;
        m_centralLayout->addWidget(m_tabs);
        m_tabs->show();
        QVBoxLayout* editLayout =
            m_tabs->widget(1)->findChild<QVBoxLayout*>(QStringLiteral("EditPanelLayout"));
        editLayout->addWidget(m_editorToolbar);
        editLayout->addWidget(m_shaderEditor, 1);
        QVBoxLayout* sceneLayout =
            m_tabs->widget(0)->findChild<QVBoxLayout*>(QStringLiteral("ScenePanelLayout"));
        sceneLayout->addWidget(m_sceneToolbar);
        if (view)
            sceneLayout->addWidget(view, 1);
        break;
    }
    default:
        break;
    }

    if (mode == c_modeFloatingEditor || mode == c_modeTabbed)
        DisposeFloatingWindow(m_floatingScene, this, SLOT(OnFloatSceneClosed()));
    if (mode == c_modeFloatingScene || mode == c_modeTabbed)
        DisposeFloatingWindow(m_floatingEditor, this, SLOT(OnFloatEditorClosed()));
}

QDialog* MOXKalmirWindow::CreateFloatingWindow(const char* closedSlot, QWidget* toolbar, QWidget* content,
                                               const MOXTVec4& stored, const QString& title)
{
    QDialog* window = new CFloatingWindow(this, Qt::WindowCloseButtonHint);
    connect(window, SIGNAL(finished(int)), this, closedSlot);
    QVBoxLayout* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignTop);
    layout->addWidget(toolbar);
    // The keys the menus show work while this window is the active one, as in the main window.
    QList<QAction*> keyActions;
    CollectWindowKeyActions(menuBar()->actions(), keyActions);
    window->addActions(keyActions);

    // The tabs' size; hidden, they may never have had one (the window started floating): the
    // area they fill when shown.
    QRect geometry(window->pos(), m_tabs->isVisible() ? m_tabs->size() : centralWidget()->size());
    QRect storedRect;
    if (StoredGeometry(stored, storedRect))
        geometry = storedRect;
    if (content)
    {
        if (!title.isNull())
            window->setWindowTitle(title);
        layout->addWidget(content, 1);
    }
    window->setGeometry(geometry);
    return window;
}

void MOXKalmirWindow::ShowFloatingWindow(QDialog* window)
{
    // Centred over the main window: the stored size counts, the stored position does not. The
    // window's layout first grows it to the least its toolbar needs, the size it shows with.
    if (QLayout* layout = window->layout())
        layout->activate();
    const QPoint corner = frameGeometry().topLeft();
    window->move(corner.x() + (width() - 1) / 2 - (window->width() - 1) / 2,
                 corner.y() + (height() - 1) / 2 - (window->height() - 1) / 2);
    window->activateWindow();
    window->raise();
    window->show();
}

void MOXKalmirWindow::OnFloatScene()
{
    if (!m_floatingScene)
    {
        const std::shared_ptr<CKalmirData> data = KalmirController::GetController()->GetKalmirData();
        CScenePanel* view = KalmirController::GetController()->GetMainScenePanel();
        m_floatingScene = CreateFloatingWindow(SLOT(OnFloatSceneClosed()), m_sceneToolbar, view,
                                               data->FloatingSceneGeometry(),
                                               view ? SceneFileTitle() : QString());
        m_floatingScene->setObjectName(QStringLiteral("FloatingScene"));
        ConvertMainWindow(c_modeFloatingScene);
    }
    ShowFloatingWindow(m_floatingScene);
}

void MOXKalmirWindow::OnFloatEditor()
{
    if (!m_floatingEditor)
    {
        const std::shared_ptr<CKalmirData> data = KalmirController::GetController()->GetKalmirData();
        m_floatingEditor = CreateFloatingWindow(SLOT(OnFloatEditorClosed()), m_editorToolbar, m_shaderEditor,
                                                data->FloatingEditorGeometry(), QString());
        m_floatingEditor->setObjectName(QStringLiteral("FloatingEditor"));
        ConvertMainWindow(c_modeFloatingEditor);
    }
    ShowFloatingWindow(m_floatingEditor);
}

void MOXKalmirWindow::OnFloatSceneClosed()
{
    if (const QDialog* window = qobject_cast<const QDialog*>(sender()))
        KalmirController::GetController()->GetKalmirData()->SetFloatingSceneGeometry(GeometryOf(*window));
    m_ui->actionTabbed->trigger();
}

void MOXKalmirWindow::OnFloatEditorClosed()
{
    if (const QDialog* window = qobject_cast<const QDialog*>(sender()))
        KalmirController::GetController()->GetKalmirData()->SetFloatingEditorGeometry(GeometryOf(*window));
    m_ui->actionTabbed->trigger();
}

void MOXKalmirWindow::StoreFloatingGeometries()
{
    const std::shared_ptr<CKalmirData> data = KalmirController::GetController()->GetKalmirData();
    if (m_floatingScene)
        data->SetFloatingSceneGeometry(GeometryOf(*m_floatingScene));
    if (m_floatingEditor)
        data->SetFloatingEditorGeometry(GeometryOf(*m_floatingEditor));
}
