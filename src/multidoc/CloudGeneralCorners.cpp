// Business-card and general corner points: the general path's steps up to the corner set, without rectifying;
// the corners come back in the coordinates of the photo as passed in, in the document's upright order. A photo
// without a usable border gives its own four corners.
#include "multidoc/CloudGeneral.h"
#include "multidoc/MultiDocConventions.h"

#include "ipservice/AutoLayout.h"
#include "ipservice/DetectDirectNew.h"

#include <algorithm>
#include <cmath>

namespace {

// The output size the corner entries measure aspects against.
constexpr int kCornerHeight = 535;
constexpr int kCornerWidth = 850;

void CopyOut(const FOUR_POINTS& c, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4)
{
    x1 = c.ptLT.x, y1 = c.ptLT.y;
    x2 = c.ptRT.x, y2 = c.ptRT.y;
    x3 = c.ptLB.x, y3 = c.ptLB.y;
    x4 = c.ptRB.x, y4 = c.ptRB.y;
}

} // namespace

int CCloudGeneral::BCProcess(CRawImage& image, int type, bool& upright, float& skew, int& x1, int& y1, int& x2, int& y2,
                             int& x3, int& y3, int& x4, int& y4)
{
    upright = false;
    skew = 0.0f;
    FOUR_POINTS corners{};
    const int result = PointProcessBusinessCard(corners, image, type, upright, skew, kCornerHeight, kCornerWidth);
    CopyOut(corners, x1, y1, x2, y2, x3, y3, x4, y4);
    return result;
}

int CCloudGeneral::HCPProcess(CRawImage& image, int type, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4,
                              int& y4)
{
    FOUR_POINTS corners{};
    const int result = PointProcessGeneral(corners, image, type, kCornerHeight, kCornerWidth);
    CopyOut(corners, x1, y1, x2, y2, x3, y3, x4, y4);
    return result;
}

int CCloudGeneral::PointProcessBusinessCard(FOUR_POINTS& corners, CRawImage& image, int type, bool& upright,
                                            float& skew, int height, int width)
{
    const int result = PointProcess(corners, image, true, upright, skew, height, width);
    return result < 0 ? result : type;
}

int CCloudGeneral::PointProcessGeneral(FOUR_POINTS& corners, CRawImage& image, int type, int height, int width)
{
    bool upright = false;
    float skew = 0.0f;
    const int result = PointProcess(corners, image, false, upright, skew, height, width);
    return result < 0 ? result : type;
}

// The shared steps: 0 with the corner set written (mapped into the photo), or -1, -2, -5 with nothing written.
int CCloudGeneral::PointProcess(FOUR_POINTS& corners, CRawImage& image, bool businessCard, bool& upright, float& skew,
                                int height, int width)
{
    if (image.m_nHeight < 100 || image.m_nWidth < 100)
        return multidoc::kFailNoImage;
    m_bPointDone = false;
    m_imgWork = image;
    m_nDstHeight = height;
    m_nDstWidth = width;
    m_nRotate = 0;
    bool scaled = false;
    float s = 1.0f;
    if (PreProcess(scaled, s) < 0)
        return multidoc::kFailPrepare;
    CRawImage grey, binary;
    if (businessCard)
        GetGrayBinImgBC(grey, binary);
    else
        GetGrayBinImg(grey, binary);

    CDetectDirectNew direct(Judges());
    m_nRotate = direct.CheckDirectNew(grey, binary, true);
    std::vector<tagRECT> up, down;
    direct.GetRecogUpDownRectEx(up, down);
    if (m_nRotate != 0) {
        for (CRawImage* turned : {&grey, &binary})
            if (!turned->IsEmpty())
                turned->RotateEx(nullptr, static_cast<unsigned long>(m_nRotate), 0.0, 0, 1, 0);
    }
    m_imgWork = grey;
    m_imgSource = m_imgWork;
    m_nWorkWidth = m_imgWork.m_nWidth;
    m_nWorkHeight = m_imgWork.m_nHeight;

    FOUR_POINTS whole{};
    whole.ptLT = {0, 0};
    whole.ptRT = {m_nWorkWidth - 1, 0};
    whole.ptLB = {0, m_nWorkHeight - 1};
    whole.ptRB = {m_nWorkWidth - 1, m_nWorkHeight - 1};

    tagRECT textRect{};
    std::vector<tagRECT> kept;
    GetProximateRect(textRect, kept, up, down);
    if (CheckIsCropedRect(textRect, kept, -1) == 1)
        return PointGetDirectPoints(corners, s, whole);
    const int w = textRect.right - textRect.left, h = textRect.bottom - textRect.top;
    const bool selectable = kept.size() >= 5 && w != 0 && h != 0 && w <= 4 * static_cast<long long>(h);
    std::vector<LIINE_INFO> vertical, horizontal;
    if (DetectSideLine(grey, vertical, horizontal, 0.5f) == 0)
        return PointGetDirectPoints(corners, s, whole);
    // A document whose border the level search cannot take is sought once more on the images levelled by its text
    // skew, and last as the largest region of the grey threshold (the general search only; the business card's
    // upright test and skew are measured on the level card).
    const auto levelled = [&]() {
        if (businessCard)
            return multidoc::kFailNotFound;
        FOUR_POINTS work{};
        if (PointProcessLevelled(work, grey, binary) == 0 && RefineCorners(grey, work)) {
            UprightOutline(grey, work);
            return PointGetDirectPoints(corners, s, work);
        }
        FOUR_POINTS outline{};
        if (PointProcessOutline(outline, grey) != 0)
            return multidoc::kFailNotFound;
        UprightOutline(grey, outline);
        return PointGetDirectPoints(corners, s, outline);
    };
    if (selectable) {
        std::vector<FOUR_POINTS> found;
        SelectLineProcess(textRect, kept, vertical, horizontal, found);
        if (found.empty())
            return levelled();
        if (businessCard)
            PointGetBCAngleVV(grey, binary, found.front(), upright, skew);
        else if (!RefineCorners(grey, found.front()))
            return levelled();
        else
            UprightOutline(grey, found.front());
        return PointGetDirectPoints(corners, s, found.front());
    }
    if (vertical.size() < 2 || horizontal.size() < 2) {
        // Too few level sides for a border: a leaning one may still be found levelled, else the whole photo.
        const int found = levelled();
        return found == 0 ? found : PointGetDirectPoints(corners, s, whole);
    }
    return levelled();
}

namespace {

// Skews below this (radians, about 3 degrees) leave nothing for the levelled search to gain.
constexpr float kLevelledMinSkew = 0.05f;

} // namespace

int CCloudGeneral::PointProcessLevelled(FOUR_POINTS& corners, const CRawImage& grey, const CRawImage& binary)
{
    CRawImage g(grey), b(binary);
    // The skew of the longest side line the level search saw (radians, positive when it rises to the right): the
    // text skew measure needs level bands of text lines and finds none on such a page.
    std::vector<LIINE_INFO> vertical, horizontal;
    if (DetectSideLine(g, vertical, horizontal, 0.5f) == 0)
        return multidoc::kFailNotFound;
    double angle = 0.0, longest = 0.0;
    for (const auto* list : {&horizontal, &vertical})
        for (const LIINE_INFO& l : *list) {
            double dx = l.ptEnd.x - l.ptStart.x, dy = l.ptEnd.y - l.ptStart.y;
            const double length = std::hypot(dx, dy);
            if (length <= longest)
                continue;
            longest = length;
            if (std::fabs(dx) >= std::fabs(dy)) {
                if (dx < 0)
                    dx = -dx, dy = -dy;
                angle = std::atan2(-dy, dx);
            } else {
                if (dy < 0)
                    dx = -dx, dy = -dy;
                angle = std::atan2(dx, dy);
            }
        }
    if (std::fabs(angle) < kLevelledMinSkew)
        return multidoc::kFailNotFound;
    vertical.clear();
    horizontal.clear();
    // Levelled as the identity-card path levels its work images: grown to hold the whole turned image, on white.
    if (g.RotateEx(nullptr, 0, angle, 1, 0, 1) == 0 || b.RotateEx(nullptr, 0, angle, 1, 0, 1) == 0)
        return multidoc::kFailNotFound;
    const int workWidth = m_nWorkWidth, workHeight = m_nWorkHeight, workTurn = m_nRotate;
    const CRawImage work = m_imgWork;
    // The levelled page is judged for its quarter turn again: the judgement of the leaning page may be wrong.
    CDetectDirectNew direct(Judges());
    const int turn = direct.CheckDirectNew(g, b, true);
    std::vector<tagRECT> up, down;
    direct.GetRecogUpDownRectEx(up, down);
    const int levelWidth = g.m_nWidth, levelHeight = g.m_nHeight;
    m_nRotate = turn >= 1 && turn <= 3 ? turn : 0;
    if (m_nRotate != 0) {
        g.RotateEx(nullptr, static_cast<unsigned long>(m_nRotate), 0.0, 0, 1, 0);
        b.RotateEx(nullptr, static_cast<unsigned long>(m_nRotate), 0.0, 0, 1, 0);
    }
    m_imgWork = g;
    m_nWorkWidth = g.m_nWidth;
    m_nWorkHeight = g.m_nHeight;
    tagRECT textRect{};
    std::vector<tagRECT> kept;
    GetProximateRect(textRect, kept, up, down);
    const int w = textRect.right - textRect.left, h = textRect.bottom - textRect.top;
    std::vector<FOUR_POINTS> found;
    if (kept.size() >= 5 && w != 0 && h != 0 && w <= 4 * static_cast<long long>(h) &&
        DetectSideLine(g, vertical, horizontal, 0.5f) != 0)
        SelectLineProcess(textRect, kept, vertical, horizontal, found);
    // Back through the second quarter turn into the levelled image (as the corners of the turned work image go
    // back into the photo).
    const int turnedWidth = m_nWorkWidth, turnedHeight = m_nWorkHeight, levelTurn = m_nRotate;
    const auto unturn = [&](const tagPOINT& p) {
        switch (levelTurn) {
        case 1:
            return tagPOINT{p.y, turnedWidth - 1 - p.x};
        case 2:
            return tagPOINT{turnedWidth - 1 - p.x, turnedHeight - 1 - p.y};
        case 3:
            return tagPOINT{turnedHeight - 1 - p.y, p.x};
        default:
            return p;
        }
    };
    m_imgWork = work;
    m_nWorkWidth = workWidth;
    m_nWorkHeight = workHeight;
    m_nRotate = workTurn;
    if (found.empty())
        return multidoc::kFailNotFound;
    // Back through the rotation: the point of the levelled image that sampled the work image at (X, Y).
    const double c = std::cos(angle), sn = std::sin(angle);
    const double cxT = (levelWidth - 1) / 2.0, cyT = (levelHeight - 1) / 2.0;
    const double cx = (workWidth - 1) / 2, cy = (workHeight - 1) / 2;
    // A corner that falls outside the work image came from the levelled image's fill, not from the document.
    const double marginX = 0.01 * workWidth, marginY = 0.01 * workHeight;
    bool inside = true;
    const auto back = [&](const tagPOINT& turned) {
        const tagPOINT p = unturn(turned);
        const double dx = p.x - cxT, dy = p.y - cyT;
        const double x = dx * c + dy * sn + cx + 0.5, y = -dx * sn + dy * c + cy + 0.5;
        inside =
            inside && x >= -marginX && y >= -marginY && x <= workWidth - 1 + marginX && y <= workHeight - 1 + marginY;
        return tagPOINT{std::clamp(static_cast<int>(x), 0, workWidth - 1),
                        std::clamp(static_cast<int>(y), 0, workHeight - 1)};
    };
    const FOUR_POINTS& f = found.front();
    corners = f;
    corners.ptLT = back(f.ptLT);
    corners.ptRT = back(f.ptRT);
    corners.ptLB = back(f.ptLB);
    corners.ptRB = back(f.ptRB);
    // Nor is the levelled image's own border (the turned edges of the photo, against the fill) a document.
    const auto atCorner = [&](const tagPOINT& p, int x, int y) {
        return std::abs(p.x - x) <= marginX + 1 && std::abs(p.y - y) <= marginY + 1;
    };
    const bool wholePhoto = atCorner(corners.ptLT, 0, 0) && atCorner(corners.ptRT, workWidth - 1, 0) &&
                            atCorner(corners.ptLB, 0, workHeight - 1) &&
                            atCorner(corners.ptRB, workWidth - 1, workHeight - 1);
    if (!inside || wholePhoto)
        return multidoc::kFailNotFound;
    return 0;
}

int CCloudGeneral::PointGetDirectPoints(FOUR_POINTS& result, float scale, FOUR_POINTS& corners)
{
    const int w = m_nWorkWidth, h = m_nWorkHeight;
    auto map = [&](const tagPOINT& p, tagPOINT& q) {
        int x, y;
        switch (m_nRotate) {
        case 0:
            x = p.x, y = p.y;
            break;
        case 1:
            x = p.y, y = w - 1 - p.x;
            break;
        case 2:
            x = w - 1 - p.x, y = h - 1 - p.y;
            break;
        case 3:
            x = h - 1 - p.y, y = p.x;
            break;
        default:
            return;
        }
        q.x = static_cast<int>(x / scale);
        q.y = static_cast<int>(y / scale);
    };
    map(corners.ptLT, result.ptLT);
    map(corners.ptRT, result.ptRT);
    map(corners.ptLB, result.ptLB);
    map(corners.ptRB, result.ptRB);
    return 0;
}

// Whether the card stands on its short side and its text skew, measured inside the corners' bounding box.
void CCloudGeneral::PointGetBCAngleVV(CRawImage& grey, CRawImage& binary, FOUR_POINTS& corners, bool& upright,
                                      float& skew)
{
    if (grey.IsEmpty() || binary.IsEmpty())
        return;
    upright = false;
    skew = 0.0f;
    const int left = std::min(corners.ptLT.x, corners.ptLB.x);
    const int top = std::min(corners.ptLT.y, corners.ptRT.y);
    const int right = std::max(corners.ptRT.x, corners.ptRB.x);
    const int bottom = std::max(corners.ptLB.y, corners.ptRB.y);
    if (bottom >= grey.m_nHeight || top >= grey.m_nHeight || left >= grey.m_nWidth || right >= grey.m_nWidth)
        return;
    tagRECT box{left, top, right, bottom};
    if (!ClipToImage(box, grey.m_nWidth, grey.m_nHeight) || !ClipToImage(box, binary.m_nWidth, binary.m_nHeight))
        return;
    grey.Crop(nullptr, box);
    binary.Crop(nullptr, box);
    upright = bottom - top > right - left;
    GetAngle(grey, binary);
    skew = m_fAngle;
}

void CCloudGeneral::GetGrayBinImgBC(CRawImage& grey, CRawImage& binary)
{
    if (m_imgWork.IsEmpty() || m_imgWork.m_nBitCount == 1)
        return;
    if (m_imgWork.m_nBitCount == 24)
        m_imgWork.TrueColorToGray(&grey, 0);
    else if (m_imgWork.m_nBitCount == 8)
        grey = m_imgWork;
    if (grey.m_nBitCount == 8) {
        IsBlackImage(grey);
        grey.GrayToBinary(&binary, 6);
    }
}

namespace {

// Boxes of the text lines that hold more than two boxes.
long long BoxesInLines(const libIPLayout::CAutoLayout& layout)
{
    long long n = 0;
    for (const libIPLayout::TextLineInfo& line : layout.m_vecLines)
        if (line.chars.size() > 2)
            n += static_cast<long long>(line.chars.size());
    return n;
}

} // namespace

// White print on a dark card: the negative's layout holds more boxes in lines, so the grey image is replaced by
// its negative; 1 when it was.
int CCloudGeneral::IsBlackImage(CRawImage& grey)
{
    if (grey.m_nBitCount != 8 || grey.IsEmpty())
        return 0;
    CRawImage negative(grey);
    negative.Invert(nullptr, tagRECT{0, 0, negative.m_nWidth, negative.m_nHeight});
    CRawImage binary, binaryNegative;
    grey.GrayToBinary(&binary, 6);
    negative.GrayToBinary(&binaryNegative, 6);
    libIPLayout::CAutoLayout layout, layoutNegative;
    if (fullImage(binary, layout, tagRECT{}, false) == 0 ||
        fullImage(binaryNegative, layoutNegative, tagRECT{}, false) == 0)
        return 0;
    if (BoxesInLines(layoutNegative) <= BoxesInLines(layout))
        return 0;
    grey = std::move(negative);
    return 1;
}

int CCloudGeneral::fullImage(CRawImage& binary, libIPLayout::CAutoLayout& layout, tagRECT region, bool useRegion)
{
    if (binary.m_nBitCount != 1 || binary.IsEmpty())
        return 0;
    if (useRegion) {
        if (region.left >= region.right || region.top >= region.bottom)
            return 0;
    } else {
        region = tagRECT{1, 1, binary.m_nWidth - 1, binary.m_nHeight - 1};
        if (!(1 < binary.m_nWidth - 1 && 1 < binary.m_nHeight - 1))
            return 0;
    }
    layout.SetLayoutAtttib(true, true);
    layout.Analyze(binary, region, 300);
    return 1;
}
