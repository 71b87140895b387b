#include "classify/Matrix.h"
#include "classify/ImgData.h"

#include "controller/CommanfuncIDCard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <utility>

namespace {

const double kTiny = 1e-10;

inline double Flush(double v)
{
    return std::fabs(v) < kTiny ? 0.0 : v;
}

} // namespace

// ---- storage ----

void CMatrix::Allocate_(int rows, int cols, double value)
{
    if (rows < 1 || cols < 1) {
        UninitMat();
        return;
    }
    m_nRow = rows;
    m_nCol = cols;
    m_vecData.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), value);
    RebuildRows_();
}

void CMatrix::RebuildRows_()
{
    m_vecRows.resize(static_cast<size_t>(m_nRow));
    for (int r = 0; r < m_nRow; ++r)
        m_vecRows[static_cast<size_t>(r)] = m_vecData.data() + static_cast<size_t>(r) * static_cast<size_t>(m_nCol);
}

void CMatrix::Flush_()
{
    for (double& v : m_vecData)
        v = Flush(v);
}

CMatrix::CMatrix(int rows, int cols, double value)
{
    Allocate_(rows, cols, value);
}

CMatrix::CMatrix(unsigned char** rows, int width, int height, bool asRow)
{
    if (rows == nullptr || width < 1 || height < 1)
        return;
    int n = width * height;
    Allocate_(asRow ? 1 : n, asRow ? n : 1, 0.0);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            double v = rows[j][i];
            m_vecData[static_cast<size_t>(asRow ? j * width + i : i * height + j)] = v;
        }
}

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
        const unsigned char* pixels = sample(y, 0);
        std::copy(pixels, pixels + cols, m_vecRows[y]);
    }
    return 1;
}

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
    if (i == j)
        return;
    if (rows) {
        if (!InRow_(i) || !InRow_(j))
            return;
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
    std::copy(m_vecRows[first], m_vecRows[last] + m_nCol, out.m_vecData.begin());
    return out;
}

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
    m_vecData.insert(m_vecData.end(), row.m_vecData.begin(), row.m_vecData.end());
    ++m_nRow;
    RebuildRows_();
    return 1;
}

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
        for (int k = 0; k < m_nCol; ++k) {
            double a = m_vecRows[i][k];
            const double* b = m.m_vecRows[k];
            for (int j = 0; j < m.m_nCol; ++j)
                o[j] += a * b[j];
        }
    }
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
    for (size_t i = 0; i < m_vecData.size(); ++i)
        if (std::fabs(m_vecData[i] - m.m_vecData[i]) > kTiny)
            return false;
    return true;
}

CMatrix CMatrix::Unit() const
{
    CMatrix out(m_nRow, m_nCol, 0.0);
    for (int i = 0; i < std::min(m_nRow, m_nCol); ++i)
        out.m_vecRows[i][i] = 1.0;
    return out;
}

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

double CMatrix::Mean() const
{
    double s = 0.0;
    for (int r = 0; r < m_nRow; ++r)
        s += GetOneRowMean(r);
    return s / (m_nRow > 0 ? m_nRow : 1);
}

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
    return x * x.Transpose();
}

int CMatrix::Normalize()
{
    for (int c = 0; c < m_nCol; ++c) {
        double s = 0.0;
        for (int r = 0; r < m_nRow; ++r)
            s += m_vecRows[r][c] * m_vecRows[r][c];
        double k = s <= kTiny ? 0.0 : 1.0 / std::sqrt(s);
        for (int r = 0; r < m_nRow; ++r)
            m_vecRows[r][c] *= k;
    }
    return 0;
}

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

// ---- determinants and inverses ----

// Gaussian elimination with partial pivoting on a copy; a pivot below 1e-10 in magnitude gives 0.
double CMatrix::Determinate() const
{
    if (IsNull() || m_nRow != m_nCol)
        return 0.0;
    CMatrix a(*this);
    int n = m_nRow;
    double sign = 1.0;
    for (int i = 0; i < n; ++i) {
        int p = i;
        for (int k = i + 1; k < n; ++k)
            if (std::fabs(a(k, i)) > std::fabs(a(p, i)))
                p = k;
        if (std::fabs(a(p, i)) < kTiny)
            return 0.0;
        if (p != i) {
            a.Exchange(p, i, true);
            sign = -sign;
        }
        for (int k = i + 1; k < n; ++k) {
            double f = a(k, i) / a(i, i);
            for (int c = 0; c < n; ++c)
                a(k, c) = Flush(a(k, c) - f * a(i, c));
        }
    }
    double d = sign;
    for (int i = 0; i < n; ++i)
        d *= a(i, i);
    return d;
}

double CMatrix::Cofactor(int row, int col) const
{
    if (IsNull() || m_nRow != m_nCol || !InRow_(row) || !InCol_(col))
        return 0.0;
    int n = m_nRow;
    if (n == 1)
        return ((row + col) % 2 ? -1.0 : 1.0);
    CMatrix minor(n - 1, n - 1, 0.0);
    for (int r = 0, mr = 0; r < n; ++r) {
        if (r == row)
            continue;
        for (int c = 0, mc = 0; c < n; ++c) {
            if (c == col)
                continue;
            minor(mr, mc++) = (*this)(r, c);
        }
        ++mr;
    }
    return ((row + col) % 2 ? -1.0 : 1.0) * minor.Determinate();
}

// Gauss-Jordan in place with full pivoting; the recorded row and column swaps are undone in reverse order.
CMatrix CMatrix::Inverse() const
{
    if (IsNull() || m_nRow != m_nCol)
        return CMatrix();
    CMatrix a(*this);
    int n = m_nRow;
    std::vector<int> is(static_cast<size_t>(n)), js(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        double d = 0.0;
        for (int i = k; i < n; ++i)
            for (int j = k; j < n; ++j)
                if (std::fabs(a(i, j)) > d) {
                    d = std::fabs(a(i, j));
                    is[k] = i;
                    js[k] = j;
                }
        if (d < kTiny)
            return CMatrix();
        a.Exchange(is[k], k, true);
        a.Exchange(js[k], k, false);
        a(k, k) = 1.0 / a(k, k);
        for (int j = 0; j < n; ++j)
            if (j != k)
                a(k, j) *= a(k, k);
        for (int i = 0; i < n; ++i)
            if (i != k)
                for (int j = 0; j < n; ++j)
                    if (j != k)
                        a(i, j) -= a(i, k) * a(k, j);
        for (int i = 0; i < n; ++i)
            if (i != k)
                a(i, k) = -a(i, k) * a(k, k);
    }
    for (int k = n - 1; k >= 0; --k) {
        a.Exchange(js[k], k, true);
        a.Exchange(is[k], k, false);
    }
    return a;
}

// Reduced row echelon form in place with partial pivoting; returns the columns without a pivot.
std::vector<int> CMatrix::Gause()
{
    std::vector<int> free;
    int r = 0;
    for (int j = 0; j < m_nCol && r < m_nRow; ++j) {
        int p = r;
        for (int k = r + 1; k < m_nRow; ++k)
            if (std::fabs(m_vecRows[k][j]) > std::fabs(m_vecRows[p][j]))
                p = k;
        if (std::fabs(m_vecRows[p][j]) < kTiny) {
            free.push_back(j);
            continue;
        }
        Exchange(p, r, true);
        double pivot = m_vecRows[r][j];
        for (int c = 0; c < m_nCol; ++c)
            m_vecRows[r][c] /= pivot;
        for (int k = 0; k < m_nRow; ++k)
            if (k != r && m_vecRows[k][j] != 0.0)
                Add(r, k, -m_vecRows[k][j], true);
        ++r;
    }
    return free;
}

int CMatrix::Rank() const
{
    if (IsNull())
        return 0;
    CMatrix a(*this);
    std::vector<int> free = a.Gause();
    // Columns scanned before the rows ran out either hold a pivot or are recorded without one.
    int pivots = 0;
    for (int j = 0, r = 0; j < a.m_nCol && r < a.m_nRow; ++j) {
        if (std::find(free.begin(), free.end(), j) != free.end())
            continue;
        ++pivots;
        ++r;
    }
    return pivots;
}

CMatrix CMatrix::Converse() const
{
    if (IsNull() || m_nRow != m_nCol)
        return CMatrix();
    int n = m_nRow;
    CMatrix aug = *this | Unit();
    if (!aug.Gause().empty())
        return CMatrix();
    return aug.ColCrop(n, 2 * n - 1);
}

CMatrix CMatrix::Adjoint() const
{
    if (IsNull() || m_nRow != m_nCol)
        return CMatrix();
    double d = Determinate();
    if (std::fabs(d) >= kTiny)
        return Converse() * d;
    int n = m_nRow;
    CMatrix out(n, n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            out(i, j) = Cofactor(j, i);
    return out;
}

// ---- linear solvers: (A - lambda I) x = b, x returned in b ----

int CMatrix::SolveEquationByGaussElimination(double lambda, double* b) const
{
    if (IsNull() || m_nRow != m_nCol || b == nullptr)
        return 0;
    int n = m_nRow;
    CMatrix a(*this);
    for (int i = 0; i < n; ++i)
        a(i, i) -= lambda;
    std::vector<int> js(static_cast<size_t>(n), 0);
    for (int k = 0; k < n - 1; ++k) {
        double d = 0.0;
        int is = k;
        for (int i = k; i < n; ++i)
            for (int j = k; j < n; ++j)
                if (std::fabs(a(i, j)) > d) {
                    d = std::fabs(a(i, j));
                    js[k] = j;
                    is = i;
                }
        if (d + 1.0 == 1.0)
            return 0;
        a.Exchange(js[k], k, false);
        if (is != k) {
            a.Exchange(is, k, true);
            std::swap(b[is], b[k]);
        }
        double pivot = a(k, k);
        for (int j = k + 1; j < n; ++j)
            a(k, j) /= pivot;
        b[k] /= pivot;
        for (int i = k + 1; i < n; ++i) {
            for (int j = k + 1; j < n; ++j)
                a(i, j) -= a(i, k) * a(k, j);
            b[i] -= a(i, k) * b[k];
        }
    }
    if (std::fabs(a(n - 1, n - 1)) < kTiny)
        return 0;
    b[n - 1] /= a(n - 1, n - 1);
    for (int i = n - 2; i >= 0; --i) {
        double t = 0.0;
        for (int j = i + 1; j < n; ++j)
            t += a(i, j) * b[j];
        b[i] -= t;
    }
    js[n - 1] = n - 1;
    for (int k = n - 1; k >= 0; --k)
        if (js[k] != k)
            std::swap(b[k], b[js[k]]);
    return 1;
}

int CMatrix::SolveEquationByGaussJordan(double lambda, double* b) const
{
    if (IsNull() || m_nRow != m_nCol || b == nullptr)
        return 0;
    int n = m_nRow;
    CMatrix a(*this);
    for (int i = 0; i < n; ++i)
        a(i, i) -= lambda;
    std::vector<int> js(static_cast<size_t>(n), 0);
    for (int k = 0; k < n; ++k) {
        double d = 0.0;
        int is = k;
        for (int i = k; i < n; ++i)
            for (int j = k; j < n; ++j)
                if (std::fabs(a(i, j)) > d) {
                    d = std::fabs(a(i, j));
                    js[k] = j;
                    is = i;
                }
        if (d < kTiny)
            return 0;
        a.Exchange(js[k], k, false);
        if (is != k) {
            a.Exchange(is, k, true);
            std::swap(b[is], b[k]);
        }
        double pivot = a(k, k);
        for (int j = k + 1; j < n; ++j)
            a(k, j) /= pivot;
        b[k] /= pivot;
        for (int i = 0; i < n; ++i) {
            if (i == k)
                continue;
            for (int j = k + 1; j < n; ++j)
                a(i, j) -= a(i, k) * a(k, j);
            b[i] -= a(i, k) * b[k];
        }
    }
    for (int k = n - 1; k >= 0; --k)
        if (js[k] != k)
            std::swap(b[k], b[js[k]]);
    return 1;
}

// ---- eigen methods ----

// Threshold Jacobi for a symmetric matrix: eigenvalues sorted descending in values (1 x n), the eigenvectors as
// the columns of vectors in the same order.
int CMatrix::SovleEigensByJacobi(CMatrix& vectors, CMatrix& values, double eps) const
{
    if (IsNull())
        return 0;
    int n = m_nCol;
    CMatrix a(*this);
    CMatrix v(n, n, 0.0);
    v = v.Unit();
    values.InitMat(1, n, 0.0);
    if (eps < 1e-15)
        eps = 1e-15;
    double ff = 0.0;
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j)
            ff += a(i, j) * a(i, j);
    ff = std::sqrt(2.0 * ff);
    double fm = ff * eps / n;
    while (ff > fm) {
        ff = ff / n;
        bool rotated = true;
        while (rotated) {
            rotated = false;
            for (int p = 0; p < n - 1; ++p)
                for (int q = p + 1; q < n; ++q) {
                    double apq = a(p, q);
                    if (std::fabs(apq) < ff || apq == 0.0)
                        continue;
                    rotated = true;
                    double y = (a(p, p) - a(q, q)) / 2.0;
                    double w = -apq / std::sqrt(apq * apq + y * y);
                    if (y < 0.0)
                        w = -w;
                    double s = w / std::sqrt(2.0 * (1.0 + std::sqrt(1.0 - w * w)));
                    double c = std::sqrt(1.0 - s * s);
                    for (int i = 0; i < n; ++i) {
                        if (i == p || i == q)
                            continue;
                        double aip = a(i, p), aiq = a(i, q);
                        a(i, p) = a(p, i) = aip * c - aiq * s;
                        a(i, q) = a(q, i) = aiq * c + aip * s;
                    }
                    double app = a(p, p), aqq = a(q, q);
                    a(p, p) = app * c * c + aqq * s * s - 2.0 * apq * s * c;
                    a(q, q) = app * s * s + aqq * c * c + 2.0 * apq * s * c;
                    a(p, q) = a(q, p) = 0.0;
                    for (int j = 0; j < n; ++j) {
                        double vp = v(p, j), vq = v(q, j);
                        v(p, j) = vp * c - vq * s;
                        v(q, j) = vq * c + vp * s;
                    }
                }
        }
    }
    for (int i = 0; i < n; ++i)
        values(0, i) = a(i, i);
    for (int i = 0; i < n; ++i) {
        int k = i;
        for (int j = i + 1; j < n; ++j)
            if (values(0, j) > values(0, k))
                k = j;
        if (k != i) {
            std::swap(values(0, i), values(0, k));
            v.Exchange(i, k, true);
        }
    }
    vectors = v.Transpose();
    return 1;
}

// Householder reduction of a symmetric matrix to tridiagonal form t = q^T A q, working from the last row up;
// d is the diagonal and e the super-diagonal (e_j at (j, j + 1)), both 1 x n.
int CMatrix::MakeSymTriByHouseholder(CMatrix& q, CMatrix& t, CMatrix& d, CMatrix& e) const
{
    if (IsNull() || m_nRow != m_nCol)
        return 0;
    int n = m_nRow;
    q = *this;
    std::vector<double> b(static_cast<size_t>(n), 0.0), c(static_cast<size_t>(n), 0.0);
    for (int i = n - 1; i >= 1; --i) {
        double h = 0.0;
        if (i > 1)
            for (int k = 0; k < i; ++k)
                h += q(i, k) * q(i, k);
        if (i == 1 || h == 0.0) {
            c[i] = (i == 1) ? q(i, i - 1) : 0.0;
            b[i] = 0.0;
            continue;
        }
        double g = std::sqrt(h);
        if (q(i, i - 1) + 1.0 > 1.0)
            g = -g;
        c[i] = g;
        h -= q(i, i - 1) * g;
        q(i, i - 1) -= g;
        double f = 0.0;
        for (int j = 0; j < i; ++j) {
            q(j, i) = q(i, j) / h;
            double s = 0.0;
            for (int k = 0; k <= j; ++k)
                s += q(j, k) * q(i, k);
            for (int k = j + 1; k < i; ++k)
                s += q(k, j) * q(i, k);
            c[j] = s / h;
            f += s * q(j, i);
        }
        double h2 = f / (h + h);
        for (int j = 0; j < i; ++j) {
            f = q(i, j);
            double s = c[j] - h2 * f;
            c[j] = s;
            for (int k = 0; k <= j; ++k)
                q(j, k) = q(j, k) - f * c[k] - s * q(i, k);
        }
        b[i] = h;
    }
    for (int i = 0; i < n - 1; ++i)
        c[i] = c[i + 1];
    c[n - 1] = 0.0;
    b[0] = 0.0;
    for (int i = 0; i < n; ++i) {
        if (b[i] + 1.0 != 1.0)
            for (int j = 0; j < i; ++j) {
                double g = 0.0;
                for (int k = 0; k < i; ++k)
                    g += q(i, k) * q(k, j);
                for (int k = 0; k < i; ++k)
                    q(k, j) -= g * q(k, i);
            }
        b[i] = q(i, i);
        q(i, i) = 1.0;
        for (int j = 0; j < i; ++j)
            q(i, j) = q(j, i) = 0.0;
    }
    if (!d.InitMat(1, n, 0.0) || !e.InitMat(1, n, 0.0) || !t.InitMat(n, n, 0.0))
        return 0;
    for (int j = 0; j < n; ++j) {
        d(0, j) = b[j];
        e(0, j) = c[j];
        t(j, j) = b[j];
        if (j + 1 < n)
            t(j, j + 1) = t(j + 1, j) = c[j];
    }
    return 1;
}

// Implicit QL with shifts on the tridiagonal (d, e); this matrix is the transformation that the rotations are
// accumulated into (q). A sub-diagonal element counts as 0 when it is at most eps times the largest
// |d_j| + |e_j| met so far.
int CMatrix::SymTriEigenv(CMatrix& q, CMatrix& d, CMatrix& e, int maxIter, double eps) const
{
    q = *this;
    int n = d.Cols();
    if (q.IsNull() || n < 1 || e.Cols() < n || q.Rows() != n || q.Cols() != n)
        return 0;
    e(0, n - 1) = 0.0;
    double tol = 0.0, shift = 0.0;
    for (int j = 0; j < n; ++j) {
        int it = 0;
        double h = eps * (std::fabs(d(0, j)) + std::fabs(e(0, j)));
        tol = std::max(tol, h);
        int m = j;
        while (m < n && std::fabs(e(0, m)) > tol)
            ++m;
        if (m != j) {
            do {
                if (it >= maxIter)
                    return 0;
                ++it;
                double g = d(0, j);
                double p = (d(0, j + 1) - g) / (2.0 * e(0, j));
                double r = std::sqrt(p * p + 1.0);
                d(0, j) = e(0, j) / (p >= 0.0 ? p + r : p - r);
                h = g - d(0, j);
                for (int i = j + 1; i < n; ++i)
                    d(0, i) -= h;
                shift += h;
                p = d(0, m);
                double cs = 1.0, sn = 0.0;
                for (int i = m - 1; i >= j; --i) {
                    g = cs * e(0, i);
                    h = cs * p;
                    if (std::fabs(p) >= std::fabs(e(0, i))) {
                        cs = e(0, i) / p;
                        r = std::sqrt(cs * cs + 1.0);
                        e(0, i + 1) = sn * p * r;
                        sn = cs / r;
                        cs = 1.0 / r;
                    } else {
                        cs = p / e(0, i);
                        r = std::sqrt(cs * cs + 1.0);
                        e(0, i + 1) = sn * e(0, i) * r;
                        sn = 1.0 / r;
                        cs = cs / r;
                    }
                    p = cs * d(0, i) - sn * g;
                    d(0, i + 1) = h + sn * (cs * g + sn * d(0, i));
                    for (int k = 0; k < n; ++k) {
                        double qh = q(k, i + 1);
                        q(k, i + 1) = sn * q(k, i) + cs * qh;
                        q(k, i) = cs * q(k, i) - sn * qh;
                    }
                }
                e(0, j) = sn * p;
                d(0, j) = cs * p;
            } while (std::fabs(e(0, j)) > tol);
        }
        d(0, j) += shift;
    }
    for (int i = 0; i < n; ++i) {
        int k = i;
        double p = d(0, i);
        for (int j = i + 1; j < n && d(0, j) > p; ++j) {
            k = j;
            p = d(0, j);
        }
        if (k != i) {
            d(0, k) = d(0, i);
            d(0, i) = p;
            q.Exchange(i, k, false);
        }
    }
    return 1;
}

// Reduction to upper Hessenberg form by Gaussian similarity transformations with pivoting.
int CMatrix::ToHessenberg()
{
    if (IsNull() || m_nRow != m_nCol)
        return 0;
    int n = m_nRow;
    for (int k = 1; k < n - 1; ++k) {
        double d = 0.0;
        int i = k;
        for (int j = k; j < n; ++j)
            if (std::fabs(m_vecRows[j][k - 1]) > std::fabs(d)) {
                d = m_vecRows[j][k - 1];
                i = j;
            }
        if (std::fabs(d) + 1.0 == 1.0)
            continue;
        if (i != k) {
            for (int j = k - 1; j < n; ++j)
                std::swap(m_vecRows[i][j], m_vecRows[k][j]);
            for (int j = 0; j < n; ++j)
                std::swap(m_vecRows[j][i], m_vecRows[j][k]);
        }
        for (int m = k + 1; m < n; ++m) {
            double t = m_vecRows[m][k - 1] / d;
            m_vecRows[m][k - 1] = 0.0;
            for (int j = k; j < n; ++j)
                m_vecRows[m][j] -= t * m_vecRows[k][j];
            for (int j = 0; j < n; ++j)
                m_vecRows[j][k] += t * m_vecRows[j][m];
        }
    }
    return 1;
}

// Francis double-shift QR on an upper Hessenberg matrix; eigenvalue i in re[i] + im[i] i.
int CMatrix::SovleEigenValueByQR(double* re, double* im, int maxIter, double eps)
{
    if (IsNull() || m_nRow != m_nCol || re == nullptr || im == nullptr)
        return 0;
    CMatrix& a = *this;
    int n = m_nCol;
    int it = 0, m = n;
    while (m != 0) {
        int l = m - 1;
        while (l > 0 && std::fabs(a(l, l - 1)) > eps * (std::fabs(a(l - 1, l - 1)) + std::fabs(a(l, l))))
            --l;
        if (l == m - 1) {
            re[m - 1] = a(m - 1, m - 1);
            im[m - 1] = 0.0;
            m -= 1;
            it = 0;
            continue;
        }
        double hii = a(m - 1, m - 1), hjj = a(m - 1, m - 2), hkk = a(m - 2, m - 1), hll = a(m - 2, m - 2);
        if (l == m - 2) {
            double b = -(hii + hll);
            double z = hii * hll - hjj * hkk;
            double w = b * b - 4.0 * z;
            double y = std::sqrt(std::fabs(w));
            if (w > 0.0) {
                double xy = b < 0.0 ? -1.0 : 1.0;
                re[m - 1] = (-b - xy * y) / 2.0;
                re[m - 2] = z / re[m - 1];
                im[m - 1] = im[m - 2] = 0.0;
            } else {
                re[m - 1] = re[m - 2] = -b / 2.0;
                im[m - 1] = y / 2.0;
                im[m - 2] = -im[m - 1];
            }
            m -= 2;
            it = 0;
            continue;
        }
        if (it >= maxIter)
            return 0;
        ++it;
        for (int j = l + 2; j < m; ++j)
            a(j, j - 2) = 0.0;
        for (int j = l + 3; j < m; ++j)
            a(j, j - 3) = 0.0;
        for (int k = l; k <= m - 2; ++k) {
            double p, q, r;
            if (k != l) {
                p = a(k, k - 1);
                q = a(k + 1, k - 1);
                r = (k != m - 2) ? a(k + 2, k - 1) : 0.0;
            } else {
                double x = hii + hll;
                double y = hll * hii - hkk * hjj;
                p = a(l, l) * (a(l, l) - x) + a(l, l + 1) * a(l + 1, l) + y;
                q = a(l + 1, l) * (a(l, l) + a(l + 1, l + 1) - x);
                r = a(l + 1, l) * a(l + 2, l + 1);
            }
            if (std::fabs(p) + std::fabs(q) + std::fabs(r) == 0.0)
                continue;
            double xy = p < 0.0 ? -1.0 : 1.0;
            double s = xy * std::sqrt(p * p + q * q + r * r);
            if (k != l)
                a(k, k - 1) = -s;
            double e = -q / s, f = -r / s, x = -p / s;
            double y = -x - f * r / (p + s);
            double g = e * r / (p + s);
            double z = -x - e * q / (p + s);
            for (int j = k; j < m; ++j) {
                double pp = x * a(k, j) + e * a(k + 1, j);
                double qq = e * a(k, j) + y * a(k + 1, j);
                double rr = f * a(k, j) + g * a(k + 1, j);
                if (k != m - 2) {
                    pp += f * a(k + 2, j);
                    qq += g * a(k + 2, j);
                    rr += z * a(k + 2, j);
                    a(k + 2, j) = rr;
                }
                a(k + 1, j) = qq;
                a(k, j) = pp;
            }
            int jl = std::min(k + 3, m - 1);
            for (int i = l; i <= jl; ++i) {
                double pp = x * a(i, k) + e * a(i, k + 1);
                double qq = e * a(i, k) + y * a(i, k + 1);
                double rr = f * a(i, k) + g * a(i, k + 1);
                if (k != m - 2) {
                    pp += f * a(i, k + 2);
                    qq += g * a(i, k + 2);
                    rr += z * a(i, k + 2);
                    a(i, k + 2) = rr;
                }
                a(i, k + 1) = qq;
                a(i, k) = pp;
            }
        }
    }
    return 1;
}

// ---- text output ----

namespace {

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
    char utf8[1024] = {};
    CCommanfuncIDCard::WCharToUTF8Char(utf8, path, sizeof(utf8));
    FILE* f = std::fopen(utf8, "w");
    if (f == nullptr)
        return;
    CStdStr<wchar_t> text = mtxToString(L",", 1);
    std::fwrite(text.data(), sizeof(wchar_t), text.size(), f);
    std::fclose(f);
}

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
