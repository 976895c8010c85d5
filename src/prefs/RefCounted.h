#pragma once

#include <cstdint>

/**
 * A share count held on the heap and shared by every copy of an object.
 * Copies increment it; destruction, assignment and release() give the share
 * up and free the count with the last share. Not thread-safe.
 */
class RefCounted
{
public:
    RefCounted();
    RefCounted(const RefCounted& other);
    RefCounted& operator=(const RefCounted& other);
    ~RefCounted();

    /** Gives up this object's share; later calls and the destructor do nothing. */
    void release();

    /** Number of objects sharing the count (0 after release()). */
    int32_t refCount() const;

private:
    int32_t* m_count;
};
