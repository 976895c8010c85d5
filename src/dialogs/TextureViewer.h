#pragma once

#include "toolkit/MOXTArray.h"
#include "toolkit/MOXTString.h"
#include "toolkit/MOXTVector.h"

#include <QGLWidget>
#include <QtCore/QString>

#include <memory>

class CAPIRenderer;
class CMOXTglExt;
class CTexture;
class CTextureManager;
class IEngineSettings;

/**
 * Draws one texture of the scene view's texture manager centred on black at one of four zoom
 * levels, through a renderer of its own on a GL context that shares objects with the scene
 * view. An image larger than the viewer can be dragged until an edge reaches the viewer's
 * border; the wheel steps the zoom. The viewer keeps only the texture's file name and looks
 * the texture up at every paint, so it never draws one the engine has released: while none of
 * that name is loaded it shows black, and a texture loaded again under the name is shown at
 * its new size. GUI thread only.
 */
class CTextureViewer : public QGLWidget
{
    Q_OBJECT

public:
    /** texture may be null (the viewer stays black); shareWidget is the scene view. */
    CTextureViewer(const CTexture* texture, QGLWidget* shareWidget, QWidget* parent = nullptr);
    ~CTextureViewer() override;

    /** "100%", "150%", "200%", "300%", by zoom index. */
    const CMOXTArray<QString>& ZoomLevels() const { return m_zoomLabels; }
    /** The file name of the texture shown (a render target's name). */
    const CMOXTString& TextureName() const { return m_textureName; }
    /** Writes what the viewer shows (zoom, pan and black border, at the viewer's size) to an
     *  image file in the format its suffix names; false when it cannot be written. A file
     *  already there stays as it was until the new one is whole. */
    bool SaveTextureAs(const QString& fileName);
    /** As SaveTextureAs, with the reason of a failure in error. */
    bool SaveTextureAs(const QString& fileName, QString& error);

    int ZoomIndex() const { return m_zoomIndex; }
    float PanX() const { return m_panX; }
    float PanY() const { return m_panY; }
    /** Whether the drag cursor shows (the zoomed image is larger than the viewer). */
    bool PanCursorShown() const { return m_cursorState == 1; }

    QSize minimumSizeHint() const override { return QSize(512, 512); }

signals:
    void TextureSizeChanged(int width, int height);
    void ZoomLevelChanged(int index);

public slots:
    /** Looks the texture up again and repaints now. */
    void OnRefresh();
    /** Sets the zoom index (0 to 3), centres the image and repaints now. */
    void OnZoom(int iIdx);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    /** The loaded texture of the kept name, or null; manager keeps the manager alive meanwhile. */
    const CTexture* FindTexture(std::shared_ptr<CTextureManager>& manager) const;
    void CreateRenderer();
    void SetPanCursor();
    void ResetCursor();

    std::unique_ptr<CAPIRenderer> m_renderer;
    int m_reportedWidth = -1;
    int m_reportedHeight = -1;
    int m_viewportWidth = 0;
    int m_viewportHeight = 0;
    std::shared_ptr<IEngineSettings> m_settings;
    CMOXTString m_textureName;
    CMOXTglExt* m_context = nullptr;
    bool m_initialised = false;
    int m_zoomIndex = 0;
    bool m_buttonDown = false;
    float m_lastX = 0;
    float m_lastY = 0;
    float m_panX = 0;
    float m_panY = 0;
    MOXTMat4 m_projection;
    CMOXTArray<QString> m_zoomLabels;
    int m_cursorState = 0;
};
