// The corner searches of the loaded frame with their blur gate, straight-border detection, auto-crop and
// photo-side confirmation.
#include "ipservice/CalRegionGradient.h"
#include "service/ImageProcess.h"
#include "service/ImageProcessBuffers.h"
#include "ipservice/ImageScale.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kEmptyInput = -101; // empty image or missing loaded frame
constexpr int kBadKind = -1;      // card kind not handled by the entry
// Returned when corners were found but the frame failed PassBlurGate. FindIDCardCorners has by
// then written its corners in the finder's order, while RTFindFourConers still reports zeros.
constexpr int kBlurred = -143;
constexpr int kBusinessCardKind = 2;
constexpr int kMethodBusinessCard = 3;

// The working factor of a large frame: 1280 over the longer side when the shorter exceeds 1000 and the longer
// 1500, else 0 (not reduced).
float Reduction(int w, int h)
{
    // Both limits are strict: 1920 x 1080 gives 1280 / 1920, about 0.667, while 1600 x 1000 gives
    // 0 because its shorter side does not exceed 1000.
    const int shorter = std::min(w, h), longer = std::max(w, h);
    return shorter > 1000 && longer > 1500 ? 1280.0f / static_cast<float>(longer) : 0.0f;
}

// Finder corners back in frame pixels, truncated.
void ScalePoints(std::vector<tagPOINT>& points, double f)
{
    for (tagPOINT& p : points) {
        p.x = static_cast<int>(p.x * f);
        p.y = static_cast<int>(p.y * f);
    }
}

} // namespace

// Compares the sharpness of region r with a threshold that relaxes after repeated failures, so a
// camera that cannot reach m_nPixClear still gets a frame through. The state lives in members and
// is shared by both corner searches.
bool CImageProcess::PassBlurGate(const CRawImage& image, tagRECT r)
{
    int threshold = m_nPixClear;
    // After four failures in a row the bar drops to 85% of the best of the last three readings,
    // but is never raised above m_nPixClear. With m_nPixClear 100 and readings 60, 70 and 64 it
    // becomes 59 (59.5 truncated), so a frame of 60 now passes.
    if (m_nPixFalseNum >= 4) {
        const int best = std::max({m_nPix1, m_nPix2, m_nPix3});
        threshold = std::min(m_nPixClear, static_cast<int>(0.85 * best));
    }
    int sharpness = 0;
    if (m_pSharpness != nullptr) {
        sharpness = m_pSharpness->CheckPixClear(image, r);
    } else {
        CCalRegionGradient gradient;
        sharpness = gradient.CheckPixClear(image, r, 0);
    }
    // A reading equal to the threshold still counts as blurred.
    if (sharpness <= threshold) {
        // Shift from the oldest slot down; any other order would overwrite a reading before it is
        // moved.
        m_nPix3 = m_nPix2;
        m_nPix2 = m_nPix1;
        m_nPix1 = sharpness;
        ++m_nPixFalseNum;
        return false;
    }
    // One sharp frame clears the history, so the next blurred run starts again at the full
    // m_nPixClear.
    m_nPix1 = m_nPix2 = m_nPix3 = m_nPixFalseNum = 0;
    return true;
}

void CImageProcess::RTGetRectCorners(int code, std::vector<tagPOINT> points, int& x1, int& y1, int& x2, int& y2,
                                     int& x3, int& y3, int& x4, int& y4)
{
    // Row code lists which finder point goes to output corners 1 to 4, which run top left, top
    // right, bottom left, bottom right. Code 0 keeps the order, 1 is a quarter turn clockwise (the
    // bottom left point becomes corner 1), 2 a half turn and 3 a quarter turn anticlockwise.
    static constexpr int kOrder[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
    // The outputs stay as the caller left them here: the corners from VSGetFourPoints in
    // FindIDCardCorners, zeros in RTFindFourConers.
    if (points.size() != 4 || code < 0 || code > 3)
        return;
    const int* order = kOrder[code];
    int* const out[8] = {&x1, &y1, &x2, &y2, &x3, &y3, &x4, &y4};
    for (int i = 0; i < 4; ++i) {
        *out[2 * i] = points[static_cast<size_t>(order[i])].x;
        *out[2 * i + 1] = points[static_cast<size_t>(order[i])].y;
    }
}

namespace {

// The opening both searches share: the recogniser set-up and the reduction of a large working copy (made grey
// first when toGrey is set); scale takes the way back, the longer side over 1280 in double, so that 1920 returns
// by exactly 1.5. True when reduced.
bool PrepareWork(CImageProcess& s, bool toGrey, double& scale)
{
    s.SetQuelbyPath();
    s.SetSubQuelbyTypeVS(s.m_nVideoStreamMethod);
    CRawImage& work = s.m_imgWork;
    // Measured before ResizeImage, because the way back needs the original longer side.
    const int longer = std::max(work.m_nWidth, work.m_nHeight);
    const float f = Reduction(work.m_nWidth, work.m_nHeight);
    if (f <= 0.0f)
        return false;
    if (toGrey && work.m_nBitCount == 24)
        work.TrueColorToGray(nullptr, 0);
    CImageScale::ResizeImage(work, f);
    // Written only on reduction; callers must test the reduced flag before multiplying by scale.
    scale = longer / 1280.0;
    return true;
}

} // namespace

// The frame's region of interest is scaled for the search in a copy: the member keeps what the host set.
int CImageProcess::VsPreProcess(bool& reduced, double& scale)
{
    if (m_imgWork.IsEmpty())
        return kEmptyInput;
    // The flag is only ever set, not cleared, so the caller must start it at false. No grey
    // conversion is asked for, as FindIDCardCorners has already converted a 24-bit frame.
    if (PrepareWork(*this, false, scale))
        reduced = true;
    // Success is 0 here but 1 in RTPreProcess; each caller tests for its own value.
    return 0;
}

void CImageProcess::VSGetFourPoints(bool reduced, double& scale, std::vector<tagPOINT>& points, int& x1, int& y1,
                                    int& x2, int& y2, int& x3, int& y3, int& x4, int& y4)
{
    int* const out[8] = {&x1, &y1, &x2, &y2, &x3, &y3, &x4, &y4};
    if (points.size() != 4) {
        for (int* v : out)
            *v = 0;
        return;
    }
    // Scales the caller's vector in place, so FindIDCardCorners can later hand the same points,
    // now in frame pixels, to RTGetRectCorners.
    ScalePoints(points, reduced ? scale : 1.0);
    for (size_t i = 0; i < 4; ++i) {
        *out[2 * i] = points[i].x;
        *out[2 * i + 1] = points[i].y;
    }
}

// Searches a working copy, maps the corners back to frame pixels, checks the sharpness of the
// card's centre on the original frame, and last reorders the corners by the card's direction. The
// early refusals before the search leave the corner outputs untouched.
int CImageProcess::FindIDCardCorners(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4)
{
    bool reduced = false;
    double scale = 1.0;
    // A colour frame is converted straight into the working copy.
    if (m_imgSource.m_nBitCount == 24 && !m_imgSource.IsEmpty())
        m_imgSource.TrueColorToGray(&m_imgWork, 0);
    else
        m_imgWork = m_imgSource;
    if (VsPreProcess(reduced, scale) != 0)
        return kEmptyInput;
    tagRECT roi = m_rcROI;
    if (reduced) {
        // The factor is computed again from the source frame, since m_imgWork already has its
        // reduced size and would give 0.
        const float f = Reduction(m_imgSource.m_nWidth, m_imgSource.m_nHeight);
        roi = tagRECT{static_cast<int>(roi.left * f), static_cast<int>(roi.top * f), static_cast<int>(roi.right * f),
                      static_cast<int>(roi.bottom * f)};
    }
    const int kind = m_nVideoStreamMethod;
    if (kind != 0 && kind != 1 && kind != 2 && kind != 3 && kind != 6)
        return kBadKind;
    std::unique_ptr<IIPCardCornerFinder> finder = m_finders.cardCorners ? m_finders.cardCorners() : nullptr;
    if (!finder)
        return kEmptyInput;
    const int result =
        finder->VsFindCorners(m_imgWork, roi, m_bDetect180Rotate, kind, m_nIDCardType, m_nVsDetectLineCount);
    if (kind == kBusinessCardKind) {
        m_nDirectCode = finder->Direction();
        // Directions 0 and 2 are half a turn apart and share the value 0; other directions give 1.
        m_nBCDirect = m_nDirectCode == 0 || m_nDirectCode == 2 ? 0 : 1;
    }
    std::vector<tagPOINT> points;
    finder->GetFourCorners(points);
    // Done before the result is tested, so a failed search still sets the outputs, to zeros when
    // the finder has no four points.
    VSGetFourPoints(reduced, scale, points, x1, y1, x2, y2, x3, y3, x4, y4);
    if (result < 0) {
        m_rcConfirm = tagRECT{};
        return result;
    }
    // The upright box inside the quadrilateral: each side takes the inner of its two corners, so
    // x1 = 100 and x3 = 110 give a left edge of 110.
    m_rcConfirm = tagRECT{std::max(x1, x3), std::max(y1, y2), std::min(x2, x4), std::min(y3, y4)};
    // A quarter is trimmed from each side, leaving the middle half: a box from 100 to 500 has dx =
    // 100 and is judged from 200 to 400.
    const int dx = (m_rcConfirm.right - m_rcConfirm.left) >> 2;
    const int dy = (m_rcConfirm.bottom - m_rcConfirm.top) >> 2;
    const tagRECT centre{m_rcConfirm.left + dx, m_rcConfirm.top + dy, m_rcConfirm.right - dx, m_rcConfirm.bottom - dy};
    if (!PassBlurGate(m_imgSource, centre))
        return kBlurred;
    RTGetRectCorners(finder->Direction(), points, x1, y1, x2, y2, x3, y3, x4, y4);
    return RTGetRet(result);
}

// A frame that is not reduced keeps its bit count.
int CImageProcess::RTPreProcess(bool& reduced, double& scale)
{
    if (m_imgWork.IsEmpty())
        return kEmptyInput;
    if (PrepareWork(*this, true, scale))
        reduced = true;
    return 1;
}

void CImageProcess::RTGetFourPoints(bool reduced, double scale, std::vector<tagPOINT>& points)
{
    // Cleared first so that a frame without four corners does not leave the previous frame's
    // outline behind.
    m_vecDrawCorners.clear();
    if (points.size() != 4)
        return;
    ScalePoints(points, reduced ? scale : 1.0);
    m_vecDrawCorners = points;
}

int CImageProcess::RTFindFourConers(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4)
{
    // Every return before RTGetRectCorners therefore reports zero corners, even when
    // m_vecDrawCorners holds an outline.
    x1 = y1 = x2 = y2 = x3 = y3 = x4 = y4 = 0;
    bool reduced = false;
    double scale = 0.0;
    // A colour frame that will be reduced is converted straight into the working copy, as the reduction would
    // convert it.
    if (m_imgSource.m_nBitCount == 24 && !m_imgSource.IsEmpty() &&
        Reduction(m_imgSource.m_nWidth, m_imgSource.m_nHeight) > 0.0f)
        m_imgSource.TrueColorToGray(&m_imgWork, 0);
    else
        m_imgWork = m_imgSource;
    if (RTPreProcess(reduced, scale) != 1)
        return kEmptyInput;
    std::unique_ptr<IIPCardCornerFinder> finder = m_finders.cardCorners ? m_finders.cardCorners() : nullptr;
    if (!finder)
        return kEmptyInput;
    finder->SetCardRatio(m_nCardScaleW, m_nCardScaleH);
    if (m_nVideoStreamMethod == kBusinessCardKind)
        finder->SetBusCardRatio(m_fBCRatio);
    // The finder is built anew for each call, so what it must remember between frames travels in
    // m_pRTOutline.
    const int outcome =
        finder->RTFindCorners(m_imgWork, m_nVideoStreamMethod, m_nIDCardType, m_bDetect180Rotate, m_pRTOutline);
    std::vector<tagPOINT> points;
    finder->GetFourCorners(points);
    m_nBCDirect = finder->BCDirect();
    RTGetFourPoints(reduced, scale, points);
    // A failed search returns before the blur gate and leaves its failure history unchanged.
    if (outcome < 1)
        return RTGetRet(outcome);
    finder->RTGetPTImg(m_imgPerspective);
    // Sharpness is judged over the whole rectified card, not over the source frame as in
    // FindIDCardCorners.
    if (!PassBlurGate(m_imgPerspective, tagRECT{0, 0, m_imgPerspective.m_nWidth - 1, m_imgPerspective.m_nHeight - 1}))
        return kBlurred;
    RTGetRectCorners(finder->Direction(), points, x1, y1, x2, y2, x3, y3, x4, y4);
    return RTGetRet(outcome);
}

int CImageProcess::DetectCardBorder(unsigned char** rows, int w, int h, int bits, bool& f1, bool& f2, int& x1, int& y1,
                                    int& x2, int& y2, int& x3, int& y3, int& x4, int& y4, bool opt1, float opt2,
                                    bool opt3)
{
    CRawImage image;
    if (!ipservice::ImageFromPixelRows(rows, w, h, bits, image))
        return 0;
    SetSubQuelbyTypeVS(3);
    IIPAutoCrop* border = StraightBorder();
    if (border == nullptr)
        return 0;
    border->SetProdCardType(m_nExpandCardType[0], m_nExpandCardType[1], m_nExpandCardType[2]);
    return border->ProdDetectCardBorder(image, f1, f2, x1, y1, x2, y2, x3, y3, x4, y4, opt1, opt2, opt3);
}

int CImageProcess::GetProdDirectAngle(int& direction, float& angle)
{
    IIPAutoCrop* border = StraightBorder();
    return border != nullptr ? border->ProdGetDirectAngle(direction, angle) : 0;
}

namespace {

// The pre-scale of the auto-crop by document type and pixel count (the first matching row).
double AutoCropScale(int type, long long pixels)
{
    if (type == 0 || type == 3 || type == 4 || type == 5 || type == 6) {
        // Rows must stay in descending order because the first match wins. A 4000 x 3000 photo has
        // 12000000 pixels and gets 0.3; one of 1000 x 700 matches no row and is enlarged by 1.5.
        static constexpr struct
        {
            long long above;
            double x;
        } kRows[] = {{15009999, 0.25}, {10009999, 0.3}, {7009999, 0.4}, {5009999, 0.5},
                     {3009999, 0.6},   {2009999, 0.9},  {799999, 1.0}};
        for (const auto& row : kRows)
            if (pixels > row.above)
                return row.x;
        return 1.5;
    }
    if (type == 1 || type == 2)
        return pixels > 5009999 ? 0.5 : 1.0;
    return 1.0;
}

} // namespace

// Crops on a rescaled image, then stores the regions, codes and angles in the members the
// post-processors read, with regions in the caller's pixels. The early returns leave those
// members, count and flag as they were.
int CImageProcess::AutoCropImage(unsigned char** rows, int w, int h, int bits, int type, int& count, bool& flag)
{
    if (h <= 0 || w <= 0 || rows == nullptr)
        return 0;
    SetSubQuelbyTypeTY(type);
    CRawImage image;
    if (!ipservice::ImageFromPixelRows(rows, w, h, bits, image))
        return 0;
    // Widening w before the multiplication keeps the pixel count from overflowing int.
    const double x = AutoCropScale(type, static_cast<long long>(w) * h);
    if (x != 1.0) {
        CRawImage copy(image);
        CImageScale::ImageScale(copy, image, x, x, 1);
    }
    std::unique_ptr<IIPAutoCrop> cropper = m_finders.autoCrop ? m_finders.autoCrop() : nullptr;
    const int result = cropper ? cropper->AutoCrop(image, type) : 0;
    // The three lists are replaced even without a cropper, so no regions of an earlier photo
    // remain.
    m_vecCropRects = cropper ? cropper->Regions() : std::vector<tagRECT>{};
    m_vecCropCodes = cropper ? cropper->Codes() : std::vector<int>{};
    m_vecCropAngles = cropper ? cropper->Angles() : std::vector<float>{};
    count = static_cast<int>(m_vecCropRects.size());
    if (std::fabs(x - 1.0) > 1e-6)
        for (tagRECT& r : m_vecCropRects) {
            // Dividing by x undoes the pre-scale. For 3000 x 2000 pixels x is 0.5, so a right edge
            // of 1500 becomes 3000 and is clamped to 2999.
            r.left = std::max(1, static_cast<int>(r.left / x));
            r.top = std::max(1, static_cast<int>(r.top / x));
            r.right = static_cast<int>(r.right / x);
            r.bottom = static_cast<int>(r.bottom / x);
            if (r.right >= w)
                r.right = w - 1;
            if (r.bottom >= h)
                r.bottom = h - 1;
        }
    flag = cropper ? cropper->Flag() : true;
    return result;
}

int CImageProcess::ConfirmPhotoSide(unsigned char* data, int w, int h, int bits)
{
    if (w <= 0 || data == nullptr || bits <= 0 || h < 1)
        return -1;
    if (JudgeInputImg(w, h) != 0) {
        // A photo of refused size still leaves one region, the whole photo with code 0 and no
        // skew, for later post-processing.
        m_vecCropRects.assign(1, tagRECT{0, 0, w, h});
        m_vecCropCodes.assign(1, 0);
        m_vecCropAngles.assign(1, 0.0f);
        return -2;
    }
    CRawImage image, grey;
    if (!ipservice::ImageFromPacked(data, w, h, bits, image))
        return 0;
    if (bits == 1)
        image.BinToGray(&grey);
    else if (bits == 24)
        image.TrueColorToGray(&grey, 0);
    else
        grey = image;
    int k = 1;
    // Above this pixel count the search runs on a half-size grey image, and k = 2 brings the
    // regions back: 2400 x 1600 is 3840000 pixels and is halved.
    if (static_cast<long long>(w) * h > 3009999) {
        grey.ReduceImage(nullptr, 2);
        k = 2;
    }
    std::unique_ptr<IIPAutoCrop> cropper;
    // With another side-line method no cropper is made: the result is 0 and the lists end up
    // empty.
    if (m_nSideLineMethod == kMethodBusinessCard && m_finders.autoCrop)
        cropper = m_finders.autoCrop();
    const int result = cropper ? cropper->AutoPhotoCrop(grey, 0) : 0;
    m_vecCropRects = cropper ? cropper->Regions() : std::vector<tagRECT>{};
    m_vecCropCodes = cropper ? cropper->Codes() : std::vector<int>{};
    m_vecCropAngles = cropper ? cropper->Angles() : std::vector<float>{};
    for (tagRECT& r : m_vecCropRects) {
        r.left = std::max(1, r.left * k);
        r.top = std::max(1, r.top * k);
        r.right *= k;
        r.bottom *= k;
        if (r.right >= w)
            r.right = w - 1;
        if (r.bottom >= h)
            r.bottom = h - 1;
        // Overwritten on each pass, so the last region is the one that remains.
        m_rcConfirm = r;
    }
    // Regions exist only when a cropper was made, so the pointer is valid here. The first code is
    // replaced by the text direction: 0 for level text, 1 otherwise.
    if (!m_vecCropRects.empty() && !m_vecCropCodes.empty())
        m_vecCropCodes[0] = cropper->Flag() ? 0 : 1;
    return result;
}
