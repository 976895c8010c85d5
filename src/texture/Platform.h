#pragma once

#include <cstdio>
#include <fstream>

/// A file stream opened on path with mode; its fail state is set when the file
/// cannot be opened. Opened for reading only, it opens only a regular file: a
/// folder, pipe or device fails at once, never waited on.
std::fstream MOXfstream(const char* path, std::ios_base::openmode mode);
/// The C library's file handle for path and mode, or null. Mode "r" or "rb"
/// opens only a regular file, as MOXfstream does.
std::FILE* MOXfopen(const char* path, const char* mode);

namespace platform
{
/// Whether the process runs detached from its starter; it never is.
bool ProcessDetached();
} // namespace platform
