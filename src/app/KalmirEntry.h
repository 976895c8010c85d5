#pragma once

class QApplication;

/**
 * The program's start, split so that the executable stays a thin main() and a
 * probe can run the same steps: KalmirPrepareApplication names the application
 * ("Corvanta Technologies Ltd.", "MOXKalmir"), sets its attributes, registers
 * the resource bundles and catches SIGXFSZ (unless the program was started with it
 * ignored), so that a write past a shell's file-size limit is a save that fails with
 * EFBIG instead of the end of the program, while the programs the window starts get the
 * signal's default back; KalmirRun builds the one main window, shows it, shows the
 * about box as a splash (unless switched off), opens the start-up file of the
 * command line, runs the event loop and destroys the window, returning the event
 * loop's result. With "--screenshot=FILE" and a scene, the run writes the scene's first
 * frame to FILE and ends: status 0 when it was written, 1 when the scene could not be shown
 * or the file not written.
 */
void KalmirPrepareApplication(QApplication& app);
int KalmirRun(QApplication& app);
