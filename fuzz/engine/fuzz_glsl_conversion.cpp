// Shader text arrives in JEX files from anywhere. The GL ES to desktop conversion must take
// any bytes, keep the length and the line breaks of the text it blanks, and grow a version
// line by no more than the map allows.
#include "engine/GLSLES2GLSL.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* source = text.c_str(); // stops at the first NUL, as the loaders do
    const size_t length = std::strlen(source);

    char* stripped = RemoveOGLESModifiersForOGL(source);
    if (!stripped || std::strlen(stripped) != length)
        abort();
    for (size_t i = 0; i < length; ++i)
        if (stripped[i] != source[i] && (stripped[i] != ' ' || source[i] == '\n' || source[i] == '\r'))
            abort();

    char* versioned = ConvertOGLESVersionForOGL(stripped);
    if (!versioned || std::strlen(versioned) > length + 2)
        abort();

    std::string copy(source, length);
    BlankComments(&copy[0], true);
    if (copy.size() != length)
        abort();
    GLSLES2GLSL_SourceVersion(source);

    std::free(versioned);
    std::free(stripped);
    return 0;
}
