#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

/**
 * The whole of the regular file at path, read to its end (toolkit/MOXTRegularFile.h): a file that
 * counts no bytes but holds some, or fewer than it counts, is what it holds. A folder, pipe or
 * device under the name is refused at once and never waited on, and so is a file larger than
 * limit (or than a QByteArray holds, whichever is less), before a byte of it is read. Memory that
 * cannot be had for the bytes is a failure (ENOMEM), never an exception. On failure false, with
 * *reason (when given) "Not a regular file", the too-large text with the file's size, or the
 * system's text, and *error (when given) the toolkit's error.
 */
bool ReadRegularFile(const QString& path, QByteArray* bytes, QString* reason = nullptr, int* error = nullptr,
                     uint64_t limit = UINT64_MAX);

/** The most bytes ReadRegularFile ever reads: what a QByteArray holds. */
uint64_t RegularFileReadLimit();

/** The reason ReadRegularFile gives for an error of toolkit/MOXTRegularFile.h. */
QString RegularFileErrorText(int error);

/**
 * The reason for a file too large to open, with its size (in bytes, and in a unit to read at a
 * glance) when known, i.e. not 0.
 */
QString RegularFileTooLargeText(uint64_t size);
