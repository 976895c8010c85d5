#pragma once

#include <cstdint>

namespace mox
{

/// The open of a regular file for reading: a descriptor (close-on-exec, blocking
/// reads) or -1 with *error set; size, when given, gets the bytes the file holds.
/// Same form as the toolkit's MOXTOpenRegularFile, which the program installs, so
/// an effect file is read whole where a save of it was cut short. Without it the
/// reader opens the file itself.
using RegularFileOpener = int (*)(const char* path, int* error, uint64_t* size);

/// Installs the open that a file stream opened for reading goes through.
void SetRegularFileOpener(RegularFileOpener opener);
/// The installed open, or null.
RegularFileOpener GetRegularFileOpener();

} // namespace mox
