#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/**
 * Reading a file that a user, a scene or an effect names. Such a name may lead to a named pipe,
 * a device or a folder: opening a pipe for reading waits until something writes into it, and a
 * device such as /dev/zero never ends. These functions open only regular files, and never wait
 * to find out: the open itself does not block, and the kind of file is asked of what was opened,
 * so nothing can be swapped in between a check and the open.
 */

/** The error of a name that leads to something other than a regular file. */
constexpr int c_iMOXTNotRegularFile = -1;

/**
 * Opens path for reading when it is a regular file: the descriptor (close-on-exec, blocking
 * reads) and, in *size, the bytes the file held when opened. Otherwise -1, with *error set to
 * the system's errno or c_iMOXTNotRegularFile. size and error may be null.
 */
int MOXTOpenRegularFile(const char* path, int* error, uint64_t* size = nullptr);

/** Reads n bytes from fd into to, across interrupted and partial reads; false at an error or the end. */
bool MOXTReadFully(int fd, void* to, size_t n);

/**
 * The whole of the regular file at path, as many bytes as it held when opened; false with *error
 * set (as MOXTOpenRegularFile sets it, or the errno of a failed read) when it cannot be read.
 */
bool MOXTReadRegularFile(const char* path, std::string& bytes, int* error = nullptr);

/** Why a file could not be read, for a message: "not a regular file" or the system's text. */
std::string MOXTFileErrorText(int error);

/**
 * Why path cannot be read as a regular file, asked without opening it (for a message after a read
 * failed): 0 when it is one, c_iMOXTNotRegularFile, or the errno of the failed look-up.
 */
int MOXTRegularFileProblem(const char* path);
