/*
 * Searches an ultraviolet picture for small thin strokes in two ways and keeps the places where
 * both agree. IsExistFibre installs a parameter row, cuts the margins off both pictures, takes one
 * list of boxes from the bright pixels and another from a Canny edge map, and pairs the lists by
 * overlap. The shape tests use the thresholds ApplySet has stored in the members, so the set has
 * to be installed before they run. Paired boxes are moved back to full picture coordinates, merged
 * and stored in m_lstFibres, which GetFibrePos reads.
 */
#include "classify/UVFibre.h"

#include "image/BitRow.h"
#include "ipservice/CannyPLV.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace libIDCardQuelby {

namespace {

// Taking these off leaves W - 40 by H - 120 pixels, which is why IsExistFibre asks for at least 41
// x 121.
constexpr int kMarginX = 20, kMarginTop = 100, kMarginBottom = 20;

struct ParameterSet
{
    int minCount, cannyLow, cannyHigh, maxInnerWidth, printThreshold;
    float brightFactor, maxDensity;
};
// ApplySet reads row set - 1. The first row repeats the member defaults of the class, so a change
// to it belongs in both places.
constexpr ParameterSet kSets[2] = {{2, 62, 78, 6, 120, 1.7f, 8.52f}, {3, 160, 200, 15, 55, 1.5f, 9.38f}};

int Diagonal(int w, int h)
{
    return static_cast<int>(std::sqrt(double(w) * w + double(h) * h));
}

bool FibreSize(const tagRECT& r)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int d = Diagonal(w, h);
    // The diagonal is cut to a whole number: 14 x 14 gives 19 and passes, 13 x 13 gives 18 and
    // fails. GetCCFromVChannel relies on the lower limit when it divides by the diagonal.
    return d >= 19 && d <= 114 && w > 5 && h > 5;
}

// The pixels of the middle scan of an 8-bit piece: the middle column top to bottom when the piece is wider than
// high, else the middle row left to right.
std::vector<unsigned char> MiddleScan(const CRawImage& piece, bool& alongColumn)
{
    std::vector<unsigned char> scan;
    const int w = piece.m_nWidth, h = piece.m_nHeight;
    // The scan follows the shorter side, so that it cuts across a stroke instead of running along
    // it. A square piece takes the row.
    alongColumn = w > h;
    if (alongColumn) {
        for (int y = 0; y < h; ++y)
            scan.push_back(piece.Row(y)[w / 2]);
    } else {
        const unsigned char* row = piece.Row(h / 2);
        scan.assign(row, row + w);
    }
    return scan;
}

// The 8-bit grey form of a picture (24-bit made grey, 1-bit widened); false when there is none.
bool ToGrey(CRawImage& image)
{
    if (image.m_nBitCount == 24)
        image.TrueColorToGray(nullptr, -1);
    else if (image.m_nBitCount == 1)
        image.BinToGray(nullptr);
    return image.m_nBitCount == 8 && !image.IsEmpty();
}

// Component boxes of the black pixels of a 1-bit picture.
std::vector<tagRECT> Components(CRawImage& binary)
{
    int count = 0;
    // Without a buffer this call serves only to get the count; the second call fills the boxes.
    binary.GetConnectedComponent(1, nullptr, count);
    std::vector<tagRECT> boxes(static_cast<size_t>(std::max(count, 0)));
    if (boxes.empty())
        return boxes;
    if (binary.GetConnectedComponent(1, boxes.data(), count) != 1)
        return {};
    boxes.resize(static_cast<size_t>(count));
    return boxes;
}

CRawImage Piece(CRawImage& image, tagRECT box)
{
    CRawImage piece;
    // The box is a local copy, so the caller's stays as it was. A refused box gives an empty
    // piece, which the shape tests reject.
    if (ClipToImage(box, image.m_nWidth, image.m_nHeight))
        image.Crop(&piece, box);
    return piece;
}

bool Overlapping(const tagRECT& a, const tagRECT& b)
{
    // The comparisons are strict, so boxes that only share an edge stay apart.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

tagRECT Union(const tagRECT& a, const tagRECT& b)
{
    return tagRECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

// Merges overlapping boxes until none overlap, so that one fibre found by several pairs counts once.
void MergeOverlapping(std::vector<tagRECT>& boxes)
{
    // The search restarts after each merge because the larger box may now reach one already
    // passed. With spans 0-10, 20-30 and 5-25, the first joins the third to give 0-25, and only
    // then meets the second. Each merge removes a box, so the loop ends.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < boxes.size() && !merged; ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                if (Overlapping(boxes[i], boxes[j])) {
                    boxes[i] = Union(boxes[i], boxes[j]);
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
}

} // namespace

CUVFibre::CUVFibre()
{
    ApplySet(1);
    // ApplySet has just raised this flag; lowering it lets the first InitParameters call still
    // choose a set.
    m_bParametersChosen = false;
}

bool CUVFibre::ApplySet(int set)
{
    if (set != 1 && set != 2)
        return false;
    const ParameterSet& p = kSets[set - 1];
    m_nMinCount = p.minCount;
    m_nCannyLow = p.cannyLow;
    m_nCannyHigh = p.cannyHigh;
    m_nMaxInnerWidth = p.maxInnerWidth;
    m_nPrintThreshold = p.printThreshold;
    m_fBrightFactor = p.brightFactor;
    m_fMaxDensity = p.maxDensity;
    m_bParametersChosen = true;
    return true;
}

int CUVFibre::InitParameters(int set)
{
    // IsExistFibre also goes through ApplySet, so after a search with a valid set this call no
    // longer changes anything.
    if (m_bParametersChosen)
        return 1;
    return ApplySet(set) ? 1 : 0;
}

void CUVFibre::GetFibrePos(int index, int& left, int& top, int& right, int& bottom) const
{
    if (index < 0 || index >= FibreCount())
        return;
    const tagRECT& r = *std::next(m_lstFibres.begin(), index);
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
}

// Bright thin structures of the colour-value channel (each pixel's largest component) above a threshold set by the
// mean value; boxes are in the picture's coordinates.
void CUVFibre::GetCCFromVChannel(CRawImage uv, std::vector<tagRECT>& boxes, int set)
{
    boxes.clear();
    if (uv.IsEmpty() || (uv.m_nBitCount != 24 && uv.m_nBitCount != 8))
        return;
    const int w = uv.m_nWidth, h = uv.m_nHeight;
    CRawImage value;
    value.Init(w, h, 8, uv.m_nResolutionX > 0 ? uv.m_nResolutionX : CDib::kDefaultResolution);
    // A 32-bit sum could overflow at about 8.4 million pixels of value 255.
    int64_t sum = 0;
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = uv.Row(y);
        unsigned char* dst = value.Row(y);
        for (int x = 0; x < w; ++x) {
            dst[x] = uv.m_nBitCount == 24 ? std::max({src[3 * x], src[3 * x + 1], src[3 * x + 2]}) : src[x];
            sum += dst[x];
        }
    }
    // With factor 1.7 a mean of 50 gives a threshold of about 85. A mean of 150 would give about
    // 255, which no pixel could exceed, so the cap of 240 keeps the brightest ones.
    const int t = std::min(240, static_cast<int>(static_cast<float>(sum) * m_fBrightFactor / (float(w) * h)));
    for (int y = 0; y < h; ++y) {
        unsigned char* row = value.Row(y);
        for (int x = 0; x < w; ++x)
            if (row[x] < t)
                row[x] = 0;
    }
    if (value.GrayToBinary(nullptr, 6) != 1 || value.m_nBitCount != 1)
        return;
    // Components and CountBlack work on black pixels, so the bright structures are turned black
    // first.
    value.Invert(nullptr, tagRECT{0, 0, w, h});
    CRawImage grey;
    if (set == 2) {
        // The filter accepts only 8-bit pieces, while CountBlack needs the 1-bit rows, so both
        // forms are kept.
        grey = value;
        grey.BinToGray(nullptr);
    }
    for (const tagRECT& box : Components(value)) {
        if (!FibreSize(box))
            continue;
        int black = 0;
        for (int y = box.top; y < box.bottom; ++y)
            black += bitrow::CountBlack(value.Row(y), box.left, box.right);
        const int d = Diagonal(box.right - box.left, box.bottom - box.top);
        // This drops solid blobs. For a 30 x 40 box the diagonal is 50, so under set 1 420 black
        // pixels give 8.4 and pass, while 430 give 8.6 and are rejected.
        if (static_cast<float>(black) / static_cast<float>(d) >= m_fMaxDensity)
            continue;
        if (set == 2 && !FilterCCFromVChannel(Piece(grey, box), box))
            continue;
        boxes.push_back(box);
    }
}

// One short black run across the piece's long side, and not mostly black.
bool CUVFibre::FilterCCFromVChannel(CRawImage piece, tagRECT /*box*/)
{
    if (piece.IsEmpty() || piece.m_nBitCount != 8)
        return false;
    bool alongColumn = false;
    const std::vector<unsigned char> scan = MiddleScan(piece, alongColumn);
    int runs = 0, runLength = 0, current = 0, black = 0;
    // One step past the end closes a run that reaches the last pixel.
    for (size_t i = 0; i <= scan.size(); ++i) {
        const bool isBlack = i < scan.size() && scan[i] == 0;
        if (isBlack) {
            ++current;
            ++black;
        } else if (current > 0) {
            ++runs;
            runLength = current;
            current = 0;
        }
    }
    const int maxRun = alongColumn ? 10 : 11;
    return runs == 1 && runLength <= maxRun && runLength > 2 &&
           (scan.empty() ? 100 : black * 100 / static_cast<int>(scan.size())) < 90;
}

// The middle scan of an edge piece crosses exactly one closed pair of edges with a narrow white gap between.
bool CUVFibre::IsAvailableRect(CRawImage piece)
{
    if (piece.IsEmpty() || piece.m_nBitCount != 8)
        return false;
    bool alongColumn = false;
    const std::vector<unsigned char> scan = MiddleScan(piece, alongColumn);
    std::vector<int> closed;
    int white = 0, whiteTotal = 0;
    const size_t n = scan.size();
    for (size_t i = 0; i < n; ++i) {
        if (scan[i] != 0) {
            ++white;
            ++whiteTotal;
            continue;
        }
        // Each black pixel records the white count since the previous one, so a black neighbour
        // records 0. White, white, black, three white, black, three white gives 2 and 3: two
        // entries with an inner gap of 3. A black last pixel right after another black one is not
        // recorded.
        if (!(i == n - 1 && i > 0 && scan[i - 1] == 0))
            closed.push_back(white);
        white = 0;
    }
    if (closed.size() != 2 || n == 0)
        return false;
    const int inner = closed[1];
    // Set 1 accepts gaps of 1 to 5 pixels, set 2 gaps of 1 to 14.
    return inner >= 1 && inner <= m_nMaxInnerWidth - 1 && whiteTotal * 100 > 62 * static_cast<int>(n);
}

// Edge pixels per unit of diagonal: a thin stroke has two edges along its length.
bool CUVFibre::DiagonalDensity(CRawImage piece)
{
    if (piece.IsEmpty() || piece.m_nBitCount != 8)
        return false;
    int black = 0;
    for (int y = 0; y < piece.m_nHeight; ++y) {
        const unsigned char* row = piece.Row(y);
        black += static_cast<int>(std::count(row, row + piece.m_nWidth, 0));
    }
    const int d = Diagonal(piece.m_nWidth, piece.m_nHeight);
    if (d <= 0)
        return false;
    // With a diagonal of 50, 100 edge pixels give 2.0 and pass, while 150 give 3.0 and fail.
    const double ratio = double(black) / d;
    return ratio >= 1.8 && ratio <= 2.95;
}

// At most 20 print pixels of the second picture inside the box.
bool CUVFibre::TextCheck(CRawImage visibleGrey, tagRECT box)
{
    // With nothing to compare against, the box is not rejected.
    if (visibleGrey.IsEmpty() || visibleGrey.m_nBitCount != 8 ||
        !ClipToImage(box, visibleGrey.m_nWidth, visibleGrey.m_nHeight))
        return true;
    int dark = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        const unsigned char* row = visibleGrey.Row(y);
        for (int x = box.left; x < box.right; ++x)
            dark += row[x] < m_nPrintThreshold ? 1 : 0;
    }
    return dark <= 20;
}

int CUVFibre::IsExistFibre(CRawImage uvImage, CRawImage visibleImage, int parameterSet)
{
    // Cleared before any check, so that an early return leaves no boxes from the previous search.
    m_lstFibres.clear();
    if (!ApplySet(parameterSet))
        return -2;
    const int W = uvImage.m_nWidth, H = uvImage.m_nHeight;
    if (uvImage.IsEmpty() || visibleImage.IsEmpty() || W < 41 || H < 121 || visibleImage.m_nWidth != W ||
        visibleImage.m_nHeight != H || uvImage.m_nBitCount == 1 || visibleImage.m_nBitCount == 1)
        return 0;
    const tagRECT work{kMarginX, kMarginTop, W - kMarginX, H - kMarginBottom};
    CRawImage uvCut, visCut;
    uvImage.Crop(&uvCut, work);
    visibleImage.Crop(&visCut, work);
    if (uvCut.IsEmpty() || visCut.IsEmpty() || !ToGrey(visCut))
        return 0;

    std::vector<tagRECT> bright;
    GetCCFromVChannel(uvCut, bright, parameterSet);

    CRawImage uvGrey = uvCut;
    if (!ToGrey(uvGrey))
        return 0;
    CRawImage edges;
    Canny_PLV canny(m_nCannyLow, m_nCannyHigh, 3, false);
    if (canny.Process(&uvGrey, edges) != 1 || edges.m_nBitCount != 8)
        return 0;
    edges.Invert(nullptr, tagRECT{0, 0, edges.m_nWidth, edges.m_nHeight});
    // The shape tests read this 8-bit copy, taken before the edges become 1-bit for the component
    // search and, in set 2, are closed.
    CRawImage edgeGrey = edges;
    edges.GrayToBinary(nullptr, 6);
    if (edges.m_nBitCount != 1)
        return 0;
    if (parameterSet == 2)
        edges.binClose(nullptr, 3, 1);

    std::vector<tagRECT> edgeBoxes;
    for (const tagRECT& box : Components(edges))
        if (FibreSize(box) && IsAvailableRect(Piece(edgeGrey, box)) && DiagonalDensity(Piece(edgeGrey, box)) &&
            TextCheck(visCut, box))
            edgeBoxes.push_back(box);
    std::vector<tagRECT> confirmed;
    // Set 2 boxes have already passed FilterCCFromVChannel, so only set 1 puts them through the
    // edge tests.
    for (const tagRECT& box : bright)
        if (parameterSet == 2 || (IsAvailableRect(Piece(edgeGrey, box)) && DiagonalDensity(Piece(edgeGrey, box))))
            confirmed.push_back(box);

    std::vector<tagRECT> found;
    for (const tagRECT& a : edgeBoxes)
        for (const tagRECT& b : confirmed) {
            const int wa = a.right - a.left, ha = a.bottom - a.top, wb = b.right - b.left, hb = b.bottom - b.top;
            // The overlap is the sum of the widths less the width of the union: spans 0-20 and
            // 15-30 give 20 + 15 - 30 = 5. A gap between the boxes makes it negative.
            const int ox = wa + wb - (std::max(a.right, b.right) - std::min(a.left, b.left));
            const int oy = ha + hb - (std::max(a.bottom, b.bottom) - std::min(a.top, b.top));
            const int64_t required =
                parameterSet == 2 ? static_cast<int64_t>(0.3 * std::min(int64_t(wa) * ha, int64_t(wb) * hb)) : 0;
            // Two negative overlaps multiply to a positive number, so one of them must also be
            // positive. In set 2 boxes of 400 and 900 pixels need more than 120 in common.
            if (int64_t(ox) * oy > required && (ox > 0 || oy > 0)) {
                tagRECT u = Union(a, b);
                u.left += kMarginX;
                u.right += kMarginX;
                u.top += kMarginTop;
                u.bottom += kMarginTop;
                found.push_back(u);
            }
        }
    // Merging comes before the count, since one fibre may appear in several pairs and would
    // otherwise reach the minimum alone.
    MergeOverlapping(found);
    if (static_cast<int>(found.size()) < m_nMinCount)
        return 0;
    m_lstFibres.assign(found.begin(), found.end());
    return static_cast<int>(m_lstFibres.size());
}

} // namespace libIDCardQuelby
