#include "classify/ClassifierLight.h"

namespace libIDCardQuelby {

int32_t CIDClassifierBase::m_nImageRoate = 0;

int CClassifierLight::Init(const wchar_t* engineDir, const wchar_t*, int)
{
    Free();
    m_strEngineDir = engineDir;
    return -1;
}

int CClassifierLight::Classify(std::vector<CRawImagePlus>&, CProcess&, std::vector<CID> const&, int&, int&)
{
    return -2;
}
int CClassifierLight::Classify(std::vector<CRawImagePlus>&, CProcess*, std::vector<CID> const&, int&, int&)
{
    return -2;
}
int CClassifierLight::ClassifyMRZCard(std::vector<CRawImagePlus>&, CProcess&, std::vector<CID> const&, int&, int&)
{
    return -2;
}
int CClassifierLight::ClassifyMRZCard(std::vector<CRawImagePlus>&, CProcess*, std::vector<CID> const&, int&, int&)
{
    return -2;
}
int CClassifierLight::ClassifyCCJR(std::vector<CRawImagePlus>&, CProcess&, int&, int&)
{
    return -3;
}
int CClassifierLight::ClassifyCCJR(std::vector<CRawImagePlus>&, CProcess*, int&, int&)
{
    return -3;
}

void CClassifierLight::Free()
{
    for (auto& f : m_vecFilters)
        f->Free();
    m_vecFilters.clear();
    m_vecEnabledTemplates.clear();
    m_vecOtherTemplates.clear();
}

} // namespace libIDCardQuelby
