// CImgDataIDCard: a small matrix of one element type with contiguous rows, zero-filled when created. The
// fast-marching inpainting works on these.
#pragma once

#include <algorithm>
#include <new>
#include <vector>

template <typename T> class CImgDataIDCard
{
public:
    CImgDataIDCard() = default;
    CImgDataIDCard(const CImgDataIDCard&) = default;
    CImgDataIDCard& operator=(const CImgDataIDCard& other)
    {
        if (this != &other) {
            m_data = other.m_data;
            m_nWidth = other.m_nWidth;
            m_nHeight = other.m_nHeight;
            m_nSize = other.m_nSize;
            Link();
        }
        return *this;
    }
    virtual ~CImgDataIDCard() { Free(); }

    // A zero-filled width x height matrix. 0 when either is below 1 or memory runs out, else 1.
    int Create(int width, int height)
    {
        if (width < 1 || height < 1)
            return 0;
        Free();
        try {
            m_data.assign(static_cast<size_t>(width) * static_cast<size_t>(height), T());
        } catch (const std::bad_alloc&) {
            return 0;
        }
        m_nWidth = width;
        m_nHeight = height;
        m_nSize = width * height;
        Link();
        return 1;
    }

    void Free()
    {
        m_rows.clear();
        m_data.clear();
        m_data.shrink_to_fit();
        m_nWidth = m_nHeight = m_nSize = 0;
    }

    // Every cell, or the cells whose mask byte is non-zero, take the value. 1; 0 for a mask of another size.
    template <typename M> int setValue(T value, const CImgDataIDCard<M>* mask)
    {
        if (mask == nullptr) {
            std::fill(m_data.begin(), m_data.end(), value);
            return 1;
        }
        if (mask->m_nWidth != m_nWidth || mask->m_nHeight != m_nHeight)
            return 0;
        for (size_t i = 0; i < m_data.size(); ++i)
            if (mask->m_data[i] != 0)
                m_data[i] = value;
        return 1;
    }
    int setValue(T value) { return setValue<unsigned char>(value, nullptr); }

    T& at(int row, int column) { return m_rows[static_cast<size_t>(row)][column]; }
    const T& at(int row, int column) const { return m_rows[static_cast<size_t>(row)][column]; }
    T* Row(int row) { return m_rows[static_cast<size_t>(row)]; }
    const T* Row(int row) const { return m_rows[static_cast<size_t>(row)]; }

    std::vector<T*> m_rows;
    std::vector<T> m_data;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nSize = 0;

private:
    void Link()
    {
        m_rows.resize(static_cast<size_t>(m_nHeight));
        for (int r = 0; r < m_nHeight; ++r)
            m_rows[static_cast<size_t>(r)] = m_data.data() + static_cast<size_t>(r) * static_cast<size_t>(m_nWidth);
    }
};
