#pragma once

class QAction;
class QHBoxLayout;
class QMainWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QWidget;

/**
 * The main window's form: every action with its object name, text, shortcut,
 * icon and check state, the menu bar with its menus, the central widget, the
 * status bar and the tool bar. All members point to objects owned by the
 * window the form was set up on; each object's name equals its member name.
 */
class Ui_MainWindow
{
public:
    QAction* actionOpen_KIV = nullptr;
    QAction* actionSave_KIV = nullptr;
    QAction* actionClose_KIV = nullptr;
    QAction* actionReload_KIV = nullptr;
    QAction* actionAdd_Material = nullptr;
    QAction* actionDelete_Material = nullptr;
    QAction* actionAssign_Material = nullptr;
    QAction* actionPreferences = nullptr;
    QAction* actionApply_Shaders = nullptr;
    QAction* actionSave_KIV_As = nullptr;
    QAction* actionKIV_Info = nullptr;
    QAction* actionNew_Shader = nullptr;
    QAction* actionOpen_Shader = nullptr;
    QAction* actionSave_All_Shaders = nullptr;
    QAction* actionClose_Shader = nullptr;
    QAction* actionClose_All_Shaders = nullptr;
    QAction* actionQuit = nullptr;
    QAction* actionFit_Selected = nullptr;
    QAction* actionFit_All = nullptr;
    QAction* actionCentre_Selected = nullptr;
    QAction* actionHide_All = nullptr;
    QAction* actionUnhide_All = nullptr;
    QAction* actionCurrent_View_Properies = nullptr;
    QAction* actionBackground_Colour = nullptr;
    QAction* actionSave_Screenshot = nullptr;
    QAction* actionSelect = nullptr;
    QAction* actionPan = nullptr;
    QAction* actionRotate = nullptr;
    QAction* actionZoom = nullptr;
    QAction* actionRotate_Around_Selected = nullptr;
    QAction* actionPlay_Pause = nullptr;
    QAction* actionUndo = nullptr;
    QAction* actionRedo = nullptr;
    QAction* actionCut = nullptr;
    QAction* actionCopy = nullptr;
    QAction* actionPaste = nullptr;
    QAction* actionDelete = nullptr;
    QAction* actionSelect_All = nullptr;
    QAction* actionComment_Selection = nullptr;
    QAction* actionUncomment_Selection = nullptr;
    QAction* actionIncreaseIndent = nullptr;
    QAction* actionDecreaseIndent = nullptr;
    QAction* actionFind = nullptr;
    QAction* actionReplace = nullptr;
    QAction* actionRebuild_Shaders = nullptr;
    QAction* actionEffects = nullptr;
    QAction* actionWireframe = nullptr;
    QAction* actionWireframe_No_Effects = nullptr;
    QAction* actionNo_Effects = nullptr;
    QAction* actionDepth_Complexity = nullptr;
    QAction* actionDefault_Lighting = nullptr;
    QAction* actionShow_Grid = nullptr;
    QAction* actionShow_Axis_Helper = nullptr;
    QAction* actionDepth_test = nullptr;
    QAction* actionBackface_Culling = nullptr;
    QAction* actionFrontface_Culling = nullptr;
    QAction* actionAnti_Alias = nullptr;
    QAction* actionAbout = nullptr;
    QAction* actionFeedback = nullptr;
    QAction* actionUsage = nullptr;
    QAction* actionSemantics = nullptr;
    QAction* actionSave_Shader = nullptr;
    QAction* actionCheck_for_Updates = nullptr;
    QAction* actionJEX_File_Format = nullptr;
    QAction* actionDisable_Culling = nullptr;
    QAction* actionFloating_Scene = nullptr;
    QAction* actionFloating_Editor = nullptr;
    QAction* actionTabbed = nullptr;
    QAction* actionToolbar = nullptr;
    QWidget* centralwidget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QMenuBar* menubar = nullptr;
    QMenu* menuFile = nullptr;
    QMenu* menuOpen_Recent_KIV = nullptr;
    QMenu* menuOpen_Built_in_Object = nullptr;
    QMenu* menuOpen_Recent_Export = nullptr;
    QMenu* menuEdit_Scene = nullptr;
    QMenu* menuEdit_Shader = nullptr;
    QMenu* menuBuild = nullptr;
    QMenu* menuRender = nullptr;
    QMenu* menuView = nullptr;
    QMenu* menuTools = nullptr;
    QMenu* menuHelp = nullptr;
    QStatusBar* statusBar = nullptr;
    QToolBar* toolBar = nullptr;

    /** Builds everything on window (named "MainWindow" when it has no name yet), then sets the texts. */
    void setupUi(QMainWindow* window);
    /** Sets the visible texts, shortcuts, the one tool tip, the menu titles and the tool bar title. */
    void retranslateUi(QMainWindow* window);

    /** The actions in declaration order (69). */
    static int ActionCount();
    /** Object name of action index (declaration order). */
    static const char* ActionName(int index);
    /** The action member of index (declaration order). */
    QAction* Action(int index) const;
};
