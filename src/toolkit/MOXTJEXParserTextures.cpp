/*
 * Turns the [TEXTURES], [TEXTURE] and [TARGET] sections into texture records, and adds a render
 * pass for each texture drawn from a view and each target. [TEXTURES] holds one texture per line.
 * The other two sections are read twice: ParseGenericSurface takes the surface keywords and lists
 * them in an array, then the section's own reader takes the rest and strikes the listed ones off.
 * A keyword that neither pass knows is thus reported in the second.
 * DetermineRenderPassDependencies later works on the passes queued here.
 */
#include "toolkit/MOXTJEXKeywordHash.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTJEXParserReadContext.h"
#include "toolkit/MOXTJEXParserWords.h"

#include <cstring>
#include <memory>

using namespace MOXTJEXWords;

namespace
{

const char* const c_pszWordDelimiters = " \t\r\n";
const size_t c_uiMaxFlagPartLength = 128;

struct SSurfaceType
{
    uint32_t hash;
    uint32_t flags;
};

// The top bits tell colour (0x40000000) from depth (0x80000000), and SurfaceFitsBufferType tests
// them once they are copied to a pass. DEPTH24, for instance, has the depth bit set and the colour
// bit clear, so it fails a buffer type that needs colour.
const SSurfaceType c_sSurfaceTypes[] = {
    {MOXTJEXKeywordHash("RGBA8888"), 0x40000012u},   {MOXTJEXKeywordHash("RGBA4444"), 0x40000010u},
    {MOXTJEXKeywordHash("RGB888"), 0x40000015u},     {MOXTJEXKeywordHash("RGB565"), 0x40000013u},
    {MOXTJEXKeywordHash("INTENSITY8"), 0x40000016u}, {MOXTJEXKeywordHash("DEPTH24"), 0x80000015u},
    {MOXTJEXKeywordHash("DEPTH16"), 0x80000013u},    {MOXTJEXKeywordHash("DEPTH8"), 0x80000016u},
};

// A line made only of carriage returns has no first word: it reads as an empty keyword, which no
// keyword equals.
const char* KeywordOf(const char* word, const std::vector<char>& words)
{
    // Both results point into words, so callers can subtract words.data() to get the keyword's
    // offset in the line.
    return word ? word : &words.back();
}

// Compares whole words with case. The index found is the value stored in the texture record, so
// "CUBIC" in c_ppszFilters gives 2; -1 means the word is not in the list.
int FindName(const char* word, const char* const* names, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
    {
        if (strcmp(word, names[i]) == 0)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A resolution word is accepted when its number is positive, or 0 written with a leading "0".
bool ReadResolution(const char* word, uint32_t& out)
{
    // The first character tells a written zero from a word that merely yields the value 0; "-0" is
    // refused because it starts with a minus sign.
    const long value = SignedNumber(word);
    if (value > 0 || (value == 0 && word[0] == '0'))
    {
        out = static_cast<uint32_t>(value);
        return true;
    }
    return false;
}

// Removes one occurrence of hash; false when there is none.
bool RemoveHandled(CMOXTArray<CMOXTHash>& handled, const CMOXTHash& hash)
{
    for (unsigned int i = 0; i < handled.GetSize(); ++i)
    {
        if (handled[i] == hash)
        {
            // Returning at once keeps the loop from going on over an array that has just changed.
            handled.Remove(i);
            return true;
        }
    }
    return false;
}

} // namespace

// Reads up to three names joined by hyphens, starting at the first listed name found in valueText,
// and stores their indices in fields in order. With the filter list, "NEAREST-LINEAR-NONE CLAMP"
// stores 0, 1 and 3 and stops at the space. With the wrap list, the same text stores 0 in the
// first field alone, and the other two keep the values the caller gave them.
bool CMOXTJEXParser::ParseTextureFlags(const char* valueText, uint32_t* const* fields, unsigned fieldCount,
                                       const char* const* names, unsigned nameCount, CMOXTString* error,
                                       int line, const char* blockName)
{
    const char* first = nullptr;
    // The earliest match in the text wins, whatever its place in the list, because the order of
    // the fields follows the order of the text.
    for (unsigned n = 0; n < nameCount; ++n)
    {
        const char* found = strstr(valueText, names[n]);
        if (found && (!first || found < first))
        {
            first = found;
        }
    }
    // Text without a listed name is no error: the fields keep their earlier values.
    if (!first)
    {
        return true;
    }
    // A hyphen just before the first known name means that an unknown one stands ahead of it, as
    // in "FOO-LINEAR". The walk back to the previous space, or to the start of the text, recovers
    // "FOO" for the message. In "LINEAR-FOO" the unknown name is caught by the loop below instead.
    if (first > valueText && first[-1] == '-')
    {
        const char* dash = first - 1;
        const char* start = dash;
        while (start > valueText && start[-1] != ' ')
        {
            --start;
        }
        const CMOXTString word(start, static_cast<size_t>(dash - start));
        error->format("Unknown keyword '%s' in [%s] on line %d: %s\n", word.c_str(), blockName,
                      LineNumber(line), Line(line));
        return false;
    }
    const char* part = first;
    for (unsigned k = 0; k < 3; ++k)
    {
        size_t length = 0;
        while (part[length] && part[length] != '-' && part[length] != ' ' && length < c_uiMaxFlagPartLength)
        {
            ++length;
        }
        const CMOXTString word(part, length);
        const int index = FindName(word.c_str(), names, nameCount);
        if (index < 0)
        {
            error->format("Unknown keyword '%s' in [%s] on line %d: %s\n", word.c_str(), blockName,
                          LineNumber(line), Line(line));
            return false;
        }
        // A name beyond fieldCount is still checked against the list but not stored.
        if (k < fieldCount)
        {
            *fields[k] = static_cast<uint32_t>(index);
        }
        if (part[length] != '-')
        {
            break;
        }
        // Steps over the hyphen. If nothing follows it, the next name is empty and is refused as
        // unknown.
        part += length + 1;
    }
    return true;
}

// Extracts one value, either quoted, which may contain spaces, or bare, which ends at the first
// delimiter. The quote counts only as the very first character of valueText.
bool CMOXTJEXParser::ReadStringToken(char* valueText, CMOXTString& value, CMOXTString* error, int line,
                                     const char* blockName)
{
    if (valueText[0] == '"')
    {
        const char* close = strchr(valueText + 1, '"');
        if (!close)
        {
            error->format("Incomplete argument in [%s] on line %d: %s\n", blockName, LineNumber(line),
                          Line(line));
            return false;
        }
        const char* after = close + 1;
        // After the closing quote nothing but delimiters may follow.
        after += strspn(after, c_pszWordDelimiters);
        if (*after)
        {
            error->format("Unknown keyword '%s' in [%s] on line %d: %s\n", after, blockName, LineNumber(line),
                          Line(line));
            return false;
        }
        // The length leaves out both quotes: for "a b" in quotes the closing one is at offset 4,
        // so 4 - 1 = 3 characters are taken.
        value.assign(valueText + 1, static_cast<size_t>(close - valueText - 1));
        return true;
    }
    const char* start = valueText + strspn(valueText, c_pszWordDelimiters);
    value.assign(start, strcspn(start, c_pszWordDelimiters));
    return true;
}

// Each line has the form FILE, name, file name, then optional filter and wrap names. A bad line
// ends the parse with false, while the textures of the lines before it stay in m_Textures.
bool CMOXTJEXParser::ParseTextures(int tagLine, int endLine, CMOXTString* error)
{
    for (int i = tagLine + 1; i < endLine; ++i)
    {
        const char* line = Line(i);
        if (!*line)
        {
            continue;
        }
        const int number = LineNumber(i);
        // Set again for each line, so one texture's flags don't carry over to the next. The values
        // mean LINEAR, LINEAR and NONE for the filters and REPEAT for the wraps.
        uint32_t minFilter = 1, magFilter = 1, mipFilter = 3;
        uint32_t wrapS = 1, wrapT = 1, wrapR = 1;

        std::vector<char> words = CopyLine(line);
        const char* keyword = NextWord(words.data(), " ");
        // Tested ahead of the general keyword check so that files using the old tag get a message
        // naming its replacement.
        if (CMOXTHash(keyword).GetHash() == MOXTJEXKeywordHash("RENDER"))
        {
            error->assign(
                "RENDER tag no longer supported in [TEXTURES] block. Use new [TARGET] block instead\n");
            return false;
        }
        if (strcmp(keyword, "FILE") != 0)
        {
            error->format("Unknown keyword '%s' in [TEXTURES] on line %d\n", keyword, number);
            return false;
        }
        const char* name = NextWord(nullptr, " ");
        if (!name)
        {
            error->format("Texture name missing in [TEXTURES] on line %d: %s\n", number, line);
            return false;
        }
        // The offset of name in the copy is also its offset in line, so the remaining text can be
        // taken from the uncut line.
        const char* rest = RestAfter(line, static_cast<size_t>(name - words.data()), strlen(name));
        if (!rest)
        {
            error->format("Incomplete definition in [TEXTURES] on line %d: %s\n", number, line);
            return false;
        }
        const CMOXTString fileName(rest, strcspn(rest, c_pszWordDelimiters));

        // Both scans read the same text, each looking for its own names, so the filter and wrap
        // groups may come in either order.
        uint32_t* const filters[3] = {&minFilter, &magFilter, &mipFilter};
        uint32_t* const wraps[3] = {&wrapS, &wrapT, &wrapR};
        if (!ParseTextureFlags(rest, filters, 3, c_ppszFilters, 4, error, i, "TEXTURES") ||
            !ParseTextureFlags(rest, wraps, 3, c_ppszWraps, 2, error, i, "TEXTURES"))
        {
            return false;
        }

        // Created after the last check that can fail, so the early returns above have nothing to
        // release.
        SMOXTJEXParserTexture* texture = new SMOXTJEXParserTexture();
        texture->name = CMOXTStringHash(name);
        texture->fileName = CMOXTStringHash(fileName);
        texture->renderToTexture = false;
        texture->minFilter = minFilter;
        texture->magFilter = magFilter;
        texture->mipFilter = mipFilter;
        texture->wrapS = wrapS;
        texture->wrapT = wrapT;
        texture->wrapR = wrapR;
        texture->width = VIEWPORT_SIZE;
        texture->height = VIEWPORT_SIZE;
        texture->surfaceFlags = 0;
        m_Textures.AddLast(texture);
    }
    return true;
}

// First pass over a [TEXTURE] or [TARGET] section. It writes the surface settings into texture and
// appends one hash to handled for each line it accepts. Lines with other keywords are passed over
// without an error, so the caller has to make the second pass to find unknown ones.
bool CMOXTJEXParser::ParseGenericSurface(int tagLine, int endLine, SMOXTJEXParserTexture& texture,
                                         CMOXTArray<CMOXTHash>& handled, const char* blockName,
                                         CMOXTString* error)
{
    uint32_t* const filters[3] = {&texture.minFilter, &texture.magFilter, &texture.mipFilter};
    uint32_t* const wraps[3] = {&texture.wrapS, &texture.wrapT, &texture.wrapR};

    for (int i = tagLine + 1; i < endLine; ++i)
    {
        const char* line = Line(i);
        if (!*line)
        {
            continue;
        }
        const int number = LineNumber(i);
        std::vector<char> words = CopyLine(line);
        const char* keyword = KeywordOf(NextWord(words.data(), c_pszWordDelimiters), words);
        const uint32_t hash = CMOXTHash(keyword).GetHash();

        // One name out of a list, for the keywords that set a single filter or wrap.
        uint32_t* single = nullptr;
        const char* const* singleNames = nullptr;
        unsigned singleCount = 0;
        // The case labels are hashes computed at compile time, so two keywords with equal hashes
        // in one switch would fail to compile.
        switch (hash)
        {
        case MOXTJEXKeywordHash("WRAP"):
        case MOXTJEXKeywordHash("FILTER"):
        {
            const bool wrap = hash == MOXTJEXKeywordHash("WRAP");
            const char* value = NextWord(nullptr, c_pszWordDelimiters);
            if (!value)
            {
                error->format("Missing %s arguments in [%s] on line %d: %s\n", wrap ? "WRAP" : "FILTER",
                              blockName, number, line);
                return false;
            }
            // Just one word is handed over, so the names must be joined by hyphens: "WRAP
            // CLAMP-REPEAT" sets wrapS to 0 and wrapT to 1, while "WRAP CLAMP REPEAT" fails at the
            // check for extra words below.
            if (!ParseTextureFlags(value, wrap ? wraps : filters, 3, wrap ? c_ppszWraps : c_ppszFilters,
                                   wrap ? 2 : 4, error, i, blockName))
            {
                return false;
            }
            break;
        }
        case MOXTJEXKeywordHash("MINIFICATION"):
            single = &texture.minFilter;
            break;
        case MOXTJEXKeywordHash("MAGNIFICATION"):
            single = &texture.magFilter;
            break;
        case MOXTJEXKeywordHash("MIPMAP"):
            single = &texture.mipFilter;
            break;
        case MOXTJEXKeywordHash("WRAP_S"):
            single = &texture.wrapS;
            break;
        case MOXTJEXKeywordHash("WRAP_T"):
            single = &texture.wrapT;
            break;
        case MOXTJEXKeywordHash("WRAP_R"):
            single = &texture.wrapR;
            break;
        case MOXTJEXKeywordHash("RESOLUTION"):
        {
            // Width comes first, then height: "RESOLUTION 512 256" gives 512 by 256. Each NextWord
            // call with null goes on from the word before it, so the order of the two pointers
            // matters.
            for (uint32_t* size : {&texture.width, &texture.height})
            {
                const char* value = NextWord(nullptr, c_pszWordDelimiters);
                if (!value)
                {
                    error->format(
                        "Missing RESOLUTION argument(s) (requires width AND height) in [%s] on line %d\n",
                        blockName, number);
                    return false;
                }
                if (!ReadResolution(value, *size))
                {
                    error->format("Invalid RESOLUTION argument \"%s\" in [%s] on line %d\n", value, blockName,
                                  number);
                    return false;
                }
            }
            break;
        }
        case MOXTJEXKeywordHash("SURFACETYPE"):
        {
            const char* value = NextWord(nullptr, c_pszWordDelimiters);
            if (!value)
            {
                error->format("Missing SURFACETYPE arguments in [%s] on line %d\n", blockName, number);
                return false;
            }
            const uint32_t valueHash = CMOXTHash(value).GetHash();
            for (const SSurfaceType& type : c_sSurfaceTypes)
            {
                if (type.hash == valueHash)
                {
                    texture.surfaceFlags = type.flags;
                    break;
                }
            }
            break;
        }
        default:
            // Not a surface keyword: the section's own reader judges it.
            continue;
        }

        if (single)
        {
            // The address of the chosen field tells which list applies. A new single-value filter
            // keyword has to be added to this test, or its value would be looked up among the wrap
            // names.
            const bool filter =
                single == &texture.minFilter || single == &texture.magFilter || single == &texture.mipFilter;
            singleNames = filter ? c_ppszFilters : c_ppszWraps;
            singleCount = filter ? 4 : 2;
            const char* value = NextWord(nullptr, c_pszWordDelimiters);
            if (!value)
            {
                error->format("Missing arguments in [%s] on line %d: %s\n", blockName, number, line);
                return false;
            }
            const int index = FindName(value, singleNames, singleCount);
            if (index < 0)
            {
                error->format("Unknown keyword '%s' in [%s] on line %d: %s\n", value, blockName, number,
                              line);
                return false;
            }
            *single = static_cast<uint32_t>(index);
        }

        // One entry per line, not per keyword: a section with two FILTER lines gets two entries,
        // and the second pass removes one for each line.
        handled.AddLast(CMOXTHash(keyword));
        const char* extra = NextWord(nullptr, c_pszWordDelimiters);
        if (extra)
        {
            // NextWord works on the copy, so the word's offset is applied to the untouched line,
            // and the message shows everything from that word to the line's end.
            error->format("Unexpected keyword '%s' in [%s] on line %d: %s\n", line + (extra - words.data()),
                          blockName, number, line);
            return false;
        }
    }
    return true;
}

// Reads a section whose image comes from a file (PATH) or from a view (VIEW or CAMERA, which mean
// the same here). Exactly one of the two sources must be given. A view also needs a render pass to
// fill the texture, so one is queued for it.
bool CMOXTJEXParser::ParseTexture(int tagLine, int endLine, CMOXTString* error)
{
    // Owned here until all checks have passed, so that every early return frees it.
    std::unique_ptr<SMOXTJEXParserTexture> texture(new SMOXTJEXParserTexture());
    CMOXTArray<CMOXTHash> handled;
    if (!ParseGenericSurface(tagLine, endLine, *texture, handled, "TEXTURE", error))
    {
        return false;
    }

    CMOXTString name;
    CMOXTString path;
    CMOXTString view;
    for (int i = tagLine + 1; i < endLine; ++i)
    {
        const char* line = Line(i);
        if (!*line)
        {
            continue;
        }
        const int number = LineNumber(i);
        std::vector<char> words = CopyLine(line);
        const char* keyword = KeywordOf(NextWord(words.data(), c_pszWordDelimiters), words);
        // Taken from the uncut line, so a quoted path or view name keeps its spaces.
        const char* rest = RestAfter(line, static_cast<size_t>(keyword - words.data()), strlen(keyword));
        const CMOXTHash hash(keyword);

        switch (hash.GetHash())
        {
        case MOXTJEXKeywordHash("NAME"):
        {
            const char* value = NextWord(nullptr, c_pszWordDelimiters);
            if (!value)
            {
                error->format("Missing NAME arguments in [TEXTURE] on line %d: %s\n", number, line);
                return false;
            }
            const char* extra = NextWord(nullptr, c_pszWordDelimiters);
            if (extra)
            {
                error->format("Unexpected keyword '%s' in [TEXTURE] on line %d: %s\n",
                              line + (extra - words.data()), number, line);
                return false;
            }
            name = value;
            break;
        }
        case MOXTJEXKeywordHash("PATH"):
        case MOXTJEXKeywordHash("VIEW"):
        case MOXTJEXKeywordHash("CAMERA"):
        {
            const bool isPath = hash.GetHash() == MOXTJEXKeywordHash("PATH");
            if (!rest || !*rest)
            {
                error->format(isPath ? "Missing PATH arguments in [TEXTURE] on line %d: %s\n"
                                     : "Missing VIEW argument in [TEXTURE] on line %d: %s\n",
                              number, line);
                return false;
            }
            std::vector<char> value = CopyLine(rest);
            if (!ReadStringToken(value.data(), isPath ? path : view, error, i, "TEXTURE"))
            {
                return false;
            }
            break;
        }
        default:
            // Surface keywords were already read and checked in the first pass; finding their
            // entry is all that is left to do. A keyword without an entry is unknown.
            if (!RemoveHandled(handled, hash))
            {
                error->format("Unknown keyword '%s' in [TEXTURE] on line %d: %s\n", keyword, number, line);
                return false;
            }
            break;
        }
    }

    const int tagNumber = LineNumber(tagLine);
    if (name.empty())
    {
        error->format("No NAME tag specified in [TEXTURE] on line %d\n", tagNumber);
        return false;
    }
    // These checks wait until the whole section is read, since its lines may come in any order. A
    // pair of quotes with nothing between them counts as a missing value.
    if (!path.empty() && !view.empty())
    {
        error->format("Both PATH and VIEW tags specified in [TEXTURE] on line %d\n", tagNumber);
        return false;
    }
    if (path.empty() && view.empty())
    {
        error->format("No PATH or VIEW tag specified in [TEXTURE] on line %d\n", tagNumber);
        return false;
    }

    const bool fromView = !view.empty();
    texture->name = CMOXTStringHash(name);
    // A texture drawn from a view has no file, so its own name takes the place of the file name.
    texture->fileName = CMOXTStringHash(fromView ? name : path);
    texture->renderToTexture = fromView;
    // From here on the raw pointer is used, because the list and the render pass both refer to
    // this record.
    SMOXTJEXParserTexture* record = texture.release();
    m_Textures.AddLast(record);

    if (fromView)
    {
        SMOXTJEXRenderPass* pass = new SMOXTJEXRenderPass();
        pass->textureName = name;
        // The reserved name selects the scene's current view and leaves cameraName unset; any
        // other text is taken as a camera's name.
        if (view == c_pszCurrentView)
        {
            pass->viewType = eMOXTJEXView_Current;
        }
        else
        {
            pass->viewType = eMOXTJEXView_Camera;
            pass->cameraName = view;
        }
        pass->renderPassType = eMOXTJEXRenderPass_Camera;
        pass->texture = record;
        // A copy of the flags, which DetermineRenderPassDependencies checks against the effect's
        // buffer type; a later change to the record would not reach the pass.
        pass->surfaceFlags = record->surfaceFlags;
        m_RenderPasses.AddLast(pass);
    }
    return true;
}

// Reads a section describing a surface that an effect draws into. Besides the surface keywords it
// takes just NAME, and it queues a post-process pass along with the texture record.
bool CMOXTJEXParser::ParseTarget(int tagLine, int endLine, CMOXTString* error)
{
    std::unique_ptr<SMOXTJEXParserTexture> texture(new SMOXTJEXParserTexture());
    CMOXTArray<CMOXTHash> handled;
    if (!ParseGenericSurface(tagLine, endLine, *texture, handled, "TARGET", error))
    {
        return false;
    }

    CMOXTString name;
    for (int i = tagLine + 1; i < endLine; ++i)
    {
        const char* line = Line(i);
        if (!*line)
        {
            continue;
        }
        const int number = LineNumber(i);
        std::vector<char> words = CopyLine(line);
        const char* keyword = KeywordOf(NextWord(words.data(), c_pszWordDelimiters), words);
        const CMOXTHash hash(keyword);
        if (hash.GetHash() == MOXTJEXKeywordHash("NAME"))
        {
            const char* value = NextWord(nullptr, c_pszWordDelimiters);
            if (!value)
            {
                error->format("Missing NAME arguments in [TARGET] on line %d\n", number);
                return false;
            }
            const char* extra = NextWord(nullptr, c_pszWordDelimiters);
            if (extra)
            {
                error->format("Unexpected keyword '%s' in [TARGET] on line %d\n",
                              line + (extra - words.data()), number);
                return false;
            }
            name = value;
        }
        else if (!RemoveHandled(handled, hash))
        {
            error->format("Unknown keyword '%s' in [TARGET] on line %d\n", keyword, number);
            return false;
        }
    }

    texture->name = CMOXTStringHash(name);
    texture->fileName = CMOXTStringHash(name);
    texture->renderToTexture = true;
    SMOXTJEXParserTexture* record = texture.release();
    m_Textures.AddLast(record);

    SMOXTJEXRenderPass* pass = new SMOXTJEXRenderPass();
    // No effect is linked yet. DetermineRenderPassDependencies looks for one whose target name
    // equals textureName and stores it in the pass.
    pass->renderPassType = eMOXTJEXRenderPass_PostProcess;
    pass->viewType = eMOXTJEXView_None;
    pass->textureName = name;
    pass->texture = record;
    pass->surfaceFlags = record->surfaceFlags;
    m_RenderPasses.AddLast(pass);
    return true;
}
