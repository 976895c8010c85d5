/*
 * Creates capabilities that report shader support, so CEffect's factories choose shader effects.
 */
#include "engine/C3DCapabilities.h"

C3DCapabilities* C3DCapabilities::Null()
{
    return new CNull3DCapabilities();
}
