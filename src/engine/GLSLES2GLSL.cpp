#include "engine/GLSLES2GLSL.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

const SGLSLVersionPair c_GLSLVersionMap[2] = {
    {"100", "120"},
    {"300 es", "330 core"},
};

namespace
{

// Room a version value may grow by; no pair of the map comes near it.
const size_t c_versionGrowth = 128;
// The version number read by GLSLES2GLSL_SourceVersion is taken from at most this many bytes.
const size_t c_versionValueMax = 64;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsTokenSeparator(char c)
{
    switch (c)
    {
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '(':
    case ')':
    case ';':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

char* CopyText(const char* source, size_t length, size_t spare)
{
    char* copy = static_cast<char*>(std::malloc(length + 1 + spare));
    if (copy)
        std::memcpy(copy, source, length + 1);
    return copy;
}

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// Line breaks survive blanking, so every line keeps its number for the compiler's messages.
void Blank(char* from, const char* to)
{
    for (; from < to; ++from)
        if (!IsLineBreak(*from))
            *from = ' ';
}

// A token is compared in place, without copying, so its length is never limited.
struct SToken
{
    char* begin = nullptr;
    char* end = nullptr;

    bool Is(const char* word) const
    {
        const size_t n = std::strlen(word);
        return static_cast<size_t>(end - begin) == n && std::memcmp(begin, word, n) == 0;
    }
    bool IsAnyOf(std::initializer_list<const char*> words) const
    {
        for (const char* w : words)
            if (Is(w))
                return true;
        return false;
    }
};

// The next token at or after p; false when none starts before the end of the text.
bool NextToken(char* p, SToken& token)
{
    while (*p && IsTokenSeparator(*p))
        ++p;
    if (!*p)
        return false;
    token.begin = p;
    while (*p && !IsTokenSeparator(*p))
        ++p;
    token.end = p;
    return true;
}

// "precision <qualifier> int|float ;" disappears; a statement for another type stays.
// Returns the last token read, at which the scan goes on.
SToken BlankPrecisionStatement(const SToken& precision)
{
    SToken qualifier;
    if (!NextToken(precision.end, qualifier))
        return precision;
    if (!qualifier.IsAnyOf({"lowp", "mediump", "highp"}))
        return qualifier;
    SToken type;
    if (!NextToken(qualifier.end, type))
        return qualifier;
    if (type.IsAnyOf({"int", "float"}))
    {
        Blank(precision.begin, type.end);
        char* p = type.end;
        while (*p == ' ' || *p == '\t' || *p == '\n')
            ++p;
        if (*p == ';')
            *p = ' ';
    }
    return type;
}

// "invariant <name>;" (a built-in output redeclared) loses everything after the keyword up to
// its ';'; "invariant varying ..." keeps its declaration. A declaration that never ends in ';'
// is left for the compiler to report.
void BlankInvariantRedeclaration(const SToken& invariant)
{
    SToken next;
    if (!NextToken(invariant.end, next) || next.IsAnyOf({"lowp", "mediump", "varying", "highp"}))
        return;
    char* semicolon = std::strchr(next.begin, ';');
    if (semicolon)
        Blank(next.begin, semicolon + 1);
}

void BlankCommentsImpl(char* text, bool blankDelimiters)
{
    char* p = text;
    while (*p)
    {
        if (p[0] == '/' && p[1] == '/')
        {
            p += 2;
            char* eol = std::strchr(p, '\n');
            char* end = eol ? eol : p + std::strlen(p);
            Blank(p, end);
            p = end;
        }
        else if (p[0] == '/' && p[1] == '*')
        {
            char* open = p;
            p += 2;
            if (blankDelimiters)
            {
                // The opening star may close the comment as well: "/*/" is complete.
                char* close = std::strstr(open + 1, "*/");
                char* end = close ? close + 2 : open + std::strlen(open);
                Blank(open, end);
                p = end;
            }
            else
            {
                char* close = std::strstr(p, "*/");
                char* end = close ? close : p + std::strlen(p);
                Blank(p, end);
                p = end;
                if (*p)
                    p += 2;
            }
        }
        else
        {
            ++p;
        }
    }
}

// On a line holding a "#version" directive (the word in any case), the first character after
// the word; null otherwise. The line starts at line; textEnd is the text's NUL.
const char* AfterVersionWord(const char* line, const char* textEnd)
{
    const char* p = GLSLES2GLSL_SkipWhitespace(line);
    if (*p != '#')
        return nullptr;
    p = GLSLES2GLSL_SkipWhitespace(p + 1);
    const char* word = "version";
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(textEnd - p) < n)
        return nullptr;
    for (size_t i = 0; i < n; ++i)
    {
        char c = p[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return nullptr;
    }
    return p + n;
}

const char* LineEnd(const char* line)
{
    const char* eol = std::strchr(line, '\n');
    return eol ? eol : line + std::strlen(line);
}

const char* WordEnd(const char* p)
{
    while (*p && *p != '\n' && !IsBlank(*p))
        ++p;
    return p;
}

} // namespace

char* RemoveOGLESModifiersForOGL(const char* source)
{
    if (!source)
        return nullptr;
    char* text = CopyText(source, std::strlen(source), 0);
    if (!text)
        return nullptr;
    BlankCommentsImpl(text, false);

    SToken token;
    char* scan = text;
    while (NextToken(scan, token))
    {
        if (token.Is("precision"))
            token = BlankPrecisionStatement(token);
        else if (token.Is("invariant"))
            BlankInvariantRedeclaration(token);
        if (token.IsAnyOf({"lowp", "mediump", "highp", "invariant"}))
            Blank(token.begin, token.end);
        scan = token.end;
    }
    return text;
}

char* ConvertOGLESVersionForOGL(const char* source)
{
    if (!source)
        return nullptr;
    const size_t length = std::strlen(source);
    char* text = CopyText(source, length, c_versionGrowth);
    if (!text)
        return nullptr;
    const char* textEnd = text + length;

    for (char* line = text; *line;)
    {
        char* eol = const_cast<char*>(LineEnd(line));
        const char* after = AfterVersionWord(line, textEnd);
        if (!after)
        {
            line = *eol ? eol + 1 : eol;
            continue;
        }
        // The value is one word, or two words joined by one space; what is replaced runs from
        // its first character to whatever ended it.
        char* value = const_cast<char*>(GLSLES2GLSL_SkipWhitespace(after));
        char* firstEnd = const_cast<char*>(WordEnd(value));
        std::string found(value, firstEnd);
        char* replacedEnd = firstEnd;
        char* second = const_cast<char*>(GLSLES2GLSL_SkipWhitespace(firstEnd));
        if (*second && *second != '\n')
        {
            char* secondEnd = const_cast<char*>(WordEnd(second));
            found += ' ';
            found.append(second, secondEnd);
            replacedEnd = secondEnd;
        }
        else
        {
            replacedEnd = second;
        }

        for (const SGLSLVersionPair& pair : c_GLSLVersionMap)
        {
            if (found != pair.es)
                continue;
            const size_t oldLength = static_cast<size_t>(replacedEnd - value);
            const size_t newLength = std::strlen(pair.desktop);
            if (newLength > oldLength)
            {
                const size_t growth = newLength - oldLength;
                if (growth >= c_versionGrowth)
                {
                    std::free(text);
                    return nullptr;
                }
                std::memmove(replacedEnd + growth, replacedEnd, std::strlen(replacedEnd) + 1);
                replacedEnd += growth;
            }
            std::memcpy(value, pair.desktop, newLength);
            Blank(value + newLength, replacedEnd);
            break;
        }
        break; // only the first version line counts
    }
    return text;
}

const char* ConvertGLSLESToGLSLVersion(const char* version)
{
    if (!version)
        return nullptr;
    for (const SGLSLVersionPair& pair : c_GLSLVersionMap)
        if (std::strcmp(version, pair.es) == 0)
            return pair.desktop;
    return nullptr;
}

int GLSLES2GLSL_SourceVersion(const char* source)
{
    if (!source)
        return -1;
    const char* textEnd = source + std::strlen(source);
    for (const char* line = source; *line;)
    {
        const char* eol = LineEnd(line);
        const std::string copy(line, eol);
        const char* after = AfterVersionWord(copy.c_str(), copy.c_str() + copy.size());
        if (after)
        {
            const char* value = GLSLES2GLSL_SkipWhitespace(after);
            std::string number(value, WordEnd(value));
            if (number.size() > c_versionValueMax)
                number.resize(c_versionValueMax);
            // Read without overflow: an absurd number is clamped rather than wrapped.
            const long long version = std::strtoll(number.c_str(), nullptr, 10);
            if (version != 0)
                return version > INT_MAX ? INT_MAX : version < INT_MIN ? INT_MIN : static_cast<int>(version);
        }
        line = eol < textEnd ? eol + 1 : eol;
    }
    return -1;
}

bool BlankComments(char* text, bool blankDelimiters)
{
    if (text)
        BlankCommentsImpl(text, blankDelimiters);
    return false;
}

const char* GLSLES2GLSL_SkipWhitespace(const char* text)
{
    if (!text)
        return nullptr;
    while (IsBlank(*text))
        ++text;
    return text;
}

char* GLSLES2GLSL_SkipWhitespace(char* text)
{
    return const_cast<char*>(GLSLES2GLSL_SkipWhitespace(static_cast<const char*>(text)));
}

char* ToLower(char* text)
{
    if (!text)
        return nullptr;
    for (char* p = text; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
    return text;
}
