/*
 * Implements copying and release for a shader record that owns malloc'ed buffers. Assignment
 * empties the target through Clear() and then duplicates each buffer, so two records don't share
 * memory.
 */
#include "toolkit/MOXTJEXParserShader.h"

#include "toolkit/MOXTJEXStringUtils.h"

#include <cstdlib>
#include <cstring>

SMOXTJEXParserShader::SMOXTJEXParserShader()
    : useFileName(false), fileName(nullptr), binaryFileName(nullptr), code(nullptr), binary(nullptr),
      binarySize(0), firstLineNumber(0), lastLineNumber(0)
{
}

// Delegating sets the pointers to null before the assignment's Clear() frees them.
SMOXTJEXParserShader::SMOXTJEXParserShader(const SMOXTJEXParserShader& other) : SMOXTJEXParserShader()
{
    *this = other;
}

SMOXTJEXParserShader& SMOXTJEXParserShader::operator=(const SMOXTJEXParserShader& other)
{
    // Clearing first would destroy the source when both are one record.
    if (this == &other)
    {
        return *this;
    }
    Clear();
    name = other.name;
    MOXTJEXCreateStringCopy(&fileName, other.fileName);
    MOXTJEXCreateStringCopy(&binaryFileName, other.binaryFileName);
    filePath = other.filePath;
    binaryFilePath = other.binaryFilePath;
    MOXTJEXCreateStringCopy(&code, other.code);
    if (other.binary)
    {
        // malloc(0) may return null, so an empty binary gets one byte and stays distinct from an
        // absent one. If allocation fails, binary and binarySize keep the null and 0 that Clear()
        // set.
        binary = static_cast<char*>(malloc(other.binarySize ? other.binarySize : 1));
        if (binary)
        {
            memcpy(binary, other.binary, other.binarySize);
            binarySize = other.binarySize;
        }
    }
    useFileName = other.useFileName;
    firstLineNumber = other.firstLineNumber;
    lastLineNumber = other.lastLineNumber;
    return *this;
}

SMOXTJEXParserShader::~SMOXTJEXParserShader()
{
    Clear();
}

void SMOXTJEXParserShader::Clear()
{
    free(fileName);
    free(binaryFileName);
    free(code);
    free(binary);
    name = CMOXTStringHash();
    useFileName = false;
    fileName = nullptr;
    binaryFileName = nullptr;
    filePath.clear();
    binaryFilePath.clear();
    code = nullptr;
    binary = nullptr;
    binarySize = 0;
    firstLineNumber = 0;
    lastLineNumber = 0;
}
