#pragma once

#include "toolkit/MOXTArray.h"
#include "toolkit/MOXTString.h"

#include <cstddef>
#include <memory>
#include <string>

/** The text of one JEX effect file, for questions asked without loading it as an effect. */
class CEffectParser
{
public:
    /** Reads the whole file through the resource-file layer (disk, then memory files); a file
     *  that cannot be opened gives an empty text. The names of a file on disk lead from its
     *  folder. */
    explicit CEffectParser(const CMOXTString& fileName);
    /** Refers to the caller's NUL-terminated text, which must outlive the object. */
    CEffectParser(const char* text, size_t size);
    ~CEffectParser();

    CEffectParser(const CEffectParser&) = delete;
    CEffectParser& operator=(const CEffectParser&) = delete;

    /**
     * Appends the file name of every texture record of the parsed text, in record order.
     * False with the parser's message in error, and textures untouched, when the text does not
     * parse.
     */
    bool GetTextureArray(CMOXTArray<CMOXTString>& textures, CMOXTString& error) const;

    const char* Text() const { return m_text; }
    size_t Size() const { return m_size; }

private:
    const char* m_text;
    /** The file's bytes and a terminating NUL; null when the text belongs to the caller. */
    std::unique_ptr<char[]> m_owned;
    size_t m_size;
    /** The folder of the file on disk the text was read from; empty otherwise. */
    std::string m_folder;
};
