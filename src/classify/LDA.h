// CLDA: the linear discriminant subspace of a within-class scatter Sw and a between-class scatter Sb, found by
// whitening Sw and decomposing the whitened Sb.
#pragma once

#include "classify/Matrix.h"

class CLDA
{
public:
    virtual ~CLDA() = default;

    // Basis U D V (D = diag 1/sqrt(lambda) of Sw's eigenvalues above 1e-10, V the leading eigenvectors of
    // D U^T Sb U D), at most classCount - 1 columns, scaled to unit length. 1 on success, 0 (basis empty) when a
    // scatter is empty or not square or no eigenvalue of the whitened Sb exceeds 1e-10.
    int GenerateLdaSpace(const CMatrix& sw, const CMatrix& sb, int classCount);
    // The leading basis columns before the running eigenvalue share first exceeds share.
    CMatrix GetWlda(double share) const;
    // W^T X with W = GetWlda(share); empty when that basis is empty.
    CMatrix Map(const CMatrix& x, double share) const;

    CMatrix m_matBasis;
    CMatrix m_matEigenValue;
    double m_dThresh = 1.0;
};
