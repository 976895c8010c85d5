#include "engine/COutputController.h"

COutputController* COutputControllerNull::Instance()
{
    static COutputControllerNull instance;
    return &instance;
}
