// CImageProcess: the image-analysis service behind the flat "IP" functions. One process-wide object,
// m_gImageProcess, keeps the engine directory, the work image handed in by the camera-frame loader and the results
// of the last confirmation between calls.
#pragma once

#include "api/Export.h"
#include "controller/StdStr.h"
#include "image/RawImage.h"

class CImageProcess
{
public:
    CImageProcess() = default;

    void SetQuelbyDirectory(const wchar_t* directory);
    // Forgets the recogniser state, the work image and the last confirmation.
    int ResetInit();
    // Replaces the work image by a copy of a packed buffer whose rows are padded to a multiple of 4 bytes; 1 on
    // success, 0 for a null buffer, a width or height of 0 or below, or a bit count the image model cannot hold.
    int LoadImageData(const unsigned char* pixels, int width, int height, int bitCount);
    // Whether the last confirmation found the card turned by a half turn.
    int IsRotateConfirmRegion(bool& turned) const;

    const CStdStringW& QuelbyDirectory() const { return m_strQuelbyDirectory; }
    const CRawImage& WorkImage() const { return m_WorkImage; }

private:
    CStdStringW m_strQuelbyDirectory;
    CRawImage m_WorkImage;
    bool m_bConfirmRegionTurned = false;
};

// The process-wide service object.
extern CImageProcess m_gImageProcess;

extern "C" {
IDCARD_API int IPSetQuelbyDirectory(const wchar_t* directory);
IDCARD_API int IPResetInit();
IDCARD_API int IPLoadImageData(unsigned char* pixels, int width, int height, int bitCount);
}
