/*
 * Extends a class's column run sample by sample, the first needing no move.
 */
#include "classify/ClassifierID.h"

int CClassifierID::Add()
{
    if (m_nFirst == -1 || m_nLast == -1)
        return 0;
    ++m_nSampleCount;
    if (m_nSampleCount > 1)
        ++m_nLast;
    return 1;
}
