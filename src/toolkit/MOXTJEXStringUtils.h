#pragma once

#include "toolkit/MOXTString.h"

/**
 * From stored line `line` on, looks for the first line equal to endTag (up to lineCount). When there
 * is one, appends every line before it to out, each followed by a line feed, sets `line` to the end
 * tag's index and returns true; otherwise changes nothing and returns false.
 */
bool ConcatenateLinesUntil(CMOXTString& out, int& line, const char* const* lines, unsigned lineCount,
                           const char* endTag);

/** Replaces *target (freed when non-null) by a malloc'ed copy of text; a null text changes nothing. */
void MOXTJEXCreateStringCopy(char** target, const char* text);
