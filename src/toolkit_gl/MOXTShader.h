#pragma once

#include <GL/gl.h>

#include <cstddef>

class CMOXTString;
struct SMOXTContext;

// Shader and program loaders. Every GL call goes through the ARB shader-object
// entries of the context's extension table. Results: 0 success, 1 failure with a
// readable message (ending in a line feed) in the error text. Objects written to an
// out-parameter belong to the caller, also when the function fails.

/// Compiles NUL-terminated shader text. Each define becomes a line "#define <name>"
/// in front of the whole source (before a "#version" line too). The shader object is
/// stored as soon as it is created; a compile failure replaces the error text with
/// "Failed to compile shader: " and the driver's log.
unsigned MOXTShaderLoadSourceFromMemory(const char* source, GLenum type, unsigned* shader, CMOXTString* error,
                                        const SMOXTContext* context, const char* const* defines = nullptr,
                                        unsigned defineCount = 0);

/// Loads a shader binary through the table's shader-binary entry. Tables filled by
/// `CMOXTglExt::LoadExtensions` have none, so this fails with the "unsupported"
/// message and creates nothing.
unsigned MOXTShaderLoadBinaryFromMemory(const void* data, size_t size, GLenum type, GLenum format,
                                        unsigned* shader, CMOXTString* error, const SMOXTContext* context);

/// Loads a shader from files opened through `CMOXTResourceFile`: the binary file first
/// when `format` is non-zero, then the source file. A failed binary attempt leaves its
/// messages in the error text even when the source then compiles.
unsigned MOXTShaderLoadFromFile(const char* binaryFileName, const char* sourceFileName, GLenum type,
                                GLenum format, unsigned* shader, CMOXTString* error,
                                const SMOXTContext* context, const char* const* defines = nullptr,
                                unsigned defineCount = 0);

/// Links a program from a vertex and a fragment shader, binding attribute i to
/// location i before the link; a linked program is made current. On a link failure
/// the program stays in the out-parameter and the error text holds "Failed to link: "
/// and the driver's log.
unsigned MOXTCreateProgram(unsigned* program, unsigned vertexShader, unsigned fragmentShader,
                           const char** attributes, int attributeCount, CMOXTString* error,
                           const SMOXTContext* context);
