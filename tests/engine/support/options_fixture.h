#pragma once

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

/// A folder of its own under /tmp, removed with everything in it at destruction;
/// HOME points at it meanwhile, so preference stores land there.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::string m_oldHome;
    bool m_hadHome;
};

} // namespace optionsfixture
