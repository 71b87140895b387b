// CSimpleArrayLocal: a growable array of plain records. Elements are copied as bytes (the element type must be
// trivially copyable); the first Add reserves the initial capacity and later ones grow it by the grow step.
#pragma once

#include <cstring>
#include <type_traits>
#include <vector>

template <typename T> class CSimpleArrayLocal
{
    static_assert(std::is_trivially_copyable<T>::value, "CSimpleArrayLocal holds plain records only");

public:
    explicit CSimpleArrayLocal(int growStep = 1, int initialCapacity = 1)
        : m_nGrowStep(growStep > 0 ? growStep : 1), m_nInitialCapacity(initialCapacity > 0 ? initialCapacity : 1)
    {
    }

    CSimpleArrayLocal(const CSimpleArrayLocal& other) { *this = other; }
    CSimpleArrayLocal& operator=(const CSimpleArrayLocal& other)
    {
        if (this != &other) {
            m_nCount = other.m_nCount;
            m_nCapacity = other.m_nCapacity;
            m_nGrowStep = other.m_nGrowStep;
            m_nInitialCapacity = other.m_nInitialCapacity;
            m_storage = other.m_storage;
            m_pData = m_storage.empty() ? nullptr : m_storage.data();
        }
        return *this;
    }

    // Copies element to position count and returns that position.
    int Add(const T& element)
    {
        if (m_nCount >= m_nCapacity) {
            m_nCapacity = m_nCapacity == 0 ? m_nInitialCapacity : m_nCapacity + m_nGrowStep;
            // The vector's own growth is geometric, so many single-step enlargements stay cheap.
            m_storage.resize(static_cast<size_t>(m_nCapacity));
            m_pData = m_storage.data();
        }
        std::memcpy(static_cast<void*>(&m_pData[m_nCount]), &element, sizeof(T));
        return m_nCount++;
    }

    // Releases the storage; count and capacity become 0.
    void RemoveAll()
    {
        std::vector<T>().swap(m_storage);
        m_pData = nullptr;
        m_nCount = 0;
        m_nCapacity = 0;
    }

    // Keeps the first n elements (n no larger than the count).
    void Truncate(int n)
    {
        if (n >= 0 && n < m_nCount)
            m_nCount = n;
    }

    int GetSize() const { return m_nCount; }
    int GetCapacity() const { return m_nCapacity; }
    T* GetData() { return m_pData; }
    const T* GetData() const { return m_pData; }
    T& operator[](int i) { return m_pData[i]; }
    const T& operator[](int i) const { return m_pData[i]; }

private:
    int m_nCount = 0;
    int m_nCapacity = 0;
    int m_nGrowStep = 1;
    int m_nInitialCapacity = 1;
    T* m_pData = nullptr;
    std::vector<T> m_storage;
};
