#pragma once

#include "TestHome.h"
#include "engine/COptionsData.h"

#include <gtest/gtest.h>

#include <string>

namespace optionsfixture
{

/// Every option moved off its default (the four switches that reading a text
/// forces keep their forced values), with vertex formats already in their allowed bits.
void ChangeEverything(COptionsData& o);

/// The "key=value\n" lines of one vertex format.
std::string VectorLines(const char* prefix, int bExport, int eType, unsigned nEnable);

/// The whole text of a default set, written out by hand from the option tables.
std::string DefaultText();

/// HOME pointed at a folder of its own for the object's lifetime, so
/// preference stores land there; a folder that cannot be made fails the test.
class TempHome : public TestHome
{
public:
    TempHome() { EXPECT_TRUE(isValid()); }
};

} // namespace optionsfixture
