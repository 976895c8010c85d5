#pragma once

/**
 * Registers the program's own resource bundle (icons under :/MOXKalmir/Icons/,
 * the program icon and the about-box banner under :/MOXKalmir/). A static
 * library's resources are only reachable after this; calling it again is harmless.
 */
void MOXRegisterKalmirResources();
