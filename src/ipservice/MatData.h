// MatData: a dense row-major matrix owning its elements, with a row table; used for integer, byte and double
// planes of the filter kit.
#pragma once

#include <algorithm>
#include <vector>

template <typename T> class MatData
{
public:
    MatData() = default;
    // A zero-filled rows x cols matrix (empty for a count below 1).
    MatData(int rows, int cols) { init(rows, cols); }
    MatData(const MatData& other) { *this = other; }
    MatData& operator=(const MatData& other)
    {
        if (this != &other) {
            nRows = other.nRows;
            nCols = other.nCols;
            nStep = other.nStep;
            pData = other.pData;
            Rebind();
        }
        return *this;
    }

    // 0 for a row or column count below 1; otherwise the matrix becomes rows x cols of zeros and 1.
    int init(int rows, int cols)
    {
        if (rows < 1 || cols < 1)
            return 0;
        if (rows == nRows && cols == nCols) {
            std::fill(pData.begin(), pData.end(), T());
            return 1;
        }
        clear();
        pData.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), T());
        nRows = rows;
        nCols = cols;
        nStep = cols;
        Rebind();
        return 1;
    }

    void clear()
    {
        pData.clear();
        pData.shrink_to_fit();
        ppRow.clear();
        ppRow.shrink_to_fit();
        nRows = nCols = nStep = 0;
    }

    bool empty() const { return pData.empty(); }
    T* operator[](int row) { return ppRow[static_cast<size_t>(row)]; }
    const T* operator[](int row) const { return ppRow[static_cast<size_t>(row)]; }

    int nRows = 0;
    int nCols = 0;
    int nStep = 0;
    std::vector<T*> ppRow;
    std::vector<T> pData;

private:
    void Rebind()
    {
        ppRow.resize(static_cast<size_t>(nRows));
        for (int r = 0; r < nRows; ++r)
            ppRow[static_cast<size_t>(r)] = pData.data() + static_cast<size_t>(r) * static_cast<size_t>(nStep);
    }
};
