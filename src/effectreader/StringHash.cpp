/*
 * Hashes a std::string over its full size, so embedded zero bytes count too.
 */
#include "effectreader/StringHash.h"

#include <cstring>

namespace mox
{

StringHash::StringHash(const std::string& s) : text(s), hash(fnv1(s.data(), s.size())) {}

} // namespace mox
