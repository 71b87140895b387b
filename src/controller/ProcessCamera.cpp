// The per-frame answers of live camera use: whether a document has come to rest in front of the camera (presence
// signals), which kind of machine-readable zone a frame shows (zone signals), and the recognition of one chosen
// frame. Except RecogNV21ImageEx these calls read only the caller's frame and leave the current images alone.
#include "controller/Process.h"

#include "image/BitRow.h"
#include "locate/ImageTool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

using namespace idcard;

namespace {

// Number of qualifying frames in a row after which a presence signal fires.
constexpr int kFramesToFire = 5;

// The frame's rectangle (right and bottom exclusive) inside a width x height frame: false for a rectangle that
// is empty or reaches outside, which the zone operations and the frame recognition refuse.
bool RectInsideFrame(int left, int top, int right, int bottom, int width, int height)
{
    return left >= 0 && top >= 0 && left < right && top < bottom && right <= width && bottom <= height;
}

// Corners found on the whole frame (top-left, top-right, bottom-left, bottom-right) in the coordinates of its
// w x h rectangle at (left, top) after that rectangle is turned by the Rotate option turn; the corners keep their
// roles on the turned card.
void CornersIntoCut(int (&c)[8], int left, int top, int w, int h, int turn)
{
    int x[4], y[4];
    for (int k = 0; k < 4; ++k) {
        x[k] = c[2 * k] - left;
        y[k] = c[2 * k + 1] - top;
    }
    enum { kTL, kTR, kBL, kBR };
    // For each corner of the turned card, the corner of the cut it comes from, and where a point moves.
    int from[4] = {kTL, kTR, kBL, kBR};
    for (int k = 0; k < 4; ++k) {
        int nx = x[k], ny = y[k];
        if (turn == 1) { // a quarter turn clockwise
            nx = h - 1 - y[k];
            ny = x[k];
        } else if (turn == 3) { // a quarter turn anticlockwise
            nx = y[k];
            ny = w - 1 - x[k];
        } else if (turn == 2) {
            nx = w - 1 - x[k];
            ny = h - 1 - y[k];
        }
        x[k] = nx;
        y[k] = ny;
    }
    if (turn == 1) {
        from[kTL] = kBL, from[kTR] = kTL, from[kBL] = kBR, from[kBR] = kTR;
    } else if (turn == 3) {
        from[kTL] = kTR, from[kTR] = kBR, from[kBL] = kTL, from[kBR] = kBL;
    } else if (turn == 2) {
        from[kTL] = kBR, from[kTR] = kBL, from[kBL] = kTR, from[kBR] = kTL;
    }
    for (int k = 0; k < 4; ++k) {
        c[2 * k] = x[from[k]];
        c[2 * k + 1] = y[from[k]];
    }
}

// An 8-bit work image of resolution 300 holding the luma bytes of the rectangle of a packed frame.
bool CopyLuma(const unsigned char* frame, int width, const tagRECT& rect, CRawImage& work)
{
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (work.Init(w, h, 8, CDib::kDefaultResolution) != 1)
        return false;
    for (int y = 0; y < h; ++y)
        std::memcpy(work.Row(y), frame + static_cast<int64_t>(rect.top + y) * width + rect.left,
                    static_cast<size_t>(w));
    return true;
}

// An 8-bit work image of the rectangle of 24-bit rows (blue, green, red), each pixel weighted to grey.
bool CopyGreyOfRows(unsigned char* const* rows, const tagRECT& rect, CRawImage& work)
{
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (work.Init(w, h, 8, CDib::kDefaultResolution) != 1)
        return false;
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = rows[rect.top + y];
        if (src == nullptr)
            return false;
        unsigned char* dst = work.Row(y);
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = src + 3 * static_cast<int64_t>(rect.left + x);
            dst[x] = static_cast<unsigned char>((114 * p[0] + 587 * p[1] + 299 * p[2]) / 1000);
        }
    }
    return true;
}

// The text-line chains of a binary work image, as rectangles with their box counts, in band order.
struct ZoneLine
{
    tagRECT rect;
    size_t boxes;
};

std::vector<ZoneLine> ZoneLines(CRawImage& binary)
{
    CImageTool tool;
    std::vector<tagRECT> boxes;
    tool.GetConnectedComponentEx(binary, tagRECT{0, 0, binary.m_nWidth, binary.m_nHeight}, boxes, false);
    std::vector<tagRECT> bands;
    tool.CalWordLinePos(binary, boxes, bands);
    std::vector<ZoneLine> lines;
    for (tagRECT band : bands) {
        std::vector<std::vector<tagRECT>> chains;
        if (tool.CalCurTextLine(band, boxes, chains) == 1 && !chains.empty())
            lines.push_back(ZoneLine{band, chains.back().size()});
    }
    return lines;
}

// Black pixels of a 1-bit image.
int64_t BlackPixels(const CRawImage& binary)
{
    int64_t black = 0;
    for (int y = 0; y < binary.m_nHeight; ++y)
        black += bitrow::CountBlack(binary.Row(y), 0, binary.m_nWidth);
    return black;
}

} // namespace

// One frame of the presence signals: the shared counting rule after the frame was judged.
int CProcess::CountPresenceFrame(bool qualifying)
{
    if (!qualifying) {
        m_nSignalStatus = 0;
        m_nSignalFrames = 0;
        return kSignalNone;
    }
    if (m_nSignalStatus == 0) {
        m_nSignalStatus = 1;
        m_nSignalFrames = 1;
        return kSignalNone;
    }
    if (m_nSignalStatus == 1 && m_nSignalFrames >= 1) {
        if (++m_nSignalFrames == kFramesToFire) {
            m_nSignalFrames = 0;
            m_nSignalStatus = -1;
            return kSignalPresent;
        }
    }
    return kSignalNone;
}

// Brightness and contrast of the frame's centre: the mean at least 91 and the deviation above 10. The sums are
// exact 64-bit integers, so the two limits are met exactly.
int CProcess::GetAcquireSignalType(const unsigned char* frame, int width, int height)
{
    if (frame == nullptr || width <= 0 || height <= 0)
        return kSignalNone;
    const int x0 = width / 5, x1 = 9 * width / 10, y0 = height / 10, y1 = 4 * height / 5;
    int64_t sum = 0, squares = 0, n = 0;
    for (int y = y0; y < y1; ++y) {
        const unsigned char* row = frame + static_cast<int64_t>(y) * width;
        for (int x = x0; x < x1; ++x) {
            sum += row[x];
            squares += static_cast<int64_t>(row[x]) * row[x];
        }
        n += std::max(x1 - x0, 0);
    }
    const int64_t mean = sum / std::max<int64_t>(n, 1);
    const double meanSquares = n > 0 ? static_cast<double>(squares) / static_cast<double>(n) : 0.0;
    const float deviation =
        static_cast<float>(std::sqrt(std::fabs(meanSquares - static_cast<double>(mean) * static_cast<double>(mean))));
    return CountPresenceFrame(mean >= 91 && deviation > 10.0f);
}

// Amount of black in the frame's centre after block binarisation of a 3 x 3 grid of cells: at most 65 %.
int CProcess::GetAcquireSignalTypeEx(const unsigned char* frame, int width, int height)
{
    if (frame == nullptr || width <= 0 || height <= 0)
        return kSignalNone;
    CRawImage work;
    if (!CopyLuma(frame, width, tagRECT{0, 0, width, height}, work))
        return kSignalNone;
    const tagRECT centre{static_cast<int>(0.4 * width), static_cast<int>(0.1 * height), static_cast<int>(0.87 * width),
                         static_cast<int>(0.9 * height)};
    work.Crop(nullptr, centre);
    const int cw = (centre.right - centre.left) / 3, ch = (centre.bottom - centre.top) / 3;
    int64_t black = 0;
    const int64_t total = 9 * static_cast<int64_t>(cw) * ch;
    for (int k = 0; k < 9 && cw > 0 && ch > 0; ++k) {
        const int cx = (k % 3) * cw, cy = (k / 3) * ch;
        CRawImage cell;
        if (work.Crop(&cell, tagRECT{cx, cy, cx + cw, cy + ch}) != 1 || cell.IsEmpty())
            continue;
        cell.GrayToBinary(nullptr, 6);
        if (cell.m_nBitCount == 1)
            black += BlackPixels(cell);
    }
    return CountPresenceFrame(20 * black <= 13 * total);
}

int CProcess::GetAcquireSignalTypeEx(const unsigned char* frame, int width, int height, int kind)
{
    if (kind != 3)
        return kSignalNone;
    return GetAcquireSignalTypeEx(frame, width, height);
}

// Two or more long text lines on a copy reduced to about 300 rows: 1 with their union widened by 10 pixels, in
// frame pixels.
int CProcess::GetAcquireMRZSignal(const unsigned char* frame, int width, int height, int& left, int& top, int& right,
                                  int& bottom)
{
    if (frame == nullptr || width <= 0 || height <= 0)
        return kSignalNone;
    CRawImage work;
    if (!CopyLuma(frame, width, tagRECT{0, 0, width, height}, work))
        return kSignalNone;
    const int f = height / 300;
    if (f > 1)
        work.ReduceImage(nullptr, f);
    work.GrayToBinary(nullptr, 8);
    if (work.m_nBitCount != 1)
        return kSignalNone;
    const int ww = work.m_nWidth, wh = work.m_nHeight;
    int found = 0;
    tagRECT zone{0, 0, 0, 0};
    for (const ZoneLine& line : ZoneLines(work)) {
        if (line.boxes <= 40 || line.rect.right - line.rect.left <= 0.7 * ww)
            continue;
        if (found++ == 0) {
            zone = line.rect;
        } else {
            zone.left = std::min(zone.left, line.rect.left);
            zone.top = std::min(zone.top, line.rect.top);
            zone.right = std::max(zone.right, line.rect.right);
            zone.bottom = std::max(zone.bottom, line.rect.bottom);
        }
    }
    if (found < 2 || zone.left >= zone.right || zone.top >= zone.bottom)
        return kSignalNone;
    zone.left = zone.left < 10 ? 0 : zone.left - 10;
    zone.top = zone.top < 10 ? 0 : zone.top - 10;
    zone.right = std::min(zone.right + 10, ww - 1);
    zone.bottom = std::min(zone.bottom + 10, wh - 1);
    const int scale = std::max(f, 1);
    left = zone.left * scale;
    top = zone.top * scale;
    right = zone.right * scale;
    bottom = zone.bottom * scale;
    return kSignalPresent;
}

// Classes the chains of a zone work image and runs the four-frame confirmation of the zone kinds: 1 long two-line,
// 2 medium two-line, 3 three-line, 0 not (yet).
int CProcess::ConfirmZoneKind(CRawImage& work, int rotation)
{
    if (rotation == 1 || rotation == 3)
        work.Rotate(nullptr, 1, 0.0);
    work.GrayToBinary(nullptr, 6);
    if (work.m_nBitCount != 1)
        return kSignalNone;
    int s = 0, m = 0, l = 0;
    for (const ZoneLine& line : ZoneLines(work)) {
        if (line.boxes >= 39)
            ++l;
        else if (line.boxes >= 32)
            ++m;
        else if (line.boxes >= 25)
            ++s;
    }
    if (s + m + l < 2)
        return kSignalNone;
    int& longCount = m_nZoneCounts[0];
    int& mediumCount = m_nZoneCounts[1];
    int& shortCount = m_nZoneCounts[2];
    if (l == 2 || (l == 1 && s + m == 1)) {
        if (longCount == 3) {
            longCount = mediumCount = shortCount = 0;
            return kZoneLongTwoLines;
        }
        ++longCount;
        mediumCount = shortCount = 0;
        return kSignalNone;
    }
    if (m == 2 || (s == 1 && m == 1)) {
        longCount = 0;
        if (mediumCount == 3) {
            mediumCount = shortCount = 0;
            return kZoneMediumTwoLines;
        }
        ++mediumCount;
        shortCount = 0;
        return kSignalNone;
    }
    if (s == 3) {
        longCount = mediumCount = 0;
        if (shortCount == 3) {
            shortCount = 0;
            return kZoneThreeLines;
        }
        ++shortCount;
    }
    return kSignalNone;
}

int CProcess::GetAcquireMRZSignalEx(const unsigned char* frame, int width, int height, int left, int right, int top,
                                    int bottom, int rotation)
{
    if (frame == nullptr || width <= 0 || height <= 0 || !RectInsideFrame(left, top, right, bottom, width, height))
        return kSignalNone;
    CRawImage work;
    if (!CopyLuma(frame, width, tagRECT{left, top, right, bottom}, work))
        return kSignalNone;
    return ConfirmZoneKind(work, rotation);
}

int CProcess::GetAcquireMRZSignalIOS(unsigned char* const* rows, int width, int height, int left, int right, int top,
                                     int bottom, int rotation)
{
    if (rows == nullptr || width <= 0 || height <= 0 || !RectInsideFrame(left, top, right, bottom, width, height))
        return kSignalNone;
    CRawImage work;
    if (!CopyGreyOfRows(rows, tagRECT{left, top, right, bottom}, work))
        return kSignalNone;
    return ConfirmZoneKind(work, rotation);
}

// The rectangle of the frame becomes the only current image, with nothing of the earlier images' preprocessing,
// classification or portrait, and is recognised as the one document type given.
int CProcess::RecogNV21ImageEx(const unsigned char* frame, int width, int height, int left, int right, int top,
                               int bottom, int rotation, int mainId, int subId)
{
    if (frame == nullptr || width <= 0 || height <= 0 || !RectInsideFrame(left, top, right, bottom, width, height))
        return kRecogFrameRefused;
    CRawImage work;
    if (!CopyLuma(frame, width, tagRECT{left, top, right, bottom}, work))
        return kRecogFrameRefused;
    if (rotation == 1)
        work.Rotate(nullptr, 3, 0.0);
    else if (rotation == 3)
        work.Rotate(nullptr, 1, 0.0);
    else if (rotation == 2)
        work.Rotate(nullptr, 2, 0.0);
    ResetImageData();
    ReplaceImages(work, 0);
    // The auto-processing of this recognition reads the tracked corners in the rectangle's own coordinates; the
    // frame's corners stay for the host.
    int frameCorners[8];
    std::copy(std::begin(m_nFrameCorners), std::end(m_nFrameCorners), std::begin(frameCorners));
    const int turn = rotation == 1 ? 3 : rotation == 3 ? 1 : rotation == 2 ? 2 : 0;
    if (m_bCornersValid)
        CornersIntoCut(m_nFrameCorners, left, top, right - left, bottom - top, turn);
    const std::vector<CID> requests{CID(mainId, &subId, 1)};
    const int r = RecogActual(requests);
    std::copy(std::begin(frameCorners), std::end(frameCorners), std::begin(m_nFrameCorners));
    return r;
}
