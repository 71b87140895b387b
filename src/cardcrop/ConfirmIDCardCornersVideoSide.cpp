// CConfirmIDCardCorners: the identity-card side check of the video-stream search. A fixed window of the upright
// 856 x 540 card canvas (the number line for the front, the authority label for the back, and their places on a
// half-turned card) is mapped into the frame through the outline's homography and read.
#include "cardcrop/ConfirmIDCardCorners.h"

#include "cardcrop/CardComponents.h"
#include "cardcrop/ExclusiveCard.h"
#include "cardcrop/IPRotateImage.h"
#include "image/GreyAndBinary.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kMinFrameSide = 100;
constexpr int kFrontSide = 4;
constexpr int kBackSide = 5;

struct CanvasWindow
{
    int left, top, right, bottom;
};
constexpr CanvasWindow kFront0{10, 430, 840, 500};
constexpr CanvasWindow kFront180{10, 40, 840, 110};
constexpr CanvasWindow kBack0{200, 380, 330, 490};
constexpr CanvasWindow kBack180{520, 40, 660, 165};

bool Empty(const CRawImage& image)
{
    return image.IsEmpty() || image.m_nWidth <= 0 || image.m_nHeight <= 0;
}

// A canvas point in the frame, truncated toward zero; false when it maps to infinity or beyond the int range.
bool ToFrame(double x, double y, const double m[3][3], int& u, int& v)
{
    float fu = std::numeric_limits<float>::quiet_NaN(), fv = fu;
    cardcrop::transformPoint(static_cast<float>(x), static_cast<float>(y), fu, fv, m);
    if (!std::isfinite(fu) || !std::isfinite(fv) || std::fabs(fu) >= static_cast<float>(INT_MAX) ||
        std::fabs(fv) >= static_cast<float>(INT_MAX))
        return false;
    u = static_cast<int>(fu);
    v = static_cast<int>(fv);
    return true;
}

// The frame rectangle around a mapped window; all zero when a corner cannot be mapped, the rectangle is inverted
// or it starts left of or above pixel 1.
tagRECT WindowRect(const CanvasWindow& w, const double m[3][3])
{
    int x[4], y[4]; // TL, TR, BR, BL
    const double cx[4] = {double(w.left), double(w.right), double(w.right), double(w.left)};
    const double cy[4] = {double(w.top), double(w.top), double(w.bottom), double(w.bottom)};
    for (int i = 0; i < 4; ++i)
        if (!ToFrame(cx[i], cy[i], m, x[i], y[i]))
            return tagRECT{};
    const tagRECT r{std::min(x[0], x[3]), std::min(y[0], y[1]), std::max(x[1], x[2]), std::max(y[3], y[2])};
    if (r.left >= r.right || r.top >= r.bottom || r.left < 1 || r.top < 1)
        return tagRECT{};
    return r;
}

// The canvas-to-frame homography for corners TL, TR, BR, BL; false when it cannot be solved.
bool CardHomography(const tagPOINT (&quad)[4], double m[3][3])
{
    const double canvas[4][2] = {
        {0, 0}, {double(kIDCardWidth), 0}, {double(kIDCardWidth), double(kIDCardHeight)}, {0, double(kIDCardHeight)}};
    double frame[4][2];
    for (int i = 0; i < 4; ++i) {
        frame[i][0] = quad[i].x;
        frame[i][1] = quad[i].y;
    }
    return cardcrop::qzgetPerspectiveTransformEx(canvas, frame, m) == 0;
}

} // namespace

// The first candidate whose window shows the requested side wins: its corners and direction become the result.
int CConfirmIDCardCorners::VsIDCardProcess(CRawImage frame, std::vector<FOUR_POINTS>& candidates, int sideRequest)
{
    if (candidates.empty() || Empty(frame))
        return -1;
    for (const FOUR_POINTS& c : candidates) {
        double m[3][3];
        if (!CardHomography({c.ptLT, c.ptRT, c.ptRB, c.ptLB}, m))
            continue;
        int dir = -1, side = 0;
        if (VsExclusive(frame, m, sideRequest, dir, side) == 0)
            continue;
        m_nDirection = dir;
        m_vecCorners = {c.ptLT, c.ptRT, c.ptLB, c.ptRB};
        return side == 1 ? 4 : side == 2 ? 5 : -139;
    }
    return -139;
}

// Portrait candidates are tested on the frame turned a quarter turn clockwise, where the frame pixel (x, y) lands
// at (H - 1 - y, x); their direction gains 1.
int CConfirmIDCardCorners::RTIDCardProcess(CRawImage frame, std::vector<FOUR_POINTS>& candidates, int sideRequest)
{
    if (candidates.empty() || Empty(frame))
        return -1;
    const int H = frame.m_nHeight;
    CRawImage turned;
    bool turnedMade = false;
    for (const FOUR_POINTS& c : candidates) {
        const bool landscape = (c.bLandscape & 0xFF) != 0;
        double m[3][3];
        if (landscape) {
            if (!CardHomography({c.ptLT, c.ptRT, c.ptRB, c.ptLB}, m))
                continue;
        } else {
            if (!turnedMade) {
                frame.RotateEx(&turned, 1, 0.0, 0, 1, 0);
                turnedMade = true;
            }
            const auto q = [H](const tagPOINT& p) { return tagPOINT{H - 1 - p.y, p.x}; };
            if (!CardHomography({q(c.ptLB), q(c.ptLT), q(c.ptRT), q(c.ptRB)}, m))
                continue;
        }
        int dir = -1, side = 0;
        if (VsExclusive(landscape ? frame : turned, m, sideRequest, dir, side) == 0)
            continue;
        m_nDirection = dir + (landscape ? 0 : 1);
        return side == 1 ? 4 : side == 2 ? 5 : -139;
    }
    return -139;
}

// Request 4 the front, 5 the back, 0 the front and then the back; side 1 front, 2 back, written on success only.
int CConfirmIDCardCorners::VsExclusive(CRawImage frame, const double m[3][3], int sideRequest, int& dir, int& side)
{
    if (frame.m_nHeight < kMinFrameSide || frame.m_nWidth < kMinFrameSide)
        return 0;
    switch (sideRequest) {
    case kFrontSide:
        if (!VsFront(frame, m, dir))
            return 0;
        side = 1;
        return 1;
    case kBackSide:
        if (!VsBack(frame, m, dir))
            return 0;
        side = 2;
        return 1;
    case 0:
        if (VsFront(frame, m, dir)) {
            side = 1;
            return 1;
        }
        if (VsBack(frame, m, dir)) {
            side = 2;
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

// The upright window, then the half-turned one: direction 0 or 2 when one passes.
int CConfirmIDCardCorners::VsFront(CRawImage frame, const double m[3][3], int& dir)
{
    return VsSideWindows(frame, m, kFrontSide, dir);
}

int CConfirmIDCardCorners::VsBack(CRawImage frame, const double m[3][3], int& dir)
{
    return VsSideWindows(frame, m, kBackSide, dir);
}

int CConfirmIDCardCorners::VsSideWindows(CRawImage& frame, const double m[3][3], int side, int& dir)
{
    if (frame.m_nHeight < kMinFrameSide || frame.m_nWidth < kMinFrameSide)
        return 0;
    const bool front = side == kFrontSide;
    tagRECT rc;
    front ? GetFront0Rect(rc, m) : GetBack0Rect(rc, m);
    if (CheckRcValid(frame, rc, m, side, true)) {
        dir = 0;
        return 1;
    }
    front ? GetFront180Rect(rc, m) : GetBack180Rect(rc, m);
    if (CheckRcValid(frame, rc, m, side, false)) {
        dir = 2;
        return 1;
    }
    return 0;
}

int CConfirmIDCardCorners::GetFront0Rect(tagRECT& rc, const double m[3][3])
{
    rc = WindowRect(kFront0, m);
    return 1;
}

int CConfirmIDCardCorners::GetFront180Rect(tagRECT& rc, const double m[3][3])
{
    rc = WindowRect(kFront180, m);
    return 1;
}

int CConfirmIDCardCorners::GetBack0Rect(tagRECT& rc, const double m[3][3])
{
    rc = WindowRect(kBack0, m);
    return 1;
}

int CConfirmIDCardCorners::GetBack180Rect(tagRECT& rc, const double m[3][3])
{
    rc = WindowRect(kBack180, m);
    return 1;
}

// The window's components (turned by a half turn when not upright): the front needs 21 level ones, the back 6,
// then the key characters must match the side.
int CConfirmIDCardCorners::CheckRcValid(CRawImage frame, tagRECT rc, const double m[3][3], int side, bool upright)
{
    if (Empty(frame) || rc.right - rc.left <= 4 || rc.bottom - rc.top <= 4)
        return 0;
    CRawImage crop;
    if (!frame.Crop(&crop, rc) || Empty(crop))
        return 0;
    if (!upright)
        crop.Rotate(nullptr, 2, 0.0);
    CRawImage grey, binary;
    if (!GreyAndBinary(crop, grey, binary, -1))
        return 0;
    std::vector<tagRECT> boxes = cardcrop::ComponentBoxes(binary);
    VsMergeCCN(boxes);
    const size_t n = boxes.size();
    if (side == kFrontSide && n < 21)
        return 0;
    if (side == kBackSide && n < 6)
        return 0;
    if (side == kFrontSide) {
        bool reject = false;
        VsCalTextAngle(boxes, rc, m, true, reject);
        if (reject)
            return 0;
    }
    ExclusiveCard check(nullptr);
    return check.VsProcess(grey, side, boxes) > 0 ? 1 : 0;
}

// Merged boxes of character size (at least 10 high, at most 5000 pixels, not wider than 1.5 heights, not taller
// than twice their width unless at most 25 wide), left to right.
void CConfirmIDCardCorners::VsMergeCCN(std::vector<tagRECT>& boxes)
{
    CIPRotateImage::MergeCharVertical(boxes);
    std::vector<tagRECT> kept;
    for (const tagRECT& b : boxes) {
        const int w = b.right - b.left, h = b.bottom - b.top;
        if (w < 1 || h < 10 || int64_t{w} * h > 5000)
            continue;
        if (static_cast<double>(w) / h <= 1.5 && (static_cast<double>(h) / w <= 2.0 || w <= 25))
            kept.push_back(b);
    }
    std::stable_sort(kept.begin(), kept.end(), sort_xx);
    boxes.swap(kept);
}

// The longest chain of boxes that continue one another must run level along the card: the canvas heights of its
// boxes' lower-left corners may deviate from their mean by 1.2 (under 10 boxes), 2.5 (10 to 20) or 3.0 (more).
// A chain under 5 boxes is rejected. Returns the chain's length.
int CConfirmIDCardCorners::VsCalTextAngle(const std::vector<tagRECT>& boxes, tagRECT rc, const double m[3][3],
                                          bool horizontal, bool& reject)
{
    reject = false;
    size_t bestStart = 0, bestLen = 0;
    for (size_t i = 0; i < boxes.size();) {
        size_t k = i + 1;
        while (k < boxes.size() && VsIsValidNNC(boxes[k - 1], boxes[k], horizontal))
            ++k;
        if (k - i > bestLen) {
            bestLen = k - i;
            bestStart = i;
        }
        i = k;
    }
    const int N = static_cast<int>(bestLen);
    if (N < 5) {
        reject = true;
        return N;
    }
    std::vector<double> ys;
    for (size_t i = bestStart; i < bestStart + bestLen; ++i) {
        const tagRECT& b = boxes[i];
        float u = std::numeric_limits<float>::quiet_NaN(), v = u;
        cardcrop::RevetransformPoint(static_cast<float>(rc.left + b.left), static_cast<float>(rc.top + b.bottom), u, v,
                                     m);
        // A point without an inverse, or one off the canvas's low edges, says nothing about the slope.
        if (!std::isfinite(u) || !std::isfinite(v) || u < 1e-6f || v < 1e-6f)
            continue;
        ys.push_back(v);
    }
    if (ys.empty())
        return N;
    double mean = 0.0;
    for (double y : ys)
        mean += y;
    mean /= static_cast<double>(ys.size());
    double dev = 0.0;
    for (double y : ys)
        dev += std::fabs(y - mean);
    dev /= static_cast<double>(ys.size());
    if ((dev > 2.5 && N >= 10 && N <= 20) || (dev > 1.2 && N < 10) || (dev > 3.0 && N > 20))
        reject = true;
    return N;
}

// b continues a's line: similar size across the line, centred on it, and close behind it.
bool CConfirmIDCardCorners::VsIsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal)
{
    if (horizontal) {
        const int h = a.bottom - a.top, hb = b.bottom - b.top;
        const int tol = std::min(h / 3, hb / 3);
        const int ca = (a.top + a.bottom) / 2, cb = (b.top + b.bottom) / 2;
        return std::abs(h - hb) < tol && std::abs(cb - ca) <= tol && b.left - a.right < 2 * h;
    }
    const int w = a.right - a.left, wb = b.right - b.left;
    const int tol = std::min(w / 5, wb / 5);
    const int ca = (a.left + a.right) / 2, cb = (b.left + b.right) / 2;
    return std::abs(w - wb) < tol && std::abs(cb - ca) <= tol && b.top - a.bottom < 2 * w;
}
