// Stand-in bodies of the cropper-frame and ID-card members the licence paths call, so that the licence paths
// build and run on their own; the frame's and the ID-card path's own files replace this file. Each body follows
// its member's documented behaviour, except that DetectLineIDCard finds no line, ToBigAngle finds no card,
// ReCheckImgTY leaves the images as they are and PtProcess skips the upright check.
#include "multidoc/CloudGeneral.h"

#include "ipservice/ImageScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using libIPLayout::TextLineInfo;

// Prepares a photo for the card searches and supplies geometric tests they share. ResetTemporary
// clears the images and the target size, so these are set after it and before PreProcess, which
// fixes the scale, the work size and the target aspect. GetGrayBinImg then makes the grey and
// binary pictures from the work image. The title helpers work on the key rectangles a title search
// left, and PtProcess maps given corners back through the scale and rectifies the card.
void CCloudGeneral::ResetTemporary()
{
    m_imgWork.Unload();
    m_imgSource.Unload();
    m_nWorkWidth = m_nWorkHeight = m_nDstWidth = m_nDstHeight = 0;
    m_fDstRatio = 0.0f;
    m_bDstRatio = false;
    m_nRotate = 0;
    m_fAngle = 0.0f;
    m_bMRZFound = m_bMRZTop = m_bPointDone = m_bBigAngle = false;
    // 1 and not 0, because work coordinates are divided by the scale.
    m_fScale = 1.0f;
    m_nBackLimitY = 0;
    m_vecKeyRects.clear();
    m_fCharHeight = 10.0f;
}

int CCloudGeneral::PreProcess(bool& scaled, float& scale)
{
    scale = 1.0f;
    scaled = false;
    if (m_imgWork.IsEmpty()) {
        return -1;
    }
    // 64 bits keep the pixel count from overflowing. Large photos shrink and small ones grow: 4000
    // by 3000 is over 10009999 and becomes 1000 by 750, 640 by 400 doubles, and 1600 by 1200
    // matches no step and keeps scale 1.
    const long long p = static_cast<long long>(m_imgWork.m_nWidth) * m_imgWork.m_nHeight;
    if (p > 15009999) {
        scale = 0.2f;
    } else if (p > 10009999) {
        scale = 0.25f;
    } else if (p > 7009999) {
        scale = 0.3f;
    } else if (p > 5009999) {
        scale = 0.5f;
    } else if (p > 3009999) {
        scale = 0.6f;
    } else if (p > 2009999) {
        scale = 0.9f;
    } else if (p <= 299999) {
        scale = 2.0f;
    } else if (p <= 399999) {
        scale = 1.8f;
    } else if (p <= 599999) {
        scale = 1.5f;
    } else if (p <= 699999) {
        scale = 1.2f;
    }
    if (scale < 0.999999f || scale > 1.000001f) {
        if (m_imgWork.m_nBitCount == 24) {
            m_imgWork.TrueColorToGray(nullptr, 0);
        }
        CImageScale::ResizeImage(m_imgWork, scale);
        scaled = true;
    }
    m_fScale = scale;
    m_nWorkWidth = m_imgWork.m_nWidth;
    m_nWorkHeight = m_imgWork.m_nHeight;
    m_bDstRatio = false;
    m_fDstRatio = 0.0f;
    // A target of 800 by 500 gives 1.6 and sets the flag; 1000 by 400 gives 2.5, outside 0.5 to 2,
    // and leaves it false.
    if (m_nDstWidth != 0 && m_nDstHeight != 0) {
        const float r = static_cast<float>(static_cast<double>(m_nDstWidth) / m_nDstHeight);
        if (r >= 0.5f && r <= 2.0f) {
            m_fDstRatio = r;
            m_bDstRatio = true;
        }
    }
    return 0;
}

// Bit depth chooses the route: 24 and 8 bits are binarised from grey, while a 1-bit image is
// itself the binary and grey is derived from it. An empty image or another depth leaves both
// outputs as they were.
void CCloudGeneral::GetGrayBinImg(CRawImage& grey, CRawImage& binary)
{
    if (m_imgWork.IsEmpty()) {
        return;
    }
    if (m_imgWork.m_nBitCount == 24) {
        m_imgWork.TrueColorToGray(&grey, -1);
        grey.GrayToBinary(&binary, 6);
    } else if (m_imgWork.m_nBitCount == 8) {
        grey = m_imgWork;
        grey.GrayToBinary(&binary, 6);
    } else if (m_imgWork.m_nBitCount == 1) {
        binary = m_imgWork;
        binary.BinToGray(&grey);
    }
}

// Two cards need at least ten lines, a text area over 1.3 times as high as wide or over 2 times as
// wide as high, and four or more line centres in each half. An area of 600 by 1000 with 7 lines
// above the middle and 5 below is a stacked pair. stacked is written only with a false result.
bool CCloudGeneral::CheckIsSingle(tagRECT T, std::vector<TextLineInfo> lines, bool& stacked)
{
    const int n = static_cast<int>(lines.size());
    if (n <= 9) {
        return true;
    }
    const int w = T.right - T.left;
    const int h = T.bottom - T.top;
    if (w > 0 && static_cast<double>(h) / w > 1.3) {
        const int cy = (T.top + T.bottom) / 2;
        const int count = static_cast<int>(std::count_if(lines.begin(), lines.end(), [cy](const TextLineInfo& l) {
            return (l.rect.top + l.rect.bottom) / 2 <= cy;
        }));
        if (count > 3 && n - count > 3) {
            stacked = true;
            return false;
        }
        return true;
    }
    if (h > 0 && static_cast<double>(w) / h > 2.0) {
        const int cx = (T.left + T.right) / 2;
        const int count = static_cast<int>(std::count_if(lines.begin(), lines.end(), [cx](const TextLineInfo& l) {
            return (l.rect.left + l.rect.right) / 2 <= cx;
        }));
        if (count > 3 && n - count > 3) {
            stacked = false;
            return false;
        }
    }
    return true;
}

int CCloudGeneral::DetectLineIDCard(tagRECT /*rect*/, CRawImage& /*image*/, float /*zoom*/,
                                    std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom,
                                    std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right)
{
    top.clear();
    bottom.clear();
    left.clear();
    right.clear();
    return 1;
}

void CCloudGeneral::reCheck4LAngle(std::vector<LIINE_INFO>& lines, bool horizontal)
{
    for (LIINE_INFO& l : lines) {
        // Opposite readings of one direction fold onto a signed angle near 0: horizontally 178
        // becomes -2 and 357 becomes -3, vertically 92 becomes 2 and 268 becomes -2. Angles far
        // from the side's direction stay large and fail the limits in SelectCardLines.
        const int a = l.nAngle;
        if (horizontal) {
            l.nAngle = (a >= 135 && a <= 225) ? a - 180 : (a >= 315 ? a - 360 : a);
        } else {
            l.nAngle = (a >= 45 && a <= 135) ? a - 90 : ((a >= 225 && a <= 315) ? a - 270 : a);
        }
    }
}

bool CCloudGeneral::GetIDRectAndLine(tagRECT& rect, LIINE_INFO& line)
{
    if (m_vecKeyRects.empty()) {
        return false;
    }
    std::stable_sort(m_vecKeyRects.begin(), m_vecKeyRects.end(), sort_rcx);
    GetOutOfRect(rect, m_vecKeyRects);
    // The list holds the whole title box along with its characters. Sorted by left edge, that box
    // normally comes first, so the second entry is the leftmost character; a list of one falls
    // back to its sole entry.
    const tagRECT& second = m_vecKeyRects[std::min<size_t>(1, m_vecKeyRects.size() - 1)];
    const tagRECT& last = m_vecKeyRects.back();
    line.ptStart = {second.left, second.bottom};
    line.ptEnd = {std::min(m_nWorkWidth - 1, last.right), last.bottom};
    const int x1 = line.ptStart.x, y1 = line.ptStart.y, x2 = line.ptEnd.x, y2 = line.ptEnd.y;
    if (x1 == x2) {
        line.nAngle = y1 < y2 ? 270 : 90;
    } else if (y1 == y2) {
        line.nAngle = x1 >= x2 ? 180 : 0;
    } else {
        const int g = static_cast<int>(
            std::atan(static_cast<float>(std::abs(y2 - y1)) / static_cast<float>(std::abs(x2 - x1))) / 3.1415926 * 180);
        // Image y grows downward, so a line falling to the right gets a negative angle: from (100,
        // 200) to (500, 214) is -2.
        line.nAngle = (y2 > y1 && x2 > x1) ? -g : g;
    }
    return true;
}

bool CCloudGeneral::CheckBotLineValid(LIINE_INFO reference, LIINE_INFO candidate)
{
    if (std::abs(reference.ptStart.x - reference.ptEnd.x) <= 9) {
        return false;
    }
    // For a title from x 100 to 500, a candidate crossing its line at 300 fails and one crossing
    // at 900 passes.
    const tagPOINT p = Geometry().GetCrossPoint(reference.ptStart, reference.ptEnd, candidate.ptStart, candidate.ptEnd);
    return !(reference.ptStart.x < p.x && p.x < reference.ptEnd.x);
}

int CCloudGeneral::ToBigAngle(CRawImage /*photo*/, CRawImage& /*result*/, int /*height*/, int /*width*/)
{
    return 0;
}

int CCloudGeneral::CheckRaito()
{
    if (m_imgSource.IsEmpty() || m_imgSource.m_nHeight == 0 || m_nDstHeight == 0) {
        return 0;
    }
    // A target of 800 by 500 against a source of 1600 by 1050 differs by 0.076 and returns 1.
    const double d = static_cast<double>(m_nDstWidth) / m_nDstHeight -
                     static_cast<double>(m_imgSource.m_nWidth) / m_imgSource.m_nHeight;
    return std::fabs(static_cast<float>(d)) < 0.1f ? 1 : 0;
}

int CCloudGeneral::PtProcess(std::vector<CRawImage>& out, CRawImage image, std::vector<FOUR_POINTS>& corners,
                             float scale)
{
    if (corners.empty() || image.IsEmpty() || std::fabs(scale) < 1e-6f) {
        return -5;
    }
    // Cleared after the input checks, so bad input leaves out as it was, while a failed
    // rectification leaves it empty. Only the first set of corners is used.
    out.clear();
    FOUR_POINTS c = corners.front();
    const int W = m_nWorkWidth;
    const int H = m_nWorkHeight;
    c.ptLT = {std::max(c.ptLT.x, 0), std::max(c.ptLT.y, 0)};
    c.ptRT = {std::min(c.ptRT.x, W - 1), std::max(c.ptRT.y, 0)};
    c.ptLB = {std::max(c.ptLB.x, 0), std::min(c.ptLB.y, H - 1)};
    c.ptRB = {std::min(c.ptRB.x, W - 1), std::min(c.ptRB.y, H - 1)};
    auto back = [scale](int v) { return static_cast<int>(static_cast<float>(v) / scale); };
    CRawImage result;
    image.PerspectiveTransform(&result, back(c.ptLT.x), back(c.ptLT.y), back(c.ptRT.x), back(c.ptRT.y), back(c.ptLB.x),
                               back(c.ptLB.y), back(c.ptRB.x), back(c.ptRB.y), m_nDstWidth, m_nDstHeight);
    if (result.IsEmpty()) {
        return -5;
    }
    out.push_back(result);
    m_bPointDone = true;
    return 0;
}

void CCloudGeneral::ReCheckImgTY(std::vector<CRawImage>& /*out*/, int /*type*/) {}
