#pragma once

#include "toolkit/MOXTString.h"

#include <cstdint>

namespace KalmirUtils
{

/// The file's modification time at the file system's full resolution (nanoseconds since the
/// epoch), so two saves within one second differ. The file is the one a load opens by that
/// name (MOXTResolveFolderSeparators). Only compare stamps for equality. Throws
/// std::runtime_error "Cannot open file: <path>" when the file cannot be examined.
uint64_t GetFileStamp(const CMOXTString& path);

} // namespace KalmirUtils
