/*
 * Clears what the previous call left, hands the image to the crop routine of the requested type
 * and gives out the results kept in the members. GetRegion and GetIDRegion therefore answer for
 * the latest AutoCrop call and are meant to follow it.
 */
#include "cardcrop/AutoCrop.h"

CAutoCrop::CAutoCrop() = default;

CAutoCrop::~CAutoCrop() = default;

void CAutoCrop::ResetTextState()
{
    m_bHorText = true;
    m_nTextPos = 0;
    m_nAvgLineHeight = 0;
    m_nAvgLineWidth = 0;
    m_vecIDRects.clear();
    m_vecTextLine.clear();
    m_fAngle = 0.0f;
    m_bBackFound = false;
}

// Results of the last call only: the three result vectors and the text analysis start empty. Types whose crop this
// build does not hold report no region.
int CAutoCrop::AutoCrop(CRawImage& image, int type)
{
    m_vecRegion.clear();
    m_vecDirect.clear();
    m_vecAngle.clear();
    ResetTextState();
    m_nCardType = type;
    switch (type) {
    case 0:
        // This routine's int is passed on as it is; the others return bool, turned into 1 or 0.
        return AutoCropIDCard(image);
    case 1:
        return AutoCropTaiWanIDCard(image) ? 1 : 0;
    case 2:
        return AutoCropHealthCard(image) ? 1 : 0;
    case 3:
        return AutoCropDrivingLicense(image) ? 1 : 0;
    case 4:
        return AutoCropVehicleLicense(image) ? 1 : 0;
    case 5:
        return AutoCropPassport(image) ? 1 : 0;
    case 6:
        return AutoCropOrganization(image) ? 1 : 0;
    default:
        return 0;
    }
}

bool CAutoCrop::GetIDRegion(tagRECT& rect)
{
    // Zeroed before the test, so a false result leaves no old values with the caller.
    rect = tagRECT{0, 0, 0, 0};
    if (m_vecIDRects.empty())
        return false;
    rect = m_vecIDRects[0];
    return true;
}

void CAutoCrop::GetRegion(std::vector<tagRECT>& regions)
{
    regions = m_vecRegion;
}

bool CAutoCrop::sort_text_line_width_reverse(const TextLineInfo& a, const TextLineInfo& b)
{
    // Equal widths compare false both ways, as std::sort requires; 300 wide goes before 120.
    return a.rect.right - a.rect.left > b.rect.right - b.rect.left;
}

bool CAutoCrop::sort_text_line_width(const TextLineInfo& a, const TextLineInfo& b)
{
    return a.rect.right - a.rect.left < b.rect.right - b.rect.left;
}

bool CAutoCrop::sort_text_line_height(const TextLineInfo& a, const TextLineInfo& b)
{
    return a.rect.bottom - a.rect.top < b.rect.bottom - b.rect.top;
}
