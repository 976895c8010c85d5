#pragma once

/**
 * Growable array of T. The storage always holds `capacity` constructed elements; those at index
 * >= size are spare. Growth to n elements makes the capacity max(n, 2 x capacity), and elements are
 * moved with T's assignment operator, so element types that own buffers stay valid.
 * Results: 0 success, 1 failure.
 */
template <typename T> class CMOXTArray
{
public:
    CMOXTArray()
        : m_ui32Size(0), m_ui32Capacity(c_ui32DefaultCapacity), m_pArray(new T[c_ui32DefaultCapacity]())
    {
    }

    CMOXTArray(const CMOXTArray& other)
        : m_ui32Size(other.m_ui32Size), m_ui32Capacity(other.m_ui32Capacity),
          m_pArray(new T[other.m_ui32Capacity]())
    {
        for (unsigned int i = 0; i < m_ui32Size; ++i)
        {
            m_pArray[i] = other.m_pArray[i];
        }
    }

    CMOXTArray& operator=(const CMOXTArray& other)
    {
        Copy(other);
        return *this;
    }

    virtual ~CMOXTArray() { delete[] m_pArray; }

    /** Replaces the contents with a copy of other (its capacity and its elements in use). */
    void Copy(const CMOXTArray& other)
    {
        T* fresh = new T[other.m_ui32Capacity]();
        for (unsigned int i = 0; i < other.m_ui32Size; ++i)
        {
            fresh[i] = other.m_pArray[i];
        }
        delete[] m_pArray;
        m_pArray = fresh;
        m_ui32Capacity = other.m_ui32Capacity;
        m_ui32Size = other.m_ui32Size;
    }

    /** Makes room for n elements: the capacity becomes max(n, 2 x capacity) when it is below n. */
    unsigned int SetCapacity(unsigned int n)
    {
        if (m_ui32Capacity >= n)
        {
            return 0;
        }
        const unsigned long long doubled = 2ull * m_ui32Capacity;
        const unsigned int grown =
            n > doubled ? n : (doubled > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(doubled));
        T* fresh = new T[grown]();
        for (unsigned int i = 0; i < m_ui32Size; ++i)
        {
            fresh[i] = m_pArray[i];
        }
        delete[] m_pArray;
        m_pArray = fresh;
        m_ui32Capacity = grown;
        return 0;
    }

    /** Appends v; its index is the old size. */
    unsigned int AddLast(const T& v)
    {
        // v may be an element of this array: copy it before the storage can move.
        T copy(v);
        SetCapacity(m_ui32Size + 1);
        m_pArray[m_ui32Size] = copy;
        ++m_ui32Size;
        return 0;
    }

    /** Size 0; the storage and the elements in it stay until overwritten. */
    virtual void Clear() { m_ui32Size = 0; }

    /** No range test. */
    T& operator[](unsigned int i) { return m_pArray[i]; }
    const T& operator[](unsigned int i) const { return m_pArray[i]; }

    unsigned int GetSize() const { return m_ui32Size; }
    unsigned int GetCapacity() const { return m_ui32Capacity; }

    /** Removes element i keeping the order; the last element goes through RemoveLast(). */
    virtual unsigned int Remove(unsigned int i)
    {
        if (m_ui32Size == 0)
        {
            return 1;
        }
        if (i == m_ui32Size - 1)
        {
            return RemoveLast();
        }
        if (i >= m_ui32Size)
        {
            return 1;
        }
        for (unsigned int j = i + 1; j < m_ui32Size; ++j)
        {
            m_pArray[j - 1] = m_pArray[j];
        }
        --m_ui32Size;
        return 0;
    }

    virtual unsigned int RemoveLast()
    {
        if (m_ui32Size == 0)
        {
            return 1;
        }
        --m_ui32Size;
        return 0;
    }

protected:
    static constexpr unsigned int c_ui32DefaultCapacity = 16;

    unsigned int m_ui32Size;
    unsigned int m_ui32Capacity;
    T* m_pArray;
};

/**
 * Array of owned pointers: the objects behind the first size pointers belong to the array, and
 * removing or clearing an element deletes its object. Not copyable (Copy() included), since two
 * arrays cannot own one object.
 */
template <typename T> class CMOXTArrayManagedPointers : public CMOXTArray<T*>
{
public:
    CMOXTArrayManagedPointers() = default;
    CMOXTArrayManagedPointers(const CMOXTArrayManagedPointers&) = delete;
    CMOXTArrayManagedPointers& operator=(const CMOXTArrayManagedPointers&) = delete;
    void Copy(const CMOXTArray<T*>&) = delete;

    /** Deletes every owned object; size 0. */
    void Clear() override
    {
        for (unsigned int i = 0; i < this->m_ui32Size; ++i)
        {
            delete this->m_pArray[i];
            this->m_pArray[i] = nullptr;
        }
        this->m_ui32Size = 0;
    }

    ~CMOXTArrayManagedPointers() override
    {
        for (unsigned int i = 0; i < this->m_ui32Size; ++i)
        {
            delete this->m_pArray[i];
        }
    }

    unsigned int Remove(unsigned int i) override
    {
        if (this->m_ui32Size == 0)
        {
            return 1;
        }
        if (i == this->m_ui32Size - 1)
        {
            return RemoveLast();
        }
        if (i >= this->m_ui32Size)
        {
            return 1;
        }
        delete this->m_pArray[i];
        for (unsigned int j = i + 1; j < this->m_ui32Size; ++j)
        {
            this->m_pArray[j - 1] = this->m_pArray[j];
        }
        --this->m_ui32Size;
        // The spare slot must not keep a pointer that is still owned by the slot before it.
        this->m_pArray[this->m_ui32Size] = nullptr;
        return 0;
    }

    unsigned int RemoveLast() override
    {
        if (this->m_ui32Size == 0 || !this->m_pArray)
        {
            return 1;
        }
        --this->m_ui32Size;
        delete this->m_pArray[this->m_ui32Size];
        this->m_pArray[this->m_ui32Size] = nullptr;
        return 0;
    }
};
