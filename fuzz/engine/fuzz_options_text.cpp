// Exporter options arrive as text inside KIV files and C headers written by
// other tools; the text form must take anything without a fault, and whatever
// it accepted must survive its own round trip.
#include "engine/COptions.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    COptions options;
    options.SetFromString(text);

    COptions again;
    again.SetFromString(options.ToString());
    if (again.ToString() != options.ToString())
        abort();
    return 0;
}
