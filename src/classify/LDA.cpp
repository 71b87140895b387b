/*
 * Finds the directions that separate the classes most relative to the spread inside them, and
 * projects data onto them. GenerateLdaSpace has to succeed first, because GetWlda and Map work on
 * the basis it stores. It clears the old basis before anything can fail.
 */
#include "classify/LDA.h"

#include "classify/PCA.h"

#include <cmath>

int CLDA::GenerateLdaSpace(const CMatrix& sw, const CMatrix& sb, int classCount)
{
    m_matBasis.UninitMat();
    m_matEigenValue.UninitMat();
    if (sw.IsNull() || sb.IsNull() || sw.Rows() != sw.Cols() || sb.Rows() != sw.Rows() || sb.Cols() != sw.Cols())
        return 0;
    CMatrix u, lambda;
    if (!sw.SovleEigensByJacobi(u, lambda, 1e-6))
        return 0;
    const int n = sw.Rows();
    CMatrix d(n, n, 0.0);
    // Directions with almost no within-class spread keep 0 in D and drop out, which avoids
    // dividing by nearly nothing.
    for (int i = 0; i < n; ++i)
        if (lambda(0, i) > 1e-10)
            d(i, i) = 1.0 / std::sqrt(lambda(0, i));
    const CMatrix p = d * u.Transpose();
    const CMatrix m = p * sb * p.Transpose();
    CMatrix v, mu;
    if (m.IsNull() || !m.SovleEigensByJacobi(v, mu, 1e-6))
        return 0;
    double sum = 0.0;
    int positive = 0;
    while (positive < mu.Cols() && mu(0, positive) > 1e-10)
        sum += mu(0, positive++);
    const int j = CountBySpectrumShare(mu, positive, sum, m_dThresh);
    // With 4 classes, j = 5 gives last = 2 (three columns) and j = 2 gives last = 1.
    const int last = j < classCount - 1 ? j - 1 : classCount - 2;
    if (last < 0 || last >= v.Cols())
        return 0;
    m_matEigenValue = mu.ColCrop(0, last);
    m_matBasis = u * d * v.ColCrop(0, last);
    m_matBasis.Normalize();
    return m_matBasis.IsNull() ? 0 : 1;
}

CMatrix CLDA::GetWlda(double share) const
{
    if (m_matBasis.IsNull())
        return CMatrix();
    double total = 0.0;
    for (int i = 0; i < m_matEigenValue.Cols(); ++i)
        total += m_matEigenValue(0, i);
    double sum = 0.0;
    int kept = 0;
    while (kept < m_matEigenValue.Cols() && kept < m_matBasis.Cols()) {
        // Eigenvalues 6, 3, 1 with share 0.95 keep two columns; share 0.5 keeps none, as 0.6
        // already exceeds it.
        if (total > 0.0 && (sum + m_matEigenValue(0, kept)) / total > share)
            break;
        sum += m_matEigenValue(0, kept++);
    }
    return kept > 0 ? m_matBasis.ColCrop(0, kept - 1) : CMatrix();
}

CMatrix CLDA::Map(const CMatrix& x, double share) const
{
    const CMatrix w = GetWlda(share);
    if (w.IsNull() || x.IsNull() || w.Rows() != x.Rows())
        return CMatrix();
    return w.Transpose() * x;
}
