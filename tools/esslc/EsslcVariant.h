#pragma once

/// What sets the three stand-in compilers apart.
struct SEsslcVariant
{
    const char* executable;
    /// One-line version banner printed when run without arguments.
    const char* banner;
    /// Newer architecture: every stage, disassembly; older: vertex and
    /// fragment only, performance figures on standard output.
    bool newerArchitecture;
    /// Older architecture only: report average and worst cycle counts
    /// instead of a single cycle count.
    bool averageAndWorst;
};
