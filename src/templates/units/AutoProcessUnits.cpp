/*
 * Turns a picture of a card into a cropped, upright and levelled card image, or rectifies it from
 * four corners, and registers the units that do so under their process ids. A unit gets its
 * settings from Read; two of them also need geometry from their caller, through SetCropInfo or
 * SetFourConers, before Process can succeed. Process builds its result in a separate image and
 * assigns it over the input as its last step, so a unit that gives up early skips that assignment.
 * The units that search for the card ask AutoProcessService() on each call, which picks a
 * registered service, then the library's, then one that finds nothing. The cropping units share
 * the steps of CCardCropSteps, where the direction, angle and flag of the service crop steer the
 * later turn and levelling.
 */
#include "templates/units/AutoProcessUnits.h"

#include "base/CommanfuncIDCard.h"
#include "templates/ProcessImage.h"
#include "templates/XmlValue.h"
#include "templates/units/AutoProcessService.h"
#include "templates/units/GeometryUnits.h"
#include "templates/units/RotateImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// The service the units fall back on when no image-analysis service is linked in: it finds nothing.
class CAbsentAutoProcessService final : public IAutoProcessService
{
public:
    // A count of 0 is what makes ServiceCrop give up, so GetCropRegion is not reached through it.
    int AutoCropImage(unsigned char**, int, int, int, int, int& count, bool&) override
    {
        count = 0;
        return 0;
    }
    int GetCropRegion(int, int&, int&, int&, int&, int&, float&) override { return -1; }
    // TurnUpright accepts any non-zero return, so this -1 alone would not stop a turn; the
    // direction left at its initial 0 does.
    int JudgeTextDirect(unsigned char*, int, int, int, int, int&) override { return -1; }
    // With 0 results TakeFirstResult also returns 0 and the image stays as it is.
    int PTFindFourCorners(std::vector<CRawImage>&, CRawImage*, int, int, int) override { return 0; }
    int PTFindFourCornersDL(const wchar_t*, std::vector<CRawImage>&, CRawImage*, int, int, int) override { return 0; }
};

// Returned by reference so that the same function serves for reading and for installing. The
// pointer is not owned: the service must outlive its use here.
IAutoProcessService*& LibraryService()
{
    static IAutoProcessService* service = nullptr;
    return service;
}

// Kept apart from the library's slot, so removing a registered service brings the library's own
// back into force without installing it again.
IAutoProcessService*& RegisteredService()
{
    static IAutoProcessService* service = nullptr;
    return service;
}

// CIDCardAutoProcess is registered twice, as a template step and as an auto unit, so a change to
// it affects both uses. CAutoCropInTemplate is a template step only, and the remaining units are
// auto units only.
const CProcessUnitRegistrar kAutoCropInTemplate(PROCESS_AUTO_CROP_IN_TEMPLATE, &MakeUnit<CAutoCropInTemplate>);
const CProcessUnitRegistrar kIDCardAutoProcessStep(PROCESS_IDCARD_AUTO_PROCESS, &MakeUnit<CIDCardAutoProcess>);
const CAutoUnitRegistrar kIDCardAutoProcess(AUTO_IDCARD_AUTO_PROCESS, &MakeUnit<CIDCardAutoProcess>);
const CAutoUnitRegistrar kIDCardAutoProcessEx(AUTO_IDCARD_AUTO_PROCESS_EX, &MakeUnit<CIDCardAutoProcessEx>);
const CAutoUnitRegistrar kIDCardAutoProcessEx2(AUTO_IDCARD_AUTO_PROCESS_EX2, &MakeUnit<CIDCardAutoProcessEx2>);
const CAutoUnitRegistrar kPerspective(AUTO_PERSPECTIVE_TRANSFORM, &MakeUnit<PerspectiveTransformIDCard>);
const CAutoUnitRegistrar kPerspectiveEx(AUTO_PERSPECTIVE_TRANSFORM_EX, &MakeUnit<CPerspectiveTransformExIDCard>);
const CAutoUnitRegistrar kPerspectiveDL(AUTO_PERSPECTIVE_DL_MODEL, &MakeUnit<CPerspectiveDLModel>);

// Decimal attribute; missing or non-numeric text reads as 0.
double Decimal(const CMarkup& xml, const wchar_t* name)
{
    // Parsing stops at the first character that does not fit, so "0.3x" gives 0.3. The decimal
    // point is the one of the current C locale.
    CStdStringW text = xml.GetAttrib(name);
    return text.empty() ? 0.0 : std::wcstod(text.c_str(), nullptr);
}

// The settings the two card units share, in their order.
void ReadCardSettings(const CMarkup& xml, int32_t& cropType, int32_t& rotateType, bool& sameSize, int32_t& filledType,
                      double& minAngle, double& maxAngle)
{
    cropType = xmlvalue::Int(xml, L"nCropType");
    rotateType = xmlvalue::Int(xml, L"nRotateType");
    sameSize = xmlvalue::NonZero(xml, L"bSameSize");
    filledType = xmlvalue::Int(xml, L"nFilledType");
    // Both bounds are overwritten even when their attributes are missing: they then become 0 and
    // replace the class defaults, such as 0.017 and 0.3. With both at 0 only an angle of exactly 0
    // passes the test in Straighten.
    minAngle = Decimal(xml, L"nMinAngle");
    maxAngle = Decimal(xml, L"nMaxAngle");
}

// The settings of the corner-finder units: the height read as a decimal number and truncated, then width and type.
int ReadFinderSettings(CMarkup& xml, const wchar_t* element, int32_t& height, int32_t& width, int32_t& type)
{
    // A missing element leaves the caller's default size and type untouched. Once the element is
    // found, a missing nHeight sets the height to 0.
    if (!xml.FindElem(element))
        return 0;
    height = static_cast<int32_t>(Decimal(xml, L"nHeight"));
    width = xmlvalue::Int(xml, L"nWidth");
    type = xmlvalue::Int(xml, L"nType");
    return 1;
}

// The rectangle holds at least one pixel and lies inside a width x height image.
bool InsideImage(const tagRECT& r, int width, int height)
{
    // Right and bottom are exclusive, so in a 1280 x 960 image the rectangle 0, 0, 1280, 960
    // passes, while one with left equal to right holds no pixel and fails.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width && r.bottom <= height;
}

// Twice the area of the quadrilateral of corners given top-left, top-right, bottom-left, bottom-right.
int64_t DoubleArea(const int32_t (&c)[8])
{
    // Walked round as top-left, top-right, bottom-right, bottom-left.
    const int order[4] = {0, 1, 3, 2};
    // Shoelace sum: a 10 x 5 rectangle at the origin adds 0 + 50 + 50 + 0 = 100, twice its area.
    // Taken in stored order the outline would cross itself and the same rectangle would give 0.
    // The sign depends on the direction of the walk, so callers may only compare with 0.
    int64_t sum = 0;
    for (int i = 0; i < 4; ++i) {
        const int a = order[i], b = order[(i + 1) % 4];
        // Widened before multiplying, since the product of two coordinates above 46340 no longer
        // fits in 32 bits.
        sum += static_cast<int64_t>(c[2 * a]) * c[2 * b + 1] - static_cast<int64_t>(c[2 * b]) * c[2 * a + 1];
    }
    return sum;
}

void ResizeTowards(CRawImage& image, int width, int height)
{
    CReSizeImage resize;
    resize.SetParams(width, height);
    resize.Process(image);
}

// The first result of a corner finder replaces the image when it found any: 0, else its count or code.
int TakeFirstResult(int n, std::vector<CRawImage>& results, CRawImage& image)
{
    // The count and the list are both checked, as front() on an empty list is undefined. A
    // positive count with no image becomes -1, so the return is never positive; 0 means either a
    // replaced image or a finder that found nothing.
    if (n > 0 && !results.empty()) {
        image = results.front();
        return 0;
    }
    return n > 0 ? -1 : n;
}

} // namespace

IAutoProcessService& AutoProcessService()
{
    // Looked up anew on every call, so a registrar takes effect at once. Callers should not keep
    // the reference beyond the lifetime of the registrar that supplied it.
    static CAbsentAutoProcessService absent;
    IAutoProcessService* registered = RegisteredService();
    if (registered != nullptr)
        return *registered;
    IAutoProcessService* library = LibraryService();
    return library != nullptr ? *library : absent;
}

void SetLibraryAutoProcessService(IAutoProcessService* service)
{
    LibraryService() = service;
}

CAutoProcessServiceRegistrar::CAutoProcessServiceRegistrar(IAutoProcessService& service)
    : m_previous(RegisteredService())
{
    // Only the address is kept, so the service must live at least as long as this registrar.
    RegisteredService() = &service;
}

CAutoProcessServiceRegistrar::~CAutoProcessServiceRegistrar()
{
    // Nested registrars must end in reverse order. With A registered and then B, the end of B
    // restores A; if A ended first, the end of B would put A's service back although its
    // registration is over.
    RegisteredService() = m_previous;
}

// The service crop type of a template crop type, or -1 for a type the cropper does not take: 2, 3, 5, 6, 1030 to
// 1032, and with13 also 13.
int AutoCropServiceType(int type, bool with13)
{
    // The result -1 is refused by CropCard before any service call. Type 13 therefore leaves the
    // image alone in CAutoCropInTemplate, which passes false, and becomes 5 in CIDCardAutoProcess,
    // which passes true.
    switch (type) {
    case 2:
    case 3:
        return 0;
    case 1031:
    case 1032:
        return 1;
    case 1030:
        return 2;
    case 5:
        return 3;
    case 6:
        return 4;
    case 13:
        return with13 ? 5 : -1;
    default:
        return -1;
    }
}

// ---- shared steps

bool CCardCropSteps::ServiceCrop(CRawImage& image, int cropType, tagRECT& rect, int& direction, float& angle,
                                 bool& flag)
{
    if (image.Rows() == nullptr)
        return false;
    // Starts below 1 so that a service which does not write the count is taken as having found no
    // card. The return value of AutoCropImage is not looked at; the count alone decides.
    int count = -1;
    flag = false;
    IAutoProcessService& service = AutoProcessService();
    service.AutoCropImage(image.Rows(), image.m_nWidth, image.m_nHeight, image.m_nBitCount, cropType, count, flag);
    if (count < 1)
        return false;
    direction = -1;
    angle = 0.0f;
    // Region 0 belongs to the crop just made, so both calls go to the same service object and in
    // this order. Only a return of 0 makes the rectangle, direction and angle valid.
    return service.GetCropRegion(0, rect.left, rect.top, rect.right, rect.bottom, direction, angle) == 0;
}

bool CCardCropSteps::CropCard(CRawImage& image, int cropType, CRawImage& card, int& direction, float& angle, bool& flag)
{
    tagRECT rect{0, 0, 0, 0};
    // Set here because ServiceCrop may return before it writes them, or not run at all for a
    // negative crop type; the caller then still reads defined values.
    direction = -1;
    angle = 0.0f;
    flag = false;
    // The order of the conditions matters: rect is filled by ServiceCrop and must be known before
    // Crop uses it. On failure card may hold anything Crop left in it, so callers use it only
    // after true.
    return cropType >= 0 && ServiceCrop(image, cropType, rect, direction, angle, flag) &&
           image.Crop(&card, rect) == 1 && !card.IsEmpty();
}

// The text-direction judge's mode is adjusted from the crop flag for this call alone: the unit's own setting is
// what the next image starts from.
void CCardCropSteps::TurnUpright(CRawImage& card, int direction, int rotateType, bool flag)
{
    if (card.IsEmpty())
        return;
    if (direction == 0) {
        // For types 0 to 3 this keeps a single bit: bit 0 without the flag, bit 1 with it. Type 3
        // becomes 1 or 2, type 2 becomes 0 or stays 2, and type 1 stays 1 or becomes 0. Other
        // values pass unchanged.
        int r = rotateType;
        if (!flag) {
            if (r == 3)
                r = 1;
            else if (r == 2)
                r = 0;
        } else {
            if (r == 3)
                r = 2;
            else if (r == 1)
                r = 0;
        }
        // Stays 0 when the judge writes no direction, and the range test below then prevents a
        // rotation. The judge's value goes to Rotate as it is, unlike the cropper's codes further
        // down.
        int d = 0;
        if (AutoProcessService().JudgeTextDirect(card.Bits(), card.m_nWidth, card.m_nHeight, card.m_nBitCount, r, d) !=
                0 &&
            d >= 1 && d <= 3)
            card.Rotate(nullptr, static_cast<unsigned long>(d), 0.0);
        return;
    }
    // The cropper's codes run opposite to Rotate's: 2, 3 and 4 become 3, 2 and 1, that is 5 minus
    // the code. Any other code, including 1 and -1, leaves the card as it lies.
    if (direction == 2)
        card.Rotate(nullptr, 3, 0.0);
    else if (direction == 3)
        card.Rotate(nullptr, 2, 0.0);
    else if (direction == 4)
        card.Rotate(nullptr, 1, 0.0);
}

void CCardCropSteps::Straighten(CRawImage& card, float angle, double minAngle, double maxAngle, bool sameSize,
                                int filledType)
{
    // The bounds apply to the size of the angle and are inclusive; its sign is kept for the
    // rotation. With bounds 0.017 and 0.3, an angle of -0.1 is corrected and 0.01 is left alone.
    const double a = std::fabs(static_cast<double>(angle));
    if (card.IsEmpty() || a < minAngle || a > maxAngle)
        return;
    // RotateEx writes into card, so it needs a separate source to read from.
    CRawImage copy(card);
    copy.RotateEx(&card, 0, angle, 1, sameSize ? 1 : 0, filledType);
}

// ---- CAutoCropInTemplate

int CAutoCropInTemplate::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CAutoCropInTemplate"))
        return 0;
    nCropType = xmlvalue::Int(xml, L"nCropType");
    return 1;
}

int CAutoCropInTemplate::Save(CMarkup&)
{
    return 1;
}

int CAutoCropInTemplate::Process(CRawImage& image)
{
    CRawImage card;
    int direction = -1;
    float angle = 0.0f;
    bool flag = false;
    // No card found and a crop type that is not taken both end in 0 with the image kept, so the
    // return value does not tell whether a crop was made.
    if (CCardCropSteps::CropCard(image, AutoCropServiceType(nCropType, false), card, direction, angle, flag))
        image = card;
    return 0;
}

int CAutoCropInTemplate::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 0);
}

// ---- CIDCardAutoProcess

int CIDCardAutoProcess::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CIDCardAutoProcess"))
        return 0;
    ReadCardSettings(xml, nCropType, nRotateType, bSameSize, nFilledType, nMinAngle, nMaxAngle);
    return 1;
}

int CIDCardAutoProcess::Save(CMarkup&)
{
    return 1;
}

int CIDCardAutoProcess::Process(CRawImage& image)
{
    CRawImage card;
    int direction = -1;
    float angle = 0.0f;
    bool flag = false;
    if (!CCardCropSteps::CropCard(image, AutoCropServiceType(nCropType, true), card, direction, angle, flag))
        return 0;
    // The shape is tested on the card as cut out, before any turn; a square card takes the 1280 x
    // 960 branch. Resizing first also means that the direction judge sees the resized card,
    // whereas CIDCardAutoProcessEx resizes last.
    if (card.m_nWidth < card.m_nHeight)
        ResizeTowards(card, 960, 1280);
    else
        ResizeTowards(card, 1280, 960);
    CCardCropSteps::TurnUpright(card, direction, nRotateType, flag);
    CCardCropSteps::Straighten(card, angle, nMinAngle, nMaxAngle, bSameSize, nFilledType);
    image = card;
    return 0;
}

int CIDCardAutoProcess::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 0);
}

// ---- CIDCardAutoProcessEx

int CIDCardAutoProcessEx::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CIDCardAutoProcessEx"))
        return 0;
    ReadCardSettings(xml, nCropType, nRotateType, bSameSize, nFilledType, nMinAngle, nMaxAngle);
    bCrop = xmlvalue::NonZero(xml, L"bCrop");
    bRotate = xmlvalue::NonZero(xml, L"bRotate");
    bTilt = xmlvalue::NonZero(xml, L"bTilt");
    bResize = xmlvalue::NonZero(xml, L"bResize");
    // The nominal size keeps its default unless the attribute gives another.
    if (const int32_t width = xmlvalue::Int(xml, L"nWidth"))
        nWidth = width;
    if (const int32_t height = xmlvalue::Int(xml, L"nHeight"))
        nHeight = height;
    return 1;
}

int CIDCardAutoProcessEx::Save(CMarkup&)
{
    return 1;
}

void CIDCardAutoProcessEx::SetProcessType(int mask, int on)
{
    if (mask < 0 || mask > 7)
        return;
    // The array order fixes the meaning of the mask bits. bResize is not in it and so can only be
    // changed by Read or directly.
    bool* flags[3] = {&bCrop, &bRotate, &bTilt};
    for (int bit = 0; bit < 3; ++bit) {
        // The shift binds tighter than the and, so this tests one bit. Mask 5 with on = 1 sets
        // bCrop and bTilt and clears bRotate; with on = 0 it clears bCrop and bTilt and leaves
        // bRotate as it was.
        const bool inMask = (mask >> bit & 1) != 0;
        if (mask == 0)
            *flags[bit] = false;
        else if (on == 1)
            *flags[bit] = inMask;
        else if (inMask)
            *flags[bit] = false;
    }
}

int CIDCardAutoProcessEx::Process(CRawImage& image)
{
    // The steps work on this copy, so the return after a failed crop leaves image without a
    // half-finished result.
    CRawImage work(image);
    if (bCrop) {
        int direction = -1;
        float angle = 0.0f;
        bool flag = false;
        // nCropType goes to the service without AutoCropServiceType, so here it is read as a
        // service crop type, not a template one.
        if (!CCardCropSteps::CropCard(image, nCropType, work, direction, angle, flag))
            return 0;
        if (bRotate)
            CCardCropSteps::TurnUpright(work, direction, nRotateType, flag);
        if (bTilt)
            CCardCropSteps::Straighten(work, angle, nMinAngle, nMaxAngle, bSameSize, nFilledType);
        if (bResize)
            ResizeTowards(work, nWidth, nHeight);
    } else {
        // Without a crop there is no direction or angle from the service, so the tilt and rotation
        // units have to work from the picture itself. The tilt is corrected before the turn here,
        // while the crop branch turns first.
        if (bTilt) {
            CTiltCorrection tilt;
            tilt.SetParams(nMinAngle, nMaxAngle, nFilledType);
            tilt.Process(work);
        }
        if (bRotate) {
            CRotateImage rotate;
            rotate.AutoRotate(work, nRotateType);
        }
        if (bResize)
            ResizeTowards(work, nWidth, nHeight);
    }
    image = work;
    return 0;
}

int CIDCardAutoProcessEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEachReplacingSource(images, reference, false);
}

// ---- CIDCardAutoProcessEx2

int CIDCardAutoProcessEx2::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CIDCardAutoProcessEx2"))
        return 0;
    nCropType = xmlvalue::Int(xml, L"nCropType");
    bSameSize = xmlvalue::NonZero(xml, L"bSameSize");
    nFilledType = xmlvalue::Int(xml, L"nFilledType");
    nMinAngle = Decimal(xml, L"nMinAngle");
    nMaxAngle = Decimal(xml, L"nMaxAngle");
    bIs180Rotate = xmlvalue::NonZero(xml, L"bIs180Rotate");
    bIsValid = xmlvalue::NonZero(xml, L"bIsValid");
    bTilt = xmlvalue::NonZero(xml, L"bTilt");
    return 1;
}

int CIDCardAutoProcessEx2::Save(CMarkup&)
{
    return 1;
}

void CIDCardAutoProcessEx2::SetCropInfo(tagRECT rect, bool halfTurn, float angle)
{
    // Must be called before Process: the initial rectangle is empty and is refused with -1. The
    // three values stay in force for later images until the next call, and Read does not reset
    // them.
    m_rcCard = rect;
    m_bHalfTurn = halfTurn;
    m_fAngle = angle;
}

void CIDCardAutoProcessEx2::GetAutoProcessInfo(int& type, bool& a, bool& b)
{
    // The two flags are only handed on to the caller; Process does not consult them, and its half
    // turn depends on m_bHalfTurn instead.
    type = nCropType;
    a = bIs180Rotate;
    b = bIsValid;
}

// A rectangle that is empty or reaches outside the image is refused whole, rather than cut to what lies inside.
int CIDCardAutoProcessEx2::Process(CRawImage& image)
{
    if (image.IsEmpty() || !InsideImage(m_rcCard, image.m_nWidth, image.m_nHeight))
        return -1;
    CRawImage card;
    if (image.Crop(&card, m_rcCard) != 1 || card.IsEmpty())
        return -1;
    const double a = std::fabs(static_cast<double>(m_fAngle));
    // Both bounds are exclusive here, unlike in Straighten. With 0.017 and 0.3, a stored angle of
    // 0.1 is used directly, while 0 or 0.5 is passed over and the tilt is measured instead if
    // bTilt is set.
    if (nMinAngle < a && a < nMaxAngle) {
        CRawImage copy(card);
        copy.RotateEx(&card, 0, m_fAngle, 1, bSameSize ? 1 : 0, nFilledType);
    } else if (bTilt) {
        CTiltCorrection tilt;
        tilt.SetParams(nMinAngle, nMaxAngle, nFilledType);
        tilt.Process(card);
    }
    // Applied whichever way the card was levelled, and also when it was not levelled at all.
    if (m_bHalfTurn)
        card.Rotate(nullptr, 2, 0.0);
    image = card;
    return 0;
}

int CIDCardAutoProcessEx2::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEachReplacingSource(images, reference, false);
}

// ---- PerspectiveTransformIDCard

int PerspectiveTransformIDCard::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"PerspectiveTransform"))
        return 0;
    nHeight = xmlvalue::Int(xml, L"nHeight");
    nWidth = xmlvalue::Int(xml, L"nWidth");
    nType = xmlvalue::Int(xml, L"nType");
    bIs180Rotate = xmlvalue::NonZero(xml, L"bIs180Rotate");
    bIsValid = xmlvalue::NonZero(xml, L"bIsValid");
    nOffsetLeft = xmlvalue::Int(xml, L"nOffsetLeft");
    nOffsetRight = xmlvalue::Int(xml, L"nOffsetRight");
    nOffsetTop = xmlvalue::Int(xml, L"nOffsetTop");
    nOffsetBottom = xmlvalue::Int(xml, L"nOffsetBottom");
    // Has to follow the reading of the size and offsets it is computed from. Code that changes
    // those fields later must call it again, or Process keeps using the old destination corners.
    CalculateDestImageCrossCorners();
    return 1;
}

int PerspectiveTransformIDCard::Save(CMarkup&)
{
    return 1;
}

void PerspectiveTransformIDCard::CalculateDestImageCrossCorners()
{
    // The corners are pixel positions, hence the - 1: 1004 x 638 without offsets gives 0, 0 to
    // 1003, 637. Positive left and top offsets move a side inwards, but right and bottom need
    // negative ones: -10 puts the right side at 993. The output size does not change.
    const int right = nWidth + nOffsetRight - 1, bottom = nHeight + nOffsetBottom - 1;
    const int32_t dst[8] = {nOffsetLeft, nOffsetTop, right, nOffsetTop, nOffsetLeft, bottom, right, bottom};
    std::copy(std::begin(dst), std::end(dst), std::begin(m_nDst));
}

void PerspectiveTransformIDCard::SetFourConers(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3)
{
    // Stored as x, y pairs in the order top-left, top-right, bottom-left, bottom-right, the same
    // as m_nDst, because Process pairs the two arrays by index. Nothing is checked here; Process
    // refuses corners without area.
    const int32_t src[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    std::copy(std::begin(src), std::end(src), std::begin(m_nSrc));
}

void PerspectiveTransformIDCard::GetAutoProcessInfo(int& type, bool& a, bool& b)
{
    type = nType;
    a = bIs180Rotate;
    b = bIsValid;
}

void PerspectiveTransformIDCard::GetAutoProcessScaleInfo(int& width, int& height)
{
    width = nWidth;
    height = nHeight;
}

// An output of no pixels, or corners that enclose no area (never set, or all on one line), leave the image as it
// was instead of replacing it by an empty or a smeared picture.
int PerspectiveTransformIDCard::Process(CRawImage& image)
{
    if (image.IsEmpty() || nWidth <= 0 || nHeight <= 0 || DoubleArea(m_nSrc) == 0)
        return -1;
    const int32_t* s = m_nSrc;
    const int32_t* d = m_nDst;
    CRawImage out;
    image.PerspectiveTransformEx(&out, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], d[0], d[1], d[2], d[3], d[4],
                                 d[5], d[6], d[7], nWidth, nHeight);
    // Success is judged by whether out holds a picture, and only then is image replaced.
    if (out.IsEmpty())
        return -1;
    image = out;
    return 0;
}

int PerspectiveTransformIDCard::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEachReplacingSource(images, reference, false);
}

// ---- CPerspectiveTransformExIDCard

int CPerspectiveTransformExIDCard::Read(CMarkup& xml)
{
    return ReadFinderSettings(xml, L"PerspectiveTransformEx", nHeight, nWidth, nType);
}

int CPerspectiveTransformExIDCard::Save(CMarkup&)
{
    return 1;
}

int CPerspectiveTransformExIDCard::Process(CRawImage& image)
{
    std::vector<CRawImage> results;
    // The wanted size is passed to the finder, and its first result is taken over without a
    // further resize here.
    const int n = AutoProcessService().PTFindFourCorners(results, &image, nType, nWidth, nHeight);
    return TakeFirstResult(n, results, image);
}

int CPerspectiveTransformExIDCard::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEachReplacingSource(images, reference, true);
}

// ---- CPerspectiveDLModel

int CPerspectiveDLModel::Read(CMarkup& xml)
{
    return ReadFinderSettings(xml, L"PerspectiveDLModel", nHeight, nWidth, nType);
}

int CPerspectiveDLModel::Save(CMarkup&)
{
    return 1;
}

// The model directory is the working directory with "/" appended; without one nothing is done.
int CPerspectiveDLModel::Process(CRawImage& image)
{
    // The path and its terminator must fit into these 260 bytes; for a longer one getcwd fails and
    // the unit returns 0 with the image unchanged.
    char buffer[260] = {};
    if (getcwd(buffer, sizeof buffer) == nullptr)
        return 0;
    // Read on every call, so the model directory follows a change of working directory: "/work"
    // gives "/work/". The string is a named local because the pointer from c_str() must stay valid
    // throughout the finder call.
    const std::wstring directory = CCommanfuncIDCard::s2ws(std::string(buffer) + "/");
    std::vector<CRawImage> results;
    const int n = AutoProcessService().PTFindFourCornersDL(directory.c_str(), results, &image, nType, nWidth, nHeight);
    return TakeFirstResult(n, results, image);
}

int CPerspectiveDLModel::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEachReplacingSource(images, reference, true);
}
