/*
 * Joins two overlapping scans by finding how far the second is displaced against the first,
 * choosing a seam in their overlap and copying one scan from each side of it. ProcessImg drives
 * the steps in a fixed order: black-and-white work images are made, SSDA stores the match in
 * m_match, FindBlank turns it into m_nSeam, and Seal reads both. Matching and seam search run on
 * the work images, while Seal copies from the original inputs, so displacement and seam are pixel
 * positions that must hold for both. The displacement is the matched window's position in the
 * first image minus its position in the second.
 */
#include "image/Assemble.h"

#include "image/OperatorTarget.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kWindowLong = 400;  // window side along the seam
constexpr int kWindowShort = 100; // window side across the seam
constexpr int kEdgeGap = 10;      // least distance of the window from the joining edge
constexpr int kAttempts = 200;
constexpr int kSamples = 1024;
constexpr int kMaxMisses = 16;
constexpr int kSearchReach = 400; // along the seam, either way of the window's position
constexpr int kFarMargin = 100;
constexpr int kSeamMargin = 8;
constexpr int kBinarisation = 6;

// Work images hold only 0 and 255, so any threshold between them gives the same answer.
// Coordinates are not checked here; callers keep them inside the image.
inline bool Black(const CRawImage& img, int x, int y)
{
    return img.Row(y)[x] < 128;
}

// Work image of one input: grey with only 0 and 255, from 1-bit (expanded) or 24-bit (grey, binarised, expanded).
bool MakeWork(CRawImage& input, CRawImage& work)
{
    if (input.m_nBitCount == 1)
        return input.BinToGray(&work) == 1 && work.m_nBitCount == 8;
    // Everything that is not 1-bit is taken as 24-bit colour here; ProcessImg has already turned
    // 8-bit pairs aside.
    CRawImage grey, bin;
    input.TrueColorToGray(&grey, 0);
    grey.GrayToBinary(&bin, kBinarisation);
    return bin.m_nBitCount == 1 && bin.BinToGray(&work) == 1 && work.m_nBitCount == 8;
}

} // namespace

int CAssemble::Random(int lo, int hi)
{
    // An empty or single-value range answers lo without drawing from the generator, which also
    // keeps the divisor below at 2 or more.
    if (hi <= lo)
        return lo;
    return lo + static_cast<int>(m_random() % static_cast<uint64_t>(hi - lo + 1));
}

// A random textured window of the second image (edge pixels of both kinds between 1/20 and 1/5 of its area and
// nearly balanced) is compared at every candidate position of the first image on 1024 random samples; a
// candidate is dropped at its 16th differing sample, and the one that lasts longest wins.
int CAssemble::SSDA(CRawImage* first, CRawImage* second, int vertical)
{
    // Cleared first so that a failed search does not leave the match of an earlier call behind.
    m_match = MatchRecord{};
    const int winW = vertical ? kWindowLong : kWindowShort;
    const int winH = vertical ? kWindowShort : kWindowLong;
    const int w1 = first->m_nWidth, h1 = first->m_nHeight;
    const int w2 = second->m_nWidth, h2 = second->m_nHeight;
    // The second image needs room for the window plus the edge gap, the first for the window
    // alone: for vertical joining at least 400 x 110 and 400 x 100 pixels. This also keeps the
    // ranges given to Random below from being reversed.
    if (w2 < winW + (vertical ? 0 : kEdgeGap) || h2 < winH + (vertical ? kEdgeGap : 0) || w1 < winW || h1 < winH)
        return 0;
    const int64_t area = static_cast<int64_t>(winW) * winH;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int wx, wy;
        if (vertical) {
            wx = Random(0, w2 - winW);
            // The window comes from the part of the second image nearest the joining edge, where
            // the overlap is expected. With h2 = 1000 its top row lies between 10 and 10 + 890 / 4
            // = 232.
            wy = Random(kEdgeGap, kEdgeGap + (h2 - winH - kEdgeGap) / 4);
        } else {
            wx = Random(kEdgeGap, kEdgeGap + (w2 - winW - kEdgeGap) / 4);
            wy = Random(0, h2 - winH);
        }
        int64_t blackEdge = 0, whiteEdge = 0, blackCount = 0;
        for (int y = wy; y < wy + winH; ++y)
            for (int x = wx; x < wx + winW; ++x) {
                const bool b = Black(*second, x, y);
                blackCount += b;
                // An edge pixel has at least one of its four direct neighbours in the other
                // colour. Neighbours outside the window still count, those outside the image do
                // not.
                bool otherNear = false;
                const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
                for (int k = 0; k < 4 && !otherNear; ++k)
                    if (nx[k] >= 0 && ny[k] >= 0 && nx[k] < w2 && ny[k] < h2)
                        otherNear = Black(*second, nx[k], ny[k]) != b;
                if (otherNear)
                    ++(b ? blackEdge : whiteEdge);
            }
        auto inBand = [&](int64_t v) { return v >= area / 20 && v <= area / 5; };
        // The two edge counts must differ by less than a tenth of the count belonging to the
        // window's majority colour. In a mostly white window with 3000 black edge pixels, 2800
        // white ones pass (200 * 10 < 2800) and 2700 fail (300 * 10 >= 2700). The band for the
        // 40000-pixel window is 2000 to 8000.
        const int64_t reference = blackCount * 2 >= area ? blackEdge : whiteEdge;
        if (!inBand(blackEdge) || !inBand(whiteEdge) || std::llabs(blackEdge - whiteEdge) * 10 >= reference)
            continue;

        // The sample positions and their colours are drawn once per window, so all candidates are
        // tested on the same samples in the same order and their scores can be compared.
        std::vector<int> sx(kSamples), sy(kSamples);
        std::vector<unsigned char> sv(kSamples);
        for (int k = 0; k < kSamples; ++k) {
            sx[k] = Random(0, winW - 1);
            sy[k] = Random(0, winH - 1);
            sv[k] = Black(*second, wx + sx[k], wy + sy[k]);
        }
        // Candidate top-left corners of the window in the first image.
        int rowLo, rowHi, colLo, colHi;
        if (vertical) {
            // The window is sought between 60% and 90% of the first image's height, and never
            // above its row in the second, so the vertical displacement cannot be negative. With
            // h1 = 2000 and wy = 50 the rows are 1200 to 1800. The upper limits also keep the
            // whole window inside the first image, which the unchecked pixel reads rely on.
            rowLo = std::max(static_cast<int>(0.6 * h1), wy);
            rowHi = std::min(static_cast<int>(0.9 * h1), h1 - winH);
            colLo = std::max(0, wx - kSearchReach);
            colHi = std::min(wx + kSearchReach, w1 - winW);
            rowHi = std::min(rowHi, h1 - kFarMargin);
        } else {
            colLo = std::max(static_cast<int>(0.6 * w1), wx);
            colHi = std::min(static_cast<int>(0.9 * w1), w1 - winW);
            rowLo = std::max(0, wy - kSearchReach);
            rowHi = std::min(wy + kSearchReach, h1 - winH);
            colHi = std::min(colHi, w1 - kFarMargin);
        }
        int bestScore = -1, bestX = 0, bestY = 0;
        for (int r = rowLo; r <= rowHi; ++r)
            for (int c = colLo; c <= colHi; ++c) {
                // The score k is the number of samples compared: a candidate whose 16th miss is
                // the 300th sample scores 300, and one with fewer than 16 misses scores the full
                // 1024. Only a higher score replaces the best, so the earliest candidate in row
                // order wins a tie.
                int misses = 0, k = 0;
                for (; k < kSamples && misses < kMaxMisses; ++k)
                    if (Black(*first, c + sx[k], r + sy[k]) != (sv[k] != 0))
                        ++misses;
                if (k > bestScore) {
                    bestScore = k;
                    bestX = c;
                    bestY = r;
                }
            }
        // The score is still -1 only when the search range was empty, as with h1 = 200, where the
        // rows would run from 120 to 100. Another window is then drawn.
        if (bestScore < 0)
            continue;
        // The count over the whole window is kept for Match() and has no part in choosing the
        // position.
        int differing = 0;
        for (int y = 0; y < winH; ++y)
            for (int x = 0; x < winW; ++x)
                differing += Black(*first, bestX + x, bestY + y) != Black(*second, wx + x, wy + y);
        m_match = MatchRecord{bestX, bestY, wx, wy, differing};
        return 1;
    }
    return 0;
}

// The seam: for vertical joining the row of the overlap (8 rows clear of its ends) whose two stacked rows hold the
// most white pixels; otherwise the column, on a multiple of 4, with the most white pixels over the overlap.
int CAssemble::FindBlank(CRawImage* first, CRawImage* second, int vertical)
{
    // A point x, y of the first image lies at x - dx, y - dy in the second. The overlap limits
    // below are in the first image's coordinates.
    const int dx = m_match.firstX - m_match.secondX;
    const int dy = m_match.firstY - m_match.secondY;
    if (vertical) {
        const int top = std::max(0, dy);
        const int bottom = std::min(first->m_nHeight, dy + second->m_nHeight);
        const int left = std::max(0, dx), right = std::min(first->m_nWidth, dx + second->m_nWidth);
        int best = -1;
        // The middle of the overlap stands when the loop has no row to try, that is when the
        // overlap is 16 rows or less. Among equally white rows the topmost is kept.
        m_nSeam = top + (bottom - top) / 2;
        for (int y = top + kSeamMargin; y < bottom - kSeamMargin; ++y) {
            int white = 0;
            for (int x = left; x < right; ++x)
                white += !Black(*first, x, y) + !Black(*second, x - dx, y - dy);
            if (white > best) {
                best = white;
                m_nSeam = y;
            }
        }
    } else {
        const int left = std::max(0, dx);
        const int right = std::min(first->m_nWidth, dx + second->m_nWidth);
        const int top = std::max(0, dy), bottom = std::min(first->m_nHeight, dy + second->m_nHeight);
        int best = -1;
        m_nSeam = left + (right - left) / 2;
        // Starts at the first multiple of 4 that is at least 8 columns inside the overlap: left =
        // 6 gives 17 / 4 * 4 = 16. The middle column set above need not be such a multiple.
        for (int x = (left + kSeamMargin + 3) / 4 * 4; x < right - kSeamMargin; x += 4) {
            int white = 0;
            for (int y = top; y < bottom; ++y)
                white += !Black(*first, x, y) + !Black(*second, x - dx, y - dy);
            if (white > best) {
                best = white;
                m_nSeam = x;
            }
        }
    }
    return 1;
}

// The result holds both images with the second at the matched displacement: the first up to the seam, the second
// from there on; what neither covers is white.
int CAssemble::Seal(CRawImage* result, CRawImage* first, CRawImage* second, int vertical)
{
    const int dx = m_match.firstX - m_match.secondX;
    const int dy = m_match.firstY - m_match.secondY;
    // A negative displacement makes the second image stick out to the left or top, so everything
    // is shifted by -minX and -minY. Two images 1000 wide with dx = -30 give a result 1030 wide,
    // with the first starting at column 30 and the second at column 0.
    const int minX = std::min(0, dx), minY = std::min(0, dy);
    const int maxX = std::max(first->m_nWidth, dx + second->m_nWidth);
    const int maxY = std::max(first->m_nHeight, dy + second->m_nHeight);
    const int bits = first->m_nBitCount;
    CRawImage out;
    if (out.Init(maxX - minX, maxY - minY, bits, CDib::kDefaultResolution) != 1)
        return 0;
    // Bytes of 255 are white in grey and colour rows, but in 1-bit rows a set bit is black, so
    // those are left out of this fill.
    if (bits != 1)
        std::memset(out.Bits(), 255, out.BlockSize());
    if (vertical) {
        // The seam is a row of the first image, so the second is cut at m_nSeam - dy: with dy =
        // 600 and a seam at 700, its rows from 100 on land directly below the first image's row
        // 699.
        out.CopyRegionFrom(*first, tagRECT{0, 0, first->m_nWidth, m_nSeam}, -minX, -minY);
        out.CopyRegionFrom(*second, tagRECT{0, m_nSeam - dy, second->m_nWidth, second->m_nHeight}, dx - minX,
                           m_nSeam - minY);
    } else {
        out.CopyRegionFrom(*first, tagRECT{0, 0, m_nSeam, first->m_nHeight}, -minX, -minY);
        out.CopyRegionFrom(*second, tagRECT{m_nSeam - dx, 0, second->m_nWidth, second->m_nHeight}, m_nSeam - minX,
                           dy - minY);
    }
    // The join is built in a separate image, so both inputs stay whole while they are copied, even
    // if result is one of them.
    result->Copy(&out);
    return 1;
}

int CAssemble::SealBinImage(CRawImage* result, CRawImage* first, CRawImage* second, int vertical)
{
    return Seal(result, first, second, vertical);
}

int CAssemble::SealGrayImage(CRawImage*, CRawImage*, CRawImage*, int)
{
    return 1;
}

int CAssemble::SealTrueColorImage(CRawImage* result, CRawImage* first, CRawImage* second, int vertical)
{
    return Seal(result, first, second, vertical);
}

int CAssemble::ProcessImg(CRawImage* result, CRawImage* first, CRawImage* second, int vertical)
{
    if (result == nullptr || !imageops::HasPixels(first) || !imageops::HasPixels(second) ||
        first->m_nBitCount != second->m_nBitCount)
        return 0;
    const int bits = first->m_nBitCount;
    if (bits != 1 && bits != 8 && bits != 24)
        return 0;
    if (bits == 8)
        return SealGrayImage(result, first, second, vertical);
    CRawImage workFirst, workSecond;
    if (!MakeWork(*first, workFirst) || !MakeWork(*second, workSecond))
        return 0;
    // Without a match there is no displacement to work from, so the call ends before result is
    // touched.
    if (!SSDA(&workFirst, &workSecond, vertical))
        return 0;
    FindBlank(&workFirst, &workSecond, vertical);
    return bits == 1 ? SealBinImage(result, first, second, vertical)
                     : SealTrueColorImage(result, first, second, vertical);
}

int CRawImage::Assemble(CRawImage* first, CRawImage* second, int vertical)
{
    // Each call uses a new operator whose generator starts from its default seed, so the same pair
    // of images gives the same join every time.
    CAssemble op(this);
    op.ProcessImg(this, first, second, vertical);
    return 1;
}
