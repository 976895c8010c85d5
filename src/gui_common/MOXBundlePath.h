#pragma once

#include <QtCore/QString>

/**
 * The folder of the running application bundle, beside whose "Contents/MacOS"
 * and "Contents/Resources" subfolders the update tool, its settings and the
 * documents live. Derived from the executable's folder: when that folder is
 * "<bundle>/Contents/MacOS" the bundle is two levels up, otherwise the
 * executable's folder itself is the bundle. Empty without an application object.
 */
QString MOXApplicationBundlePath();

/** Replaces the derived folder (for tests and relocated installs); an empty path restores it. */
void MOXSetApplicationBundlePath(const QString& path);
