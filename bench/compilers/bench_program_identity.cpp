// What a load pays to know which program file a compiler runs, beside its peer, the bare
// examination of that file (one stat): BM_ProgramIdentity/kept is the cost at every load after
// the first (a stat, the bytes' digest kept); BM_ProgramIdentity/changed is the cost at a load
// after the program's change time moved (its bytes read again), for a program of the size given
// in KiB. BM_ProgramStat is the stat alone. The program is a copy of the stand-in compiler
// padded to the size, in a folder of its own.

#include "compilers/ICompilerConfiguration.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A program of `kib` KiB at a path of its own; empty when it could not be written.
QString WriteProgram(const QTemporaryDir& dir, int kib)
{
    const QString path = dir.filePath(QStringLiteral("compiler-%1").arg(kib));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    const QByteArray block(1024, 'x');
    for (int i = 0; i < kib; ++i)
        file.write(block);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    return path;
}

void BM_ProgramStat(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(WriteProgram(dir, int(state.range(0))));
    for (auto _ : state)
    {
        struct stat status;
        benchmark::DoNotOptimize(::stat(path.constData(), &status));
    }
}
BENCHMARK(BM_ProgramStat)->Arg(64)->Arg(16 * 1024)->Unit(benchmark::kMicrosecond);

void BM_ProgramIdentity(benchmark::State& state, bool changed)
{
    QTemporaryDir dir;
    const QString path = WriteProgram(dir, int(state.range(0)));
    const QByteArray native = QFile::encodeName(path);
    programFileIdentity(path);
    for (auto _ : state)
    {
        if (changed)
        {
            state.PauseTiming();
            // A mode set again moves the change time and nothing else, once the kernel's
            // clock for it has moved on.
            struct stat before, after;
            ::stat(native.constData(), &before);
            do
                ::chmod(native.constData(), (before.st_mode & 0100) ? 0500 : 0700);
            while (::stat(native.constData(), &after) == 0 && after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
                   after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(programFileIdentity(path));
    }
}
BENCHMARK_CAPTURE(BM_ProgramIdentity, kept, false)->Arg(64)->Arg(16 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ProgramIdentity, changed, true)->Arg(64)->Arg(16 * 1024)->Unit(benchmark::kMicrosecond);

} // namespace
