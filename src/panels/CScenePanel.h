#pragma once

#include "engine/CEffectManager.h"
#include "engine/EMouseMoveMode.h"
#include "engine/SCamera.h"
#include "engine/SMouseData.h"
#include "toolkit/MOXTGeometry.h"

#include <QGLWidget>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CEffectManager;
class CRenderPassManager;
class CScene;
class IEngineHost;
class IEngineSettings;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
struct SUniformDesc;
template <typename T> class CMOXTArray;

/**
 * The OpenGL view of the open scene. Owns the render-pass manager, the view camera, the mouse
 * state handed to the effects and one hidden flag per scene object; orbits, pans and dollies
 * its camera with the mouse, picks objects (the selection goes to the host) and saves
 * screenshots. A press of any mouse button gives it the keyboard focus. The scene and the host
 * (output channel, settings, update dispatch) are not owned and must outlive the view. The
 * GUI thread only; every GL call runs with the view's own context current.
 */
class CScenePanel : public QGLWidget
{
    Q_OBJECT

public:
    /** What OnUpdate does: repaint, reload the effects, build a new renderer, or reload the
     *  effects as a check the user asked for, which puts shaders a compiler left unchecked to
     *  it again (a reload and a new renderer keep them unchecked). */
    enum EAction
    {
        eRepaint = 0,
        eReloadEffects = 1,
        eRecreateRenderer = 2,
        eCheckEffects = 3
    };

    /** A view of scene, which must stay open while the view exists. */
    explicit CScenePanel(CScene* scene, IEngineHost& host, QWidget* parent = nullptr);
    ~CScenePanel() override;

    QSize sizeHint() const override { return QSize(800, 600); }
    QSize minimumSizeHint() const override { return QSize(320, 240); }

    CScene* GetScene() const { return m_scene; }
    /** Builds the render-pass manager; on failure reports it and leaves the view without one. */
    bool CreateRenderer();
    /** Switches to the free camera and says so. */
    void NullifyCamera();
    /** Frames the whole scene, then draws. */
    void ZoomAll();
    /** Frames a world-space box with the current viewing direction. */
    void ZoomBoundingBox(const MOXTBOUNDINGBOX_TAG& box);
    /** The render-pass manager's description of a material's effect; false without one. */
    bool GetShaderEffectDetails(unsigned material, std::vector<std::string>* vertexFiles,
                                std::vector<std::string>* fragmentFiles,
                                std::vector<CEffectManager::STextureDesc>* textures,
                                CMOXTArray<SUniformDesc>* uniforms);
    void SetCursor(const QCursor& cursor) { setCursor(cursor); }
    bool HasFatalError() const { return m_fatalError; }
    bool IsInitialised() const { return m_initialised; }
    /** Null without a render-pass manager. */
    CEffectManager* GetEffectManager() const;
    CRenderPassManager* GetRenderPassManager() const { return m_renderPassManager.get(); }
    /** A copy of the view camera. */
    SCamera GetCamera() const { return m_camera; }
    /** Gives the free camera the field of view, planes, position, target and up of camera and
     *  switches to it (CameraNullified). */
    void SetCamera(const SCamera& camera);
    /** Which camera the view draws with: a scene camera index, SCamera::c_freeCamera or
     *  SCamera::c_followSelection; a number naming none of these is ignored. No repaint;
     *  CameraNumberChanged when the view now draws through another camera. */
    void SetCameraNumber(int number);
    const SMouseData& GetMouseData() const { return m_mouse; }
    const std::vector<bool>& GetHidden() const { return m_hidden; }

    // Navigation: the three camera motions by mouse movement in pixels.
    /** Orbits about the selected object's centre (when the settings say so) or the scene's. */
    void RotateScene(int dx, int dy);
    /** Moves the camera sideways, by an amount that grows with the scene's size. */
    void PanScene(int dx, int dy);
    /** Moves the camera toward its target (negative: away), in whole scene units; repaints. */
    void InOutScene(int amount);
    /** Turns the camera about its own position (the fly mode's look). */
    void RotateAboutCamera(int dx, int dy);
    /** The fly mode, which grabs the mouse and keyboard; nothing switches it on. */
    void SetQuakeMode();
    void ExitQuakeMode();

    /** The object under the event's position, or -1. */
    int GetNodeSelected(const QMouseEvent* event);

    // Hidden objects; indices outside the scene's objects are ignored.
    bool IsMeshNodeHidden(int object) const;
    /** The setters repaint. */
    void SetMeshNodeHidden(int object);
    void RemoveMeshNodeHidden(int object);
    /** Hides every object but this one (-1: hides them all). */
    void SetOneMeshNodeVisible(int object);

    /** The first free name "screenshot0000.bmp" .. "screenshot9999.bmp" in folder, or
     *  "screenshot.bmp" when every one is taken. */
    static QString NextScreenshotName(const QString& folder);

    /** While held, the view draws its scene only for screenshots: repaints and the toolkit's
     *  paints leave the frame as it is. A run that only writes a screenshot holds its view, so
     *  the scene (which may take long to draw) is drawn once, for the file. */
    void HoldFrames(bool held) { m_framesHeld = held; }
    bool FramesHeld() const { return m_framesHeld; }

    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

    // Also called by the controller with the keys of the main window.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    /** Forgets a Shift held when the keys go to a window whose keys never reach the view. */
    void focusOutEvent(QFocusEvent* event) override;

signals:
    void Initialized();
    void FailedToInitialize();
    void CameraNullified();
    /** The view now draws through another camera (number as in SetCameraNumber), whatever
     *  switched it: what shows the view's camera follows this. */
    void CameraNumberChanged(int number);
    /** The toolkit painted the view on screen with a renderer. */
    void FramePainted();

public slots:
    void OnUpdate(int eAction);
    /** Draws a frame and writes it to file (the format follows its suffix); false when the
     *  view cannot draw, the frame cannot be read back or the file cannot be written. The file
     *  is complete or not there: an older file of that name stays as it was until the new one
     *  is whole. */
    bool SaveScreenshot(const QString& file);
    /** Writes the next numbered screenshot into the KIV file's folder and says where, or
     *  says which file could not be saved and why. */
    void SaveScreenshot();
    void OnZoomAll() { ZoomAll(); }
    /** Frames the selected object, or the scene without a selection. */
    void OnZoomSelected();
    /** Turns the camera to the selected object, keeping its distance; nothing without one. */
    void OnCentreSelected();
    void OnHideAll();
    void OnHideSelected();
    void OnHideUnSelected();
    void OnUnhideSelected();
    void OnUnhideAll();
    void OnRotateSelected(bool bVal);

private:
    enum class EScreenshotResult
    {
        eWritten,
        eNoFrame,
        eNotWritten
    };

    void ReportRendererError(const QString& text);
    /** Draws through camera number from now on; says so when that is another camera. */
    void UseCamera(int number);
    void UpdatePassCameras();
    void DestroyRenderer();
    /** updateGL once the view can draw. */
    void Repaint();
    /** Milliseconds since the program started. */
    uint64_t MouseTime() const;
    EMouseMoveMode MouseMoveMode() const;
    float Sensitivity() const;
    /** Radius of the scene's bounding box, which sizes the camera motions; 0 without a scene. */
    float SceneRadius() const;
    int SelectedObject() const;
    /** World-space box of an object of the scene. */
    MOXTBOUNDINGBOX_TAG WorldBox(int object) const;
    void DollyCamera(int amount);
    /** Forgets Shift when the mouse event shows it is no longer held. */
    void ForgetShiftLetGo(const QMouseEvent* event);
    void SetAllHidden(bool hidden);
    /** error: the reason a frame that was read back could not be written. */
    EScreenshotResult WriteScreenshot(const QString& file, QString& error);

    CScene* m_scene;
    IEngineHost& m_host;
    std::shared_ptr<IEngineSettings> m_settings;
    SCamera m_camera;
    bool m_rendererReady = false;
    bool m_initialised = false;
    bool m_fatalError = false;
    bool m_glInitialiseStarted = false;
    bool m_unknownPassReported = false;
    bool m_framesHeld = false;
    bool m_drawingScreenshot = false;
    unsigned m_width = 0;
    unsigned m_height = 0;
    int m_lastMouseX = 0;
    int m_lastMouseY = 0;
    bool m_shiftDown = false;
    bool m_dragged = false;
    SMouseData m_mouse;
    std::vector<bool> m_hidden;
    std::unique_ptr<CRenderPassManager> m_renderPassManager;
};
