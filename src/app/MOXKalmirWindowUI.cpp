/*
 * Builds the contents of the main window on top of the form: the Scene and Editor tabs with their
 * toolbars, the status bar labels, the docks and the reach of the shortcuts. CreateUI drives it
 * all and its order matters, since the form's actions must exist before anything uses them, and
 * the tab pages before the toolbars that take them as parents. Menus and toolbar buttons share the
 * same QAction objects, so a state set on an action shows wherever it appears. The scene toolbar
 * sends its changes to the controller, whose CurrentFrameChanged signal comes back to update the
 * frame controls.
 */
#include "app/CKalmirData.h"
#include "app/CMOXKalmirStrings.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "app/SceneFrameControls.h"
#include "dialogs/PreferencesDialog.h"
#include "gui_common/NumberFields.h"
#include "gui_common/RecentFiles.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CSceneTreePanel.h"
#include "panels/CTaskList.h"
#include "shader_editor/ShaderEditLogOutput.h"
#include "shader_editor/ShaderEditor.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDockWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// The default action gives the button its icon, tool tip, enabled state and check mark, and a
// click triggers the action. Code that wants to change the button therefore changes the action.
QToolButton* ActionButton(QAction* action, QWidget* parent)
{
    QToolButton* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setDefaultAction(action);
    return button;
}

// The layout has no parent yet; the caller must add it to another layout, which then owns it.
QHBoxLayout* Group(int spacing = 0)
{
    QHBoxLayout* group = new QHBoxLayout();
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(spacing);
    return group;
}

} // namespace

// The raw pointers stored here are owned through Qt's parent tree. Objects made without a parent,
// such as the tab pages and the explorers, get one when they are put into a tab, layout or dock.
void MOXKalmirWindow::CreateUI()
{
    KalmirController* controller = KalmirController::GetController();

    m_ui = std::make_unique<Ui_MainWindow>();
    m_ui->setupUi(this);
    Ui_MainWindow& ui = *m_ui;
    // Done before the exclusive groups are made below: a group takes an already checked action as
    // its current one, so each group starts from the stored choice.
    ApplySettingsToActions();

    // Holds the tabs now, and is also the layout SceneViewLayout returns while the editor floats,
    // so the scene view can be added straight to it.
    m_centralLayout = new QVBoxLayout();
    m_centralLayout->setContentsMargins(0, 0, 0, 0);
    m_centralLayout->setSpacing(0);
    m_centralLayout->setAlignment(Qt::AlignTop);
    ui.horizontalLayout->addLayout(m_centralLayout);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SceneEditorTabs"));
    QWidget* scenePage = new QWidget();
    scenePage->setObjectName(QStringLiteral("ScenePage"));
    QWidget* editorPage = new QWidget();
    editorPage->setObjectName(QStringLiteral("EditorPage"));
    // The tab order is relied on elsewhere: index 0 is taken as the scene page and index 1 as the
    // editor page when the toolbars are made, and SceneViewLayout also reads index 0.
    m_tabs->addTab(scenePage, QIcon(QStringLiteral(":/MOXKalmir/Icons/NO_ICON_16.png")),
                   QStringLiteral("Scene"));
    m_tabs->addTab(editorPage, QIcon(QStringLiteral(":/MOXKalmir/Icons/NO_ICON-editor.png")),
                   QStringLiteral("Editor"));
    m_centralLayout->addWidget(m_tabs);

    setWindowTitle(BaseTitle());

    // Hidden while no tab is open, from OnEditorStateChanged(1) below.
    m_lineCaption = new QLabel(CMOXKalmirStrings::QtText(CMOXKalmirStrings::eLine), this);
    m_lineNumber = new QLabel(this);
    m_lineNumber->setMinimumWidth(30);
    m_columnCaption = new QLabel(CMOXKalmirStrings::QtText(CMOXKalmirStrings::eCol), this);
    m_columnNumber = new QLabel(this);
    m_columnNumber->setMinimumWidth(30);
    for (QLabel* label : {m_lineCaption, m_lineNumber, m_columnCaption, m_columnNumber})
        ui.statusBar->addPermanentWidget(label);

    // Needs the four labels above to exist.
    OnEditorStateChanged(1);

    m_shaderEditor = new CShaderEditor(CShaderEditor::Tabbed, this, nullptr);
    controller->SetShaderEditor(m_shaderEditor);

    // Each layout is installed on its page and owned by it. The name matters for the scene page,
    // because SceneViewLayout finds the layout again as "ScenePanelLayout".
    auto pageLayout = [](QWidget* page, const char* name)
    {
        QVBoxLayout* layout = new QVBoxLayout(page);
        layout->setObjectName(QString::fromLatin1(name));
        layout->setContentsMargins(0, 4, 0, 0);
        layout->setSpacing(0);
        layout->setAlignment(Qt::AlignTop);
        return layout;
    };
    QVBoxLayout* sceneLayout = pageLayout(scenePage, "ScenePanelLayout");
    QVBoxLayout* editLayout = pageLayout(editorPage, "EditPanelLayout");

    m_preferences = new CPreferencesDialog(this);

    // The toolbar goes into the page first, so it stays on top; AttachSceneView later adds the
    // view below it with stretch 1, which gives the view the remaining height. The editor page is
    // filled in the same way.
    m_sceneToolbar = CreateSceneToolbar();
    sceneLayout->addWidget(m_sceneToolbar);
    m_editorToolbar = CreateEditorToolbar();
    editLayout->addWidget(m_editorToolbar);
    editLayout->addWidget(m_shaderEditor, 1);

    // Makes a set of actions of which one at most is checked. The window is the parent, so a group
    // lives on even where the returned pointer is dropped, as it is for the render, culling and
    // arrangement groups.
    auto group = [this](std::initializer_list<QAction*> actions)
    {
        QActionGroup* g = new QActionGroup(this);
        g->setExclusive(true);
        for (QAction* a : actions)
            g->addAction(a);
        return g;
    };
    m_mouseModes = group({ui.actionSelect, ui.actionZoom, ui.actionRotate, ui.actionPan});
    group({ui.actionEffects, ui.actionNo_Effects, ui.actionWireframe, ui.actionWireframe_No_Effects,
           ui.actionDepth_Complexity});
    group({ui.actionBackface_Culling, ui.actionFrontface_Culling, ui.actionDisable_Culling});
    group({ui.actionTabbed, ui.actionFloating_Scene, ui.actionFloating_Editor});

    m_taskList = new CTaskList();
    m_taskList->setObjectName(QStringLiteral("TaskList"));
    // The Task List may only dock at the bottom, while the two explorers below may be moved
    // between the left and right sides.
    m_taskListDock = MakeDockWidget(QStringLiteral("Task List"), m_taskList, Qt::BottomDockWidgetArea,
                                    Qt::BottomDockWidgetArea);
    controller->SetTaskList(m_taskList);

    // The compiler log dock is a dock widget of its own, named "ShaderEditLogOutput".
    m_logDock = new CShaderEditLogOutput(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_logDock);

    auto* kivExplorer = new CContainerTreePanel();
    kivExplorer->setObjectName(QStringLiteral("KIVExplorer"));
    auto* sceneExplorer = new CSceneTreePanel();
    sceneExplorer->setObjectName(QStringLiteral("SceneExplorer"));
    controller->SetContainerTreePanel(kivExplorer);
    controller->SetSceneTreePanel(sceneExplorer);
    const Qt::DockWidgetAreas sides = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;
    m_sceneExplorerDock = MakeDockWidget(CMOXKalmirStrings::QtText(CMOXKalmirStrings::eSceneExplorer),
                                         sceneExplorer, sides, Qt::LeftDockWidgetArea);
    m_kivExplorerDock = MakeDockWidget(CMOXKalmirStrings::QtText(CMOXKalmirStrings::eKIVExplorer),
                                       kivExplorer, sides, Qt::LeftDockWidgetArea);

    CreateBuiltinObjectMenu();

    // These entries are checkable and follow the docks: closing a dock with its own button also
    // clears the mark in the menu. They land after the separator that the form leaves at the end
    // of the View menu.
    ui.menuView->addAction(m_taskListDock->toggleViewAction());
    ui.menuView->addAction(m_sceneExplorerDock->toggleViewAction());
    ui.menuView->addAction(m_kivExplorerDock->toggleViewAction());

    // Tab and Shift+Tab have no receiver until the editor indents: window-wide
    // they would take the keys from every widget (focus changes, the editor's own
    // tab), so they stay shown in the menu but act only where the menu has focus.
    ui.actionIncreaseIndent->setShortcut(QKeySequence(Qt::Key_Tab));
    // The form's table leaves the shortcut of both indent actions empty, and retranslateUi skips
    // empty ones, so a later call does not overwrite what is set here.
    ui.actionDecreaseIndent->setShortcut(QKeySequence(QStringLiteral("Shift+Tab")));
    ui.actionIncreaseIndent->setShortcutContext(Qt::WidgetShortcut);
    ui.actionDecreaseIndent->setShortcutContext(Qt::WidgetShortcut);
    // The editor's keys that act on its text (Delete, Undo, Cut, Copy, Paste, Select All,
    // Comment, Uncomment) act where the editor has the focus, as its Ctrl+S does: window-wide,
    // they would take the keys from the widget that has the focus (the KIV explorer, whose
    // Delete deletes a material; the Output and the Task List, whose Ctrl+C copies their own
    // text) and act on an editor tab nobody is looking at. Their menu entries, Find and Replace
    // follow the editor's showing (Copy, which changes nothing, stays on), and the scene's keys
    // with their entries and buttons the scene's (EnableShownCommands): Find and the scene's
    // keys act from either window while what they act on is shown.
    const QList<QAction*> focusKeys = EditorTextCommands() << ui.actionCopy;
    for (QAction* action : focusKeys)
    {
        // An action without a key has nothing to narrow, and one whose context is no longer
        // window-wide has been given its reach already.
        if (action->shortcut().isEmpty() || action->shortcutContext() != Qt::WindowShortcut)
            continue;
        // This context makes the key act while the widget holding the action, or one of its
        // children, has the focus. That is why the action must also be added to the editor; being
        // in the menu alone would not let the key work there. Adding it does not change its owner.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_shaderEditor->addAction(action);
    }
    m_editorGate = CommandGate(EditorTextCommands() << ui.actionFind << ui.actionReplace << ui.actionClose_Shader);
    m_sceneGate = CommandGate({ui.actionPlay_Pause, ui.actionSave_Screenshot});
    // From here on, events of the editor and the scene toolbar pass through this window's
    // eventFilter first. The call below sets the starting state without waiting for an event.
    m_shaderEditor->installEventFilter(this);
    m_sceneToolbar->installEventFilter(this);
    EnableShownCommands();

    controller->GetRecentFiles()->addToMenu(ui.menuOpen_Recent_KIV);
    controller->GetRecentlyExportedFiles()->addToMenu(ui.menuOpen_Recent_Export);

    ui.actionToolbar->setChecked(ui.toolBar->isVisible());
}

void MOXKalmirWindow::ApplySettingsToActions()
{
    // The form's check marks are its defaults; the settings may say otherwise.
    const std::shared_ptr<CKalmirData> data = KalmirController::GetController()->GetKalmirData();
    // setChecked emits toggled when the mark really changes, so a slot already connected to an
    // action during setupUi runs for a setting that differs from the form's default.
    Ui_MainWindow& ui = *m_ui;
    ui.actionDepth_test->setChecked(data->GetDepthTest());
    ui.actionAnti_Alias->setChecked(data->GetAntialiasing());
    ui.actionDefault_Lighting->setChecked(data->GetDefaultLighting());
    ui.actionShow_Grid->setChecked(data->ShowGrid());
    ui.actionShow_Axis_Helper->setChecked(data->ShowAxisHelper());
    ui.actionRotate_Around_Selected->setChecked(data->GetRotateAroundSelected());
    ui.actionPlay_Pause->setChecked(data->GetPlay());

    ui.actionFrontface_Culling->setChecked(data->GetCullFront());
    ui.actionBackface_Culling->setChecked(data->GetCullBack());
    // Not stored as a setting of its own but derived: with front false and back true only Backface
    // Culling is marked; with both false this one is.
    ui.actionDisable_Culling->setChecked(!data->GetCullFront() && !data->GetCullBack());

    const ERenderMode mode = data->GetRenderingMode();
    // Each action is compared with the one stored mode, so at most one mark is set, and the form's
    // default mark on Effects is cleared when another mode is stored.
    ui.actionEffects->setChecked(mode == eRenderEffects);
    ui.actionNo_Effects->setChecked(mode == eRenderNoEffects);
    ui.actionWireframe->setChecked(mode == eRenderWireframe);
    ui.actionWireframe_No_Effects->setChecked(mode == eRenderWireframeNoEffects);
    ui.actionDepth_Complexity->setChecked(mode == eRenderDepthComplexity);

    const EMouseMoveMode mouse = data->GetMouseMoveMode();
    ui.actionSelect->setChecked(mouse == eMouseSelect);
    ui.actionPan->setChecked(mouse == eMousePan);
    ui.actionRotate->setChecked(mouse == eMouseRotate);
    ui.actionZoom->setChecked(mouse == eMouseZoom);
}

// Returns a frame that already carries a QHBoxLayout. Both toolbar builders cast frame->layout()
// to that type without a check, so the layout class cannot be changed here alone.
QFrame* MOXKalmirWindow::CreateToolbarFrame(QWidget* parent)
{
    QFrame* frame = new QFrame(parent);
    frame->setLineWidth(1);
    frame->setMidLineWidth(1);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    frame->setAutoFillBackground(true);
    // A plain box frame is drawn in the WindowText colour. It is set for all three colour groups
    // so that the outline keeps its grey when the window loses the focus or the frame is disabled.
    QPalette palette = frame->palette();
    const QColor outline(185, 185, 185, 255);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(g, QPalette::WindowText, outline);
    frame->setPalette(palette);
    QHBoxLayout* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(8);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return frame;
}

// The line is 2 pixels wide with a margin of 2 on either side, so a separator takes 6. In a
// toolbar, whose spacing is 8, neighbouring groups end up 8 + 6 + 8 = 22 pixels apart.
QHBoxLayout* MOXKalmirWindow::CreateSeparator(QWidget* parent)
{
    QHBoxLayout* layout = new QHBoxLayout();
    layout->setContentsMargins(2, 0, 2, 0);
    QFrame* line = new QFrame(parent);
    line->setFixedSize(2, 16);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    layout->addWidget(line);
    return layout;
}

QFrame* MOXKalmirWindow::CreateSceneToolbar()
{
    KalmirController* controller = KalmirController::GetController();
    Ui_MainWindow& ui = *m_ui;
    QWidget* page = m_tabs->widget(0);
    QFrame* frame = CreateToolbarFrame(page);
    frame->setObjectName(QStringLiteral("SceneToolbar"));
    // Valid because CreateToolbarFrame installs exactly this layout type.
    QHBoxLayout* layout = static_cast<QHBoxLayout*>(frame->layout());

    // The buttons of one call sit in a group without spacing and so touch each other, while the
    // toolbar's own spacing keeps the groups apart.
    auto buttons = [&](std::initializer_list<QAction*> actions)
    {
        QHBoxLayout* group = Group();
        for (QAction* a : actions)
            group->addWidget(ActionButton(a, frame));
        layout->addLayout(group);
    };
    buttons({ui.actionFit_Selected, ui.actionFit_All});
    layout->addLayout(CreateSeparator(frame));
    buttons({ui.actionHide_All, ui.actionUnhide_All});
    layout->addLayout(CreateSeparator(frame));
    buttons({ui.actionRotate_Around_Selected});
    layout->addLayout(CreateSeparator(frame));
    buttons({ui.actionSelect, ui.actionPan, ui.actionRotate, ui.actionZoom});

    QHBoxLayout* sensitivityGroup = Group();
    QToolButton* sensitivity = new QToolButton(frame);
    sensitivity->setObjectName(QStringLiteral("SensitivityButton"));
    // Checkable, so that clicked carries the new state: true asks OnSensitivityButtonClicked to
    // open the pop-up, false to close it. OnSensitivityPanelClosed clears the mark when the pop-up
    // goes away by itself.
    sensitivity->setCheckable(true);
    sensitivity->setAutoRaise(true);
    sensitivity->setToolTip(QStringLiteral("Sensitivity"));
    sensitivity->setIcon(QIcon(QStringLiteral(":/MOXKalmir/Icons/Sensitivity_16.png")));
    sensitivityGroup->addWidget(sensitivity);
    layout->addLayout(sensitivityGroup);
    layout->addLayout(CreateSeparator(frame));

    // Empty until a scene is attached, and emptied again in OnScenePanelDeleted.
    QComboBox* cameras = new QComboBox(frame);
    cameras->setObjectName(QStringLiteral("CameraComboBox"));
    layout->addWidget(cameras);
    layout->addLayout(CreateSeparator(frame));

    QHBoxLayout* playGroup = Group(4);
    playGroup->addWidget(ActionButton(ui.actionPlay_Pause, frame));
    QSlider* scrubber = new QSlider(Qt::Horizontal, frame);
    scrubber->setObjectName(QStringLiteral("FrameScrubber"));
    scrubber->setFixedWidth(200);
    playGroup->addWidget(scrubber);
    QSpinBox* scrubberBox = new QSpinBox(frame);
    NumberFields::Apply(scrubberBox);
    scrubberBox->setObjectName(QStringLiteral("FrameScrubberBox"));
    playGroup->addWidget(scrubberBox);
    QComboBox* animation = new QComboBox(frame);
    animation->setObjectName(QStringLiteral("AnimationControlComboBox"));
    // The controller receives only the index, so 0, 1 and 2 must stay Forward, Reverse and
    // Ping-Pong. Filling the list selects its first item; as the signal is connected further down,
    // this does not reach the controller.
    animation->addItems({QStringLiteral("Forward"), QStringLiteral("Reverse"), QStringLiteral("Ping-Pong")});
    playGroup->addWidget(animation);
    playGroup->addStretch();
    layout->addLayout(playGroup);
    layout->addStretch();

    // Every change a person makes on the slider (a drag, a click in its groove, its keys, the
    // wheel) or in the box sets the scene's frame; the controller then tells where the scene
    // went, and both show that, without passing it back as a second change of frame.
    connect(scrubber, &QSlider::valueChanged, controller, &KalmirController::OnSceneFrameChanged);
    connect(scrubberBox, QOverload<int>::of(&QSpinBox::valueChanged), controller,
            &KalmirController::OnSceneFrameChanged);
    connect(cameras, QOverload<int>::of(&QComboBox::currentIndexChanged), controller,
            &KalmirController::OnCameraSelectionChanged);
    // The frame is passed as the context object, so the connection ends with it and the captured
    // pointer is not used after the toolbar is destroyed.
    connect(controller, &KalmirController::CurrentFrameChanged, frame,
            [frame](int current) { ShowSceneFrame(frame, current); });
    connect(animation, QOverload<int>::of(&QComboBox::currentIndexChanged), controller,
            &KalmirController::OnChangeAnimationOptions);
    connect(sensitivity, &QToolButton::clicked, this, &MOXKalmirWindow::OnSensitivityButtonClicked);
    return frame;
}

QFrame* MOXKalmirWindow::CreateEditorToolbar()
{
    Ui_MainWindow& ui = *m_ui;
    QFrame* frame = CreateToolbarFrame(m_tabs->widget(1));
    frame->setObjectName(QStringLiteral("EditorToolbar"));
    QHBoxLayout* layout = static_cast<QHBoxLayout*>(frame->layout());
    // Unlike in the scene toolbar, the buttons go straight into the toolbar's layout and so stand
    // 8 pixels apart.
    auto buttons = [&](std::initializer_list<QAction*> actions)
    {
        for (QAction* a : actions)
            layout->addWidget(ActionButton(a, frame));
    };
    buttons({ui.actionOpen_Shader, ui.actionClose_Shader, ui.actionSave_Shader, ui.actionSave_All_Shaders});
    layout->addLayout(CreateSeparator(frame));
    buttons({ui.actionCut, ui.actionCopy, ui.actionPaste});
    layout->addLayout(CreateSeparator(frame));
    buttons({ui.actionFind});
    layout->addLayout(CreateSeparator(frame));
    buttons({ui.actionUndo, ui.actionRedo});
    layout->addStretch();
    return frame;
}

QDockWidget* MOXKalmirWindow::MakeDockWidget(const QString& title, QWidget* widget,
                                             Qt::DockWidgetAreas allowed, Qt::DockWidgetArea area)
{
    QDockWidget* dock = new QDockWidget(this);
    // The names are built from the title: "Task List" gives "Task ListDockWidget". QMainWindow
    // uses a dock's object name to recognise it when saving and restoring a layout, so changing a
    // title also changes that identity.
    dock->setObjectName(title + QStringLiteral("DockWidget"));
    dock->setLayoutDirection(Qt::LeftToRight);
    dock->setAllowedAreas(allowed);
    dock->setWindowTitle(title);
    QWidget* content = new QWidget();
    content->setObjectName(title + QStringLiteral("DockWidgetContent"));
    QHBoxLayout* layout = new QHBoxLayout(content);
    layout->setObjectName(title + QStringLiteral("DockWidgetLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The passed widget has no owner before this; from here the content widget owns it, and the
    // dock owns the content after setWidget.
    widget->setParent(content);
    layout->addWidget(widget);
    dock->setWidget(content);
    // The area should be one of the allowed ones, as it is in the calls from CreateUI.
    addDockWidget(area, dock);
    widget->adjustSize();
    dock->adjustSize();
    return dock;
}

// One connection on the menu serves all entries, because QMenu::triggered hands over the chosen
// action. Picking "Teapot" thus reaches OnOpenBuiltinKIV with "__teapot.kiv" as the action's data,
// and a new object needs only a new row.
void MOXKalmirWindow::CreateBuiltinObjectMenu()
{
    static const char* const c_builtIns[][2] = {
        {"Chamfer Box", "__chamferboxt.kiv"}, {"Plane", "__plane.kiv"},   {"Quad", "__quad.kiv"},
        {"Sphere", "__sphere.kiv"},           {"Teapot", "__teapot.kiv"}, {"Torus", "__torus.kiv"},
        {"Torus knot", "__torusknot.kiv"},
    };
    QMenu* menu = m_ui->menuOpen_Built_in_Object;
    for (const auto& row : c_builtIns)
        AppendBuiltinObject(menu, QString::fromLatin1(row[0]), QString::fromLatin1(row[1]));
    connect(menu, &QMenu::triggered, this, &MOXKalmirWindow::OnOpenBuiltinKIV);
}

void MOXKalmirWindow::AppendBuiltinObject(QMenu* menu, const QString& label, const QString& file)
{
    // The file name travels in the action's data, where OnOpenBuiltinKIV reads it back as a
    // string. The menu owns the action.
    menu->addAction(label)->setData(file);
}
