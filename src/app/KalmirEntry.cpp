#include "app/KalmirEntry.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/KalmirResources.h"
#include "app/MOXKalmirWindow.h"
#include "gui_common/CommonGUIResources.h"

#include <QApplication>

void KalmirPrepareApplication(QApplication& app)
{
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
