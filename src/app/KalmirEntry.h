#pragma once

class QApplication;

/**
 * The program's start, split so that the executable stays a thin main() and a
 * probe can run the same steps: KalmirPrepareProcess, before the QApplication is built,
 * catches SIGXFSZ (unless the program was started with it ignored), so that a write past a
 * shell's file-size limit, a save's or one to a standard error that is a file, fails with
 * EFBIG instead of ending the program, while the programs the window starts get the
 * signal's default back; KalmirPrepareApplication does the same (for a probe that builds
 * its application first), names the application ("Corvanta Technologies Ltd.",
 * "MOXKalmir"), sets its attributes, puts the C library's numbers back in the C locale (the
 * application object gave them the user's) and registers the resource bundles; KalmirRun
 * builds the one main window, shows it, shows the about box as a splash (unless
 * switched off), opens the start-up file of the command line, runs the event loop and
 * destroys the window, returning the event loop's result. With "--screenshot=FILE" and a scene, the run writes the scene's first
 * frame to FILE and ends: status 0 when it was written, 1 when the scene could not be shown
 * or the file not written.
 */
void KalmirPrepareProcess();
void KalmirPrepareApplication(QApplication& app);
int KalmirRun(QApplication& app);
