/*
 * Keeps a grey sample as one contiguous block plus a table of row pointers into it. Each path that
 * replaces or drops the block also rebuilds or clears that table, so the two stay in step.
 * Construction from rows goes through Create, and Save copies the pixels into a CDib that does the
 * writing.
 */
#include "classify/ImgData.h"

#include "image/Dib.h"

#include <algorithm>
#include <cstring>
#include <new>

CImgData::CImgData(const unsigned char* const* rows, int width, int height)
{
    if (rows == nullptr || !Create(width, height))
        return;
    for (int y = 0; y < height; ++y) {
        if (rows[y] == nullptr) {
            // One null row discards the rows already copied as well, so the result is a whole
            // sample or an empty one.
            Free();
            return;
        }
        std::memcpy(m_vecRows[static_cast<size_t>(y)], rows[y], static_cast<size_t>(width));
    }
}

// A copied row table would still point into the other record's block, so the table is rebuilt over
// the copied pixels.
CImgData::CImgData(const CImgData& other)
    : m_vecData(other.m_vecData), m_nWidth(other.m_nWidth), m_nHeight(other.m_nHeight)
{
    PointRows();
}

CImgData& CImgData::operator=(const CImgData& other)
{
    if (this == &other)
        return *this;
    m_vecData = other.m_vecData;
    m_nWidth = other.m_nWidth;
    m_nHeight = other.m_nHeight;
    PointRows();
    return *this;
}

void CImgData::Init()
{
    Free();
}

void CImgData::Free()
{
    m_vecRows.clear();
    m_vecData.clear();
    m_vecData.shrink_to_fit();
    m_nWidth = 0;
    m_nHeight = 0;
}

int CImgData::Create(int width, int height)
{
    if (width < 1 || height < 1)
        return 0;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<unsigned char> block;
    try {
        block.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The new block is complete before the swap, so a failed allocation leaves the old sample as
    // it was.
    m_vecData.swap(block);
    m_nWidth = width;
    m_nHeight = height;
    PointRows();
    return 1;
}

// Points the row table into the block; an empty block leaves an empty record.
void CImgData::PointRows()
{
    m_vecRows.clear();
    if (m_vecData.empty() || m_nWidth < 1 || m_nHeight < 1) {
        m_nWidth = 0;
        m_nHeight = 0;
        return;
    }
    m_vecRows.resize(static_cast<size_t>(m_nHeight));
    for (int y = 0; y < m_nHeight; ++y)
        m_vecRows[static_cast<size_t>(y)] = m_vecData.data() + static_cast<size_t>(y) * m_nWidth;
}

int CImgData::Save(const wchar_t* path) const
{
    if (IsEmpty() || path == nullptr)
        return 0;
    CDib image;
    if (!image.Init(m_nWidth, m_nHeight, 8, CDib::kDefaultResolution))
        return 0;
    for (int y = 0; y < m_nHeight; ++y)
        std::memcpy(image.Row(y), m_vecRows[static_cast<size_t>(y)], static_cast<size_t>(m_nWidth));
    return image.Save(path, 0);
}
