/*
 * Counts how many copies of an object are alive through one heap counter that they share.
 */
#include "prefs/RefCounted.h"

RefCounted::RefCounted() : m_count(new int32_t(1)) {}

RefCounted::RefCounted(const RefCounted& other) : m_count(other.m_count)
{
    if (m_count)
        ++*m_count;
}

RefCounted& RefCounted::operator=(const RefCounted& other)
{
    if (this != &other)
    {
        // Needs the self-assignment test above: a sole owner would free the counter here and then
        // copy a null pointer.
        release();
        m_count = other.m_count;
        if (m_count)
            ++*m_count;
    }
    return *this;
}

RefCounted::~RefCounted()
{
    release();
}

void RefCounted::release()
{
    if (!m_count)
        return;
    if (--*m_count == 0)
        delete m_count;
    m_count = nullptr;
}

int32_t RefCounted::refCount() const
{
    return m_count ? *m_count : 0;
}
