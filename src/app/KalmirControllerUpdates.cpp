#include "app/KalmirController.h"

// The update dispatch reaches the trees, the texture viewers and the view, which
// are not built yet; until they are, an update has nothing to refresh.

void KalmirController::HandleUpdate(unsigned) {}
