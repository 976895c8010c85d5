/*
 * Builds an offscreen GL 2.1 context in steps that depend on one another and keeps the reason for
 * the first failure as text instead of throwing.
 */
#include "TestGLContext.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <GL/gl.h>

namespace
{
void EnsureApplication()
{
    if (QGuiApplication::instance() != nullptr)
        return;
    // Qt refers to argc and argv for as long as the application object lives, hence the static
    // storage.
    static int argc = 1;
    static char name[] = "toolkit_gl_test";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends; Mesa and Qt keep their own process-wide state anyway.
    new QGuiApplication(argc, argv);
}
} // namespace

CTestGLContext::CTestGLContext()
{
    EnsureApplication();
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);

    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->setFormat(format);
    m_surface->create();
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(format);
    // Each step is tried only when those before it succeeded, so the message names the first
    // failure.
    if (!m_surface->isValid())
        m_failure = "no offscreen surface";
    else if (!m_context->create())
        m_failure = "no GL context";
    else if (!m_context->makeCurrent(m_surface.get()))
        m_failure = "cannot make the GL context current";
    else if (glGetString(GL_EXTENSIONS) == nullptr)
        m_failure = "the context has no extension string";
}

CTestGLContext::~CTestGLContext()
{
    // Release the context while its surface still exists.
    if (m_context)
        m_context->doneCurrent();
}
