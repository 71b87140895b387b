// CMatrix: the eigen decompositions (Jacobi, Householder with implicit QL, Hessenberg with Francis QR).
#include "classify/Matrix.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// ---- eigen methods ----

// Threshold Jacobi for a symmetric matrix: eigenvalues sorted descending in values (1 x n), the eigenvectors as
// the columns of vectors in the same order.
int CMatrix::SovleEigensByJacobi(CMatrix& vectors, CMatrix& values, double eps) const
{
    if (IsNull())
        return 0;
    // n is the column count, so the matrix must be square and symmetric, as the Gram matrix from
    // CPCA is.
    int n = m_nCol;
    CMatrix a(*this);
    CMatrix v(n, n, 0.0);
    // v gathers the rotations by rows: row i ends as the eigenvector for a(i, i), which is why v
    // is transposed at the end.
    v = v.Unit();
    values.InitMat(1, n, 0.0);
    // The floor keeps the stop level fm above 0 while off-diagonal weight remains; with eps 0 or
    // less the outer loop could not end on it.
    if (eps < 1e-15)
        eps = 1e-15;
    double ff = 0.0;
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j)
            ff += a(i, j) * a(i, j);
    // The sum covers the lower triangle, so doubling it gives the norm of all off-diagonal
    // elements; a diagonal matrix gives 0 and skips the rotations.
    ff = std::sqrt(2.0 * ff);
    double fm = ff * eps / n;
    while (ff > fm) {
        // Each round lowers the threshold by a factor n and sweeps until no element reaches it, so
        // large elements go first.
        ff = ff / n;
        bool rotated = true;
        while (rotated) {
            rotated = false;
            for (int p = 0; p < n - 1; ++p)
                for (int q = p + 1; q < n; ++q) {
                    double apq = a(p, q);
                    // The test for exact 0 also avoids 0 / 0 below when the two diagonal elements
                    // are equal.
                    if (std::fabs(apq) < ff || apq == 0.0)
                        continue;
                    rotated = true;
                    double y = (a(p, p) - a(q, q)) / 2.0;
                    // w is the sine of twice the rotation angle; s and c follow by half-angle
                    // formulas. With a(p, p) = a(q, q) = 2 and apq = 1, y is 0, w is -1, s is
                    // -0.707 and c is 0.707, so the diagonal becomes 3 and 1 and the pair's
                    // element 0.
                    double w = -apq / std::sqrt(apq * apq + y * y);
                    if (y < 0.0)
                        w = -w;
                    double s = w / std::sqrt(2.0 * (1.0 + std::sqrt(1.0 - w * w)));
                    double c = std::sqrt(1.0 - s * s);
                    for (int i = 0; i < n; ++i) {
                        if (i == p || i == q)
                            continue;
                        // Both old values are saved first because each new one needs both; writing
                        // the mirrored elements keeps a symmetric.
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
            // The eigenvector rows move with their eigenvalues, so the pairing survives the sort.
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
        // Row 1 has a single element left of the diagonal and a zero row has nothing to remove, so
        // neither needs a reflection; b[i] = 0 records that for the accumulation below.
        if (i == 1 || h == 0.0) {
            c[i] = (i == 1) ? q(i, i - 1) : 0.0;
            b[i] = 0.0;
            continue;
        }
        double g = std::sqrt(h);
        // g takes the sign opposite to q(i, i - 1), so the subtraction below adds magnitudes
        // instead of cancelling. For a row (3, 4), g is -5, h becomes 25 + 20 = 45 and the
        // reflection vector is (3, 9), whose squared length is 2h.
        if (q(i, i - 1) + 1.0 > 1.0)
            g = -g;
        c[i] = g;
        h -= q(i, i - 1) * g;
        q(i, i - 1) -= g;
        double f = 0.0;
        for (int j = 0; j < i; ++j) {
            // The scaled vector goes into column i above the diagonal, which is free because the
            // reduction reads the symmetric matrix from its lower triangle; the accumulation needs
            // it later.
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
            // c[j] must be corrected before the inner loop, which uses c[0] to c[j] for the
            // symmetric rank-two update of row j.
            double s = c[j] - h2 * f;
            c[j] = s;
            for (int k = 0; k <= j; ++k)
                q(j, k) = q(j, k) - f * c[k] - s * q(i, k);
        }
        b[i] = h;
    }
    // c[i] held the element at (i, i - 1); moving it down one place gives e_j at (j, j + 1), with
    // 0 in the unused last place.
    for (int i = 0; i < n - 1; ++i)
        c[i] = c[i + 1];
    c[n - 1] = 0.0;
    b[0] = 0.0;
    for (int i = 0; i < n; ++i) {
        // Going upwards, the leading i x i block already holds the product of the earlier
        // reflections, and this one is applied to it.
        if (b[i] + 1.0 != 1.0)
            for (int j = 0; j < i; ++j) {
                double g = 0.0;
                for (int k = 0; k < i; ++k)
                    g += q(i, k) * q(k, j);
                for (int k = 0; k < i; ++k)
                    q(k, j) -= g * q(k, i);
            }
        // The diagonal of t must be read before q(i, i) is overwritten; row and column i then
        // become those of the identity, ready for the next step.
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
    // The last place has no off-diagonal element; its 0 also stops the search for m at n - 1 at
    // the latest.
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
                // The limit counts per eigenvalue, not in total; on 0, q, d and e are left partly
                // transformed.
                if (it >= maxIter)
                    return 0;
                ++it;
                double g = d(0, j);
                // The shift h is an eigenvalue of the 2 x 2 block at j; p and r are combined with
                // equal sign to avoid cancellation. With d = (2, 2) and e = 1, p is 0, r is 1 and
                // h is 1. The sweep turns d into (0, 2) and e into 0, and adding the shift back
                // gives 1 and 3.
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
                    // Dividing by the larger of the two magnitudes keeps the quotient within 1, so
                    // its square cannot overflow.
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
                    // The same rotation is applied to columns i and i + 1 of q, so column k stays
                    // paired with d(0, k).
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
        // Shifts were subtracted from this and all later diagonal elements, so the running total
        // is added back and stays in force for the next j.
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
        // Taking the largest element of column k - 1 from row k down keeps every multiplier t
        // within 1 in magnitude.
        for (int j = k; j < n; ++j)
            if (std::fabs(m_vecRows[j][k - 1]) > std::fabs(d)) {
                d = m_vecRows[j][k - 1];
                i = j;
            }
        if (std::fabs(d) + 1.0 == 1.0)
            continue;
        // Swapping rows i and k calls for the same swap of columns, or the eigenvalues would
        // change. The row swap can start at column k - 1, as columns further left are already
        // reduced.
        if (i != k) {
            for (int j = k - 1; j < n; ++j)
                std::swap(m_vecRows[i][j], m_vecRows[k][j]);
            for (int j = 0; j < n; ++j)
                std::swap(m_vecRows[j][i], m_vecRows[j][k]);
        }
        for (int m = k + 1; m < n; ++m) {
            // Subtracting t times row k from row m is matched by adding t times column m to column
            // k, which makes it a similarity transformation. With d = -4 and an element 2, t is
            // -0.5.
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
    // m is the size of the leading block still to be solved. Eigenvalues are split off at its
    // lower end, so re and im, which need n places each, fill from the back; the matrix is
    // overwritten.
    int it = 0, m = n;
    while (m != 0) {
        int l = m - 1;
        // Finds the start l of the last block not yet split: a sub-diagonal element small against
        // its two diagonal neighbours counts as 0.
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
            // The last 2 x 2 block is solved through its characteristic polynomial, with b the
            // negated trace and z the determinant.
            double b = -(hii + hll);
            double z = hii * hll - hjj * hkk;
            double w = b * b - 4.0 * z;
            double y = std::sqrt(std::fabs(w));
            if (w > 0.0) {
                // The root of larger magnitude is computed first and the other as z divided by it,
                // which avoids cancellation. For diagonal 2, 2 and off-diagonal 1, b is -4, z is 3
                // and y is 2, giving 3 and then 3 / 3 = 1.
                double xy = b < 0.0 ? -1.0 : 1.0;
                re[m - 1] = (-b - xy * y) / 2.0;
                re[m - 2] = z / re[m - 1];
                im[m - 1] = im[m - 2] = 0.0;
            } else {
                // Complex pair, or a double real root when w is 0, where y is 0 too.
                re[m - 1] = re[m - 2] = -b / 2.0;
                im[m - 1] = y / 2.0;
                im[m - 2] = -im[m - 1];
            }
            m -= 2;
            it = 0;
            continue;
        }
        // The count restarts whenever eigenvalues split off; on 0, just the entries from m upwards
        // in re and im are set.
        if (it >= maxIter)
            return 0;
        ++it;
        // A sweep leaves old values below the sub-diagonal, since its row update starts at column
        // k; they are cleared before the next sweep takes them for part of the matrix.
        for (int j = l + 2; j < m; ++j)
            a(j, j - 2) = 0.0;
        for (int j = l + 3; j < m; ++j)
            a(j, j - 3) = 0.0;
        for (int k = l; k <= m - 2; ++k) {
            double p, q, r;
            if (k != l) {
                // Inside the sweep, p, q and r are the bulge the previous step pushed into column
                // k - 1; the last step has two rows, so r is 0.
                p = a(k, k - 1);
                q = a(k + 1, k - 1);
                r = (k != m - 2) ? a(k + 2, k - 1) : 0.0;
            } else {
                // x and y are the trace and determinant of the trailing 2 x 2 block. Using them
                // applies both shifts at once, so a complex pair of shifts needs no complex
                // arithmetic.
                double x = hii + hll;
                double y = hll * hii - hkk * hjj;
                p = a(l, l) * (a(l, l) - x) + a(l, l + 1) * a(l + 1, l) + y;
                q = a(l + 1, l) * (a(l, l) + a(l + 1, l + 1) - x);
                r = a(l + 1, l) * a(l + 2, l + 1);
            }
            // Nothing to eliminate; going on would divide by s = 0.
            if (std::fabs(p) + std::fabs(q) + std::fabs(r) == 0.0)
                continue;
            // s takes the sign of p, so p + s cannot cancel. The reflection maps (p, q, r) to (-s,
            // 0, 0): for (3, 4, 0), s is 5, x is -0.6, e is -0.8 and y is 0.6, giving -5 and 0.
            double xy = p < 0.0 ? -1.0 : 1.0;
            double s = xy * std::sqrt(p * p + q * q + r * r);
            if (k != l)
                a(k, k - 1) = -s;
            double e = -q / s, f = -r / s, x = -p / s;
            double y = -x - f * r / (p + s);
            double g = e * r / (p + s);
            double z = -x - e * q / (p + s);
            // Only the active block is updated, which is enough for eigenvalues but leaves no full
            // Schur form.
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
            // Below row k + 3 the three columns hold nothing yet, so the column update can stop
            // there.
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
