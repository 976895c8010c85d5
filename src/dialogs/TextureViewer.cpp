/*
 * Paints a texture, found again by name at each paint, through a renderer created when the GL
 * context is initialised. Mouse and wheel handlers change only the zoom index and the pan offset,
 * then call updateGL, so paintGL is where the picture, the cursor and the reported size are
 * brought up to date. The cursor state paintGL leaves behind decides in turn whether the next
 * mouse move pans. Texture size and wheel zoom go out as signals for the surrounding window to
 * follow.
 */
#include "dialogs/TextureViewer.h"

#include "dialogs/TextureViewerMaths.h"

#include "engine/COGLRenderer.h"
#include "engine/CTexture.h"
#include "engine/CTextureManager.h"
#include "engine/IEngineHost.h"
#include "gui_common/WholeFileWrite.h"

#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtGui/QWheelEvent>

#include <algorithm>
#include <cmath>

namespace
{
const char* const c_panCursorImage = ":/MOXKalmir/Icons/Pan_16.png";
const char* const c_zoomLabels[c_zoomLevelCount] = {"100%", "150%", "200%", "300%"};

// A viewer one pixel wide or high still gets a finite projection.
float Half(int extent)
{
    // The division is whole: 801 gives 400, and 1 gives 0, which is raised to 1.
    return float(std::max(1, extent / 2));
}
} // namespace

CTextureViewer::CTextureViewer(const CTexture* texture, QGLWidget* shareWidget, QWidget* parent)
    : QGLWidget(parent, shareWidget), m_settings(IEngineHost::Get().GetEngineSettings()),
      m_textureName(texture ? texture->GetFilename() : CMOXTString())
{
    m_projection = TextureViewerProjection(1.0f, 1.0f);
    m_zoomLabels.SetCapacity(c_zoomLevelCount);
    for (const char* label : c_zoomLabels)
        m_zoomLabels.AddLast(QString::fromLatin1(label));
}

CTextureViewer::~CTextureViewer()
{
    // There is no renderer if the GL context was never initialised. Otherwise it is destroyed
    // here, with this viewer's context current, so that whatever GL objects it frees are freed in
    // the context it was set up in; left to the members' destruction, another context might be
    // current.
    if (m_renderer)
    {
        makeCurrent();
        m_renderer.reset();
    }
}

const CTexture* CTextureViewer::FindTexture(std::shared_ptr<CTextureManager>& manager) const
{
    manager = IEngineHost::Get().GetTextureManager();
    // A viewer built with a null texture has an empty name and never asks the manager.
    if (!manager || m_textureName.length() == 0)
        return nullptr;
    return manager->Find(m_textureName);
}

void CTextureViewer::OnRefresh()
{
    updateGL();
}

void CTextureViewer::OnZoom(int iIdx)
{
    // An index outside the table is clamped, so -1 gives 100% and 7 gives 300%. No
    // ZoomLevelChanged is emitted here, which keeps a combo box connected both ways from looping.
    m_zoomIndex = std::min(std::max(iIdx, 0), c_zoomLevelCount - 1);
    m_panX = 0;
    m_panY = 0;
    updateGL();
}

bool CTextureViewer::SaveTextureAs(const QString& fileName)
{
    QString error;
    return SaveTextureAs(fileName, error);
}

bool CTextureViewer::SaveTextureAs(const QString& fileName, QString& error)
{
    // Draw into the back buffer and read that, so the image is the frame as shown now.
    makeCurrent();
    paintGL();
    return WholeFileWrite::WriteImage(fileName, grabFrameBuffer(true), error);
}

void CTextureViewer::mousePressEvent(QMouseEvent* event)
{
    m_buttonDown = true;
    m_lastX = float(std::lround(event->localPos().x()));
    m_lastY = float(std::lround(event->localPos().y()));
}

void CTextureViewer::mouseReleaseEvent(QMouseEvent*)
{
    m_buttonDown = false;
}

void CTextureViewer::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_buttonDown)
        return;
    const float x = float(event->localPos().x()), y = float(event->localPos().y());
    // State 1 is set by paintGL when the zoomed image is larger than the viewer; an image that
    // fits cannot be dragged.
    if (m_cursorState == 1)
    {
        std::shared_ptr<CTextureManager> manager;
        if (const CTexture* texture = FindTexture(manager))
        {
            // The movement since the last event is passed on with the zoom, the texture's unzoomed
            // size and the projection of the last resize or paint; the result replaces the pan
            // offset.
            const STextureViewerPan pan =
                PanTextureViewer({m_panX, m_panY}, x - m_lastX, y - m_lastY, c_fZoomLevels[m_zoomIndex],
                                 int(texture->GetWidth()), int(texture->GetHeight()), m_projection);
            m_panX = pan.x;
            m_panY = pan.y;
        }
    }
    // Updated even when nothing was panned, so a drag that becomes possible midway starts from the
    // pointer's present place without a jump.
    m_lastX = x;
    m_lastY = y;
    updateGL();
}

void CTextureViewer::wheelEvent(QWheelEvent* event)
{
    // A sideways wheel counts as the wheel, as its only delta.
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (delta >= 0)
        m_zoomIndex = std::min(m_zoomIndex + 1, c_zoomLevelCount - 1);
    else
    {
        // Zooming out centres the image, since an offset allowed at the larger size may be too far
        // for the smaller one.
        m_zoomIndex = std::max(m_zoomIndex - 1, 0);
        m_panX = 0;
        m_panY = 0;
    }
    emit ZoomLevelChanged(m_zoomIndex);
    updateGL();
}

void CTextureViewer::initializeGL()
{
    CreateRenderer();
}

void CTextureViewer::CreateRenderer()
{
    IEngineHost& host = IEngineHost::Get();
    auto renderer = std::make_unique<COGLRenderer>(host.GetScene(), m_settings, host.GetOutputController());
    m_context = renderer->APIInit(m_settings && m_settings->GetAntialiasing(), nullptr);
    m_renderer = std::move(renderer);
    m_initialised = true;
}

void CTextureViewer::resizeGL(int width, int height)
{
    m_viewportWidth = width;
    m_viewportHeight = height;
    m_projection = TextureViewerProjection(std::max(1.0f, width / 2.0f), std::max(1.0f, height / 2.0f));
}

void CTextureViewer::paintGL()
{
    std::shared_ptr<CTextureManager> manager;
    const CTexture* texture = FindTexture(manager);
    const int width = texture ? int(texture->GetWidth()) : 0;
    const int height = texture ? int(texture->GetHeight()) : 0;
    // The reported size stays while the texture is missing, so one that returns at the same size
    // keeps its pan and emits no signal. The first report, when the width is still -1, leaves the
    // pan alone.
    if (texture && (width != m_reportedWidth || height != m_reportedHeight))
    {
        // An offset that suited the old size may leave the new image off the viewer.
        if (m_reportedWidth >= 0)
            m_panX = m_panY = 0;
        m_reportedWidth = width;
        m_reportedHeight = height;
        emit TextureSizeChanged(width, height);
    }
    if (!m_initialised)
        return;

    m_projection = TextureViewerProjection(Half(m_viewportWidth), Half(m_viewportHeight));
    const float zoom = c_fZoomLevels[m_zoomIndex];
    m_renderer->InitRender(m_viewportWidth, m_viewportHeight, -1);
    m_renderer->Clear(0.0f, 0.0f, 0.0f);

    // One side is enough: 512 pixels at 150% need 768, which overflows a viewer 700 wide whatever
    // the height. A missing texture has size 0, so it never overflows and the pan cursor is taken
    // away.
    const bool overflows =
        float(width) * zoom > float(m_viewportWidth) || float(height) * zoom > float(m_viewportHeight);
    if (overflows && m_cursorState != 1)
        SetPanCursor();
    else if (!overflows && m_cursorState != 0)
        ResetCursor();
    // The clear has already been done, so without a texture the frame is black.
    if (!texture)
        return;

    // The quad is placed about the origin before zoom and pan apply: a texture 256 by 128 starts
    // at -128, -64.
    const MOXTMat4 model = TextureViewerModel(zoom, m_panX, m_panY);
    m_renderer->DrawScreenAlignedQuad(texture, -(width / 2), -(height / 2), width, height, model,
                                      m_projection);
}

void CTextureViewer::SetPanCursor()
{
    const QPixmap image(QString::fromLatin1(c_panCursorImage));
    if (image.isNull())
        setCursor(Qt::OpenHandCursor); // the program's images are not linked in (tools, tests)
    else
        setCursor(QCursor(image, image.width() / 2, image.height() / 2));
    m_cursorState = 1;
}

void CTextureViewer::ResetCursor()
{
    unsetCursor();
    m_cursorState = 0;
}
