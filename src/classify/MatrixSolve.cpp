// CMatrix: determinants, inverses, rank and the linear solvers.
#include "classify/Matrix.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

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
        // Each row swap changes the sign of the determinant: for rows (0, 2) and (3, 4) the swap
        // gives pivots 3 and 2 and the result -6.
        if (p != i) {
            a.Exchange(p, i, true);
            sign = -sign;
        }
        for (int k = i + 1; k < n; ++k) {
            // f is taken before the loop because a(k, i) itself is overwritten there.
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

// Signed determinant of the matrix without the given row and column; 0 for a non-square matrix or
// an index out of range. For rows (1, 2) and (3, 4), Cofactor(0, 1) is -3.
double CMatrix::Cofactor(int row, int col) const
{
    if (IsNull() || m_nRow != m_nCol || !InRow_(row) || !InCol_(col))
        return 0.0;
    int n = m_nRow;
    // The minor of a 1 x 1 matrix is empty and Determinate would give 0 for it, while its value by
    // convention is 1.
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
        // Singular within the tolerance: the result is an empty matrix, so callers test IsNull.
        // This also returns before is[k] and js[k] are used unset.
        if (d < kTiny)
            return CMatrix();
        a.Exchange(is[k], k, true);
        a.Exchange(js[k], k, false);
        // The order matters: the pivot's reciprocal scales row k, the other rows then use the old
        // column k, and column k is replaced last.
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
    // Rows are swapped back by the column record and columns by the row record, because the rows
    // of an inverse belong to the columns of the original.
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
    // The scan ends when the rows run out, so later columns are not listed although they have no
    // pivot. Converse relies on this.
    for (int j = 0; j < m_nCol && r < m_nRow; ++j) {
        int p = r;
        for (int k = r + 1; k < m_nRow; ++k)
            if (std::fabs(m_vecRows[k][j]) > std::fabs(m_vecRows[p][j]))
                p = k;
        // Row r is kept for the next column, so r counts the pivots found so far.
        if (std::fabs(m_vecRows[p][j]) < kTiny) {
            free.push_back(j);
            continue;
        }
        Exchange(p, r, true);
        // A copy is needed, as the loop divides the pivot element itself.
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

// Counts the pivots by replaying the scan of Gause on a copy. Columns minus free columns would be
// too many for a wide matrix: a 2 x 4 one starting with the identity has no recorded free column,
// yet its rank is 2.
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

// Inverse by reducing the matrix with the identity appended; the right half then holds the result.
// An invertible matrix has its n pivots in the first n columns, so any recorded free column means
// singular, and the result is empty.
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

// Uses adj(A) = det(A) * inverse when the determinant allows it and cofactors otherwise, so
// singular matrices work too: rows (1, 2) and (2, 4) give (4, -2) and (-2, 1).
CMatrix CMatrix::Adjoint() const
{
    if (IsNull() || m_nRow != m_nCol)
        return CMatrix();
    double d = Determinate();
    if (std::fabs(d) >= kTiny)
        return Converse() * d;
    int n = m_nRow;
    CMatrix out(n, n, 0.0);
    // The indices are exchanged because the adjoint is the transpose of the cofactor matrix.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            out(i, j) = Cofactor(j, i);
    return out;
}

// ---- linear solvers: (A - lambda I) x = b, x returned in b ----

int CMatrix::SolveEquationByGaussElimination(double lambda, double* b) const
{
    // Returns 1 on success. b must hold n values; when a pivot fails the result is 0 and b may
    // already be changed.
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
        // A column swap reorders the unknowns and is recorded in js, while a row swap reorders the
        // equations and so moves b along.
        a.Exchange(js[k], k, false);
        if (is != k) {
            a.Exchange(is, k, true);
            std::swap(b[is], b[k]);
        }
        double pivot = a(k, k);
        for (int j = k + 1; j < n; ++j)
            a(k, j) /= pivot;
        b[k] /= pivot;
        // Column k is not cleared below the pivot, since the later arithmetic reads just the
        // columns to its right.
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
    // The last step searches no column; left at its initial 0, this entry would swap b[n - 1] with
    // b[0].
    js[n - 1] = n - 1;
    // Puts the unknowns back in order, last swap first. For rows (1, 4) and (2, 0) with b = (9,
    // 2), the pivot 4 swaps the columns, substitution gives (2, 1) and the swap back gives x = (1,
    // 2).
    for (int k = n - 1; k >= 0; --k)
        if (js[k] != k)
            std::swap(b[k], b[js[k]]);
    return 1;
}

// Same contract and pivoting as SolveEquationByGaussElimination, but each pivot column is
// eliminated from the rows above as well, so b needs no back substitution, just the reordering.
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
