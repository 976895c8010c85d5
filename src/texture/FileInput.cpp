/*
 * Gives the texture readers one set of read, tell, seek and size calls for both C files and C++
 * streams. Failures come back as false or 0, never as an exception of its own or a negative
 * offset. Seeking is checked against a size the caller supplies, normally found first with sizeOf.
 */
#include "texture/FileInput.h"

#include <istream>
#include <sys/types.h>

namespace moxtexture
{
namespace fileinput
{

bool read(std::FILE* f, void* to, uint64_t n)
{
    // With an element size of 1, fread returns a byte count that compares directly with n.
    return n == 0 || std::fread(to, 1, n, f) == n;
}

bool read(std::istream& in, void* to, uint64_t n)
{
    if (n == 0)
        return true;
    if (!in.good())
        return false;
    in.read(static_cast<char*>(to), static_cast<std::streamsize>(n));
    return static_cast<uint64_t>(in.gcount()) == n;
}

uint64_t tell(std::FILE* f)
{
    const off_t at = ftello(f);
    // Without this test an error of -1 would turn into a huge unsigned offset.
    return at < 0 ? 0 : static_cast<uint64_t>(at);
}

uint64_t tell(std::istream& in)
{
    const std::streamoff at = in.tellg();
    return at < 0 ? 0 : static_cast<uint64_t>(at);
}

bool seek(std::FILE* f, uint64_t offset, uint64_t size)
{
    return offset <= size && fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool seek(std::istream& in, uint64_t offset, uint64_t size)
{
    // A bad stream is refused here because the clear below would hide that state.
    if (offset > size || in.bad())
        return false;
    // An earlier short read leaves the fail bit set, and seekg does nothing while it is.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset), std::ios_base::beg);
    return !in.fail();
}

uint64_t sizeOf(std::FILE* f)
{
    if (fseeko(f, 0, SEEK_END) != 0)
        return 0;
    const uint64_t size = tell(f);
    return fseeko(f, 0, SEEK_SET) == 0 ? size : 0;
}

uint64_t sizeOf(std::istream& in)
{
    in.clear();
    in.seekg(0, std::ios_base::end);
    const std::streamoff end = in.tellg();
    // Cleared again so that a failed seek to the end does not also block the rewind.
    in.clear();
    in.seekg(0, std::ios_base::beg);
    return end < 0 || in.fail() ? 0 : static_cast<uint64_t>(end);
}

uint64_t sizeFromHere(std::istream& in)
{
    if (!in.good())
        return 0;
    const std::streamoff at = in.tellg();
    in.seekg(0, std::ios_base::end);
    const std::streamoff end = in.tellg();
    in.seekg(at, std::ios_base::beg);
    return at < 0 || end < 0 || in.fail() ? 0 : static_cast<uint64_t>(end);
}

} // namespace fileinput
} // namespace moxtexture
