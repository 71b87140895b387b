// CImageProcess: the image-analysis service behind the flat "IP" functions. One process-wide object,
// m_gImageProcess, keeps the engine directory, the frame handed in by the camera-frame loader and the results of
// the last confirmation between calls.
#pragma once

#include "api/Export.h"
#include "controller/StdStr.h"
#include "image/RawImage.h"

class CImageProcess
{
public:
    CImageProcess() = default;

    void SetQuelbyDirectory(const wchar_t* directory);
    // Sets the service's recogniser back to uninitialised and unloads its optional corner model; the settings and
    // the loaded frame stay.
    int ResetInit();
    // Releases the loaded frame, then loads a copy of a packed buffer whose rows are padded to a multiple of
    // 4 bytes; 1 on success, 0 (no frame left) for a null buffer, a width or height of 0 or below, or a bit count
    // the image model cannot hold.
    int LoadImageData(const unsigned char* pixels, int width, int height, int bitCount);
    // Whether the last confirmation found the card turned by a half turn; returns 0.
    int IsRotateConfirmRegion(bool& turned) const;

    const CStdStringW& QuelbyDirectory() const { return m_pQuelbyDir; }
    const CRawImage& SourceImage() const { return m_imgSource; }

private:
    CStdStringW m_pQuelbyDir;
    CRawImage m_imgSource;
    bool m_bRotateConfirmRegion = false;
};

// The process-wide service object.
extern CImageProcess m_gImageProcess;

extern "C" {
IDCARD_API int IPSetQuelbyDirectory(const wchar_t* directory);
IDCARD_API int IPResetInit();
IDCARD_API int IPLoadImageData(unsigned char* pixels, int width, int height, int bitCount);
IDCARD_API int IPIsRotateConfirmRegion(bool& turned);
}
