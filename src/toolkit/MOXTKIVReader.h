#pragma once

#include "toolkit/MOXTKIVSource.h"
#include "toolkit/MOXTModelKIV.h"

#include <cstddef>
#include <cstdint>

// KIV scene file reader. A KIV file is a sequence of little-endian items: a 32-bit
// tag, a 32-bit length and the payload; blocks are items of length 0 whose content
// runs up to their end marker (tag | 0x80000000, length 0). Files come from outside,
// so every read is bounded by the data and a scene is checked for consistency
// (counts, indices, sizes, parent chains) before it is handed to the runtime.

/**
 * Top-level parse into the model. With either text buffer non-null only the wanted
 * texts are read (text mode) and the scene is skipped. Returns 0 on success, 1 on
 * failure; a failed read frees what it allocated and leaves the model without caches.
 */
int ReadFromSourceStream(CMOXTModelKIV* model, CSource& source, char* optionsText,
                         size_t optionsTextLength, char* historyText, size_t historyTextLength);

/**
 * Parses the content of a scene block (after the 1001 item head, up to and including
 * its end marker) into a cleared scene record. On failure everything the parse
 * allocated is freed again and the record is left cleared.
 */
bool ReadScene(SKIVScene& scene, CSource& source);

/// Parses the content of one channel block opened by tag. ownsData: 9003 carries the
/// data itself; otherwise it carries the channel's offset inside the interleaved buffer.
bool ReadCKIVData(CKIVData& channel, CSource& source, uint32_t tag, bool ownsData);

/// Converts one channel inside an interleaved buffer from little-endian to host order.
void MOXTFixInterleavedEndiannessUsingCKIVData(uint8_t* interleaved, CKIVData& channel, uint32_t numVertices);

/// The host byte order.
bool MOXTIsLittleEndian();
