// The peer: a bare Qt program with one OpenGL widget of the main window's size,
// printing the time of its first painted frame (the first paintGL has been
// composed and flushed when the event queued from it runs). Then it quits.

#include "FirstFrameClock.h"

#include <QApplication>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTimer>

namespace
{
class CBareView : public QOpenGLWidget, protected QOpenGLFunctions
{
protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
    void paintGL() override
    {
        glClearColor(0.2f, 0.3f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (!m_painted)
        {
            m_painted = true;
            QTimer::singleShot(0,
                               []
                               {
                                   PrintFirstFrame();
                                   QApplication::quit();
                               });
        }
    }

private:
    bool m_painted = false;
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    CBareView view;
    view.resize(1099, 893);
    view.show();
    return app.exec();
}
