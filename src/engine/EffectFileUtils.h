#pragma once

#include "toolkit/MOXTString.h"

#include <string>
#include <vector>

// Questions about a JEX effect file that the menus and dialogs ask without loading an effect.

/** The text of a new, empty effect file. */
const char* GetEffectFileTemplate();

/** The NAME of the file's first [EFFECT]. Throws std::runtime_error "Failed to get effects for
 *  <path>" when the path is empty, the file does not parse or declares no effect. */
std::string UtilGetFirstEffectName(const std::string& path);

/** The NAMEs of all the file's [EFFECT] sections in file order; fails as UtilGetFirstEffectName. */
std::vector<std::string> UtilGetEffectNames(const std::string& path);

/** True when the file parses and one of its effects is named exactly effectName. */
bool UtilIsValidEffectName(const CMOXTString& path, const CMOXTString& effectName);
