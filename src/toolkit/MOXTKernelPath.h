#pragma once

#include <string>

/**
 * The current folder as the kernel has it (getcwd), or an empty string when it cannot be told
 * (deleted meanwhile, or a path longer than 1 MiB).
 */
std::string MOXTCurrentFolder();

/**
 * The path made absolute as the kernel takes it, for a path the program keeps for later (a save,
 * an editor tab, a shader file handed to a compiler): a relative path is put after the current
 * folder as it is now, and the result is never tidied as text, so ".." after a folder that is a
 * symbolic link still names the parent of the folder the link leads to. An empty or absolute
 * path, or one given while the current folder cannot be told, is returned as it is.
 */
std::string MOXTKernelPath(const std::string& path);
