#pragma once

// Conversion of GLSL ES shader text into text that desktop OpenGL compiles. Every
// function works on NUL-terminated bytes without regard to character encoding.
// Converted texts are malloc'ed buffers owned by the caller (free them with free()),
// so they can stand in place of a JEX shader record's code text.

/** One GL ES version value and the desktop version of the same generation. */
struct SGLSLVersionPair
{
    const char* es;
    const char* desktop;
};

/** ("100", "120") and ("300 es", "330 core"), in this order. */
extern const SGLSLVersionPair c_GLSLVersionMap[2];

/**
 * A copy of source in which comment text, the qualifiers lowp, mediump, highp and invariant,
 * precision statements for int and float (with their ';') and invariant redeclarations of
 * built-in outputs are blanked to spaces. The copy has the length of the source, so line
 * and column numbers of compiler messages stay valid. Null for a null source.
 */
char* RemoveOGLESModifiersForOGL(const char* source);

/**
 * A copy of source whose first `#version` line has its GL ES value ("100", "300 es")
 * replaced by the desktop one ("120", "330 core"); the rest of the text moves right when the
 * value grows. Other values and texts without a version line come back unchanged. Null for a
 * null source.
 */
char* ConvertOGLESVersionForOGL(const char* source);

/** The desktop version for exactly "100" or "300 es"; null for anything else. */
const char* ConvertGLSLESToGLSLVersion(const char* version);

/** The number of the first `#version` line that has one, or -1 (also for null). */
int GLSLES2GLSL_SourceVersion(const char* source);

/**
 * Blanks comment text in place. Line comments keep their "//". Block comments keep "/ *" and
 * "* /" unless blankDelimiters is set, which blanks them too (and then "/ * /" is a whole
 * comment). Always returns false.
 */
bool BlankComments(char* text, bool blankDelimiters);

/** The first character at or after text that is neither a space nor a tab; null for null. */
const char* GLSLES2GLSL_SkipWhitespace(const char* text);
char* GLSLES2GLSL_SkipWhitespace(char* text);

/** Lowers 'A' to 'Z' in place and returns text. */
char* ToLower(char* text);
