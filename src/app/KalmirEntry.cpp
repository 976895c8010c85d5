#include "app/KalmirEntry.h"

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
    window.DoStartupOpenFile();
    return app.exec();
}
