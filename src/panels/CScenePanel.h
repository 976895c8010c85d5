#pragma once

#include "engine/CEffectManager.h"
#include "engine/SCamera.h"
#include "engine/SMouseData.h"
#include "toolkit/MOXTGeometry.h"

#include <QGLWidget>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class CEffectManager;
class CRenderPassManager;
class CScene;
class IEngineHost;
class IEngineSettings;
struct SUniformDesc;
template <typename T> class CMOXTArray;

/**
 * The OpenGL view of the open scene. Owns the render-pass manager, the view camera, the mouse
 * state handed to the effects and one hidden flag per scene object. The scene and the host
 * (output channel, settings, update dispatch) are not owned and must outlive the view. The
 * GUI thread only; every GL call runs with the view's own context current.
 */
class CScenePanel : public QGLWidget
{
    Q_OBJECT

public:
    /** What OnUpdate does: repaint, reload the effects, or build a new renderer. */
    enum EAction
    {
        eRepaint = 0,
        eReloadEffects = 1,
        eRecreateRenderer = 2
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
    const SCamera& GetCamera() const { return m_camera; }
    void SetCamera(const SCamera& camera) { m_camera = camera; }
    /** Which camera drives the view: a scene camera index, -1 the free camera, -2 the one
     *  that follows the selection. Only stores the number. */
    void SetCameraNumber(int number) { m_camera.number = number; }
    const SMouseData& GetMouseData() const { return m_mouse; }
    const std::vector<bool>& GetHidden() const { return m_hidden; }

    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

protected:
    void paintEvent(QPaintEvent* event) override;

signals:
    void Initialized();
    void FailedToInitialize();
    void CameraNullified();
    /** The toolkit painted the view on screen with a renderer. */
    void FramePainted();

public slots:
    void OnUpdate(int eAction);
    /** Draws a frame and writes it to file (the format follows its suffix); false when the
     *  view cannot draw or the file cannot be written. */
    bool SaveScreenshot(const QString& file);
    void OnZoomAll() { ZoomAll(); }
    // Navigation, picking, hiding and the numbered screenshots come with the view's
    // navigation; the window already connects its actions to them.
    void SaveScreenshot() {}
    void OnZoomSelected() {}
    void OnCentreSelected() {}
    void OnHideAll() {}
    void OnHideSelected() {}
    void OnHideUnSelected() {}
    void OnUnhideSelected() {}
    void OnUnhideAll() {}
    void OnRotateSelected(bool) {}

private:
    void ReportRendererError(const QString& text);
    void UpdatePassCameras();
    void DestroyRenderer();

    CScene* m_scene;
    IEngineHost& m_host;
    std::shared_ptr<IEngineSettings> m_settings;
    SCamera m_camera;
    bool m_rendererReady = false;
    bool m_initialised = false;
    bool m_fatalError = false;
    bool m_glInitialiseStarted = false;
    bool m_unknownPassReported = false;
    unsigned m_width = 0;
    unsigned m_height = 0;
    SMouseData m_mouse;
    std::vector<bool> m_hidden;
    std::unique_ptr<CRenderPassManager> m_renderPassManager;
};
