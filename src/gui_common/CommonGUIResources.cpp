/*
 * Makes the compiled-in resources reachable; Q_INIT_RESOURCE must stay outside any namespace.
 */
#include "gui_common/CommonGUIResources.h"

#include <QtCore/QDir>

void MOXRegisterCommonGUIResources()
{
    Q_INIT_RESOURCE(CommonGUIElements);
}
