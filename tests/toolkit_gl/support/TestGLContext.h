#pragma once

#include <memory>
#include <string>

class QOffscreenSurface;
class QOpenGLContext;

// A current compatibility-profile GL context on an offscreen surface (a core profile
// would report no extension string). Creates the GUI application object on first use.
class CTestGLContext
{
public:
    CTestGLContext();
    ~CTestGLContext();

    /// Empty when the context is current; otherwise why it could not be made.
    const std::string& Failure() const { return m_failure; }

private:
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    std::string m_failure;
};
