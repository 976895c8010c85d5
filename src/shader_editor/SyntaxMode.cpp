/*
 * Holds the mode name table, which an ESyntaxMode::Type value indexes directly.
 */
#include "shader_editor/SyntaxMode.h"

namespace ESyntaxMode
{
const char* const names[] = {"Plain text",      "GLSL", "HLSL", "OpenCL", "JEX2", "JEX3",
                             "KVN_ray_tracing", nullptr};
} // namespace ESyntaxMode
