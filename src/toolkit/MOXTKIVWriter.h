#pragma once

#include "toolkit/MOXTModelKIVRecords.h"

#include <cstdint>
#include <cstdio>

// KIV scene file writer: items in a fixed order, each closed by its end marker,
// numbers little-endian. Absent data (null pointers) is left out item and marker.

/// Writes the whole file; false at the first write that fails.
bool WriteKIV(FILE* file, const char* optionsText, const char* historyText, const SKIVScene& scene);

/// Removes what saves of the KIV file at path left behind when their process was killed
/// (temporary files beside it no running writer owns); nothing when path is no file on disk.
void RemoveStaleKIVSaveFiles(const char* path);

/// Writes one channel block for count elements; ownsData: the data itself, otherwise
/// the channel's offset inside the interleaved buffer.
bool WriteCKIVData(FILE* file, uint32_t tag, const CKIVData& channel, uint32_t count, bool ownsData);
