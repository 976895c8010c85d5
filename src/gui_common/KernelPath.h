#pragma once

#include <QString>

/**
 * The path made absolute as the kernel takes it, for a file the program keeps for later (a
 * save, an editor tab): a relative path is put after the current folder as it is now, and the
 * result is never tidied as text, so ".." after a folder that is a symbolic link still names the
 * parent of the folder the link leads to. An empty or absolute path, or one given while the
 * current folder cannot be told (deleted meanwhile), is returned as it is.
 */
QString KernelPath(const QString& path);
