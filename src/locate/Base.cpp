#include "locate/Base.h"

int CBase::SetFullImage(std::vector<const CRawImage*> images)
{
    m_vecImage = std::move(images);
    return 1;
}

void CBase::GetProcessImageIndex(std::vector<LIGHTTYPE>& lights, std::vector<int>& indices)
{
    indices.clear();
    for (LIGHTTYPE light : lights)
        for (size_t i = 0; i < m_vecImage.size(); ++i)
            if (m_vecImage[i] != nullptr && m_vecImage[i]->m_nLightType == static_cast<int32_t>(light)) {
                indices.push_back(static_cast<int>(i));
                break;
            }
    if (indices.empty())
        for (size_t i = 0; i < m_vecImage.size(); ++i)
            indices.push_back(static_cast<int>(i));
}
