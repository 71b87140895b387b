// CClassify: the recognition controller's front to the classifier library for engine types 3 and 4. It loads the
// library's configuration from the engine directory, restricts the valid templates to the requested document
// types and classifies one of the loaded images.
#pragma once

#include "classify/ID.h"
#include "image/RawImage.h"
#include "templates/ProcessImgBase.h"

#include <cstdint>
#include <vector>

namespace libIDCardQuelby {

class CClassify
{
public:
    CClassify() = default;
    CClassify(const CClassify&) = delete;
    CClassify& operator=(const CClassify&) = delete;
    ~CClassify() { FreeIDCardClassifierEx(); }

    // 0 at once when already initialised; otherwise stores mode and initialises the library from configPath; a
    // nonzero answer of the library frees it again and is returned. The text is not used.
    int InitIDCardClassifierEx(const wchar_t* configPath, const wchar_t* text, int mode);
    // Classifies the last white-light image (else the last of light type 0, else of light type 2) among the
    // requested types; a requested type without sub ids stands for sub id 1. 0 with the ids written when a
    // template was decided, else 1.
    int ClassifyIDCardEx(const std::vector<CID>& requested, std::vector<CRawImagePlus>& images, int& mainId,
                         int& subId);
    // No grab device is ever attached: 1, nothing written.
    int ClassifyIDCardInGrabDeviceEx(const std::vector<CID>& requested, CRawImage& image, int& mainId, int& subId);
    void FreeIDCardClassifierEx();
    bool IsInitialised() const { return m_bInit; }

private:
    bool m_bInit = false;
    bool m_bGrabDevice = false;
    int32_t m_nMode = 1;
};

} // namespace libIDCardQuelby
