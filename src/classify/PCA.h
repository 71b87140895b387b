// CPCA: the principal-component space of centred samples (one sample per column), found through the small Gram
// matrix X^T X.
#pragma once

#include "classify/Matrix.h"

class CPCA
{
public:
    virtual ~CPCA() = default;

    // Builds the basis from the centred samples X: eigenvectors of X^T X (Jacobi, 1e-6) by falling eigenvalue,
    // those above 1e-10 kept up to the variance share of the threshold (all when it is not below 1), mapped back
    // by X and scaled to unit columns. 1 on success, 0 (basis empty) for an empty X or nothing above 1e-10.
    int GeneratePcaSpace(const CMatrix& x);
    // basis^T X; empty when either is empty or the sizes differ.
    CMatrix Map(const CMatrix& x) const;
    // The whole basis when |share - 1| < 1e-6, else the leading columns whose positive eigenvalue shares first
    // reach share.
    CMatrix GetWpca(double share) const;

    CMatrix m_matBasis;
    CMatrix m_matEigenValue;
    double m_dThresh = 1.0;
};

// The number of leading values (of the first count, a single row) kept for a variance share: with a threshold
// below 1 they are added one by one until the running sum over the total first exceeds it; otherwise all count.
int CountBySpectrumShare(const CMatrix& values, int count, double total, double thresh);
