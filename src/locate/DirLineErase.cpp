// Erasing the selected lines of a direction-line detector run by run, so that runs much thicker than the line (the
// strokes that cross it) stay.
#include "locate/DirLine.h"

#include "image/BitRow.h"
#include "locate/FrameLine.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDeg5 = 0.08726646259722222;
constexpr double kDeg10 = 0.17453292519444444;

// A rectangle whose right or bottom is 0 stands for the whole image, so {0, 0, 0, 0} turns off the
// overlap tests in MatchesRect, ChainMeetsRect and EraseCompleteLine.
bool WholeImage(const tagRECT& rect)
{
    return rect.right == 0 || rect.bottom == 0;
}

} // namespace

bool CDirLine::IsErasable(const FormLineStruct& line) const
{
    // A line tagged to stay (5) is never erased, whatever routine asks.
    if (line.nType == 3 || line.nEraseTag == 5)
        return false;
    // The order decides: type 3 and the keep tag have already been refused, another non-zero tag
    // now forces erasure, and an untagged line is left to its quality and length. An untagged line
    // of quality 0.95 from x 100 to x 290 stays, because its extent of 190 is below 200.
    if (line.nEraseTag != 0)
        return true;
    const int extent = std::max(line.ptEnd.x - line.ptStart.x, line.ptEnd.y - line.ptStart.y);
    return line.dQuality >= 0.92 && extent >= 200;
}

bool CDirLine::MatchesRect(const FormLineStruct& line, const tagRECT& rect) const
{
    if (WholeImage(rect))
        return true;
    const tagPOINT a = line.ptStart;
    const tagPOINT b = line.ptEnd;
    return std::min(a.y, b.y) < rect.bottom && rect.top < std::max(a.y, b.y) && std::min(a.x, b.x) < rect.right &&
           std::max(a.x, b.x) >= rect.left;
}

bool CDirLine::ChainMeetsRect(const ChainStruct& chain, const tagRECT& rect) const
{
    if (WholeImage(rect))
        return true;
    if (m_nDirection == 1)
        return chain.nFirstCol < rect.right && rect.left < chain.nLastCol && chain.nFirstY < rect.bottom &&
               rect.top < chain.nLastY;
    return chain.nFirstCol < rect.bottom && rect.top < chain.nLastCol && chain.nFirstY < rect.right &&
           rect.left < chain.nLastY;
}

void CDirLine::EraseWholeLine(CRawImage& image, int line, const tagRECT* rect)
{
    // The index must already be valid, which the callers see to. The line goes in two steps:
    // EraseChain takes out its runs by their own width, then ErasePixelsInLineSeg clears the ends.
    // A line without a merged line behind it has no runs to walk and gets the second step alone.
    const FormLineStruct& form = m_lines[static_cast<size_t>(line)];
    if (form.nChains >= 0 && form.nChains < static_cast<int>(m_merged.size()))
        for (int c : ChainsOf(m_merged[static_cast<size_t>(form.nChains)]))
            if (rect == nullptr || ChainMeetsRect(m_chains[static_cast<size_t>(c)], *rect))
                EraseChain(image, c, line, 0, 1);
    LineSegStruct segment;
    segment.nLine = line;
    segment.ptStart = form.ptStart;
    segment.ptEnd = form.ptEnd;
    segment.dAngle = form.dAngle;
    ErasePixelsInLineSeg(image, segment, static_cast<int>(form.dThick));
}

int CDirLine::EraseLine(CRawImage& image, tagRECT rect)
{
    for (size_t k = 0; k < m_lines.size(); ++k)
        if (IsErasable(m_lines[k]) && MatchesRect(m_lines[k], rect))
            EraseWholeLine(image, static_cast<int>(k), &rect);
    return 0;
}

int CDirLine::EraseLine(CRawImage& image, int line)
{
    if (line >= 0 && line < static_cast<int>(m_lines.size()))
        EraseWholeLine(image, line, nullptr);
    return 0;
}

int CDirLine::EraseLine(CRawImage& image, const templLineStruc* lines, int count, tagRECT rect)
{
    if (lines == nullptr)
        return 0;
    for (size_t k = 0; k < m_lines.size(); ++k) {
        const FormLineStruct& form = m_lines[k];
        if (!IsErasable(form) || !MatchesRect(form, rect))
            continue;
        for (int t = 0; t < count; ++t) {
            const templLineStruc& tl = lines[t];
            const double a = std::fabs(GetAngle(tl.ptStart, tl.ptEnd));
            int tx = 0;
            int ty = 0;
            // Templates within 10 degrees of level may be off by 150 pixels along x and 40 along
            // y; those between 80 and 100 degrees swap the two, so the larger tolerance lies along
            // the line. Templates at other angles are skipped.
            if (a < kDeg10) {
                tx = 150;
                ty = 40;
            } else if (a > 1.3962634015555555 && a < 1.7453292519444443) {
                tx = 40;
                ty = 150;
            } else {
                continue;
            }
            // The window is half open: with a reference of 500 and a tolerance of 150 it takes 350
            // to 649. Start is compared with start and end with end, so a template must give its
            // ends in the same order as the detected lines.
            auto in = [](int v, int ref, int tol) { return v >= ref - tol && v < ref + tol; };
            if (in(form.ptStart.x, tl.ptStart.x, tx) && in(form.ptEnd.x, tl.ptEnd.x, tx) &&
                in(form.ptStart.y, tl.ptStart.y, ty) && in(form.ptEnd.y, tl.ptEnd.y, ty)) {
                EraseWholeLine(image, static_cast<int>(k), &rect);
                break;
            }
        }
    }
    return 0;
}

// Paints every erasable line along its fitted course: the gaps between runs get a band of the line's thickness,
// the runs themselves their extent widened to that band.
int CDirLine::EraseCompleteLine(CRawImage& image, tagRECT rect)
{
    if (image.IsEmpty())
        return 0;
    const bool whole = WholeImage(rect);
    const bool vertical = m_nDirection == 1;
    unsigned char* pixels = image.Bits();
    const int ll = image.m_nLineLength;
    const int H = image.m_nHeight;
    const int bits = image.m_nBitCount;
    for (size_t k = 0; k < m_lines.size(); ++k) {
        const FormLineStruct& form = m_lines[k];
        if (!IsErasable(form) || !MatchesRect(form, rect))
            continue;
        if (form.nChains < 0 || form.nChains >= static_cast<int>(m_merged.size()))
            continue;
        const double h = form.dThick / 2;
        // j is the next column not yet painted. It begins at the line's start and is carried from
        // chain to chain, so the stretch between two chains is filled by the same loop as a gap
        // between two runs.
        int j = vertical ? form.ptStart.x : form.ptStart.y;
        const int colLow = vertical ? rect.left : rect.top;
        const int colHigh = vertical ? rect.right : rect.bottom;
        const int spanLow = vertical ? rect.top : rect.left;
        const int spanHigh = vertical ? rect.bottom : rect.right;
        for (int c : ChainsOf(m_merged[static_cast<size_t>(form.nChains)])) {
            const CConnTree* tree = TreeOfChain(c);
            if (tree == nullptr)
                return -1;
            const ChainStruct& ch = m_chains[static_cast<size_t>(c)];
            int node = ch.nHead;
            for (int i = 0; i < ch.nRuns && tree->ValidNode(node); ++i) {
                const ConnNode& nd = tree->Node(node);
                const int col = RunCoord(nd.run);
                for (; j < col; ++j) {
                    if (!whole && (j < colLow || j >= colHigh))
                        continue;
                    const double y = fYofLine(form, j);
                    // In a gap column the band is the fitted position plus and minus half the
                    // thickness. With thickness 4 and a fit at 100.0 it runs from 98 to 102, five
                    // pixels.
                    const int a = static_cast<int>(y - h);
                    const int b = static_cast<int>(y + h);
                    SetLine(pixels, ll, H, j, a, b - a + 1, m_nDirection, bits, 255, 0);
                }
                // A flagged run is painted over only while it is shorter than three times the
                // thickness: at thickness 4 a flagged run of 12 pixels stays and one of 11 goes.
                // Unflagged runs are painted whatever their extent.
                if (!RunFlagged(nd.run) || nd.run.nInnerEnd - nd.run.nInnerStart + 1 < 3 * form.dThick) {
                    const double y = fYofLine(form, col);
                    const int a = std::min(nd.run.nInnerStart, static_cast<int>(y - h - 1));
                    const int b = std::max(nd.run.nInnerEnd, static_cast<int>(y + h + 1));
                    const bool inside = whole || (colLow < col && col < colHigh && a < spanHigh && b >= spanLow);
                    if (inside)
                        SetLine(pixels, ll, H, col, a, b - a + 1, m_nDirection, bits, nd.run.nBackground, 0);
                }
                // Moves past the run even when it was left standing, so the gap loop for the next
                // run cannot paint over it.
                j = col + 1;
                node = nd.nRightFirst;
            }
        }
    }
    return 0;
}

int CDirLine::SetEraseThreshold(double thickness)
{
    // The result is a limit for the outer width of a run, with some slack for ragged edges.
    // Thickness 0.6 gives 2, 1.5 gives 3, 3.9 gives 4, 4.5 gives 5, and from 5 on it is 1.3 times
    // the thickness, rounded: 10 gives 13.
    const int t = static_cast<int>(thickness);
    if (t < 1)
        return 2;
    if (t < 2)
        return 3;
    if (t < 4)
        return 4;
    if (t < 5)
        return 5;
    return static_cast<int>(std::floor(0.5 + 1.3 * thickness));
}

// Erases the runs of one chain no wider than the line allows: for type 3 (a line clear of other ink) up to the
// threshold + 3, otherwise below the threshold.
int CDirLine::EraseChain(CRawImage& image, int chain, int line, int mode, int type)
{
    (void)mode;
    if (chain < 0 || chain >= static_cast<int>(m_chains.size()))
        return 1;
    const CConnTree* tree = TreeOfChain(chain);
    if (tree == nullptr || image.IsEmpty())
        return 0;
    const double thick = line >= 0 && line < static_cast<int>(m_lines.size()) ? m_lines[line].dThick : 1.0;
    const int l = SetEraseThreshold(thick);
    const int limit = m_nDirection == 1 ? image.m_nWidth : image.m_nHeight;
    const ChainStruct& ch = m_chains[static_cast<size_t>(chain)];
    int node = ch.nHead;
    for (int i = 0; i < ch.nRuns && tree->ValidNode(node); ++i) {
        const ConnNode& nd = tree->Node(node);
        const int col = RunCoord(nd.run);
        if (col >= limit)
            break;
        // w is one less than the pixel count, which is why SetLine gets w + 1. For a line of
        // thickness 3 the threshold is 4: runs of up to 4 pixels go in the normal case and of up
        // to 8 for type 3, while a longer stroke crossing the line stays.
        const int w = nd.run.nOuterEnd - nd.run.nOuterStart;
        const bool erase = type == 3 ? w <= l + 3 : w < l;
        if (erase)
            SetLine(image.Bits(), image.m_nLineLength, image.m_nHeight, col, nd.run.nOuterStart, w + 1, m_nDirection,
                    image.m_nBitCount, nd.run.nBackground, 0);
        node = nd.nRightFirst;
    }
    return 0;
}

int CDirLine::EraseLineSeg(CRawImage& image, LineSegStruct segment, int line, int maskFlag)
{
    if (image.IsEmpty() || line < 0 || line >= static_cast<int>(m_lines.size()))
        return 0;
    const FormLineStruct& form = m_lines[static_cast<size_t>(line)];
    auto clamp = [&](tagPOINT& p) {
        p.x = std::max(0, std::min(p.x, image.m_nWidth - 1));
        p.y = std::max(0, std::min(p.y, image.m_nHeight - 1));
    };
    clamp(segment.ptStart);
    clamp(segment.ptEnd);
    const int thick = static_cast<int>(form.dThick);
    int type = 1;
    const bool level =
        m_nDirection == 1 ? std::fabs(form.dAngle) < kDeg10 : std::fabs(form.dAngle + kDirLineHalfPi) < kDeg5;
    // Overlap is measured along the segment, which makes sense for nearly level or upright lines;
    // on others the type stays 1, the stricter case in EraseChain. The tolerance is 10 degrees in
    // direction 1 and 5 in direction 0, where an upright line has the angle -pi/2.
    if (level) {
        int a = 0;
        int b = 0;
        const int o = m_nDirection == 1 ? GetHorLineOverLapType(image, segment.ptStart, segment.ptEnd, thick, a, b)
                                        : GetVerLineOverLapType(image, segment.ptStart, segment.ptEnd, thick, a, b);
        if (o == 3)
            type = 3;
        else if (maskFlag && (o == 0 || o == 2))
            type = o;
    }
    if (form.nChains >= 0 && form.nChains < static_cast<int>(m_merged.size())) {
        const int from = m_nDirection == 1 ? segment.ptStart.x : segment.ptStart.y;
        const int to = m_nDirection == 1 ? segment.ptEnd.x : segment.ptEnd.y;
        bool started = false;
        for (int c : ChainsOf(m_merged[static_cast<size_t>(form.nChains)])) {
            const ChainStruct& ch = m_chains[static_cast<size_t>(c)];
            if (!started) {
                // Chains that end before the segment or reach at most 5 columns into it are passed
                // over: with the segment starting at 200, a chain ending at 205 is skipped and one
                // ending at 206 starts the erasure. The chains come from left to right, so the
                // first one beginning past the end closes the loop.
                if (ch.nLastCol <= from + 5)
                    continue;
                started = true;
            } else if (ch.nFirstCol > to) {
                break;
            }
            EraseChain(image, c, line, 0, type);
        }
    }
    ErasePixelsInLineSeg(image, segment, thick);
    return 0;
}

// End caps: t pixels to both sides of the start point, t pixels beyond the end point, each t + 2 pixels across.
int CDirLine::ErasePixelsInLineSeg(CRawImage& image, LineSegStruct segment, int thickness)
{
    if (image.IsEmpty())
        return 0;
    const int t = thickness;
    const int h = t / 2;
    unsigned char* pixels = image.Bits();
    const int ll = image.m_nLineLength;
    const int H = image.m_nHeight;
    const int bits = image.m_nBitCount;
    const tagPOINT a = segment.ptStart;
    const tagPOINT b = segment.ptEnd;
    if (m_nDirection == 1) {
        // With t = 4 and the start at y 100 the cap covers rows 97 to 102. Columns are clamped to
        // the image, but a cap whose rows leave the image is refused by SetLine as a whole.
        for (int x = std::max(0, a.x - t); x <= std::min(a.x + t, image.m_nWidth - 1); ++x)
            SetLine(pixels, ll, H, x, a.y - h - 1, t + 2, 1, bits, 255, 0);
        for (int x = b.x; x <= std::min(b.x + t, image.m_nWidth - 1); ++x)
            SetLine(pixels, ll, H, x, b.y - h - 1, t + 2, 1, bits, 255, 0);
    } else {
        for (int y = std::max(0, a.y - t); y <= std::min(a.y + t, H - 1); ++y)
            SetLine(pixels, ll, H, y, a.x - h - 1, t + 2, 0, bits, 255, 0);
        for (int y = b.y; y <= std::min(b.y + t, H - 1); ++y)
            SetLine(pixels, ll, H, y, b.x - h - 1, t + 2, 0, bits, 255, 0);
    }
    return 0;
}

namespace {

// Consecutive offsets 0, step, 2 step, ... (at most `most`) whose count passes the limit.
template <typename Count> int DarkRun(Count count, int step, int low, int high, int most, int limit)
{
    int n = 0;
    // Both directions begin at offset 0, so the line's own row counts in both results: a single
    // dark row gives 1 and 1. A row at or below the limit ends the run, so ink beyond a clear row
    // is not counted.
    for (int e = 0; n < most && e >= low && e <= high; e += step) {
        if (count(e) <= limit)
            break;
        ++n;
    }
    return n;
}

} // namespace

int CDirLine::GetHorLineOverLapType(CRawImage& image, tagPOINT start, tagPOINT end, int thickness, int& above,
                                    int& below)
{
    const int H = image.m_nHeight;
    const int low = std::max(-49, -std::min(start.y, end.y));
    const int high = std::min(49, std::min(H - end.y, H - start.y - 1));
    // The scan line is moved parallel to the segment and shortened by 5 pixels at both ends, which
    // keeps strokes crossing at the ends out of the count.
    auto count = [&](int e) { return CFrameLine::ExHorLine(image, start.x + 5, start.y + e, end.x - 5, end.y + e, 1); };
    above = DarkRun(count, -1, low, high, 41, 14);
    below = DarkRun(count, 1, low, high, 40, 14);
    if (above + below <= 19)
        return 3;
    // Little ink on both sides together has already given type 3. Otherwise the side with the
    // shorter run counts as free if that run is no longer than r. Thickness 4 gives r = 8, so
    // above 3 and below 25 yield 0, the reverse yields 2, and 12 with 25 yields 1.
    const double r = std::max(static_cast<double>(thickness / 2 + 6), 1.5 * thickness);
    if (above < below && above <= r)
        return 0;
    if (below < above && below <= r)
        return 2;
    return 1;
}

int CDirLine::GetVerLineOverLapType(CRawImage& image, tagPOINT start, tagPOINT end, int thickness, int& left,
                                    int& right)
{
    const int W = image.m_nWidth;
    const int low = std::max(-49, -std::min(start.x, end.x));
    const int high = std::min(49, W - std::max(start.x, end.x));
    auto count = [&](int e) { return CFrameLine::ExVerLine(image, start.x + e, start.y + 5, end.x + e, end.y - 5, 1); };
    left = DarkRun(count, -1, low, high, 41, 9);
    right = DarkRun(count, 1, low, high, 40, 9);
    if (left + right <= 14)
        return 3;
    const double r = std::max(static_cast<double>(thickness + 6), 1.5 * thickness);
    if (left < right && left <= r)
        return 0;
    if (right < left && right <= r)
        return 2;
    return 1;
}

// Paints one run: direction 1 a vertical run in column `position` from row `start` down, direction 0 a horizontal
// run in row `position`. 8-bit runs take the grey value, 24-bit runs white, 1-bit runs are cleared. -1 when the run
// does not fit and nothing was painted.
int CDirLine::SetLine(unsigned char* pixels, int lineLength, int height, int position, int start, int count,
                      int direction, int bitCount, unsigned char grey, int flip)
{
    if (pixels == nullptr || count <= 0)
        return -1;
    auto row = [&](int r) {
        return pixels + static_cast<size_t>(flip ? height - 1 - r : r) * static_cast<size_t>(lineLength);
    };
    if (direction == 1) {
        // A run is painted whole or not at all; nothing is clipped, so a caller that wants a part
        // at the border must cut the run itself. The column is tested against the line length,
        // which may include padding bytes, not against the image width.
        if (start < 0 || start + count > height)
            return -1;
        if (bitCount == 8 && position >= 0 && position < lineLength) {
            for (int y = start; y < start + count; ++y)
                row(y)[position] = grey;
            return 0;
        }
        if (bitCount == 24 && position >= 0 && position < lineLength / 3) {
            for (int y = start; y < start + count; ++y)
                std::fill_n(row(y) + 3 * position, 3, static_cast<unsigned char>(255));
            return 0;
        }
        if (bitCount == 1 && position >= 0 && position < lineLength * 8) {
            for (int y = start; y < start + count; ++y)
                bitrow::SetWhite(row(y), position);
            return 0;
        }
        return -1;
    }
    if (position < 0 || position >= height || start < 0)
        return -1;
    if (bitCount == 8 && start + count < lineLength) {
        std::fill_n(row(position) + start, count, grey);
        return 0;
    }
    if (bitCount == 24 && start + count < lineLength / 3) {
        std::fill_n(row(position) + 3 * start, 3 * count, static_cast<unsigned char>(255));
        return 0;
    }
    if (bitCount == 1 && start + count < lineLength * 8) {
        bitrow::FillRun(row(position), start, start + count, false);
        return 0;
    }
    return -1;
}
