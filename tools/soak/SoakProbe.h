#pragma once

#include <cstdint>
#include <string>

/// What a long session is measured by: resident memory (as the process holds it
/// and after the allocator returned its free pages), the allocator's bytes in
/// use, open file descriptors (not counting event descriptors), and
/// the GL objects alive in the current context, found by asking GL about every
/// name up to the next one it would hand out.
struct SSoakSample
{
    uint64_t residentKB = 0;
    uint64_t residentTrimmedKB = 0;
    uint64_t heapInUseKB = 0;
    int descriptors = 0;
    int textures = -1;
    int buffers = -1;
    int programs = -1;
    int shaders = -1;
    int framebuffers = -1;
    int renderbuffers = -1;

    static std::string Header();
    std::string Row() const;
};

/// Memory and descriptors of this process; the GL counts stay -1.
SSoakSample SampleProcess();
/// Fills the GL counts from the context current on this thread; false without one.
bool SampleGLObjects(SSoakSample* sample);
