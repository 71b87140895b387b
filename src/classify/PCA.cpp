/*
 * Builds a principal component basis from samples stored as columns and projects data onto it.
 * GeneratePcaSpace fills the basis and eigenvalues that Map and GetWpca read; before it succeeds,
 * both return an empty matrix.
 */
#include "classify/PCA.h"

#include <cmath>

// Keeps values until their share exceeds thresh: 6, 3, 1 with total 10 and 0.8 give 2.
int CountBySpectrumShare(const CMatrix& values, int count, double total, double thresh)
{
    if (thresh >= 1.0)
        return count;
    double sum = 0.0;
    int kept = 0;
    while (kept < count) {
        sum += values(0, kept);
        ++kept;
        if (sum / total > thresh)
            break;
    }
    return kept;
}

namespace {
// Number of leading values above 1e-10 and their sum.
int LeadingPositive(const CMatrix& values, double& sum)
{
    sum = 0.0;
    int n = 0;
    while (n < values.Cols() && values(0, n) > 1e-10)
        sum += values(0, n++);
    return n;
}
} // namespace

int CPCA::GeneratePcaSpace(const CMatrix& x)
{
    m_matBasis.UninitMat();
    m_matEigenValue.UninitMat();
    if (x.IsNull())
        return 0;
    // The Gram matrix is samples x samples, usually far smaller than rows x rows; multiplying its
    // eigenvectors by x gives those of x * x^T. No mean is subtracted here.
    const CMatrix gram = x.Transpose() * x;
    CMatrix vectors, values;
    if (!gram.SovleEigensByJacobi(vectors, values, 1e-6))
        return 0;
    double sum = 0.0;
    const int positive = LeadingPositive(values, sum);
    const int r = CountBySpectrumShare(values, positive, sum, m_dThresh);
    const int samples = x.Cols();
    const int last = r < samples ? r - 1 : samples - 1;
    if (last < 0)
        return 0;
    m_matEigenValue = values.ColCrop(0, last);
    m_matBasis = x * vectors.ColCrop(0, last);
    m_matBasis.Normalize();
    return m_matBasis.IsNull() ? 0 : 1;
}

CMatrix CPCA::Map(const CMatrix& x) const
{
    if (m_matBasis.IsNull() || x.IsNull() || m_matBasis.Rows() != x.Rows())
        return CMatrix();
    return m_matBasis.Transpose() * x;
}

// Leading basis columns whose share reaches the given one; a share of 1 returns the whole basis, 0
// or less an empty matrix.
CMatrix CPCA::GetWpca(double share) const
{
    if (std::fabs(share - 1.0) < 1e-6 || m_matBasis.IsNull())
        return m_matBasis;
    double total = 0.0;
    const int positive = LeadingPositive(m_matEigenValue, total);
    double sum = 0.0;
    int kept = 0;
    while (kept < positive && sum / total < share)
        sum += m_matEigenValue(0, kept++);
    return kept > 0 ? m_matBasis.ColCrop(0, kept - 1) : CMatrix();
}
