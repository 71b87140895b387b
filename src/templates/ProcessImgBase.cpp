/*
 * Supplies the default behaviour of the preprocessing units and the loops they share for running
 * over the images of a request. The list m_vecProcessed ties these together: Check fills it when
 * the unit is not to run, the loops skip the indices in it and add those they finish. It belongs
 * to one image vector, so RemoveTemporaryData must be called before the unit is used on another.
 */
#include "templates/ProcessImgBase.h"

#include "templates/XmlValue.h"

#include <algorithm>

int CProcessImgBase::Convert(int width, int height)
{
    // The rectangle is overwritten in place, so a second call without a new read would scale pixel
    // values again.
    ConvertRect(m_rcProcess, width, height);
    return 1;
}

void CProcessImgBase::SetProcessType(int, int) {}
void CProcessImgBase::SetCropInfo(tagRECT, bool, float) {}
void CProcessImgBase::GetAutoProcessInfo(int&, bool&, bool&) {}
void CProcessImgBase::GetAutoProcessScaleInfo(int&, int&) {}
void CProcessImgBase::SetFourConers(int, int, int, int, int, int, int, int) {}

void CProcessImgBase::RemoveTemporaryData()
{
    m_vecProcessed.clear();
}

int CProcessImgBase::IsHaveProcessed(int index)
{
    return std::find(m_vecProcessed.begin(), m_vecProcessed.end(), index) != m_vecProcessed.end() ? 1 : 0;
}

int CProcessImgBase::InverseMappingPoint(std::vector<CRawImagePlus>&, tagPOINT&)
{
    return 1;
}

void CProcessImgBase::GetProcessRect(CMarkup& xml)
{
    xml.IntoElem();
    CRectInfo().Read(xml, m_rcProcess);
    xml.OutOfElem();
}

int CProcessImgBase::SetResolution(int x, int y)
{
    m_nResolutionX = x;
    m_nResolutionY = y;
    return 0;
}

bool CProcessImgBase::Check(std::vector<CRawImagePlus>& images, int reference)
{
    bool runs = false;
    if (reference >= 0 && static_cast<size_t>(reference) < images.size()) {
        int flag = images[static_cast<size_t>(reference)].nLoadFlag;
        runs = nEnable == 3 || (nEnable == 1 && flag == 0) || (nEnable == 2 && flag == 1);
    }
    // With three images and index 1 already marked, 0 and 2 are added. The marks stay, so a later
    // Check that answers true does not bring these images back.
    if (!runs)
        for (size_t i = 0; i < images.size(); ++i)
            if (!IsMarked(i))
                MarkImage(i);
    return runs;
}

void CProcessImgBase::PrepareImage(std::vector<CRawImagePlus>& images, size_t i)
{
    CRawImagePlus& plus = images[i];
    // An existing processed image is kept, so each unit continues from the result of the one
    // before it.
    if (plus.dstImage.Rows() == nullptr)
        plus.dstImage = plus.srcImage;
}

bool CProcessImgBase::IsMarked(size_t i) const
{
    return std::find(m_vecProcessed.begin(), m_vecProcessed.end(), static_cast<int32_t>(i)) != m_vecProcessed.end();
}

namespace {

bool ReferenceOutside(const std::vector<CRawImagePlus>& images, int reference)
{
    return reference < 0 || static_cast<size_t>(reference) >= images.size();
}

} // namespace

int CProcessImgBase::ProcessEach(std::vector<CRawImagePlus>& images, int reference, int result)
{
    // The reference is just checked for range here; the loop treats all images alike.
    if (ReferenceOutside(images, reference))
        return 1;
    for (size_t i = 0; i < images.size(); ++i) {
        if (IsMarked(i))
            continue;
        PrepareImage(images, i);
        Process(images[i].dstImage);
        MarkImage(i);
    }
    return result;
}

int CProcessImgBase::ProcessColourOnly(std::vector<CRawImagePlus>& images, int reference)
{
    if (ReferenceOutside(images, reference))
        return 1;
    for (size_t i = 0; i < images.size(); ++i) {
        if (IsMarked(i))
            continue;
        PrepareImage(images, i);
        // Images of other depths stay unmarked and are looked at again on the next call.
        if (images[i].dstImage.m_nBitCount == 24) {
            Process(images[i].dstImage);
            MarkImage(i);
        }
    }
    return 0;
}

int CProcessImgBase::ProcessEachReplacingSource(std::vector<CRawImagePlus>& images, int reference, bool stopOnFailure)
{
    if (ReferenceOutside(images, reference))
        return 1;
    for (size_t i = 0; i < images.size(); ++i) {
        if (IsMarked(i))
            continue;
        PrepareImage(images, i);
        int result = Process(images[i].dstImage);
        images[i].srcImage = images[i].dstImage;
        MarkImage(i);
        // Tested after the copy and the mark: if image 1 of three fails, 0 and 1 are marked and
        // have new sources, while 2 is untouched and a repeated call starts with it.
        if (stopOnFailure && result != 0)
            return result;
    }
    return 0;
}
