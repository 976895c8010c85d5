#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

/** The error of a file larger than the reader can hold. */
constexpr int c_iMOXTFileTooLarge = -2;

/**
 * The error of a file left torn by a save in place that was cut short, which the reader may not
 * put right and whose older contents, kept beside it, it may not read either.
 */
constexpr int c_iMOXTFileTorn = -3;

/** No limit of the whole-file reads but what memory holds. */
constexpr uint64_t c_uMOXTNoReadLimit = UINT64_MAX;

/**
 * Where a whole-file read puts the bytes: asked for room for n bytes (the first bytes it held
 * stay), the start of that room, or null when it cannot hold so many (for 0 bytes, null is no
 * failure).
 */
using MOXTReadRoom = std::function<char*(size_t n)>;

/**
 * Opens path for reading when it is a regular file: the descriptor (close-on-exec, blocking
 * reads) and, in *size, the bytes the file held when opened. What it reads is whole: a file a
 * save in place left torn is put right first, and one a save of another program is writing is
 * waited for (MOXTSaveTemp::SettleForRead), so the descriptor may be that of the file's kept
 * copy. Otherwise -1, with *error set to the system's errno (EBUSY for a file still being saved),
 * c_iMOXTNotRegularFile or c_iMOXTFileTorn. size and error may be null.
 */
int MOXTOpenRegularFile(const char* path, int* error, uint64_t* size = nullptr);

/** Reads n bytes from fd into to, across interrupted and partial reads; false at an error or the end. */
bool MOXTReadFully(int fd, void* to, size_t n);

/**
 * Reads the regular file at path to its end into room, as an ordinary read does: the size the
 * file counted when opened is only the first guess, so a file that counts 0 bytes but holds text
 * (/proc) is read whole, and one that ends sooner than it counted (sysfs, or cut short while
 * read) is what it holds. At most limit bytes: a file that counts more when opened is refused
 * before any room is asked or a byte read, and one that grows past it while read is refused too,
 * both with c_iMOXTFileTooLarge and, in *size, the bytes the file has at least. On success *size
 * is the bytes read, and the room was last asked for exactly that many. Otherwise false with
 * *error set as MOXTOpenRegularFile sets it, to c_iMOXTFileTooLarge, to ENOMEM when the room
 * could not grow, or to the errno of a failed read. size and error may be null.
 */
bool MOXTReadRegularFileInto(const char* path, uint64_t limit, const MOXTReadRoom& room,
                             uint64_t* size = nullptr, int* error = nullptr);

/**
 * The whole of the regular file at path, read to its end as MOXTReadRegularFileInto reads it, at
 * most limit bytes; false with *error set (and *size, when too large) as it sets them, and bytes
 * empty, when it cannot be read.
 */
bool MOXTReadRegularFile(const char* path, std::string& bytes, int* error = nullptr,
                         uint64_t limit = c_uMOXTNoReadLimit, uint64_t* size = nullptr);

/**
 * Why a file could not be read, for a message: "not a regular file", "too large to open", what a
 * save cut short or under way made of it, or the system's text.
 */
std::string MOXTFileErrorText(int error);

/**
 * The reason for a file too large to open, with its size when known (not 0): "too large to open:
 * the file is 1.00 GiB (1073741824 bytes)", the size in bytes and in the binary unit that reads at
 * a glance, to two decimals (as Qt's formattedDataSize in the C locale writes it).
 */
std::string MOXTFileTooLargeText(uint64_t size);

/**
 * Why path cannot be read as a regular file, asked without opening it (for a message after a read
 * failed): 0 when it is one, c_iMOXTNotRegularFile, or the errno of the failed look-up.
 */
int MOXTRegularFileProblem(const char* path);

/**
 * As above, and c_iMOXTFileTooLarge, with the file's size in *size (when given), for a regular file
 * of more than limit bytes: a reader that cannot be given a limit of its own is spared the read.
 */
int MOXTRegularFileProblem(const char* path, uint64_t limit, uint64_t* size = nullptr);
