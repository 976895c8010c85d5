#pragma once

#include <fstream>
#include <string>

// The process's memory as /proc/self/status counts it, and its peak made afresh, for benchmarks
// that report how far a step raised the peak.

/** A value in KiB of /proc/self/status ("VmHWM:", "VmRSS:"); 0 when unknown. */
inline long StatusKiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

/** Resets the peak of the process's memory to what it holds now (Linux 4.0 and later). */
inline void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}
