#pragma once

#include "support/TempFolder.h"

#include <string>
#include <vector>

/// Points the program's log file into a temporary folder for the whole test
/// run (register it before anything logs) and hands out the lines logged
/// since the last look.
class LogCapture
{
public:
    /// Call once, before the first message of the run.
    static void install();
    /// Forgets what was logged so far.
    static void clear();
    /// The lines logged since the last clear() or take(), prefixes included.
    static std::vector<std::string> take();
};
