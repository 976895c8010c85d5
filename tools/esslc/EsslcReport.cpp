/*
 * Turns a finished SEsslcAnalysis into text: a per-line cycle profile, an instruction listing with
 * a performance summary, and a short block of aligned figures. The first two build the whole text
 * in memory and pass it to writeText, which reports success; the last returns its string to the
 * caller.
 */
#include "EsslcReport.h"

#include <cmath>
#include <cstdio>

namespace
{

// Labels padded so that every figure starts in column 29.
std::string figureLine(const char* label, long value)
{
    // "Non-dependent texture reads:" is exactly 28 characters, so its figure follows the colon
    // without a blank; a longer label would push its figure out of line.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%-28s%ld\n", label, value);
    return buffer;
}

bool writeText(const std::string& path, const std::string& text)
{
    // Binary mode keeps "\n" as a single byte on every platform.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that the file is closed even after a short write. Its result matters
    // too, since buffered data may fail to reach the disk only then.
    return std::fclose(file) == 0 && written;
}

} // namespace

bool writeProfile(const std::string& path, const SEsslcAnalysis& analysis)
{
    std::string text;
    long total = 0;
    char buffer[96];
    // The map is ordered, so lines come out ascending. The total sums these entries and excludes
    // instructions that had no source line.
    for (const auto& [line, count] : analysis.lineCycles)
    {
        std::snprintf(buffer, sizeof buffer, "line: %d, count: %d\n", line, count);
        text += buffer;
        total += count;
    }
    std::snprintf(buffer, sizeof buffer, "ALU generated instructions = %d\n", analysis.aluInstructions);
    text += buffer;
    std::snprintf(buffer, sizeof buffer, "Total consumed cycles = %ld\n", total);
    text += buffer;
    return writeText(path, text);
}

bool writeDisassembly(const std::string& path, const SEsslcAnalysis& analysis, const std::string& stageFlag)
{
    std::string text = "; Talvora Tarsk disassembly, stage " + stageFlag + "\n";
    text += ";  pc   unit  operation  type      line cycles\n";
    char buffer[160];
    int pc = 0;
    for (const SEsslcInstruction& instruction : analysis.instructions)
    {
        // The widths are minimums: a longer name shifts the later columns instead of being cut.
        std::snprintf(buffer, sizeof buffer, "%5d   %-5s %-10s %-9s %4d %3d\n", pc++,
                      instruction.unit.c_str(), instruction.operation.c_str(), instruction.type.c_str(),
                      instruction.line, instruction.cycles);
        text += buffer;
    }
    text += "\nPerformance estimate\n";
    std::snprintf(buffer, sizeof buffer, "  Average: %.2ff cycles\n", analysis.averageCycles);
    text += buffer;
    std::snprintf(buffer, sizeof buffer, "  Worst: %.2ff cycles\n",
                  static_cast<double>(analysis.worstCycles));
    text += buffer;
    // An empty list, as after a failed compile, would mean dividing by zero, so the text is fixed.
    // Otherwise 30 cycles over 12 instructions print as 2.50f.
    if (analysis.instructions.empty())
        text += "  Ratio between cycles and instructions: inff\n";
    else
    {
        std::snprintf(buffer, sizeof buffer, "  Ratio between cycles and instructions: %.2ff\n",
                      static_cast<double>(analysis.worstCycles) / analysis.instructions.size());
        text += buffer;
    }
    text += "\n---------------- Constant Calculations\n";
    std::snprintf(buffer, sizeof buffer, "  %d constant operands folded into instructions\n",
                  analysis.constants);
    text += buffer;
    return writeText(path, text);
}

std::string performanceFigures(const SEsslcVariant& variant, const SEsslcAnalysis& analysis)
{
    std::string text;
    if (variant.averageAndWorst)
    {
        // The average moves in half cycles and lround rounds halves away from zero, so 12.5 is
        // shown as 13.
        text += figureLine("Average cycle count:", std::lround(analysis.averageCycles));
        text += figureLine("Worst   cycle count:", analysis.worstCycles);
    }
    else
    {
        text += figureLine("Cycle count:", analysis.worstCycles);
    }
    text += figureLine("Temporary registers used:", analysis.temporaries);
    text += figureLine("Primary attributes used:", analysis.attributes);
    text += figureLine("Non-dependent texture reads:", analysis.plainTextureReads);
    return text;
}
