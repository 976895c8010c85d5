// Stand-in for an offline compiler that floods its output, as fast as the
// reader takes it. Its own options come first; whatever follows (the source
// and output paths and flags a configuration adds) is ignored.
//   --lines BYTES  error lines, numbered from 1, until about BYTES have been printed:
//                  "ERROR: 0:<line>: 'flood<n>' : undeclared identifier", the line
//                  counting 1 to 1000 over and over
//   --line BYTES   one line of BYTES 'x' characters and a line feed
//   --stderr       print on standard error instead of standard output
// Without options of its own, MOX_FLOOD_LINES in the environment gives the bytes of
// error lines, for a run the program starts with its own arguments (as the compiler
// it looks for beside itself). Run without any argument, it prints a version line
// and exits with code 0, as a compiler asked for its version does. Otherwise the
// program exits with code 1, as a compiler that rejects a shader does.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Writes `bytes` in pieces of a bounded size, so that the program itself
// never holds the whole flood.
void writeRepeated(std::FILE* out, long long bytes, char c)
{
    static char piece[1 << 16];
    std::memset(piece, c, sizeof piece);
    while (bytes > 0)
    {
        const size_t now = bytes < static_cast<long long>(sizeof piece) ? size_t(bytes) : sizeof piece;
        std::fwrite(piece, 1, now, out);
        bytes -= static_cast<long long>(now);
    }
}

void writeErrorLines(std::FILE* out, long long bytes)
{
    char line[128];
    for (long long n = 0, written = 0; written < bytes; ++n)
    {
        const int length = std::snprintf(line, sizeof line, "ERROR: 0:%lld: 'flood%lld' : undeclared identifier\n",
                                         n % 1000 + 1, n);
        std::fwrite(line, 1, size_t(length), out);
        written += length;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc <= 1)
    {
        std::puts("Flood compiler stand-in, Version 1.0");
        return 0;
    }
    long long lineBytes = -1;
    long long oneLine = -1;
    std::FILE* out = stdout;
    if (const char* lines = std::getenv("MOX_FLOOD_LINES"))
        lineBytes = std::atoll(lines);
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--lines" && i + 1 < argc)
            lineBytes = std::atoll(argv[++i]);
        else if (option == "--line" && i + 1 < argc)
            oneLine = std::atoll(argv[++i]);
        else if (option == "--stderr")
            out = stderr;
        else
            break;
    }
    static char buffer[1 << 16];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    if (lineBytes >= 0)
        writeErrorLines(out, lineBytes);
    if (oneLine >= 0)
    {
        writeRepeated(out, oneLine, 'x');
        std::fputc('\n', out);
    }
    std::fflush(out);
    return 1;
}
