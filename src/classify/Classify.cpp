/*
 * Runs the exported classifier on one image picked from a set by its light type, with the valid
 * templates limited to the requested ids. The loaded classifier is shared by the whole process, so
 * the flag here records only that this object initialised it.
 */
#include "classify/Classify.h"

#include "classify/ClassifierExports.h"

namespace libIDCardQuelby {

int CClassify::InitIDCardClassifierEx(const wchar_t* configPath, const wchar_t*, int mode)
{
    if (m_bInit)
        return 0;
    m_nMode = mode;
    const int code = ::InitClassifier(configPath);
    if (code != 0) {
        FreeIDCardClassifierEx();
        return code;
    }
    m_bInit = true;
    return 0;
}

int CClassify::ClassifyIDCardEx(const std::vector<CID>& requested, std::vector<CRawImagePlus>& images, int& mainId,
                                int& subId)
{
    mainId = 0;
    subId = 0;
    CRawImagePlus* chosen = nullptr;
    // Light 1 is preferred, then 0, then 2. The inner loop does not stop at a match, so of two
    // images with light 1 the later one is used.
    for (LIGHTTYPE light : {static_cast<LIGHTTYPE>(1), static_cast<LIGHTTYPE>(0), static_cast<LIGHTTYPE>(2)}) {
        for (CRawImagePlus& image : images)
            if (image.lightType == light)
                chosen = &image;
        if (chosen != nullptr)
            break;
    }
    if (chosen == nullptr)
        return 1;
    ::ClearTemplates();
    for (const CID& id : requested) {
        if (id.GetCount() > 0) {
            ::AddTemplate(id.GetMainID(), const_cast<int*>(id.GetSubIDs()), id.GetCount());
        } else {
            // A request without sub ids means sub id 1 alone; passing 0 would add every template
            // of the main id.
            int first = 1;
            ::AddTemplate(id.GetMainID(), &first, 1);
        }
    }
    CRawImage& image = chosen->srcImage;
    if (::Classify(image.Rows(), image.m_nWidth, image.m_nHeight, image.m_nBitCount, chosen->nResolutionX,
                   chosen->nResolutionY) != 0)
        return 1;
    ::GetResult(&mainId, &subId);
    // A decision without a result leaves -1 in both ids and counts as failure; earlier failures
    // leave them 0.
    return mainId == -1 ? 1 : 0;
}

int CClassify::ClassifyIDCardInGrabDeviceEx(const std::vector<CID>&, CRawImage&, int& mainId, int& subId)
{
    if (m_bGrabDevice) {
        mainId = 0;
        subId = 0;
    }
    return 1;
}

void CClassify::FreeIDCardClassifierEx()
{
    if (m_bInit)
        ::FreeClassifier();
    m_bInit = false;
    m_bGrabDevice = false;
}

} // namespace libIDCardQuelby
