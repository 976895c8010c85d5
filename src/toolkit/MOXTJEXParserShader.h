#pragma once

#include "toolkit/MOXTStringHash.h"

#include <cstdint>
#include <string>

/**
 * One [VERTEXSHADER] or [FRAGMENTSHADER] section. The four text fields are malloc'ed buffers owned by
 * the record (null when absent); a user may free `code` and put another malloc'ed text in its place.
 * Copying duplicates every text and the binary.
 */
struct SMOXTJEXParserShader
{
    SMOXTJEXParserShader();
    SMOXTJEXParserShader(const SMOXTJEXParserShader& other);
    SMOXTJEXParserShader& operator=(const SMOXTJEXParserShader& other);
    ~SMOXTJEXParserShader();

    /** Releases the texts and returns every field to its empty state. */
    void Clear();

    CMOXTStringHash name;
    /** Set when the code came from FILE or a binary from BINARYFILE; a later [GLSL_CODE] clears it. */
    bool useFileName;
    /** The names as the FILE and BINARYFILE lines give them. */
    char* fileName;
    char* binaryFileName;
    /** The files those names led to, from the folder the parser read them from
     *  (CMOXTJEXParser::GetFolder): what was read, and what a stamp or a row names. */
    std::string filePath;
    std::string binaryFilePath;
    /** The FILE's bytes, or the [GLSL_CODE] lines each followed by a line feed. */
    char* code;
    char* binary;
    uint32_t binarySize;
    /** Line of the [GLSL_CODE] tag (code line k is file line firstLineNumber + k) or of the FILE entry. */
    uint32_t firstLineNumber;
    /** Line of the [/GLSL_CODE] tag. */
    uint32_t lastLineNumber;
};
