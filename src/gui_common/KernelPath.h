#pragma once

#include "toolkit/MOXTKernelPath.h"

#include <QString>

/**
 * The path made absolute and tidied as the kernel takes it (`MOXTKernelPath`), for a path the
 * user gives or the program keeps for later (a scene, a save, an editor tab): a relative path is
 * put after the current folder as it is now, "." components go, and ".." goes only as the kernel
 * resolves it, so ".." after a folder that is a symbolic link names the parent of the folder the
 * link leads to. An empty path, a Qt resource path (":/…"), or a relative path given while the
 * current folder cannot be told (deleted meanwhile), is returned as it is.
 */
QString KernelPath(const QString& path);

/** MOXTFileIdentity of a path already tidied by KernelPath: the kernel is asked once. A Qt
 *  resource path (":/…") is no file of the kernel's and is known by its text alone. */
SMOXTFileIdentity FileIdentity(const QString& path);
