/*
 * Keeps a dense matrix of doubles in one row-major buffer, m_vecData, with m_vecRows holding a
 * pointer to the start of each row in it. Element work goes through the row pointers, while
 * whole-buffer work such as adding, scaling or appending rows relies on the rows lying back to
 * back. Code that resizes, replaces or reshapes the buffer must therefore call RebuildRows_ before
 * the pointers are used again. A failed initialisation empties the matrix, whereas an edit with a
 * bad index or an unsuitable vector leaves it as it was. Samples are treated as columns in the
 * statistics: Covariance centres them with GetRowMean and SubtractOneVector before multiplying.
 */
#include "classify/Matrix.h"

#include "classify/ImgData.h"
#include "base/CommanfuncIDCard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <utility>

// ---- storage ----

void CMatrix::Allocate_(int rows, int cols, double value)
{
    // A size below 1 in either direction empties the matrix instead of keeping the old contents,
    // so callers detect failure through IsNull.
    if (rows < 1 || cols < 1) {
        UninitMat();
        return;
    }
    m_nRow = rows;
    m_nCol = cols;
    // The factors are widened before multiplying so the element count is not limited to int.
    // assign overwrites old elements too, so nothing of the previous contents survives.
    m_vecData.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), value);
    RebuildRows_();
}

// Row r starts at r * m_nCol, so in a matrix 4 columns wide row 2 points at element 8. Both
// dimensions must already be set and agree with the buffer.
void CMatrix::RebuildRows_()
{
    m_vecRows.resize(static_cast<size_t>(m_nRow));
    for (int r = 0; r < m_nRow; ++r)
        m_vecRows[static_cast<size_t>(r)] = m_vecData.data() + static_cast<size_t>(r) * static_cast<size_t>(m_nCol);
}

// Serves results summed up without a Flush at each step, as in the matrix product.
void CMatrix::Flush_()
{
    for (double& v : m_vecData)
        v = Flush(v);
}

CMatrix::CMatrix(int rows, int cols, double value)
{
    Allocate_(rows, cols, value);
}

// Flattens a width x height byte image into one vector: a row vector takes the pixels row by row,
// a column vector takes them column by column.
CMatrix::CMatrix(unsigned char** rows, int width, int height, bool asRow)
{
    if (rows == nullptr || width < 1 || height < 1)
        return;
    int n = width * height;
    Allocate_(asRow ? 1 : n, asRow ? n : 1, 0.0);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            double v = rows[j][i];
            // With width 3 and height 2, the pixel at i = 1, j = 0 goes to element 1 of a row
            // vector but to element 2 of a column vector.
            m_vecData[static_cast<size_t>(asRow ? j * width + i : i * height + j)] = v;
        }
}

// The row table is rebuilt rather than copied, because the other matrix's pointers lead into its
// own buffer and would dangle once that is freed.
CMatrix::CMatrix(const CMatrix& other) : m_vecData(other.m_vecData), m_nRow(other.m_nRow), m_nCol(other.m_nCol)
{
    RebuildRows_();
}

CMatrix& CMatrix::operator=(const CMatrix& other)
{
    if (this == &other)
        return *this;
    if (other.IsNull()) {
        UninitMat();
        return *this;
    }
    m_vecData = other.m_vecData;
    m_nRow = other.m_nRow;
    m_nCol = other.m_nCol;
    RebuildRows_();
    return *this;
}

int CMatrix::InitMat(int rows, int cols, double value)
{
    Allocate_(rows, cols, value);
    return IsNull() ? 0 : 1;
}

int CMatrix::InitMatFromArray(const double* data, int rows, int cols)
{
    // On success Allocate_ refills the buffer before the copy, so data must not point into this
    // matrix's own storage.
    if (data == nullptr || rows < 1 || cols < 1) {
        UninitMat();
        return 0;
    }
    Allocate_(rows, cols, 0.0);
    std::copy(data, data + m_vecData.size(), m_vecData.begin());
    return 1;
}

int CMatrix::InitMatFromImg(CImgData& sample)
{
    if (sample.IsEmpty()) {
        UninitMat();
        return 0;
    }
    const int rows = sample.Height();
    const int cols = sample.Width();
    Allocate_(rows, cols, 0.0);
    for (int y = 0; y < rows; ++y) {
        // The row pointer is fetched anew for each line, so the copy does not depend on how the
        // image pads its rows; each byte is widened to a double.
        const unsigned char* pixels = sample(y, 0);
        std::copy(pixels, pixels + cols, m_vecRows[y]);
    }
    return 1;
}

// Only the shape changes; the buffer keeps its row-major order. In a 2 x 3 matrix element (1, 0)
// ends up in row 3, unlike the column-by-column order of the image constructor's column vector.
int CMatrix::ToOneVector()
{
    if (IsNull())
        return 0;
    m_nRow = m_nRow * m_nCol;
    m_nCol = 1;
    RebuildRows_();
    return 1;
}

void CMatrix::UninitMat()
{
    m_vecRows.clear();
    m_vecData.clear();
    m_nRow = m_nCol = 0;
}

bool CMatrix::IsNull() const
{
    return m_nRow <= 0 || m_nCol <= 0 || m_vecData.empty() || m_vecRows.empty();
}

// ---- element and line access ----

int CMatrix::SetOneElem(int row, int col, double v)
{
    if (IsNull() || !InRow_(row) || !InCol_(col))
        return 0;
    m_vecRows[row][col] = v;
    return 1;
}

int CMatrix::SetOneRow(int row, double v)
{
    if (!InRow_(row))
        return 0;
    std::fill(m_vecRows[row], m_vecRows[row] + m_nCol, v);
    return 1;
}

int CMatrix::SetOneCol(int col, double v)
{
    if (!InCol_(col))
        return 0;
    for (int r = 0; r < m_nRow; ++r)
        m_vecRows[r][col] = v;
    return 1;
}

// Copies the first Cols() values of the row vector v; a shorter or missing vector leaves the row unchanged.
int CMatrix::SetOneRow(int row, const CMatrix& v)
{
    // The vector may be longer than the row, its surplus being ignored, while the column
    // counterpart demands an exact length.
    if (!InRow_(row) || v.IsNull() || v.m_nRow != 1 || v.m_nCol < m_nCol)
        return 0;
    std::copy(v.m_vecRows[0], v.m_vecRows[0] + m_nCol, m_vecRows[row]);
    return 1;
}

int CMatrix::SetOneCol(int col, const CMatrix& v)
{
    if (!InCol_(col) || v.m_nRow != m_nRow || v.m_nCol != 1)
        return 0;
    for (int r = 0; r < m_nRow; ++r)
        m_vecRows[r][col] = v.m_vecRows[r][0];
    return 1;
}

CMatrix CMatrix::GetOneRow(int row) const
{
    CMatrix out;
    if (!InRow_(row))
        return out;
    out.Allocate_(1, m_nCol, 0.0);
    std::copy(m_vecRows[row], m_vecRows[row] + m_nCol, out.m_vecRows[0]);
    return out;
}

CMatrix CMatrix::GetOneCol(int col) const
{
    CMatrix out;
    if (!InCol_(col))
        return out;
    out.Allocate_(m_nRow, 1, 0.0);
    for (int r = 0; r < m_nRow; ++r)
        out.m_vecRows[r][0] = m_vecRows[r][col];
    return out;
}

void CMatrix::Exchange(int i, int j, bool rows)
{
    // Must come before the swap, since swap_ranges requires ranges that do not overlap.
    if (i == j)
        return;
    if (rows) {
        if (!InRow_(i) || !InRow_(j))
            return;
        // Values are swapped, not row pointers, so the table stays in buffer order, which RowCrop
        // and the whole-buffer operations depend on.
        std::swap_ranges(m_vecRows[i], m_vecRows[i] + m_nCol, m_vecRows[j]);
    } else {
        if (!InCol_(i) || !InCol_(j))
            return;
        for (int r = 0; r < m_nRow; ++r)
            std::swap(m_vecRows[r][i], m_vecRows[r][j]);
    }
}

bool CMatrix::ReplaceOneCol(int col, CMatrix v)
{
    return SetOneCol(col, v) == 1;
}

// Both bounds are inclusive: first 1 and last 3 give three columns. An invalid range gives an
// empty matrix.
CMatrix CMatrix::ColCrop(int first, int last) const
{
    CMatrix out;
    if (IsNull() || first < 0 || first > last || last >= m_nCol)
        return out;
    out.Allocate_(m_nRow, last - first + 1, 0.0);
    for (int r = 0; r < m_nRow; ++r)
        std::copy(m_vecRows[r] + first, m_vecRows[r] + last + 1, out.m_vecRows[r]);
    return out;
}

CMatrix CMatrix::RowCrop(int first, int last) const
{
    CMatrix out;
    if (IsNull() || first < 0 || first > last || last >= m_nRow)
        return out;
    out.Allocate_(last - first + 1, m_nCol, 0.0);
    // Neighbouring rows are contiguous, so a single copy from the start of the first row to the
    // end of the last covers them: rows 1 to 2 of a 4-column matrix are 8 values.
    std::copy(m_vecRows[first], m_vecRows[last] + m_nCol, out.m_vecData.begin());
    return out;
}

// The returned pointer is this matrix itself, not a new object, so the caller must not delete it;
// null means the column was refused. An empty matrix takes on the column's size.
CMatrix* CMatrix::AddOneCol(const CMatrix& col)
{
    if (col.IsNull() || col.m_nCol != 1)
        return nullptr;
    if (IsNull()) {
        *this = col;
        return this;
    }
    return Merge(col) ? this : nullptr;
}

int CMatrix::AddOneRow(const CMatrix& row)
{
    if (row.IsNull() || row.m_nRow != 1)
        return 0;
    if (IsNull()) {
        *this = row;
        return 1;
    }
    if (row.m_nCol != m_nCol)
        return 0;
    // Appending at the end of the row-major buffer adds a row without moving columns, but it may
    // reallocate, so the row table has to be rebuilt afterwards.
    m_vecData.insert(m_vecData.end(), row.m_vecData.begin(), row.m_vecData.end());
    ++m_nRow;
    RebuildRows_();
    return 1;
}

// Appends the columns of m on the right. The joined matrix is complete before it is assigned back,
// so m may be this same matrix.
int CMatrix::Merge(const CMatrix& m)
{
    if (m.IsNull())
        return 0;
    if (IsNull()) {
        *this = m;
        return 1;
    }
    if (m.m_nRow != m_nRow)
        return 0;
    *this = *this | m;
    return 1;
}

CMatrix CMatrix::operator|(const CMatrix& m) const
{
    CMatrix out;
    if (IsNull() || m.IsNull() || m.m_nRow != m_nRow)
        return out;
    out.Allocate_(m_nRow, m_nCol + m.m_nCol, 0.0);
    for (int r = 0; r < m_nRow; ++r) {
        std::copy(m_vecRows[r], m_vecRows[r] + m_nCol, out.m_vecRows[r]);
        std::copy(m.m_vecRows[r], m.m_vecRows[r] + m.m_nCol, out.m_vecRows[r] + m_nCol);
    }
    return out;
}

// ---- arithmetic ----
// Operands of different sizes give an empty result (the in-place forms leave the matrix unchanged).

CMatrix CMatrix::operator+(const CMatrix& m) const
{
    // The in-place form skips mismatched sizes, so the size test on return is what turns an
    // unchanged copy into an empty result.
    CMatrix out(*this);
    out += m;
    return SameSize_(m) ? out : CMatrix();
}

CMatrix& CMatrix::operator+=(const CMatrix& m)
{
    if (!SameSize_(m))
        return *this;
    for (size_t i = 0; i < m_vecData.size(); ++i)
        m_vecData[i] = Flush(m_vecData[i] + m.m_vecData[i]);
    return *this;
}

CMatrix CMatrix::operator-(const CMatrix& m) const
{
    CMatrix out(*this);
    out -= m;
    return SameSize_(m) ? out : CMatrix();
}

CMatrix& CMatrix::operator-=(const CMatrix& m)
{
    if (!SameSize_(m))
        return *this;
    for (size_t i = 0; i < m_vecData.size(); ++i)
        m_vecData[i] = Flush(m_vecData[i] - m.m_vecData[i]);
    return *this;
}

CMatrix CMatrix::operator*(double k) const
{
    CMatrix out(*this);
    out *= k;
    return out;
}

CMatrix& CMatrix::operator*=(double k)
{
    for (double& v : m_vecData)
        v = Flush(v * k);
    return *this;
}

CMatrix CMatrix::operator*(const CMatrix& m) const
{
    CMatrix out;
    if (IsNull() || m.IsNull() || m_nCol != m.m_nRow)
        return out;
    out.Allocate_(m_nRow, m.m_nCol, 0.0);
    for (int i = 0; i < m_nRow; ++i) {
        double* o = out.m_vecRows[i];
        // The middle loop runs over k so that both the output row and row k of m are read along
        // contiguous memory. Row i of the result builds up as a sum of rows of m weighted by row i
        // of this matrix.
        for (int k = 0; k < m_nCol; ++k) {
            double a = m_vecRows[i][k];
            const double* b = m.m_vecRows[k];
            for (int j = 0; j < m.m_nCol; ++j)
                o[j] += a * b[j];
        }
    }
    // Flushing waits until the sums are complete, so small partial terms still count towards them.
    out.Flush_();
    return out;
}

CMatrix CMatrix::Transpose() const
{
    CMatrix out;
    if (IsNull())
        return out;
    out.Allocate_(m_nCol, m_nRow, 0.0);
    for (int r = 0; r < m_nRow; ++r)
        for (int c = 0; c < m_nCol; ++c)
            out.m_vecRows[c][r] = m_vecRows[r][c];
    return out;
}

bool CMatrix::operator==(const CMatrix& m) const
{
    if (this == &m)
        return true;
    if (!SameSize_(m))
        return false;
    // The tolerance is absolute, not relative to the size of the values, and applies to each
    // element separately.
    for (size_t i = 0; i < m_vecData.size(); ++i)
        if (std::fabs(m_vecData[i] - m.m_vecData[i]) > kTiny)
            return false;
    return true;
}

// Takes only the shape from this matrix, not its values; a non-square shape gets ones down the
// diagonal as far as the shorter side, and an empty one gives an empty result.
CMatrix CMatrix::Unit() const
{
    CMatrix out(m_nRow, m_nCol, 0.0);
    for (int i = 0; i < std::min(m_nRow, m_nCol); ++i)
        out.m_vecRows[i][i] = 1.0;
    return out;
}

// Adds k times line i to line j, the elementary step of elimination; line i stays as it is unless
// i equals j, when the line is scaled by 1 + k.
void CMatrix::Add(int i, int j, double k, bool rows)
{
    if (rows) {
        if (!InRow_(i) || !InRow_(j))
            return;
        for (int c = 0; c < m_nCol; ++c)
            m_vecRows[j][c] = Flush(m_vecRows[j][c] + k * m_vecRows[i][c]);
    } else {
        if (!InCol_(i) || !InCol_(j))
            return;
        for (int r = 0; r < m_nRow; ++r)
            m_vecRows[r][j] = Flush(m_vecRows[r][j] + k * m_vecRows[r][i]);
    }
}

void CMatrix::Time(int i, double k, bool rows)
{
    if (rows) {
        if (!InRow_(i))
            return;
        for (int c = 0; c < m_nCol; ++c)
            m_vecRows[i][c] = Flush(m_vecRows[i][c] * k);
    } else {
        if (!InCol_(i))
            return;
        for (int r = 0; r < m_nRow; ++r)
            m_vecRows[r][i] = Flush(m_vecRows[r][i] * k);
    }
}

int CMatrix::AddToOneRow(int row, double v)
{
    if (!InRow_(row))
        return 0;
    // Stores the plain sum without Flush, unlike Add and Time; the vector additions below do the
    // same.
    for (int c = 0; c < m_nCol; ++c)
        m_vecRows[row][c] += v;
    return 1;
}

int CMatrix::AddToOneCol(int col, double v)
{
    if (!InCol_(col))
        return 0;
    for (int r = 0; r < m_nRow; ++r)
        m_vecRows[r][col] += v;
    return 1;
}

int CMatrix::AddOneVectorToOneCol(int col, const CMatrix& v)
{
    if (!InCol_(col) || v.m_nRow != m_nRow || v.m_nCol != 1)
        return 0;
    for (int r = 0; r < m_nRow; ++r)
        m_vecRows[r][col] += v.m_vecRows[r][0];
    return 1;
}

int CMatrix::AddOneVectorToOneRow(int row, const CMatrix& v)
{
    if (!InRow_(row) || v.m_nRow != 1 || v.m_nCol != m_nCol)
        return 0;
    for (int c = 0; c < m_nCol; ++c)
        m_vecRows[row][c] += v.m_vecRows[0][c];
    return 1;
}

// Adds v to every column, so row r is shifted by the single value v(r, 0); AddOneRowVector is the
// counterpart that shifts each column by one value.
int CMatrix::AddOneColVector(const CMatrix& v)
{
    if (IsNull() || v.m_nRow != m_nRow || v.m_nCol != 1)
        return 0;
    for (int r = 0; r < m_nRow; ++r)
        for (int c = 0; c < m_nCol; ++c)
            m_vecRows[r][c] += v.m_vecRows[r][0];
    return 1;
}

int CMatrix::AddOneRowVector(const CMatrix& v)
{
    if (IsNull() || v.m_nRow != 1 || v.m_nCol != m_nCol)
        return 0;
    for (int r = 0; r < m_nRow; ++r)
        for (int c = 0; c < m_nCol; ++c)
            m_vecRows[r][c] += v.m_vecRows[0][c];
    return 1;
}

// The flag names the kind of vector: false expects a column vector and takes it from every column,
// true expects a row vector and takes it from every row.
int CMatrix::SubtractOneVector(const CMatrix& v, bool rows)
{
    if (IsNull() || v.IsNull())
        return 0;
    if (!rows) {
        if (v.m_nRow != m_nRow || v.m_nCol != 1)
            return 0;
        for (int r = 0; r < m_nRow; ++r)
            for (int c = 0; c < m_nCol; ++c)
                m_vecRows[r][c] = Flush(m_vecRows[r][c] - v.m_vecRows[r][0]);
    } else {
        if (v.m_nRow != 1 || v.m_nCol != m_nCol)
            return 0;
        for (int r = 0; r < m_nRow; ++r)
            for (int c = 0; c < m_nCol; ++c)
                m_vecRows[r][c] = Flush(m_vecRows[r][c] - v.m_vecRows[0][c]);
    }
    return 1;
}

// ---- statistics and measures ----

double CMatrix::GetOneRowMean(int row) const
{
    // An index out of range also yields 0.0, so the result alone cannot tell it from a true mean
    // of zero.
    if (!InRow_(row))
        return 0.0;
    double s = 0.0;
    for (int c = 0; c < m_nCol; ++c)
        s += m_vecRows[row][c];
    return s / (m_nCol > 0 ? m_nCol : 1);
}

double CMatrix::GetOneColMean(int col) const
{
    if (!InCol_(col))
        return 0.0;
    double s = 0.0;
    for (int r = 0; r < m_nRow; ++r)
        s += m_vecRows[r][col];
    return s / (m_nRow > 0 ? m_nRow : 1);
}

// Averaging the row means equals the mean of all elements because the rows are equally long. An
// empty matrix skips the loop and divides by 1, giving 0.0.
double CMatrix::Mean() const
{
    double s = 0.0;
    for (int r = 0; r < m_nRow; ++r)
        s += GetOneRowMean(r);
    return s / (m_nRow > 0 ? m_nRow : 1);
}

// Produces a column vector with one mean per row, which is the average column. With a single
// column that is the matrix itself; otherwise out must be a different matrix, as Allocate_ would
// wipe the source.
int CMatrix::GetRowMean(CMatrix& out) const
{
    if (IsNull())
        return 0;
    if (m_nCol == 1) {
        out = *this;
        return 1;
    }
    out.Allocate_(m_nRow, 1, 0.0);
    for (int r = 0; r < m_nRow; ++r)
        out.m_vecRows[r][0] = GetOneRowMean(r);
    return 1;
}

int CMatrix::GetColMean(CMatrix& out) const
{
    if (IsNull())
        return 0;
    if (m_nRow == 1) {
        out = *this;
        return 1;
    }
    out.Allocate_(1, m_nCol, 0.0);
    for (int c = 0; c < m_nCol; ++c)
        out.m_vecRows[0][c] = GetOneColMean(c);
    return 1;
}

// Scatter matrix of the columns about the mean column (not divided by the count).
CMatrix CMatrix::Covariance() const
{
    if (IsNull())
        return CMatrix();
    CMatrix mean;
    GetRowMean(mean);
    CMatrix x(*this);
    x.SubtractOneVector(mean, false);
    // The result is square with one side per row. For the 1 x 2 matrix 1, 3 the mean is 2, the
    // centred values are -1 and 1, and the scatter is 2.
    return x * x.Transpose();
}

// Scales each column to unit Euclidean length: a column 3, 4 has a squared sum of 25 and becomes
// 0.6, 0.8. The return value is 0 in every case and carries no status.
int CMatrix::Normalize()
{
    for (int c = 0; c < m_nCol; ++c) {
        double s = 0.0;
        for (int r = 0; r < m_nRow; ++r)
            s += m_vecRows[r][c] * m_vecRows[r][c];
        // A column with almost no length is set to zero, which avoids dividing by zero or blowing
        // up rounding noise.
        double k = s <= kTiny ? 0.0 : 1.0 / std::sqrt(s);
        for (int r = 0; r < m_nRow; ++r)
            m_vecRows[r][c] *= k;
    }
    return 0;
}

// Measures between columns i and j, not rows. Invalid indices give 0.0, the same as two identical
// columns.
double CMatrix::EuclideanDistance(int i, int j) const
{
    if (IsNull() || !InCol_(i) || !InCol_(j))
        return 0.0;
    double s = 0.0;
    for (int r = 0; r < m_nRow; ++r) {
        double d = m_vecRows[r][i] - m_vecRows[r][j];
        s += d * d;
    }
    return std::sqrt(s);
}

// ---- text output ----

namespace {

// Prints six decimals, so a value such as 0.0000001 comes out as 0.000000 and does not survive a
// round trip through text.
CStdStr<wchar_t> FormatElem(double v)
{
    CStdStr<wchar_t> s;
    s.Format(L"%f", v);
    return s;
}

} // namespace

// Rows of "%f" values separated by ",", "\r\n" between rows; written as 32-bit code units.
void CMatrix::WriteToTxt(const wchar_t* path) const
{
    if (path == nullptr)
        return;
    FILE* f = CCommanfuncIDCard::Lfopen(path, L"w");
    if (f == nullptr)
        return;
    CStdStr<wchar_t> text = mtxToString(L",", 1);
    // The element count is in wide characters, not bytes, so the text is written as it lies in
    // memory with no encoding step.
    std::fwrite(text.data(), sizeof(wchar_t), text.size(), f);
    std::fclose(f);
}

// Separators go before every item but the first, so none trails. For rows 1, 2 and 3, 4 with a
// comma, a nonzero rowBreak puts a line break between 2 and 3, while zero puts a comma there and
// yields one flat list. An empty matrix gives empty text.
CStdStr<wchar_t> CMatrix::mtxToString(const CStdStr<wchar_t>& sep, int rowBreak, int) const
{
    CStdStr<wchar_t> out;
    for (int r = 0; r < m_nRow; ++r) {
        if (r > 0)
            out += rowBreak ? CStdStr<wchar_t>(L"\r\n") : sep;
        for (int c = 0; c < m_nCol; ++c) {
            if (c > 0)
                out += sep;
            out += FormatElem(m_vecRows[r][c]);
        }
    }
    return out;
}
