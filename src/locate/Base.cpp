/*
 * Holds the borrowed images of a processing unit, picks those that match the wanted light types,
 * and runs a preprocessing unit directly on an image.
 */
#include "locate/Base.h"

#include "templates/ProcessImage.h"

#include <cstring>

int CBase::SetFullImage(std::vector<const CRawImage*> images)
{
    m_vecImage = std::move(images);
    return 1;
}

void CBase::GetProcessImageIndex(std::vector<LIGHTTYPE>& lights, std::vector<int>& indices)
{
    indices.clear();
    // The order of lights decides the order of the result: images of types A, B, A with lights B,
    // A give 1, 0. The fallback below also lists the positions of null images, which this search
    // skips.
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

void CBase::RunUnitInPlace(CProcessImage& unit, CRawImage& image)
{
    if (!unit.m_pProcess)
        return;
    // Copying an image over itself keeps its pixels and clears the bytes its block holds after the rows.
    const size_t after = image.BytesAfterRows();
    if (!image.IsEmpty() && after > 0)
        std::memset(image.Bits() + image.BlockSize() - after, 0, after);
    unit.m_pProcess->Process(image);
}
