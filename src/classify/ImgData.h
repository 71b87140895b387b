// CImgData: the 8-bit grey sample of the document-class classifier (row-major pixels, one row pointer per row, no
// palette) that the PCA filter and its trainer normalise and project.
#pragma once

#include <cstddef>
#include <vector>

class CImgData
{
public:
    CImgData() = default;
    // Copies height rows of width pixels; empty for a null row table, a null row or a size below 1.
    CImgData(const unsigned char* const* rows, int width, int height);
    CImgData(const CImgData& other);
    CImgData& operator=(const CImgData& other);
    ~CImgData() = default;

    // Forgets the pixels (the record becomes empty).
    void Init();
    // Releases the pixels; sizes 0.
    void Free();
    bool IsEmpty() const { return m_vecRows.empty() || m_vecData.empty(); }
    // A zero-filled sample; 0 and nothing changed when either size is below 1 or the block cannot be had.
    int Create(int width, int height);
    // Address of the pixel at (row, column); the caller stays inside the sample.
    unsigned char* operator()(int row, int column) { return m_vecRows[static_cast<size_t>(row)] + column; }
    const unsigned char* operator()(int row, int column) const { return m_vecRows[static_cast<size_t>(row)] + column; }
    // Writes the sample as an 8-bit JPEG of 300 dots per inch; 0 for an empty sample or an image that cannot be
    // made, else what the image writer answers.
    int Save(const wchar_t* path) const;

    unsigned char** Rows() { return m_vecRows.empty() ? nullptr : m_vecRows.data(); }
    const unsigned char* const* Rows() const { return m_vecRows.empty() ? nullptr : m_vecRows.data(); }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

private:
    void PointRows();

    std::vector<unsigned char*> m_vecRows;
    std::vector<unsigned char> m_vecData;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
