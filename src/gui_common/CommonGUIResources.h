#pragma once

/**
 * Registers the shared GUI library's resource bundle ("CommonGUIElements":
 * images under :/CommonGUIElements/). A static library's resources are only
 * reachable after this; calling it more than once is harmless.
 */
void MOXRegisterCommonGUIResources();
