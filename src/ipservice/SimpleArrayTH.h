// CSimpleArrayTH: the growable array of plain records that the layout analyser keeps its blocks and lines in. The
// storage is a vector sized to the capacity; a growth that cannot be had leaves the array as it was and answers the
// failure value, so every caller can map it to its own failure code.
#pragma once

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace libIPLayout {

template <typename T> class CSimpleArrayTH
{
    static_assert(std::is_trivially_copyable<T>::value, "CSimpleArrayTH holds plain records only");

public:
    explicit CSimpleArrayTH(int initialSize = 1024, int growBy = 1024)
        : m_nInitialSize(std::max(initialSize, 1)), m_nGrowBy(std::max(growBy, 1))
    {
    }

    // Capacity becomes at least max(n, capacity + growBy), and at least the initial size for a first buffer.
    // 1, or 0 when the memory cannot be had (the array is then unchanged).
    int Grow(int n)
    {
        n = std::max(n, m_nCapacity + m_nGrowBy);
        if (m_storage.empty())
            n = std::max(n, m_nInitialSize);
        try {
            m_storage.resize(static_cast<size_t>(n));
        } catch (const std::bad_alloc&) {
            return 0;
        }
        m_nCapacity = n;
        return 1;
    }

    // A growBy other than -1 replaces the step; n 0 releases the buffer. Returns n, or -1 when growing failed.
    int SetSize(int n, int growBy = -1)
    {
        if (growBy != -1)
            m_nGrowBy = std::max(growBy, 1);
        if (n <= 0) {
            RemoveAll();
            return 0;
        }
        if (n > m_nCapacity && !Grow(n))
            return -1;
        m_nSize = n;
        return n;
    }

    // Inserts count items at position at (clamped to 0 .. size). Returns at, or -1 when growing failed.
    int Insert(int at, const T* items, int count)
    {
        if (count <= 0)
            return at;
        at = std::clamp(at, 0, m_nSize);
        if (m_nSize + count > m_nCapacity && !Grow(m_nSize + count))
            return -1;
        T* data = m_storage.data();
        std::memmove(static_cast<void*>(data + at + count), data + at, sizeof(T) * static_cast<size_t>(m_nSize - at));
        std::memcpy(static_cast<void*>(data + at), items, sizeof(T) * static_cast<size_t>(count));
        m_nSize += count;
        return at;
    }

    // Appends one item; its position, or -1 when growing failed.
    int Add(const T& item) { return Insert(m_nSize, &item, 1); }

    // Frees the buffer; size and capacity 0.
    void RemoveAll()
    {
        std::vector<T>().swap(m_storage);
        m_nSize = 0;
        m_nCapacity = 0;
    }

    // Empties the array but keeps its buffer.
    void Clear() { m_nSize = 0; }

    // Removes every element for which drop(element) holds, keeping the order of the rest.
    template <typename Pred> void RemoveIf(Pred drop)
    {
        int kept = 0;
        T* data = m_storage.data();
        for (int i = 0; i < m_nSize; ++i)
            if (!drop(data[i]))
                data[kept++] = data[i];
        m_nSize = kept;
    }

    int GetSize() const { return m_nSize; }
    int GetCapacity() const { return m_nCapacity; }
    int GetGrowBy() const { return m_nGrowBy; }
    int GetInitialSize() const { return m_nInitialSize; }
    T* GetData() { return m_nCapacity > 0 ? m_storage.data() : nullptr; }
    const T* GetData() const { return m_nCapacity > 0 ? m_storage.data() : nullptr; }
    T& operator[](int i) { return m_storage[static_cast<size_t>(i)]; }
    const T& operator[](int i) const { return m_storage[static_cast<size_t>(i)]; }
    T* begin() { return GetData(); }
    T* end() { return GetData() + m_nSize; }

private:
    int m_nSize = 0;
    int m_nCapacity = 0;
    int m_nInitialSize;
    int m_nGrowBy;
    std::vector<T> m_storage;
};

} // namespace libIPLayout
