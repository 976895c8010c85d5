#pragma once

// Tests run as root here and on CI, and root writes any file whatever its mode (the capability
// CAP_DAC_OVERRIDE). A test of how a save treats a file its owner made read-only gives that power
// up for a scope, so the file refuses the write as it refuses the programs of everyone else.
//
// Capabilities and security bits belong to a thread: the scope holds on the thread that made it,
// the one that runs the save (the GUI thread for a save through the window). The power leaves the
// effective set only, so the scope's end takes it back; and since access(2) asks for root with
// the permitted set unless the thread keeps its capabilities across a change of user
// (SECBIT_NO_SETUID_FIXUP), that bit is set for the scope as well. `WithoutPowers` gives up any
// such set of powers, the power to hand a file to another owner (CAP_CHOWN) among them.

#include <linux/capability.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace moxtest
{

/// Gives up, for a scope and on the calling thread, the capabilities of a mask (bits of
/// CAP_* numbers below 32).
class WithoutPowers
{
public:
    explicit WithoutPowers(unsigned mask) : m_mask(mask)
    {
        if (!Read(m_data))
            return;
        m_hadPower = (m_data[0].effective & m_mask) != 0;
        if (!m_hadPower && ::getuid() != 0)
        {
            m_held = true; // a user without the power already
            return;
        }
        m_bits = ::prctl(PR_GET_SECUREBITS);
        if (m_bits < 0)
            return;
        if (!(m_bits & SECBIT_NO_SETUID_FIXUP) &&
            ::prctl(PR_SET_SECUREBITS, static_cast<unsigned long>(m_bits | SECBIT_NO_SETUID_FIXUP)) != 0)
            return;
        m_bitsChanged = !(m_bits & SECBIT_NO_SETUID_FIXUP);
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
        for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i)
            data[i] = m_data[i];
        data[0].effective &= ~m_mask;
        m_held = Write(data) && Read(data) && (data[0].effective & m_mask) == 0;
    }

    ~WithoutPowers()
    {
        if (m_hadPower)
            Write(m_data);
        if (m_bitsChanged)
            ::prctl(PR_SET_SECUREBITS, static_cast<unsigned long>(m_bits));
    }

    WithoutPowers(const WithoutPowers&) = delete;
    WithoutPowers& operator=(const WithoutPowers&) = delete;

    /// Whether the calling thread now goes without the powers.
    bool Held() const { return m_held; }

private:
    static bool Read(__user_cap_data_struct* data)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool Write(__user_cap_data_struct* data)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    unsigned m_mask;
    __user_cap_data_struct m_data[_LINUX_CAPABILITY_U32S_3] = {};
    int m_bits = 0;
    bool m_bitsChanged = false;
    bool m_hadPower = false;
    bool m_held = false;
};

/// Writes only the files its user may write (Held: the calling thread now does).
class WithoutWriteOverride : public WithoutPowers
{
public:
    WithoutWriteOverride() : WithoutPowers(1u << CAP_DAC_OVERRIDE) {}
};

} // namespace moxtest
