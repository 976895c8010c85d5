#pragma once

#include <locale.h>

/**
 * Numbers in files, option texts and values shown as text always use the C locale ('.' as the
 * decimal point), whatever locale the process has set (a GUI toolkit sets the user's).
 */

/** The C locale object, made once; null only when the C library cannot make one. */
locale_t MOXTCLocale();

/** strtod in the C locale. */
double MOXTStrtodC(const char* text, char** end);

/** strtof in the C locale. */
float MOXTStrtofC(const char* text, char** end);

/**
 * While it lives, the calling thread (only) formats and reads numbers in the C locale, so
 * printf-style formatting writes '.' whatever the process locale is.
 */
class CMOXTCLocaleScope
{
public:
    CMOXTCLocaleScope();
    ~CMOXTCLocaleScope();
    CMOXTCLocaleScope(const CMOXTCLocaleScope&) = delete;
    CMOXTCLocaleScope& operator=(const CMOXTCLocaleScope&) = delete;

private:
    locale_t m_previous;
};
