#pragma once

#include "toolkit/MOXTModelKIVRecords.h"

#include <cstdint>
#include <cstdio>

// KIV scene file writer: items in a fixed order, each closed by its end marker,
// numbers little-endian. Absent data (null pointers) is left out item and marker.

/// Writes the whole file; false at the first write that fails.
bool WriteKIV(FILE* file, const char* optionsText, const char* historyText, const SKIVScene& scene);

/// Puts right what saves of the KIV file at path left behind when their process was killed (a
/// file torn by a write in place goes back to its kept copy, said in MOXTSaveTemp::TakeNotes) and
/// removes their temporary files; nothing when path is no file on disk. Run before the file is read.
void RemoveStaleKIVSaveFiles(const char* path);

/// Writes one channel block for count elements; ownsData: the data itself, otherwise
/// the channel's offset inside the interleaved buffer.
bool WriteCKIVData(FILE* file, uint32_t tag, const CKIVData& channel, uint32_t count, bool ownsData);
