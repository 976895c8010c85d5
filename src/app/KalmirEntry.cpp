#include "app/KalmirEntry.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/KalmirResources.h"
#include "app/MOXKalmirWindow.h"
#include "gui_common/CommonGUIResources.h"

#include <QApplication>

#include <clocale>
#include <csignal>

namespace
{
// Does nothing: being caught is what turns a write past the file-size limit into a failed write.
void NoteWritePastSizeLimit(int) {}

// A write past the file-size limit a shell set (`ulimit -f`) raises SIGXFSZ, whose default ends
// the program with every unsaved tab and no word; caught, the write fails with EFBIG and the save
// that made it says so. A handler rather than ignoring it: exec sets a caught signal back to its
// default, so the compilers and openers the window starts meet the limit as any program their
// shell started would, where an ignored signal would be inherited. A program started with the
// signal already ignored keeps it so, and hands that on as it was given.
void CatchWritesPastSizeLimit()
{
    struct sigaction current = {};
    if (sigaction(SIGXFSZ, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
        current.sa_handler != SIG_DFL)
        return;
    struct sigaction caught = {};
    caught.sa_handler = NoteWritePastSizeLimit;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &caught, nullptr);
}
} // namespace

void KalmirPrepareProcess()
{
    CatchWritesPastSizeLimit();
}

void KalmirPrepareApplication(QApplication& app)
{
    KalmirPrepareProcess();
    // The application object has taken the user's locale for the C library; numbers in files,
    // driver texts, compiler output and everything the window writes keep their decimal point,
    // so the C library's number conversions stay in the C locale. Text and collation keep the
    // user's.
    std::setlocale(LC_NUMERIC, "C");
    app.setOrganizationName(QStringLiteral("Corvanta Technologies Ltd."));
    app.setApplicationName(QStringLiteral("MOXKalmir"));
    app.setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    MOXRegisterCommonGUIResources();
    MOXRegisterKalmirResources();
}

int KalmirRun(QApplication& app)
{
    MOXKalmirWindow window(nullptr, Qt::WindowFlags());
    window.show();
    window.ShowAboutDialog(false);
    const bool opened = window.DoStartupOpenFile();
    KalmirController* controller = KalmirController::GetController();
    // A screenshot run writes the first frame of its scene and ends; a scene that cannot be
    // shown ends it at once, with a failure status.
    if (!controller->GetScreenshot() || controller->GetScreenshotFileName().isEmpty())
        return app.exec();
    if (!opened || !controller->GetMainScenePanel())
    {
        // A failed open has given its reason; a run that had nothing to open gives it here.
        if (opened)
        {
            const std::string file = controller->GetKalmirData()->GetKivFilename();
            KalmirController::ReportScreenshotFailure(
                QStringLiteral("No KIV scene to take the screenshot of") +
                (file.empty() ? QString() : QStringLiteral(": ") + QString::fromStdString(file)));
        }
        return 1;
    }
    const int status = app.exec();
    return status != 0 ? status : controller->ScreenshotExitStatus();
}
