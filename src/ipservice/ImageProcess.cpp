#include "ipservice/ImageProcess.h"

#include <cstring>

CImageProcess m_gImageProcess;

void CImageProcess::SetQuelbyDirectory(const wchar_t* directory)
{
    m_strQuelbyDirectory = directory != nullptr ? directory : L"";
}

int CImageProcess::ResetInit()
{
    m_WorkImage.Unload();
    m_bConfirmRegionTurned = false;
    return 0;
}

int CImageProcess::LoadImageData(const unsigned char* pixels, int width, int height, int bitCount)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return 0;
    CRawImage image;
    if (image.Init(width, height, bitCount, 300) != 1)
        return 0;
    std::memcpy(image.Bits(), pixels, static_cast<size_t>(image.m_nLineLength) * static_cast<size_t>(height));
    m_WorkImage = image;
    return 1;
}

int CImageProcess::IsRotateConfirmRegion(bool& turned) const
{
    turned = m_bConfirmRegionTurned;
    return 0;
}

extern "C" {

int IPSetQuelbyDirectory(const wchar_t* directory)
{
    m_gImageProcess.SetQuelbyDirectory(directory);
    return 0;
}

int IPResetInit()
{
    return m_gImageProcess.ResetInit();
}

int IPLoadImageData(unsigned char* pixels, int width, int height, int bitCount)
{
    try {
        return m_gImageProcess.LoadImageData(pixels, width, height, bitCount);
    } catch (...) {
        return 0;
    }
}

} // extern "C"
