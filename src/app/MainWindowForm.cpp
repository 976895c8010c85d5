/*
 * Creates the fixed skeleton of the main window: its actions, menus, main toolbar, status bar and
 * an empty central widget. The actions come from one table, which setupUi walks to create them and
 * retranslateUi walks again to give them texts and shortcuts. After that, menus and toolbar are
 * filled by hand with the same action objects, so an action needs both a table row and a place in
 * a menu to be seen there. The index-based accessors read the same table and work in its order.
 */
#include "app/MainWindowForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>

#include <iterator>

namespace
{
// Describes one action. Since the rows are plain data, a single loop can create the actions in
// setupUi and another can translate them in retranslateUi; the empty string stands for "none" in
// the shortcut and icon columns.
struct SActionRow
{
    // Points to the form's field for this action. Applied with this->*, it lets the loops read and
    // write the field, so two rows naming the same field would leave the first action unreachable
    // through the form.
    QAction* Ui_MainWindow::*member;
    // Becomes the object name, which connectSlotsByName matches against slots named on_<object
    // name>_<signal>. Renaming it here cuts such a slot off without a compile error.
    const char* name;
    // The source text in English; it is looked up in the translations each time retranslateUi
    // runs.
    const char* text;
    // Written in Qt's portable form, such as "Ctrl+S".
    const char* shortcut;
    // A file name only; c_iconPrefix is put in front of it.
    const char* icon;
    // The checked column counts only where this is true; setupUi does not read it otherwise.
    bool checkable;
    bool checked;
};

// Declaration order; the member order of the form follows it.
const SActionRow c_actions[] = {
    {&Ui_MainWindow::actionOpen_KIV, "actionOpen_KIV", "Open KIV...", "Ctrl+O", "OpenFile_24.png", false,
     false},
    {&Ui_MainWindow::actionSave_KIV, "actionSave_KIV", "Save KIV", "Ctrl+S", "SaveFile_24.png", false, false},
    {&Ui_MainWindow::actionClose_KIV, "actionClose_KIV", "Close KIV", "", "Close_24.png", false, false},
    {&Ui_MainWindow::actionReload_KIV, "actionReload_KIV", "Reload KIV", "Ctrl+R", "ReloadKIV_24.png", false,
     false},
    {&Ui_MainWindow::actionAdd_Material, "actionAdd_Material", "Add Material...", "Ctrl+M",
     "AddMaterial_24.png", false, false},
    {&Ui_MainWindow::actionDelete_Material, "actionDelete_Material", "Delete Material", "",
     "DeleteMaterial_24.png", false, false},
    {&Ui_MainWindow::actionAssign_Material, "actionAssign_Material", "Assign Material...", "",
     "AssignMaterial_24.png", false, false},
    {&Ui_MainWindow::actionPreferences, "actionPreferences", "Preferences...", "", "Preferences_24.png",
     false, false},
    {&Ui_MainWindow::actionApply_Shaders, "actionApply_Shaders", "Apply Shaders", "F5", "ApplyShaders_24.png",
     false, false},
    {&Ui_MainWindow::actionSave_KIV_As, "actionSave_KIV_As", "Save KIV As...", "", "", false, false},
    {&Ui_MainWindow::actionKIV_Info, "actionKIV_Info", "KIV Info...", "", "", false, false},
    {&Ui_MainWindow::actionNew_Shader, "actionNew_Shader", "New Shader...", "", "", false, false},
    {&Ui_MainWindow::actionOpen_Shader, "actionOpen_Shader", "Open Shader...", "", "OpenFile_16.png", false,
     false},
    {&Ui_MainWindow::actionSave_All_Shaders, "actionSave_All_Shaders", "Save All Shaders", "",
     "SaveAll_16.png", false, false},
    {&Ui_MainWindow::actionClose_Shader, "actionClose_Shader", "Close Shader", "Ctrl+W", "Close_16.png",
     false, false},
    {&Ui_MainWindow::actionClose_All_Shaders, "actionClose_All_Shaders", "Close All Shaders", "", "", false,
     false},
    {&Ui_MainWindow::actionQuit, "actionQuit", "Quit", "Ctrl+Q", "", false, false},
    {&Ui_MainWindow::actionFit_Selected, "actionFit_Selected", "Fit Selected", "", "FitSelected_16.png",
     false, false},
    {&Ui_MainWindow::actionFit_All, "actionFit_All", "Fit  All", "", "FitAll_16.png", false, false},
    {&Ui_MainWindow::actionCentre_Selected, "actionCentre_Selected", "Centre Selected", "", "", false, false},
    {&Ui_MainWindow::actionHide_All, "actionHide_All", "Hide All", "", "HideAll_16.png", false, false},
    {&Ui_MainWindow::actionUnhide_All, "actionUnhide_All", "Unhide All", "", "UnhideAll_16.png", false,
     false},
    {&Ui_MainWindow::actionCurrent_View_Properies, "actionCurrent_View_Properies",
     "Current View Properties...", "", "", false, false},
    {&Ui_MainWindow::actionBackground_Colour, "actionBackground_Colour", "Background Colour...", "", "",
     false, false},
    {&Ui_MainWindow::actionSave_Screenshot, "actionSave_Screenshot", "Save Screenshot", "F11", "", false,
     false},
    {&Ui_MainWindow::actionSelect, "actionSelect", "Select", "Q", "Select_16.png", true, true},
    {&Ui_MainWindow::actionPan, "actionPan", "Pan", "W", "Pan_16.png", true, false},
    {&Ui_MainWindow::actionRotate, "actionRotate", "Rotate", "E", "Rotate_16.png", true, false},
    {&Ui_MainWindow::actionZoom, "actionZoom", "Zoom", "R", "Zoom_16.png", true, false},
    {&Ui_MainWindow::actionRotate_Around_Selected, "actionRotate_Around_Selected", "Rotate Around Selected",
     "", "RotateAroundSelected_16.png", true, false},
    {&Ui_MainWindow::actionPlay_Pause, "actionPlay_Pause", "Play/Pause", "P", "PlayPause_16.png", true,
     false},
    {&Ui_MainWindow::actionUndo, "actionUndo", "Undo", "Ctrl+Z", "Undo_16.png", false, false},
    {&Ui_MainWindow::actionRedo, "actionRedo", "Redo", "", "Redo_16.png", false, false},
    {&Ui_MainWindow::actionCut, "actionCut", "Cut", "Ctrl+X", "Cut_16.png", false, false},
    {&Ui_MainWindow::actionCopy, "actionCopy", "Copy", "Ctrl+C", "Copy_16.png", false, false},
    {&Ui_MainWindow::actionPaste, "actionPaste", "Paste", "Ctrl+V", "Paste_16.png", false, false},
    {&Ui_MainWindow::actionDelete, "actionDelete", "Delete", "Del", "", false, false},
    {&Ui_MainWindow::actionSelect_All, "actionSelect_All", "Select All", "Ctrl+A", "", false, false},
    {&Ui_MainWindow::actionComment_Selection, "actionComment_Selection", "Comment Selection", "Ctrl+K", "",
     false, false},
    {&Ui_MainWindow::actionUncomment_Selection, "actionUncomment_Selection", "Uncomment Selection", "Ctrl+U",
     "", false, false},
    {&Ui_MainWindow::actionIncreaseIndent, "actionIncreaseIndent", "Increase Indent", "", "", false, false},
    {&Ui_MainWindow::actionDecreaseIndent, "actionDecreaseIndent", "Decrease Indent", "", "", false, false},
    {&Ui_MainWindow::actionFind, "actionFind", "Find", "Ctrl+F", "Find_16.png", false, false},
    {&Ui_MainWindow::actionReplace, "actionReplace", "Replace", "Ctrl+H", "", false, false},
    {&Ui_MainWindow::actionRebuild_Shaders, "actionRebuild_Shaders", "Rebuild Shaders", "", "", false, false},
    {&Ui_MainWindow::actionEffects, "actionEffects", "Effects", "", "", true, true},
    {&Ui_MainWindow::actionWireframe, "actionWireframe", "Wireframe", "", "", true, false},
    {&Ui_MainWindow::actionWireframe_No_Effects, "actionWireframe_No_Effects", "Wireframe (No Effects)", "",
     "", true, false},
    {&Ui_MainWindow::actionNo_Effects, "actionNo_Effects", "No Effects", "", "", true, false},
    {&Ui_MainWindow::actionDepth_Complexity, "actionDepth_Complexity", "Depth Complexity", "", "", true,
     false},
    {&Ui_MainWindow::actionDefault_Lighting, "actionDefault_Lighting", "Default Lighting", "", "", true,
     true},
    {&Ui_MainWindow::actionShow_Grid, "actionShow_Grid", "Show Grid", "", "", true, true},
    {&Ui_MainWindow::actionShow_Axis_Helper, "actionShow_Axis_Helper", "Show Axis Helper", "", "", true,
     true},
    {&Ui_MainWindow::actionDepth_test, "actionDepth_test", "Depth Test", "", "", true, true},
    {&Ui_MainWindow::actionBackface_Culling, "actionBackface_Culling", "Backface Culling", "", "", true,
     true},
    {&Ui_MainWindow::actionFrontface_Culling, "actionFrontface_Culling", "Frontface Culling", "", "", true,
     false},
    {&Ui_MainWindow::actionAnti_Alias, "actionAnti_Alias", "Anti-Alias", "", "", true, false},
    {&Ui_MainWindow::actionAbout, "actionAbout", "About MOXKalmir", "", "", false, false},
    {&Ui_MainWindow::actionFeedback, "actionFeedback", "Feedback...", "", "", false, false},
    {&Ui_MainWindow::actionUsage, "actionUsage", "MOXKalmir Help", "F1", "", false, false},
    {&Ui_MainWindow::actionSemantics, "actionSemantics", "JEX Semantics...", "F12", "", false, false},
    {&Ui_MainWindow::actionSave_Shader, "actionSave_Shader", "Save Shader", "", "SaveFile_16.png", false,
     false},
    {&Ui_MainWindow::actionCheck_for_Updates, "actionCheck_for_Updates", "Check for Updates", "", "", false,
     false},
    {&Ui_MainWindow::actionJEX_File_Format, "actionJEX_File_Format", "JEX File Format", "Ctrl+F1", "", false,
     false},
    {&Ui_MainWindow::actionDisable_Culling, "actionDisable_Culling", "Disable Culling", "", "", true, false},
    {&Ui_MainWindow::actionFloating_Scene, "actionFloating_Scene", "Floating Scene", "", "", true, false},
    {&Ui_MainWindow::actionFloating_Editor, "actionFloating_Editor", "Floating Editor", "", "", true, false},
    {&Ui_MainWindow::actionTabbed, "actionTabbed", "Tabbed", "", "", true, true},
    {&Ui_MainWindow::actionToolbar, "actionToolbar", "Toolbar", "", "", true, false},
};

// The leading ":/" points into the resources built into the program, so "Pan_16.png" is loaded
// from ":/MOXKalmir/Icons/Pan_16.png" and not from disk.
constexpr const char* c_iconPrefix = ":/MOXKalmir/Icons/";

// Looks the text up in the "MainWindow" context and returns the text itself when no translation is
// installed. Translations filed under another context name would not be found.
QString Tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text, nullptr);
}
} // namespace

// The size is taken from the table at compile time, so it follows added rows. It is the exclusive
// upper bound for the index given to ActionName and Action.
int Ui_MainWindow::ActionCount()
{
    return static_cast<int>(std::size(c_actions));
}

// The index is not checked and must lie between 0 and ActionCount() - 1. The result points to a
// string literal, so the caller neither frees it nor needs to copy it.
const char* Ui_MainWindow::ActionName(int index)
{
    return c_actions[index].name;
}

// Has the same index range as ActionName, and gives a usable pointer only after setupUi has filled
// the fields.
QAction* Ui_MainWindow::Action(int index) const
{
    return this->*(c_actions[index].member);
}

// Meant to run once per window, since each run creates a full set of objects. The actions come
// first because menus and toolbar take them as finished objects; texts and slot connections come
// last because they need everything else in place.
void Ui_MainWindow::setupUi(QMainWindow* window)
{
    // A name the window already has is kept.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(1099, 893);
    window->setWindowIcon(QIcon(QStringLiteral(":/MOXKalmir/MOXKalmir_256.png")));
    // Lets docks be split in both directions within one area instead of standing in a single row
    // or column.
    window->setDockNestingEnabled(true);
    // Has an effect on macOS only.
    window->setUnifiedTitleAndToolBarOnMac(true);

    for (const SActionRow& row : c_actions)
    {
        // The window as parent owns the action and also makes it one of the children that
        // connectSlotsByName searches.
        QAction* action = new QAction(window);
        action->setObjectName(QString::fromLatin1(row.name));
        // Tests the first character, so an empty string means that the action gets no icon.
        if (*row.icon)
        {
            QIcon icon;
            icon.addFile(QString::fromLatin1(c_iconPrefix) + QString::fromLatin1(row.icon), QSize(),
                         QIcon::Normal, QIcon::Off);
            action->setIcon(icon);
            // The icon is for toolbars and buttons; menu entries show text alone.
            action->setIconVisibleInMenu(false);
        }
        if (row.checkable)
        {
            // Must come before setChecked, because an action that is not checkable takes no check
            // mark. As no slots are connected by name yet, these default marks do not trigger any
            // of them.
            action->setCheckable(true);
            action->setChecked(row.checked);
        }
        // From here the action can be reached through its field, which the menu code below relies
        // on.
        this->*(row.member) = action;
    }

    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    // Left empty here; CreateUI adds the layout with the tabs to it. The margins are set to zero
    // so that this content reaches the window's edges.
    horizontalLayout = new QHBoxLayout(centralwidget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    window->setCentralWidget(centralwidget);

    menubar = new QMenuBar(window);
    menubar->setObjectName(QStringLiteral("menubar"));
    menubar->setGeometry(QRect(0, 0, 1099, 25));
    // Creates a menu with an owner and a name but no title, which retranslateUi supplies. Having a
    // parent does not make it appear: its menuAction must still be added to the bar or to another
    // menu.
    auto makeMenu = [](QWidget* parent, const char* name)
    {
        QMenu* menu = new QMenu(parent);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    menuFile = makeMenu(menubar, "menuFile");
    // The three submenus belong to the File menu and stay empty here; CreateUI hands the two
    // recent lists their menus and fills the one with built-in objects.
    menuOpen_Recent_KIV = makeMenu(menuFile, "menuOpen_Recent_KIV");
    menuOpen_Built_in_Object = makeMenu(menuFile, "menuOpen_Built_in_Object");
    menuOpen_Recent_Export = makeMenu(menuFile, "menuOpen_Recent_Export");
    menuEdit_Scene = makeMenu(menubar, "menuEdit_Scene");
    menuEdit_Shader = makeMenu(menubar, "menuEdit_Shader");
    menuBuild = makeMenu(menubar, "menuBuild");
    menuRender = makeMenu(menubar, "menuRender");
    menuView = makeMenu(menubar, "menuView");
    menuTools = makeMenu(menubar, "menuTools");
    menuHelp = makeMenu(menubar, "menuHelp");
    window->setMenuBar(menubar);

    statusBar = new QStatusBar(window);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    window->setStatusBar(statusBar);

    toolBar = new QToolBar(window);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    // A right click on the toolbar opens nothing. Unlike with NoContextMenu, the event is not
    // passed on to the window either, whose own pop-up could hide toolbars and docks.
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    window->addToolBar(Qt::TopToolBarArea, toolBar);

    // The order of this list is the order in the menu bar.
    for (QMenu* menu :
         {menuFile, menuEdit_Scene, menuEdit_Shader, menuBuild, menuRender, menuView, menuTools, menuHelp})
        menubar->addAction(menu->menuAction());

    menuFile->addAction(actionOpen_KIV);
    // Submenus are entered through their menuAction, which lets them stand between ordinary
    // entries in the wanted order.
    menuFile->addAction(menuOpen_Recent_KIV->menuAction());
    menuFile->addAction(menuOpen_Recent_Export->menuAction());
    menuFile->addAction(menuOpen_Built_in_Object->menuAction());
    menuFile->addAction(actionSave_KIV);
    menuFile->addAction(actionSave_KIV_As);
    menuFile->addSeparator();
    menuFile->addAction(actionClose_KIV);
    menuFile->addAction(actionReload_KIV);
    menuFile->addAction(actionKIV_Info);
    menuFile->addSeparator();
    menuFile->addAction(actionNew_Shader);
    menuFile->addAction(actionOpen_Shader);
    menuFile->addAction(actionSave_Shader);
    menuFile->addAction(actionSave_All_Shaders);
    menuFile->addAction(actionClose_Shader);
    menuFile->addAction(actionClose_All_Shaders);
    menuFile->addSeparator();
    menuFile->addAction(actionQuit);

    // Each entry of this menu is also in the list of EnabledSceneActions, so the whole menu is
    // greyed out when the scene goes. A new entry that needs a scene has to be added there too.
    menuEdit_Scene->addAction(actionFit_Selected);
    menuEdit_Scene->addAction(actionFit_All);
    menuEdit_Scene->addAction(actionCentre_Selected);
    menuEdit_Scene->addAction(actionHide_All);
    menuEdit_Scene->addAction(actionUnhide_All);
    menuEdit_Scene->addAction(actionCurrent_View_Properies);
    menuEdit_Scene->addSeparator();
    menuEdit_Scene->addAction(actionAdd_Material);
    menuEdit_Scene->addAction(actionAssign_Material);
    menuEdit_Scene->addAction(actionDelete_Material);
    menuEdit_Scene->addSeparator();
    menuEdit_Scene->addAction(actionBackground_Colour);
    menuEdit_Scene->addSeparator();
    menuEdit_Scene->addAction(actionSave_Screenshot);
    menuEdit_Scene->addSeparator();
    // The form only places these four; CreateUI puts them into one exclusive group, which makes
    // choosing one clear the others.
    menuEdit_Scene->addAction(actionSelect);
    menuEdit_Scene->addAction(actionPan);
    menuEdit_Scene->addAction(actionRotate);
    menuEdit_Scene->addAction(actionZoom);
    menuEdit_Scene->addSeparator();
    menuEdit_Scene->addAction(actionRotate_Around_Selected);
    menuEdit_Scene->addSeparator();
    menuEdit_Scene->addAction(actionPlay_Pause);

    menuEdit_Shader->addAction(actionUndo);
    menuEdit_Shader->addAction(actionRedo);
    menuEdit_Shader->addSeparator();
    menuEdit_Shader->addAction(actionCut);
    menuEdit_Shader->addAction(actionCopy);
    menuEdit_Shader->addAction(actionPaste);
    menuEdit_Shader->addAction(actionDelete);
    menuEdit_Shader->addAction(actionSelect_All);
    menuEdit_Shader->addSeparator();
    menuEdit_Shader->addAction(actionFind);
    menuEdit_Shader->addAction(actionReplace);
    menuEdit_Shader->addSeparator();
    menuEdit_Shader->addAction(actionComment_Selection);
    menuEdit_Shader->addAction(actionUncomment_Selection);
    // Both indent entries come from the table without a key; CreateUI gives them Tab and Shift+Tab
    // with a reach limited to the menu.
    menuEdit_Shader->addAction(actionIncreaseIndent);
    menuEdit_Shader->addAction(actionDecreaseIndent);

    // AttachSceneView disables this menu as a whole when the scene has no material with an effect
    // file, in addition to the state of the single actions.
    menuBuild->addAction(actionApply_Shaders);
    menuBuild->addAction(actionRebuild_Shaders);

    // The five render modes exclude one another through a group made in CreateUI; the separators
    // here only divide the menu visually.
    menuRender->addAction(actionEffects);
    menuRender->addAction(actionNo_Effects);
    menuRender->addAction(actionWireframe);
    menuRender->addAction(actionWireframe_No_Effects);
    menuRender->addAction(actionDepth_Complexity);
    menuRender->addSeparator();
    menuRender->addAction(actionDefault_Lighting);
    menuRender->addSeparator();
    menuRender->addAction(actionShow_Grid);
    menuRender->addAction(actionShow_Axis_Helper);
    menuRender->addSeparator();
    menuRender->addAction(actionDepth_test);
    menuRender->addAction(actionAnti_Alias);
    // The three culling entries form one exclusive group, whereas Depth Test and Anti-Alias above
    // them are independent switches.
    menuRender->addAction(actionBackface_Culling);
    menuRender->addAction(actionFrontface_Culling);
    menuRender->addAction(actionDisable_Culling);
    menuRender->addSeparator();

    menuView->addAction(actionTabbed);
    menuView->addAction(actionFloating_Scene);
    menuView->addAction(actionFloating_Editor);
    // By default QMenu does not show a separator that ends a menu, so this one appears once
    // CreateUI appends the entries for the docks.
    menuView->addSeparator();

    menuTools->addAction(actionPreferences);

    menuHelp->addAction(actionUsage);
    menuHelp->addAction(actionJEX_File_Format);
    menuHelp->addSeparator();
    menuHelp->addAction(actionSemantics);
    menuHelp->addSeparator();
    menuHelp->addAction(actionFeedback);
    menuHelp->addAction(actionCheck_for_Updates);
    menuHelp->addSeparator();
    menuHelp->addAction(actionAbout);

    // These are the same objects as in the menus, so disabling Save KIV greys out both places at
    // once.
    toolBar->addAction(actionOpen_KIV);
    toolBar->addAction(actionSave_KIV);
    toolBar->addAction(actionClose_KIV);
    toolBar->addAction(actionReload_KIV);
    toolBar->addSeparator();
    toolBar->addAction(actionAdd_Material);
    toolBar->addAction(actionDelete_Material);
    toolBar->addAction(actionAssign_Material);
    toolBar->addSeparator();
    toolBar->addAction(actionApply_Shaders);
    // Matches the 24-pixel icons that the table names for the actions on this toolbar.
    toolBar->setIconSize(QSize(24, 24));

    // Sets titles on the menus and the toolbar, so all of them must have been created by now.
    retranslateUi(window);
    // Finds the window's slots by the object names of its children, so it has to follow the
    // creation and naming of the objects. An object created later is not connected by this call.
    QMetaObject::connectSlotsByName(window);
}

// Creates nothing and only replaces texts and shortcuts, so it can be called again after a change
// of language.
void Ui_MainWindow::retranslateUi(QMainWindow* window)
{
    // CreateUI replaces this with BaseTitle() right after the setup; a later call of this method
    // would bring the plain title back.
    window->setWindowTitle(Tr("MOXKalmir"));
    for (const SActionRow& row : c_actions)
    {
        QAction* action = this->*(row.member);
        action->setText(Tr(row.text));
        // The shortcut is translated as well, so a language can choose another key, but its
        // translation must be in the portable form too. Rows with an empty shortcut are passed
        // over, which leaves keys set elsewhere in force.
        if (*row.shortcut)
            action->setShortcut(QKeySequence(Tr(row.shortcut), QKeySequence::PortableText));
    }
    // An action without a tool tip of its own shows one made from its text; this one differs from
    // "Increase Indent" and so is set by hand, after the loop.
    actionIncreaseIndent->setToolTip(Tr("Indent Selection"));
    menuFile->setTitle(Tr("File"));
    menuOpen_Recent_KIV->setTitle(Tr("Open Recent KIV"));
    menuOpen_Built_in_Object->setTitle(Tr("Open Built-in Object"));
    menuOpen_Recent_Export->setTitle(Tr("Open Recent Export"));
    menuEdit_Scene->setTitle(Tr("Edit Scene"));
    menuEdit_Shader->setTitle(Tr("Edit Shader"));
    menuBuild->setTitle(Tr("Build"));
    menuRender->setTitle(Tr("Render"));
    menuView->setTitle(Tr("View"));
    menuTools->setTitle(Tr("Tools"));
    menuHelp->setTitle(Tr("Help"));
    toolBar->setWindowTitle(Tr("Toolbar"));
}
