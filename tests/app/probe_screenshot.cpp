// A screenshot run of the program through its own start (KalmirPrepareApplication,
// KalmirRun) that reports how often the scene was drawn: when the run closes its main
// window, right after reading the frame back, it prints the passes the view's renderer
// has drawn ("passes_drawn") beside the passes of one frame ("frame_passes"), the
// passes drawn before the view's first paint on screen ("drawn_before_shown") and the
// view's size ("view") and the bytes then allocated from the C heap ("heap_MB"); at the
// end the run's status ("status").

#include "app/KalmirController.h"
#include "app/KalmirEntry.h"
#include "app/MOXKalmirWindow.h"
#include "engine/CAPIRenderer.h"
#include "engine/CRenderPassManager.h"
#include "panels/CScenePanel.h"

#include <QApplication>
#include <QEvent>

#include <cstdio>
#include <malloc.h>

namespace
{
unsigned long long PassesDrawn(const CScenePanel* view)
{
    const CRenderPassManager* passes = view ? view->GetRenderPassManager() : nullptr;
    return passes && passes->GetRenderer() ? passes->GetRenderer()->PassesDrawn() : 0;
}

class CDrawWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        KalmirController* controller = KalmirController::GetController();
        CScenePanel* view = controller ? controller->GetMainScenePanel() : nullptr;
        if (event->type() == QEvent::Paint && watched == view && !m_shown)
        {
            m_shown = true;
            std::printf("drawn_before_shown=%llu\n", PassesDrawn(view));
        }
        if (event->type() == QEvent::Close && qobject_cast<MOXKalmirWindow*>(watched) && !m_closed)
        {
            m_closed = true;
            std::printf("passes_drawn=%llu\n", PassesDrawn(view));
            if (view && view->GetRenderPassManager())
                std::printf("frame_passes=%zu\n", view->GetRenderPassManager()->GetRenderPasses().size());
            if (view)
                std::printf("view=%dx%d\n", view->width(), view->height());
            const struct mallinfo2 heap = mallinfo2();
            std::printf("heap_MB=%.1f\n", static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0));
        }
        return false;
    }

private:
    bool m_shown = false;
    bool m_closed = false;
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    CDrawWatch watch;
    app.installEventFilter(&watch);
    KalmirPrepareApplication(app);
    const int status = KalmirRun(app);
    std::printf("status=%d\n", status);
    return status;
}
