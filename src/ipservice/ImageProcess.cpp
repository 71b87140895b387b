/*
 * Holds the engine directory and the current frame in one global object, which the C functions
 * reach through idcard::ExportGuard. A frame stays loaded until the next LoadImageData call.
 */
#include "ipservice/ImageProcess.h"

#include <cstring>

CImageProcess m_gImageProcess;

void CImageProcess::SetQuelbyDirectory(const wchar_t* directory)
{
    // Null is replaced first, so the string is never assigned from a null pointer.
    m_pQuelbyDir = directory != nullptr ? directory : L"";
}

// The service keeps no recogniser and no corner model, so there is nothing to reset.
int CImageProcess::ResetInit()
{
    return 0;
}

int CImageProcess::LoadImageData(const unsigned char* pixels, int width, int height, int bitCount)
{
    // Unloading before the checks means a refused load leaves no stale frame behind.
    m_imgSource.Unload();
    if (pixels == nullptr || width <= 0 || height <= 0)
        return 0;
    if (m_imgSource.Init(width, height, bitCount, CDib::kDefaultResolution) != 1) {
        m_imgSource.Unload();
        return 0;
    }
    // Reads whole lines: with a line length of 32 and 10 rows the caller must supply 320 bytes,
    // row padding included.
    std::memcpy(m_imgSource.Bits(), pixels,
                static_cast<size_t>(m_imgSource.m_nLineLength) * static_cast<size_t>(height));
    return 1;
}

int CImageProcess::IsRotateConfirmRegion(bool& turned) const
{
    turned = m_bRotateConfirmRegion;
    return 0;
}

extern "C" {

int IPSetQuelbyDirectory(const wchar_t* directory)
{
    return idcard::ExportGuard(0, [&] {
        m_gImageProcess.SetQuelbyDirectory(directory);
        return 0;
    });
}

int IPResetInit()
{
    return idcard::ExportGuard(0, [] { return m_gImageProcess.ResetInit(); });
}

int IPLoadImageData(unsigned char* pixels, int width, int height, int bitCount)
{
    return idcard::ExportGuard(0, [&] { return m_gImageProcess.LoadImageData(pixels, width, height, bitCount); });
}

int IPIsRotateConfirmRegion(bool& turned)
{
    return idcard::ExportGuard(0, [&] { return m_gImageProcess.IsRotateConfirmRegion(turned); });
}

} // extern "C"
