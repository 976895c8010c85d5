/*
 * Reads numbers and switches the calling thread through one shared C locale handle, falling back
 * to the locale in force when the handle could not be made.
 */
#include "toolkit/MOXTCLocale.h"

#include <cstdlib>
#include <stdlib.h>

locale_t MOXTCLocale()
{
    static const locale_t s_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return s_locale;
}

double MOXTStrtodC(const char* text, char** end)
{
    const locale_t c = MOXTCLocale();
    return c ? strtod_l(text, end, c) : std::strtod(text, end);
}

float MOXTStrtofC(const char* text, char** end)
{
    const locale_t c = MOXTCLocale();
    return c ? strtof_l(text, end, c) : std::strtof(text, end);
}

CMOXTCLocaleScope::CMOXTCLocaleScope() : m_previous(static_cast<locale_t>(0))
{
    if (const locale_t c = MOXTCLocale())
        m_previous = uselocale(c);
}

CMOXTCLocaleScope::~CMOXTCLocaleScope()
{
    // Null means the constructor switched nothing, so there is nothing to put back.
    if (m_previous)
        uselocale(m_previous);
}
