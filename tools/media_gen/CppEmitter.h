#pragma once

#include "media_gen/MediaSet.h"

#include <string>
#include <vector>

/**
 * Writes the built-in files as C++ sources into folder: MediaFileNN.cpp with the bytes
 * of file NN as a constant array (followed by a zero byte that the file does not
 * count), and MediaRegistry.cpp, whose static objects register the files in the given
 * order. Throws std::runtime_error when a source cannot be written.
 */
void EmitMediaSources(const std::vector<SMediaFile>& files, const std::string& folder);
