#pragma once

// Memory that runs out for the length of a scope: this process may map only so many bytes more
// than it has mapped when the scope starts, so a larger allocation fails (malloc gives null, and
// Qt's containers throw std::bad_alloc) while small ones still succeed. The limit is put back when
// the scope ends. Builds with a sanitizer, which maps far more than it uses, cannot be limited so.

#include <cstdint>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>

namespace moxtest
{

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool c_addressSpaceLimitUsable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool c_addressSpaceLimitUsable = false;
#else
constexpr bool c_addressSpaceLimitUsable = true;
#endif
#else
constexpr bool c_addressSpaceLimitUsable = true;
#endif

class AddressSpaceLimit
{
public:
    /** Lets the process map at most headroom bytes more than it has mapped now. */
    explicit AddressSpaceLimit(uint64_t headroom)
    {
#ifdef __GLIBC__
        // Large blocks each mapped and unmapped on their own, from now on: the allocator would
        // otherwise keep blocks freed before (and count them mapped) and hand them out again, so
        // the headroom would be more than it says.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        malloc_trim(0);
#endif
        const uint64_t mapped = MappedBytes();
        if (!c_addressSpaceLimitUsable || mapped == 0 || getrlimit(RLIMIT_AS, &m_saved) != 0)
            return;
        struct rlimit limited = m_saved;
        limited.rlim_cur = static_cast<rlim_t>(mapped + headroom);
        if (m_saved.rlim_max != RLIM_INFINITY && limited.rlim_cur > m_saved.rlim_max)
            return;
        m_held = setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit() { Lift(); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    /** Whether the limit is in force. */
    bool Held() const { return m_held; }

    /** Ends the limit before the scope does. */
    void Lift()
    {
        if (m_held)
            setrlimit(RLIMIT_AS, &m_saved);
        m_held = false;
    }

    /** What the process has mapped (VmSize), in bytes; 0 when unknown. */
    static uint64_t MappedBytes()
    {
        std::ifstream status("/proc/self/status");
        std::string key;
        while (status >> key)
        {
            if (key == "VmSize:")
            {
                uint64_t kib = 0;
                status >> kib;
                return kib * 1024;
            }
            std::getline(status, key);
        }
        return 0;
    }

private:
    struct rlimit m_saved = {};
    bool m_held = false;
};

} // namespace moxtest
