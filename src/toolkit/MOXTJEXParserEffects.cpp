/*
 * Turns the lines of one [EFFECT] section into an effect record. ParseEffect walks the lines
 * between the tags and picks a branch by the hash of the first word; the branches take further
 * words from the position NextWord keeps in the parser. UNIFORM and ATTRIBUTE lines go on to
 * ParseSemantic, which continues on that same position, so it works only after the keyword has
 * been taken. Text left after the semantic goes to ReadDefaultValue, a small cursor-based reader
 * for "type(values)". Checks that need the whole section, such as a uniform for each texture unit,
 * run after the last line.
 */
#include "toolkit/MOXTCLocale.h"
#include "toolkit/MOXTJEXKeywordHash.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTJEXParserReadContext.h"
#include "toolkit/MOXTJEXParserWords.h"
#include "toolkit/MOXTJEXStringUtils.h"

#include <climits>
#include <cstdlib>
#include <cstring>

using namespace MOXTJEXWords;

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Stops at the terminating NUL at the latest, so callers can test *p straight away to tell
// "nothing left" from a wrong character.
const char* SkipBlanks(const char* p)
{
    while (*p && IsBlank(*p))
    {
        ++p;
    }
    return p;
}

// The text from p up to the first of the stop characters (or the end).
CMOXTString WordUntil(const char* p, const char* stops)
{
    return CMOXTString(p, strcspn(p, stops));
}

// Moves p past the number only on success; on failure p still points at the offending text, which
// the caller quotes in its message.
bool ReadFloat(const char*& p, float& out)
{
    // Default values are written with a '.' decimal point whatever locale the application runs in.
    char* end = nullptr;
    const double value = MOXTStrtodC(p, &end);
    if (end == p)
    {
        return false;
    }
    out = static_cast<float>(value);
    p = end;
    return true;
}

// Reads decimal digits only as far as they go: "1.5" gives 1 and leaves ".5", which the caller
// then refuses because it expects ',' or ')'.
bool ReadInt(const char*& p, int32_t& out)
{
    char* end = nullptr;
    long value = strtol(p, &end, 10);
    if (end == p)
    {
        return false;
    }
    // strtol already stops at the limits of long; this brings the value into 32 bits where long is
    // wider, so 3000000000 becomes 2147483647 instead of wrapping in the cast.
    value = value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : value);
    out = static_cast<int32_t>(value);
    p = end;
    return true;
}

// Matches lower-case prefixes only. "truex" reads as true with p left at "x", and the caller's
// check for the next separator rejects it.
bool ReadBool(const char*& p, bool& out)
{
    if (strncmp(p, "true", 4) == 0)
    {
        out = true;
        p += 4;
        return true;
    }
    if (strncmp(p, "false", 5) == 0)
    {
        out = false;
        p += 5;
        return true;
    }
    return false;
}

// Reads "type(values)" into the default value; on failure returns the message without its line suffix.
bool ReadDefaultValue(const CMOXTString& text, SMOXTSemanticDefaultData& data, CMOXTString& message)
{
    // One cursor, p, runs through the text once. For a type of two values, "(1, 2) " reads 1,
    // steps over the comma and blanks, reads 2, leaves the loop and must then find ')'. Too few or
    // too many values both fail.
    const SMOXTSemanticDefaultDataTypeInfo* info = nullptr;
    for (const SMOXTSemanticDefaultDataTypeInfo& row : c_psSemanticDefaultDataTypeInfo)
    {
        // The first row whose name begins the text wins, so in the table a name that starts with
        // another row's name has to stand before that shorter one; otherwise its remaining
        // characters would be met where '(' is expected.
        if (strncmp(text.c_str(), row.name, strlen(row.name)) == 0)
        {
            info = &row;
            break;
        }
    }
    if (!info)
    {
        message = CMOXTString("'") + text + "' unknown";
        return false;
    }
    const CMOXTString typeName(info->name);
    const char* p = SkipBlanks(text.c_str() + typeName.length());
    if (*p != '(')
    {
        message = CMOXTString("Missing '(' after ") + typeName;
        return false;
    }
    p = SkipBlanks(p + 1);
    if (!*p)
    {
        message = typeName + " missing arguments";
        return false;
    }
    for (uint32_t k = 0; k < info->numValues; ++k)
    {
        bool read = false;
        switch (info->storage)
        {
        case eMOXTDefaultStorage_Float:
            read = ReadFloat(p, data.floatData[k]);
            break;
        case eMOXTDefaultStorage_Int:
            read = ReadInt(p, data.intData[k]);
            break;
        // Storage other than float or int is read as true/false words.
        default:
            read = ReadBool(p, data.boolData[k]);
            break;
        }
        if (!read)
        {
            // The cut is at a comma or blank but not at ')', so a bad last value is quoted
            // together with its parenthesis, as in 'x)'.
            message = CMOXTString("'") + WordUntil(p, ", \t") + "' unexpected for " + typeName;
            return false;
        }
        // No comma may follow the last value, so the loop ends here before the separator check.
        if (k + 1 == info->numValues)
        {
            break;
        }
        p = SkipBlanks(p);
        if (!*p)
        {
            message = typeName + " missing arguments";
            return false;
        }
        if (*p != ',')
        {
            message = CMOXTString("'") + WordUntil(p, ", \t") + "' unexpected for " + typeName;
            return false;
        }
        p = SkipBlanks(p + 1);
        if (!*p)
        {
            message = typeName + " missing arguments";
            return false;
        }
    }
    p = SkipBlanks(p);
    if (*p != ')')
    {
        message = CMOXTString("'") + WordUntil(p, "\t )") + "' found when expecting ')' for " + typeName;
        return false;
    }
    const char* after = p + 1;
    // Trailing blanks are accepted; ParseSemantic puts a space after each word it joins, so there
    // is one at the end of its text.
    if (*SkipBlanks(after))
    {
        message = CMOXTString("'") + after + "' unexpected after ')'";
        return false;
    }
    // The type is set only once the whole text has been accepted. Values may already have been
    // written when an earlier step fails, which is why ParseSemantic clears the semantic on
    // failure.
    data.type = info->type;
    return true;
}

} // namespace

bool CMOXTJEXParser::ParseEffect(SMOXTJEXParserEffect& effect, int tagLine, int endLine, CMOXTString* error)
{
    const int tagNumber = LineNumber(tagLine);
    bool haveName = false;
    bool haveVertexShader = false;
    bool haveFragmentShader = false;

    for (int i = tagLine + 1; i < endLine; ++i)
    {
        const char* line = Line(i);
        // Skipped before splitting, since the steps below need a first word.
        if (!*line)
        {
            continue;
        }
        const int number = LineNumber(i);
        // Words are split in this copy, leaving the stored line whole for rest. The copy must
        // outlive the iteration's use of keyword and of the later words, including those fetched
        // inside ParseSemantic.
        std::vector<char> words = CopyLine(line);
        const char* keyword = NextWord(words.data(), " ");
        const char* rest = RestAfter(line, static_cast<size_t>(keyword - words.data()), strlen(keyword));

        // The labels are hashes computed at compile time, so two keywords with equal hashes would
        // not compile as separate cases. Keywords are matched as written, without any change made
        // here.
        switch (CMOXTHash(keyword).GetHash())
        {
        case MOXTJEXKeywordHash("NAME"):
        {
            if (haveName)
            {
                error->format("NAME redefined in [EFFECT] on line %d\n", tagNumber);
                return false;
            }
            const char* name = NextWord(nullptr, " ");
            if (!name)
            {
                error->format("NAME missing value in [EFFECT] on line %d\n", tagNumber);
                return false;
            }
            effect.name = CMOXTStringHash(name);
            haveName = true;
            break;
        }

        case MOXTJEXKeywordHash("[ANNOTATION]"):
        {
            // A repeat is recognised by text already gathered, not by a flag as for NAME and the
            // shaders.
            if (!effect.annotation.empty())
            {
                error->format("ANNOTATION redefined in [EFFECT] on line %d: \n", number);
                return false;
            }
            int end = i + 1;
            if (!ConcatenateLinesUntil(effect.annotation, end, m_pReadContext->GetLines(), NumLines(),
                                       "[/ANNOTATION]"))
            {
                return false;
            }
            // The loop's own increment continues after end, so annotation text is never taken for
            // keywords.
            i = end;
            break;
        }

        case MOXTJEXKeywordHash("VERTEXSHADER"):
        case MOXTJEXKeywordHash("FRAGMENTSHADER"):
        {
            const bool vertex = CMOXTHash(keyword).GetHash() == MOXTJEXKeywordHash("VERTEXSHADER");
            const char* const kind = vertex ? "VERTEXSHADER" : "FRAGMENTSHADER";
            bool& have = vertex ? haveVertexShader : haveFragmentShader;
            if (have)
            {
                error->format("%s redefined in [EFFECT] on line %d: \n", kind, number);
                return false;
            }
            // The value comes from the unsplit line, not from NextWord, so a shader name may
            // contain spaces, while NAME and TEXTURE take a single word.
            if (!rest)
            {
                error->format("%s missing value in [EFFECT] on line %d\n", kind, number);
                return false;
            }
            (vertex ? effect.vertexShaderName : effect.fragmentShaderName) = CMOXTStringHash(rest);
            have = true;
            break;
        }

        case MOXTJEXKeywordHash("TEXTURE"):
        {
            // The entry is added first and filled through a reference, which must not be used
            // after the list grows again. When a value is missing the entry stays in the list and
            // the section fails.
            effect.textures.AddLast(SMOXTJEXParserEffectTexture());
            SMOXTJEXParserEffectTexture& texture = effect.textures[effect.textures.GetSize() - 1];
            const char* unit = NextWord(nullptr, " ");
            const char* name = unit ? NextWord(nullptr, " ") : nullptr;
            if (!unit || !name)
            {
                error->format("TEXTURE missing value in [EFFECT] on line %d\n", number);
                return false;
            }
            texture.unit = static_cast<uint32_t>(LeadingDigits(unit));
            texture.name = CMOXTStringHash(name);
            break;
        }

        case MOXTJEXKeywordHash("UNIFORM"):
        case MOXTJEXKeywordHash("ATTRIBUTE"):
        {
            const bool uniform = CMOXTHash(keyword).GetHash() == MOXTJEXKeywordHash("UNIFORM");
            auto& semantics = uniform ? effect.uniforms : effect.attributes;
            // ParseSemantic fills the new element in place, taking its words from the line already
            // begun here.
            semantics.AddLast(SMOXTJEXParserSemantic());
            if (!ParseSemantic(semantics[semantics.GetSize() - 1], i, error))
            {
                return false;
            }
            break;
        }

        case MOXTJEXKeywordHash("TARGET"):
        {
            effect.targets.AddLast(SMOXTTargetPair());
            SMOXTTargetPair& target = effect.targets[effect.targets.GetSize() - 1];
            const char* bufferType = NextWord(nullptr, " ");
            const char* targetName = bufferType ? NextWord(nullptr, " ") : nullptr;
            if (!bufferType || !targetName)
            {
                error->format("TARGET missing value(s) in [EFFECT] on line %d\n", tagNumber);
                return false;
            }
            target.bufferType = bufferType;
            target.targetName = targetName;
            break;
        }

        default:
            error->format("Unknown keyword '%s' in [EFFECT] on line %d\n", keyword, number);
            return false;
        }
    }

    // Runs after all lines are read, so a UNIFORM may stand before or after its TEXTURE. A texture
    // on unit 2 needs a uniform whose semantic is written TEXTURE2; attributes do not count.
    for (unsigned int t = 0; t < effect.textures.GetSize(); ++t)
    {
        bool matched = false;
        for (unsigned int u = 0; u < effect.uniforms.GetSize() && !matched; ++u)
        {
            const SMOXTJEXParserSemantic& uniform = effect.uniforms[u];
            matched = uniform.semanticName && strcmp(uniform.semanticName, "TEXTURE") == 0 &&
                      uniform.semanticIndex == effect.textures[t].unit;
        }
        if (!matched)
        {
            error->format("TEXTURE %s missing matching UNIFORM in [EFFECT] on line %d\n",
                          effect.textures[t].name.c_str(), tagNumber);
            return false;
        }
    }
    if (!haveName)
    {
        error->format("No 'NAME' found in [EFFECT] on line %d\n", tagNumber);
        return false;
    }
    if (!haveVertexShader)
    {
        error->format("No 'VERTEXSHADER' defined in [EFFECT] starting on line %d: \n", tagNumber);
        return false;
    }
    if (!haveFragmentShader)
    {
        error->format("No 'FRAGMENTSHADER' defined in [EFFECT] starting on line %d: \n", tagNumber);
        return false;
    }
    return true;
}

bool CMOXTJEXParser::ParseSemantic(SMOXTJEXParserSemantic& semantic, int line, CMOXTString* error)
{
    // Puts the semantic in a known state, so that a line without a default value leaves that part
    // as Clear sets it.
    semantic.Clear();
    const int number = LineNumber(line);

    const char* variable = NextWord(nullptr, " ");
    if (!variable)
    {
        error->format("UNIFORM missing name in [EFFECT] on line %d\n", number);
        return false;
    }
    // Copied because the word lies in ParseEffect's line buffer, which is gone after the current
    // line.
    MOXTJEXCreateStringCopy(&semantic.variableName, variable);

    const char* word = NextWord(nullptr, " ");
    if (!word)
    {
        error->format("UNIFORM missing value in [EFFECT] on line %d\n", number);
        semantic.Clear();
        return false;
    }
    // Splits trailing digits from the semantic: for "TEXTURE12" the length drops from 9 to 7,
    // giving the name "TEXTURE" and the index text "12". Digits inside the name stay in it, as in
    // "A2B3", which gives "A2B" and "3".
    size_t nameLength = strlen(word);
    while (nameLength > 0 && word[nameLength - 1] >= '0' && word[nameLength - 1] <= '9')
    {
        --nameLength;
    }
    if (nameLength == 0)
    {
        error->format("Semantic contains only numbers in [EFFECT] on line %d\n", number);
        semantic.Clear();
        return false;
    }
    semantic.semanticIndex = static_cast<uint32_t>(LeadingDigits(word + nameLength));
    const CMOXTString semanticName(word, nameLength);
    MOXTJEXCreateStringCopy(&semantic.semanticName, semanticName.c_str());

    // The default may contain spaces, as in "(1, 2)", and was therefore split into words; they are
    // joined again with single spaces before reading.
    CMOXTString defaultText;
    for (const char* part = NextWord(nullptr, " "); part; part = NextWord(nullptr, " "))
    {
        defaultText.append(part);
        defaultText.push_back(' ');
    }
    if (defaultText.empty())
    {
        return true;
    }
    CMOXTString message;
    if (!ReadDefaultValue(defaultText, semantic.defaultValue, message))
    {
        *error = message + MOXTStringFromFormattedStr(" on line %d.\n", number);
        semantic.Clear();
        return false;
    }
    return true;
}
