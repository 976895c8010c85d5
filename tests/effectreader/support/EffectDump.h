#pragma once

#include "effectreader/Effect.h"

#include <string>

/// A stable text of every field of an effect, in map order, for golden files.
/// Shader pointers are written as the version and name of the record they
/// point to inside the same effect.
std::string dumpEffect(const mox::effect::Effect& effect);
