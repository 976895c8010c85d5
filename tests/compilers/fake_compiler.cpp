// Recording stand-in for an offline compiler, used by the command-line tests.
// Its behaviour comes from the environment:
//   MOX_FAKE_RECORD       file to append to: each argument, then "--end--", each ending in a NUL
//                         byte (an argument may hold a line feed)
//   MOX_FAKE_BANNER       line printed when run without arguments
//   MOX_FAKE_STDOUT       file whose bytes are printed on standard output
//   MOX_FAKE_PROF         file copied to <output base>.prof
//   MOX_FAKE_DISASM       file copied to <output base>.disasm
//   MOX_FAKE_SOURCE_COPY  file that receives a copy of the source file
//   MOX_FAKE_SOURCE_LAST  when set, the source is the last argument and the output files are
//                         written beside it (<source>.prof, <source>.disasm) when -profile or
//                         -disasm asks for them, as the OpenCL compiler does; otherwise the
//                         source is the first argument and the output base the second
// An argument "-o" makes the fake write a small module file at the path that follows it.
//   MOX_FAKE_EXIT         exit code (default 0)
//   MOX_FAKE_CRASH        when set, the program aborts after recording
//   MOX_FAKE_HANG         when set, a compile (not a run without arguments) never answers
//                         after recording: it ignores SIGTERM and waits two minutes, far past
//                         the runner's time limit, then ends, so that one orphaned by a killed
//                         test does not stay for ever
//   MOX_FAKE_BARE_HANG    when set, a run without arguments (a question for the version) never
//                         answers after recording, as MOX_FAKE_HANG's compile does
//   MOX_FAKE_DELAY_MS     a compile answers only after this many milliseconds, as a slow
//                         compiler does

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace
{

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Past any time limit of the runner, yet not for ever, should a killed test leave it orphaned.
int hang()
{
    std::signal(SIGTERM, SIG_IGN);
    for (int second = 0; second < 120; ++second)
        sleep(1);
    return 0;
}

void copyFile(const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    std::ofstream out(to, std::ios::binary);
    out << readAll(from);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string record = env("MOX_FAKE_RECORD");
    if (!record.empty())
    {
        std::ofstream out(record, std::ios::app);
        for (int i = 1; i < argc; ++i)
            out << argv[i] << '\0';
        out << "--end--" << '\0';
    }
    if (argc <= 1)
    {
        if (!env("MOX_FAKE_BARE_HANG").empty())
            return hang();
        std::printf("%s\n", env("MOX_FAKE_BANNER").c_str());
        return 0;
    }
    if (!env("MOX_FAKE_CRASH").empty())
        std::abort();
    if (!env("MOX_FAKE_HANG").empty())
        return hang();
    const long delayMs = std::atol(env("MOX_FAKE_DELAY_MS").c_str());
    if (delayMs > 0)
        usleep(static_cast<useconds_t>(delayMs) * 1000);
    const std::string stdoutFile = env("MOX_FAKE_STDOUT");
    if (!stdoutFile.empty())
    {
        const std::string text = readAll(stdoutFile);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    const bool sourceLast = !env("MOX_FAKE_SOURCE_LAST").empty();
    const std::string source = sourceLast ? argv[argc - 1] : argv[1];
    auto asked = [argc, argv](const char* flag)
    {
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]) == flag)
                return true;
        return false;
    };
    if (sourceLast)
    {
        if (asked("-profile"))
            copyFile(env("MOX_FAKE_PROF"), source + ".prof");
        if (asked("-disasm"))
            copyFile(env("MOX_FAKE_DISASM"), source + ".disasm");
    }
    else if (argc >= 3)
    {
        copyFile(env("MOX_FAKE_PROF"), std::string(argv[2]) + ".prof");
        copyFile(env("MOX_FAKE_DISASM"), std::string(argv[2]) + ".disasm");
    }
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "-o")
            std::ofstream(argv[i + 1], std::ios::binary) << "module";
    if (!env("MOX_FAKE_SOURCE_COPY").empty())
        copyFile(source, env("MOX_FAKE_SOURCE_COPY"));
    return std::atoi(env("MOX_FAKE_EXIT").c_str());
}
