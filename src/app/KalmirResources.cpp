#include "app/KalmirResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitKalmirResources()
{
    Q_INIT_RESOURCE(MOXKalmir);
}

void MOXRegisterKalmirResources()
{
    static const bool registered = (InitKalmirResources(), true);
    (void)registered;
}
