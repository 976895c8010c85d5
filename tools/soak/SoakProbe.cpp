#include "SoakProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace
{

uint64_t ResidentKB()
{
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(file, "%lu %lu", &size, &resident);
    std::fclose(file);
    return read == 2 ? uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE)) / 1024 : 0;
}

// Names are small integers handed out upwards; every name below the next one
// handed out is asked about.
int CountLive(GLuint next, const std::function<GLboolean(GLuint)>& isObject)
{
    int live = 0;
    for (GLuint name = 1; name < next; ++name)
        if (isObject(name))
            ++live;
    return live;
}

} // namespace

std::string SSoakSample::Header()
{
    return "resident_kb,resident_trimmed_kb,heap_kb,descriptors,textures,buffers,programs,shaders,"
           "framebuffers,"
           "renderbuffers";
}

std::string SSoakSample::Row() const
{
    char line[256];
    std::snprintf(line, sizeof line, "%llu,%llu,%llu,%d,%d,%d,%d,%d,%d,%d", (unsigned long long)residentKB,
                  (unsigned long long)residentTrimmedKB, (unsigned long long)heapInUseKB, descriptors,
                  textures, buffers, programs, shaders, framebuffers, renderbuffers);
    return line;
}

SSoakSample SampleProcess()
{
    SSoakSample sample;
    sample.residentKB = ResidentKB();
    malloc_trim(0);
    sample.residentTrimmedKB = ResidentKB();
    sample.heapInUseKB = uint64_t(mallinfo2().uordblks) / 1024;
    // Event descriptors come and go with the pooled threads that wake on them;
    // what a session could leave open (files, pipes, sockets) is counted. The
    // listing itself holds one directory descriptor while it runs.
    int open = 0;
    for (const QFileInfo& fd :
         QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        if (!fd.symLinkTarget().contains(QStringLiteral("[eventfd]")))
            ++open;
    sample.descriptors = open - 1;
    return sample;
}

bool SampleGLObjects(SSoakSample* sample)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return false;
    QOpenGLFunctions* gl = context->functions();
    GLuint next = 0;
    gl->glGenTextures(1, &next);
    sample->textures = CountLive(next, [gl](GLuint n) { return gl->glIsTexture(n); });
    gl->glDeleteTextures(1, &next);
    gl->glGenBuffers(1, &next);
    sample->buffers = CountLive(next, [gl](GLuint n) { return gl->glIsBuffer(n); });
    gl->glDeleteBuffers(1, &next);
    // Programs and shaders share one set of names.
    next = gl->glCreateShader(GL_VERTEX_SHADER);
    sample->programs = CountLive(next, [gl](GLuint n) { return gl->glIsProgram(n); });
    sample->shaders = CountLive(next, [gl](GLuint n) { return gl->glIsShader(n); });
    gl->glDeleteShader(next);
    gl->glGenFramebuffers(1, &next);
    sample->framebuffers = CountLive(next, [gl](GLuint n) { return gl->glIsFramebuffer(n); });
    gl->glDeleteFramebuffers(1, &next);
    gl->glGenRenderbuffers(1, &next);
    sample->renderbuffers = CountLive(next, [gl](GLuint n) { return gl->glIsRenderbuffer(n); });
    gl->glDeleteRenderbuffers(1, &next);
    return true;
}
