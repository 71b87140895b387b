/*
 * Finds straight lines in an image by scanning it strip by strip into runs of black pixels or dark
 * valleys. Each strip gets its own CConnTree: BuildConnTree fills it one scan line at a time,
 * CalTree follows its links into chains, and ChainStatics gives each chain the fit sums from which
 * positions are later computed. The chains of all strips share one list, and m_stripEnds tells
 * which tree a chain's node indexes refer to. The strips must run in order after a FreeMem,
 * because chains, strip ends and size histograms accumulate from one strip to the next. Component
 * sizes give the character size, which sets the minimum length passed to SelectLines once the
 * strips are done.
 */
#include "locate/DirLine.h"

#include "image/BitRow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

const unsigned char* RowOf(const unsigned char* data, int lineLength, int height, int row, int flip)
{
    // With flip set, rows count from the bottom: in an image of 100 rows, row 0 is read from
    // stored row 99.
    const int r = flip ? height - 1 - row : row;
    return data + static_cast<size_t>(r) * static_cast<size_t>(lineLength);
}

// Peaks of a size histogram: from bin 125 down while the bin is above 15, bins below 10 are skipped; a bin of 10 or
// more climbs down to the local peak, which is recorded (at most five, in the order found), then the scan moves
// down while the next lower bin is not larger. best is the highest peak (ties keep the earlier; it starts at 125).
void HistogramPeaks(const int* hist, std::vector<int>& peaks, int& best)
{
    peaks.clear();
    best = 125;
    int b = 125;
    while (b > 15) {
        // The scan runs from large sizes to small ones, so peaks come out in falling order of
        // size, which GetAverCharWidth relies on. With bins 60, 59, 58, 57 holding 12, 14, 20, 11,
        // the scan meets 60, climbs to 58 and records that.
        if (hist[b] < 10) {
            --b;
            continue;
        }
        while (b > 1 && hist[b - 1] > hist[b])
            --b;
        if (peaks.size() < 5)
            peaks.push_back(b);
        // The strict comparison keeps the larger size on a tie. A histogram without peaks leaves
        // best at 125, so the caller must still check the count in that bin.
        if (hist[b] > hist[best])
            best = b;
        // Sliding down the far side keeps the same peak from being recorded twice; the scan
        // resumes where the bins start to rise again.
        while (b > 1 && hist[b - 1] <= hist[b])
            --b;
        if (b <= 1)
            break;
    }
}

} // namespace

CDirLine::CDirLine()
{
    std::memset(m_widthHist, 0, sizeof(m_widthHist));
    std::memset(m_heightHist, 0, sizeof(m_heightHist));
    std::memset(m_stripEnds, 0, sizeof(m_stripEnds));
    m_params.nMaxGap = 15;
}

CDirLine::~CDirLine()
{
    FreeMem();
}

// Drops the results but keeps direction and parameters. The character sizes must return to 0 here,
// since GetAverCharWidth estimates nothing while the first one is positive.
void CDirLine::FreeMem()
{
    m_trees.clear();
    m_lines.clear();
    m_merged.clear();
    m_chains.clear();
    std::memset(m_widthHist, 0, sizeof(m_widthHist));
    std::memset(m_heightHist, 0, sizeof(m_heightHist));
    m_nCharSizeA = 0;
    m_nCharSizeB = 0;
}

int CDirLine::SetDetectParams(int direction, const ParameterStruct& parameters)
{
    m_nDirection = direction;
    m_params = parameters;
    m_bParamsSet = 1;
    return 0;
}

int CDirLine::SetDefaultDetectParams()
{
    // m_bParamsSet is left alone, so as long as it is zero BuildConnTree restores these defaults
    // for every strip.
    m_params = ParameterStruct();
    return 0;
}

namespace {

// Least-squares fit through the sums at column x; the mean (or the sum without runs) when the fit is degenerate.
double FitAt(int n, double Sx, double Sy, double Sxx, double Sxy, double x)
{
    // D and both terms of the numerator carry the opposite sign of the usual formula, which
    // cancels. Points (0,1) and (2,5) give n 2, Sx 2, Sy 6, Sxx 4, Sxy 10: D is -4, the constant
    // term -4 and the slope term -8, hence y = 1 + 2x.
    const double D = Sx * Sx - n * Sxx;
    if (std::fabs(D) > 1e-8)
        return (Sxy * Sx - Sy * Sxx + (Sx * Sy - n * Sxy) * x) / D;
    // D vanishes when all runs share one column or there are none; testing n avoids a division by
    // zero.
    return n != 0 ? Sy / n : Sy;
}

} // namespace

double CDirLine::fYofChain(const ChainStruct& c, double x)
{
    return FitAt(c.nFitRuns, c.dSx, c.dSy, c.dSxx, c.dSxy, x);
}

double CDirLine::fYofChains(const ChainsStruct& c, double x)
{
    return FitAt(c.nFitRuns, c.dSx, c.dSy, c.dSxx, c.dSxy, x);
}

// Each strip end is the running total of chains after that strip, so the first end above the index
// names the tree. With ends 10, 10, 25, chain 10 belongs to strip 2, and strip 1, which added no
// chains, is passed over.
int CDirLine::InWhichTree(int chain) const
{
    if (chain < 0)
        return -1;
    const int strips = std::min(static_cast<int>(m_trees.size()), static_cast<int>(kMaxStrips));
    for (int i = 0; i < strips; ++i)
        if (m_stripEnds[i] > chain)
            return i;
    return -1;
}

// Strips are bands of 400 lines across the scan, overlapping by 20.
int CDirLine::Detect(CRawImage& image, tagRECT rect)
{
    FreeMem();
    m_rect = rect;
    const int E = m_nDirection == 1 ? rect.bottom - rect.top : rect.right - rect.left;
    const int S = m_nDirection == 1 ? rect.top : rect.left;
    // Rounds up, so a short remainder gets its own strip. An extent of 1000 from 0 gives three
    // strips: 0 to 420, 400 to 820 and 800 to 1000.
    const int strips = (E + kStripStep - 1) / kStripStep;
    if (E <= 0 || strips <= 0 || strips > kMaxStrips)
        return -1;
    m_nStrips = strips;
    m_nChainsBefore = 0;
    for (int i = 0; i < strips; ++i) {
        const int a = S + kStripStep * i;
        const int b = S + std::min(kStripStep * i + kStripStep + kStripOverlap, E);
        tagRECT strip = m_nDirection == 1 ? tagRECT{rect.left, a, rect.right, b} : tagRECT{a, rect.top, b, rect.bottom};
        // A failing strip ends the detection; what earlier strips produced stays in the members
        // until the next FreeMem.
        if (RunStrip(image, strip, i == strips - 1) != 0)
            return -1;
    }
    return FinishDetect(image, false);
}

// Fixed character sizes replace the estimated ones, then the lines longer than a character size + 5 are selected:
// the size of this direction, or the larger of the two.
int CDirLine::FinishDetect(CRawImage& image, bool sizeOfDirection)
{
    if (m_params.nCharSizeA != 0)
        m_nCharSizeA = m_params.nCharSizeA;
    if (m_params.nCharSizeB != 0)
        m_nCharSizeB = m_params.nCharSizeB;
    // With sizes 40 and 20 the minimum length is 45 when the larger counts, but 25 for direction 0
    // when the size of the direction counts.
    const int minimumLength =
        (sizeOfDirection ? (m_nDirection == 1 ? m_nCharSizeA : m_nCharSizeB) : std::max(m_nCharSizeA, m_nCharSizeB)) +
        5;
    SelectLines(image, minimumLength, 0.8, m_params.nMaxThickness);
    return 0;
}

// Takes the number of strips from the caller and derives their height from it. The last scan
// position is end - 1 here, while the other overload goes up to the rect's far edge itself.
int CDirLine::Detect(CRawImage& image, tagRECT rect, int strips)
{
    FreeMem();
    m_rect = rect;
    if (strips <= 0)
        return -1;
    strips = std::min(strips, static_cast<int>(kMaxStrips));
    const int E = m_nDirection == 1 ? rect.bottom - rect.top : rect.right - rect.left;
    const int S = m_nDirection == 1 ? rect.top : rect.left;
    const int end = m_nDirection == 1 ? rect.bottom : rect.right;
    if (E <= 0)
        return -1;
    // An extent of 1000 in 3 strips gives a size of 334 and the strips 0 to 354, 334 to 688 and
    // 668 to 999.
    const int size = (E + strips - 1) / strips;
    m_nStrips = strips;
    m_nChainsBefore = 0;
    for (int i = 0; i < strips; ++i) {
        const int a = S + i * size;
        const int b = std::min(S + i * size + size + kStripOverlap, end - 1);
        // Rounding the size up can use up the extent early: 3 positions in 10 strips have size 1,
        // and the fourth strip would start at 3, beyond the end 2. m_nStrips then falls to the
        // number really run.
        if (b < a) {
            m_nStrips = i;
            break;
        }
        tagRECT strip = m_nDirection == 1 ? tagRECT{rect.left, a, rect.right, b} : tagRECT{a, rect.top, b, rect.bottom};
        if (RunStrip(image, strip, i == strips - 1) != 0)
            return -1;
    }
    return FinishDetect(image, true);
}

// One strip: its tree, its chains and their joins, and the character size.
int CDirLine::RunStrip(CRawImage& image, tagRECT strip, bool lastStrip)
{
    const int index = static_cast<int>(m_trees.size());
    try {
        // The tree must be in the list and m_nCurStrip must point at it before the steps below,
        // which fetch it through Tree(m_nCurStrip).
        m_trees.push_back(std::make_unique<CConnTree>());
    } catch (const std::bad_alloc&) {
        return -1;
    }
    m_nCurStrip = index;
    m_trees.back()->SetDirection(m_nDirection);
    m_nStripStartAcross = m_nDirection == 1 ? strip.top : strip.left;
    m_nStripEndAcross = m_nDirection == 1 ? strip.bottom : strip.right;
    m_bLastStrip = lastStrip;
    if (BuildConnTree(image, strip) != 0)
        return -1;
    CalTree();
    // Taken before the joins, so that it counts exactly the chains that CalTree added from this
    // tree.
    m_stripEnds[index] = static_cast<int>(m_chains.size());
    MergeChains();
    // A size fixed in the parameters for this direction makes the component search unnecessary, so
    // it is skipped.
    const int fixed = m_nDirection == 1 ? m_params.nCharSizeA : m_params.nCharSizeB;
    if (fixed == 0)
        GetAverCharWidth(lastStrip ? 1 : 0);
    // Set last, so that while a strip is processed it still holds the number of chains from the
    // strips before it.
    m_nChainsBefore = static_cast<int>(m_chains.size());
    return 0;
}

// Writes the black runs of one row between first and last, both inclusive, and returns their
// number. runs needs room for every second pixel: black at 0, 2 and 4 of the range 0 to 4 gives
// three runs.
int CDirLine::GetRowRunLength(const unsigned char* data, int lineLength, int height, int row, int first, int last,
                              LineValleyStruct* runs, int flip)
{
    const unsigned char* p = RowOf(data, lineLength, height, row, flip);
    int n = 0;
    for (int x = first; x <= last; ++x) {
        if (!bitrow::IsBlack(p, x))
            continue;
        const int start = x;
        // Leaves x on the last black pixel; the outer loop then steps over the next one, which is
        // either white or past the range.
        while (x + 1 <= last && bitrow::IsBlack(p, x + 1))
            ++x;
        LineValleyStruct& r = runs[n++];
        // The reset also clears nCoord, which is why BuildConnTree sets the coordinate only after
        // the runs are final.
        r = LineValleyStruct();
        r.nOuterStart = r.nInnerStart = start;
        r.nOuterEnd = r.nInnerEnd = x;
    }
    return n;
}

int CDirLine::GetColumnRunLength(const unsigned char* data, int lineLength, int height, int column, int first, int last,
                                 LineValleyStruct* runs, int flip)
{
    int n = 0;
    for (int y = first; y <= last; ++y) {
        // Each pixel lies in another row, so the row address, and with it the flip, is worked out
        // anew at every step.
        if (!bitrow::IsBlack(RowOf(data, lineLength, height, y, flip), column))
            continue;
        const int start = y;
        while (y + 1 <= last && bitrow::IsBlack(RowOf(data, lineLength, height, y + 1, flip), column))
            ++y;
        LineValleyStruct& r = runs[n++];
        r = LineValleyStruct();
        r.nOuterStart = r.nInnerStart = start;
        r.nOuterEnd = r.nInnerEnd = y;
    }
    return n;
}

namespace {

// Runs are merged across a gap below 4, or of 4 to 6 when both are longer than 20; fill(a, b) is told each gap.
template <typename Fill> int SmoothRuns(LineValleyStruct* runs, int count, Fill fill)
{
    if (count <= 0)
        return 0;
    // The array is compacted in place. out never passes i, so no run is overwritten before it has
    // been read.
    int out = 0;
    for (int i = 1; i < count; ++i) {
        LineValleyStruct& cur = runs[out];
        const LineValleyStruct& next = runs[i];
        // The gap is a difference of coordinates, one more than the number of white pixels: runs
        // 10 to 12 and 15 to 18 have gap 3, lose the white pixels 13 and 14 and become 10 to 18.
        const int gap = next.nOuterStart - cur.nOuterEnd;
        // cur may already be the product of earlier merges, so short pieces can grow into a long
        // run that then bridges the wider gaps.
        const bool longRuns = cur.nOuterEnd - cur.nOuterStart > 20 && next.nOuterEnd - next.nOuterStart > 20;
        if (gap < 4 || (gap <= 6 && longRuns)) {
            fill(cur.nOuterEnd + 1, next.nOuterStart - 1);
            cur.nOuterEnd = next.nOuterEnd;
            cur.nInnerEnd = next.nInnerEnd;
        } else {
            runs[++out] = next;
        }
    }
    return out + 1;
}

} // namespace

int CDirLine::RowRunLenSmooth(LineValleyStruct* runs, int count)
{
    // Only the run list changes; the image keeps its white gaps.
    return SmoothRuns(runs, count, [](int, int) {});
}

int CDirLine::ColRunLenSmooth(unsigned char* data, int lineLength, int height, int column, LineValleyStruct* runs,
                              int count, int flip)
{
    // Unlike the row version this blackens the closed gaps in the image itself. Later reads of the
    // column, such as the run following in BuildConnTree or an overlapping strip, therefore see
    // them as ink.
    return SmoothRuns(runs, count, [&](int a, int b) {
        for (int y = std::max(a, 0); y <= b && y < height; ++y)
            bitrow::SetBlack(const_cast<unsigned char*>(RowOf(data, lineLength, height, y, flip)), column);
    });
}

namespace {

int ProfileValue(const unsigned char* row, int x, int bitCount, int channel)
{
    // One-bit pixels become the grey levels 0 and 255, so that all depths share one scale. Any
    // depth other than 1 or 8 is read as three bytes per pixel, so callers must check the depth
    // first.
    if (bitCount == 1)
        return bitrow::IsBlack(row, x) ? 0 : 255;
    if (bitCount == 8)
        return row[x];
    return row[3 * x + channel];
}

} // namespace

int CDirLine::AquireHorLineData(const unsigned char* data, int lineLength, int height, int column, int first, int last,
                                unsigned char* profile, int bitCount, int channel, int flip)
{
    if (bitCount != 1 && bitCount != 8 && bitCount != 24)
        return -1;
    // The profile is indexed by image coordinate, not from zero, so it must hold at least last + 1
    // bytes. ValleyDetect reads it the same way.
    for (int y = first; y <= last; ++y)
        profile[y] = static_cast<unsigned char>(
            ProfileValue(RowOf(data, lineLength, height, y, flip), column, bitCount, channel));
    return last - first + 1;
}

int CDirLine::AquireVerLineData(const unsigned char* data, int lineLength, int height, int row, int first, int last,
                                unsigned char* profile, int bitCount, int channel, int flip)
{
    if (bitCount != 1 && bitCount != 8 && bitCount != 24)
        return -1;
    const unsigned char* p = RowOf(data, lineLength, height, row, flip);
    for (int x = first; x <= last; ++x)
        profile[x] = static_cast<unsigned char>(ProfileValue(p, x, bitCount, channel));
    return last - first + 1;
}

// Dark valleys of a grey profile: a valley opens where the profile falls more than the contrast below its left
// level and closes where it has climbed back to a third of the way from its lowest value to that level. The inner
// extent is where the profile lies a full contrast step below the background.
int CDirLine::ValleyDetect(const unsigned char* profile, int first, int last, LineValleyStruct* runs,
                           unsigned char* work, int contrast, int maxWidth)
{
    if (last < first)
        return 0;
    const int d = contrast;
    // A width of at least 1 is needed because the counter in close is compared with w after being
    // raised, and would never equal 0.
    const int w = std::max(maxWidth, 1);
    // L is the level left of the valley, M the lowest value so far, p the previous sample and s
    // the possible start. With contrast 20, width 10 and the samples 200, 200, 100, 100, 200, 200
    // from 0, the result is one valley with outer extent 1 to 5, inner extent 2 to 3, background
    // 200 and darkest level 100.
    int L = profile[first];
    int M = L;
    int p = L;
    int s = first;
    bool falling = false;
    bool inValley = false;
    int workCount = 0;
    int n = 0;
    auto close = [&](int outerEnd, bool pullIn) {
        LineValleyStruct& r = runs[n++];
        r = LineValleyStruct();
        // p is still the sample before the current one, so G is the brighter of the two shoulders.
        // The inner end is measured against G, the inner start against the left level L.
        const int G = std::max(L, p);
        r.nOuterStart = s;
        r.nOuterEnd = outerEnd;
        r.nInnerEnd = outerEnd;
        int above = 0;
        // work[k] is the sample at s + k. The walk goes back from the right shoulder to the last
        // sample that is dark enough.
        for (int k = workCount - 2; k >= 0; --k) {
            if (work[k] <= G - d) {
                r.nInnerEnd = s + k;
                break;
            }
            // Each full w bright samples on the right slope pull the outer end in by w: with w 10
            // and 25 bright samples it moves back by 20.
            if (pullIn && ++above == w) {
                r.nOuterEnd -= w;
                above = 0;
            }
        }
        r.nInnerStart = s;
        for (int k = 0; k < workCount; ++k)
            if (work[k] <= L - d) {
                r.nInnerStart = s + k;
                break;
            }
        // Pulling in can take the end past the start, so both extents are kept at one pixel or
        // more.
        r.nOuterEnd = std::max(r.nOuterEnd, r.nOuterStart);
        r.nInnerEnd = std::max(r.nInnerEnd, r.nInnerStart);
        r.nBackground = static_cast<uint8_t>(G);
        r.nDarkest = static_cast<uint8_t>(M);
    };
    for (int i = first; i <= last; ++i) {
        const int v = profile[i];
        if (inValley)
            work[workCount++] = static_cast<unsigned char>(v);
        if (falling) {
            if (v > p) {
                M = std::min(M, p);
                // The valley is confirmed only at the first rise after a fall, when its depth is
                // known. The samples since s, including the current one, are then copied into
                // work, and later ones are appended at the top of the loop.
                if (!inValley && L - p > d) {
                    workCount = 0;
                    for (int k = s; k <= i; ++k)
                        work[workCount++] = profile[k];
                    inValley = true;
                }
                falling = false;
            } else if (!inValley && i - s > w && L - v < d) {
                // A slope that has fallen less than the contrast over more than w samples is taken
                // as slowly changing background, so the start and left level move along with it.
                s = i - 1;
                L = p;
                M = v;
            }
        } else if (v < p) {
            // R lies two thirds of the way from M up to L: levels 200 and 100 give 166. A peak
            // below R is a ripple inside the valley, which stays open.
            const int R = (2 * L + M) / 3;
            if (inValley && R <= p) {
                close(i - 1, true);
                inValley = false;
                workCount = 0;
                // The peak that ends one valley is also the left shoulder of the next, so two
                // neighbouring valleys may share that pixel.
                s = i - 1;
                L = p;
                M = v;
            } else if (!inValley && R <= p) {
                s = i - 1;
                L = p;
                M = v;
            }
            falling = true;
        }
        p = v;
    }
    // No further fall can close a valley that is open at the end of the range, so it is closed
    // here, without pulling its outer end in.
    if (inValley)
        close(last, false);
    return n;
}

int CDirLine::BuildConnTree(CRawImage& image, tagRECT strip)
{
    if (!m_bParamsSet)
        SetDefaultDetectParams();
    const int bits = image.m_nBitCount;
    if (bits != 1 && bits != 8 && bits != 24)
        return -2;
    const int W = image.m_nWidth;
    const int H = image.m_nHeight;
    // Strip edges are inclusive, so right and bottom must lie below width and height; the scans
    // below do not check again.
    if (strip.left < 0 || strip.top < 0 || strip.right >= W || strip.bottom >= H || strip.right < strip.left ||
        strip.bottom < strip.top || image.Bits() == nullptr)
        return -3;
    CConnTree* tree = Tree(m_nCurStrip);
    if (tree == nullptr)
        return -1;
    tree->SetDirection(m_nDirection);
    if (!tree->Initialize(strip))
        return -1;
    unsigned char* data = image.Bits();
    const int ll = image.m_nLineLength;
    const bool vertical = m_nDirection == 1; // runs along y in image columns
    const int scanFirst = vertical ? strip.left : strip.top;
    const int scanLast = vertical ? strip.right : strip.bottom;
    const int first = vertical ? strip.top : strip.left;
    const int last = vertical ? strip.bottom : strip.right;
    const int limit = vertical ? H : W;
    std::vector<LineValleyStruct> runs;
    std::vector<unsigned char> profile;
    std::vector<unsigned char> work;
    try {
        // Sized by the whole image side rather than the strip, because the profile is indexed by
        // image coordinate.
        runs.resize(static_cast<size_t>(limit) + 2);
        profile.resize(static_cast<size_t>(limit) + 2);
        work.resize(static_cast<size_t>(limit) + 2);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Lines without runs are added too, with a count of 0, so that every column of the strip gets
    // its head.
    for (int line = scanFirst; line <= scanLast; ++line) {
        int n = 0;
        if (bits == 1) {
            if (vertical) {
                n = GetColumnRunLength(data, ll, H, line, first, last, runs.data(), 0);
                if (m_params.nRunSmooth)
                    n = ColRunLenSmooth(data, ll, H, line, runs.data(), n, 0);
            } else {
                n = GetRowRunLength(data, ll, H, line, first, last, runs.data(), 0);
                if (m_params.nRunSmooth)
                    n = RowRunLenSmooth(runs.data(), n);
            }
            // Runs cut by the strip's edge are followed to their real end; only the outer extent grows.
            auto black = [&](int along) {
                return vertical ? bitrow::IsBlack(image.Row(along), line) : bitrow::IsBlack(image.Row(line), along);
            };
            // A stroke from 380 to 450 in a strip starting at 400 keeps the inner start 400 but
            // gets the outer start 380. ChainStatics measures the inner extents, so its fit covers
            // only what lies in the strip.
            for (int i = 0; i < n; ++i) {
                LineValleyStruct& r = runs[static_cast<size_t>(i)];
                if (r.nOuterStart == first && first > 0)
                    while (r.nOuterStart > 0 && black(r.nOuterStart - 1))
                        --r.nOuterStart;
                if (r.nOuterEnd == last && last < limit - 1)
                    while (r.nOuterEnd < limit - 1 && black(r.nOuterEnd + 1))
                        ++r.nOuterEnd;
            }
        } else {
            if (vertical)
                AquireHorLineData(data, ll, H, line, first, last, profile.data(), bits, 0, 0);
            else
                AquireVerLineData(data, ll, H, line, first, last, profile.data(), bits, 0, 0);
            n = ValleyDetect(profile.data(), first, last, runs.data(), work.data() + 0, m_params.nContrast,
                             m_params.nMaxThickness);
        }
        for (int i = 0; i < n; ++i)
            runs[static_cast<size_t>(i)].nCoord = line;
        if (tree->AddNewCol(runs.data(), n, line) != 0)
            return -1;
    }
    return 0;
}

// Chains follow the links to the right while each step is one-to-one and the next run is not a long run at the
// tree's edge.
int CDirLine::CalTree()
{
    CConnTree* tree = Tree(m_nCurStrip);
    if (tree == nullptr)
        return -1;
    // Chains from here on are this strip's; earlier ones hold node indexes of other trees and must
    // not be measured against this one.
    const int first = static_cast<int>(m_chains.size());
    const tagRECT strip = tree->Strip();
    try {
        std::vector<unsigned char> inChain(static_cast<size_t>(tree->NodeCount()), 0);
        for (int c = 0; c < tree->ColumnCount(); ++c) {
            for (int r = tree->ColumnHead(c); r >= 0; r = tree->Node(r).nNext) {
                // Columns are visited in rising order, so a run not yet taken is the left end of
                // its chain.
                if (inChain[static_cast<size_t>(r)])
                    continue;
                inChain[static_cast<size_t>(r)] = 1;
                int cur = r;
                int count = 1;
                for (;;) {
                    const ConnNode& node = tree->Node(cur);
                    if (node.nRightCount != 1)
                        break;
                    const int nb = node.nRightFirst;
                    const ConnNode& next = tree->Node(nb);
                    // The link must be one-to-one from both sides. Where two runs join into one,
                    // the joined run has two left neighbours, so both chains stop before it and it
                    // starts a chain of its own.
                    if (next.nLeftCount != 1 || next.nLeftFirst != cur || inChain[static_cast<size_t>(nb)])
                        break;
                    const LineValleyStruct& run = next.run;
                    if (run.nInnerEnd - run.nInnerStart > 99 &&
                        (run.nInnerStart == strip.left || run.nInnerEnd == strip.right))
                        break;
                    cur = nb;
                    inChain[static_cast<size_t>(nb)] = 1;
                    ++count;
                }
                // With the filter on, a chain of 5 or more runs stays, one of 3 or 4 only if it
                // touches something at either end, and shorter ones go. Runs of a dropped chain
                // remain marked and are not tried again.
                const bool keep =
                    m_params.nChainFilter == 0 ||
                    (count > 2 && (count > 4 || tree->Node(r).nLeftCount > 0 || tree->Node(cur).nRightCount > 0));
                if (!keep)
                    continue;
                if (m_chains.size() == m_chains.capacity())
                    m_chains.reserve(m_chains.empty() ? 5000 : m_chains.size() + 3000);
                ChainStruct chain;
                chain.nHead = r;
                chain.nTail = cur;
                chain.nRuns = count;
                m_chains.push_back(chain);
            }
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (size_t i = static_cast<size_t>(first); i < m_chains.size(); ++i)
        if (ChainStatics(m_chains[i]) != 0)
            return -1;
    return 0;
}

// Measures one chain: its fit over the thin inner runs, its thickness and straightness; flags its end runs and the
// runs crossed by something thicker than the line, and marks wavy chains.
int CDirLine::ChainStatics(ChainStruct& chain)
{
    CConnTree* tree = Tree(m_nCurStrip);
    if (tree == nullptr || !tree->ValidNode(chain.nHead))
        return -1;
    const int n = chain.nRuns;
    std::vector<int32_t> own;
    std::vector<int32_t>* buffer = &m_statScratch;
    try {
        // Chains up to kStatRuns long share one scratch buffer, which saves an allocation per
        // chain; longer ones get their own. Either holds three arrays of n values back to back.
        if (n > kStatRuns) {
            own.resize(static_cast<size_t>(n) * 3);
            buffer = &own;
        } else if (m_statScratch.size() < static_cast<size_t>(kStatRuns) * 3) {
            m_statScratch.resize(static_cast<size_t>(kStatRuns) * 3);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    int32_t* X = buffer->data();
    int32_t* Sv = X + n;
    int32_t* Ev = Sv + n;
    std::vector<int> nodes;
    nodes.reserve(static_cast<size_t>(n));
    int node = chain.nHead;
    for (int i = 0; i < n && node >= 0; ++i) {
        const LineValleyStruct& r = tree->Node(node).run;
        X[i] = RunCoord(r);
        Sv[i] = r.nInnerStart;
        Ev[i] = r.nInnerEnd;
        nodes.push_back(node);
        // Following only the first right neighbour is enough, since CalTree continues a chain only
        // where there is exactly one.
        node = i + 1 < n ? tree->Node(node).nRightFirst : -1;
    }
    const int T = m_params.nMaxThickness;
    double m0 = 0.0;
    int thin = 0;
    for (int i = 0; i < n; ++i) {
        const int t = Ev[i] - Sv[i] + 1;
        if (t < T) {
            m0 += t;
            ++thin;
        }
    }
    // First estimate of the thickness, from runs below the limit so that crossings do not inflate
    // it; 3 stands in when no run is that thin.
    m0 = thin > 0 ? m0 / thin : 3.0;
    int k = 0;
    double St = 0, Sx = 0, Sxx = 0, Ss = 0, Se = 0, Sxs = 0, Sxe = 0;
    // The two end runs stay out of the fit. A chain of three runs thus has at most one run to fit,
    // and FitAt falls back to the mean.
    for (int i = 1; i + 1 < n; ++i) {
        const int t = Ev[i] - Sv[i] + 1;
        // With a first estimate of 3, a run of 6 still counts and one of 7 does not.
        if (t > 2.0 * m0)
            continue;
        ++k;
        St += t;
        Sx += X[i];
        Sxx += static_cast<double>(X[i]) * X[i];
        Ss += Sv[i];
        Se += Ev[i];
        Sxs += static_cast<double>(X[i]) * Sv[i];
        Sxe += static_cast<double>(X[i]) * Ev[i];
    }
    chain.nFitRuns = k;
    chain.dSx = Sx;
    // Averaging the sums of starts and ends fits the centre line: a run from 10 to 13 counts as
    // 11.5.
    chain.dSy = (Ss + Se) / 2.0;
    chain.dSxx = Sxx;
    chain.dSxy = (Sxs + Sxe) / 2.0;
    const double m1 = k > 0 ? St / k : m0;
    chain.nFirstCol = X[0];
    chain.nLastCol = X[n - 1];
    chain.nFirstY = static_cast<int>(fYofChain(chain, chain.nFirstCol));
    chain.nLastY = static_cast<int>(fYofChain(chain, chain.nLastCol));
    // X was filled before the flags go in, and RunCoord masks them, so the coordinates stay
    // readable.
    tree->Node(nodes.front()).run.nCoord |= static_cast<int32_t>(kRunFlagBits);
    tree->Node(nodes.back()).run.nCoord |= static_cast<int32_t>(kRunFlagBits);
    // The centre in axes turned by 45 degrees, u = x + y and v = y - x. A level line has no spread
    // in y, which would leave a correlation of x and y undefined, while u and v both vary along it
    // and give 1.
    const double mx = k > 0 ? (Sx + chain.dSy) / k : 0.0;
    const double my = k > 0 ? (chain.dSy - Sx) / k : 0.0;
    double Suu = 0, Suv = 0, Svv = 0, St2 = 0, dev = 0;
    int k2 = 0;
    for (int i = 1; i + 1 < n; ++i) {
        const int t = Ev[i] - Sv[i] + 1;
        // With a mean thickness of 4, a run of 7 is flagged as a crossing and left out of the
        // measures below, while one of 6 stays.
        if (t > 1.5 * m1) {
            tree->Node(nodes[static_cast<size_t>(i)]).run.nCoord |= static_cast<int32_t>(kRunFlagBits);
            continue;
        }
        ++k2;
        const int q = (Sv[i] + Ev[i]) / 2;
        const double u = X[i] + q - mx;
        const double v = q - X[i] - my;
        Suu += u * u;
        Suv += u * v;
        Svv += v * v;
        St2 += t;
        if (n < 50)
            dev += std::fabs(q - fYofChain(chain, X[i]));
    }
    // Marks a mean deviation above 1.5 pixels from the fit, for example more than 15 in total over
    // 10 runs. Chains of 50 runs or more add no deviation and are not marked.
    if (1.5 * k2 < dev)
        chain.nLeft = chain.nRight = -2;
    chain.dThick = k2 > 0 ? St2 / k2 : m1;
    // A line at 45 degrees has no spread along one of the turned axes; it is set to 1 here, which
    // also avoids dividing by zero.
    if (n < 9 || Suu < 1e-7 || Svv < 1e-7) {
        chain.dStraight = 1.0;
        if (n < 9)
            return 0;
    } else {
        chain.dStraight = std::fabs(Suv) / std::sqrt(Suu * Svv);
    }
    // Thickness is measured along the scan line, where a slanted line looks thicker than it is
    // across. The cosine corrects this: 10 at 60 degrees becomes 5.
    if (chain.dThick >= 8.0) {
        const double angle = GetAngle(tagPOINT{chain.nFirstCol, chain.nFirstY}, tagPOINT{chain.nLastCol, chain.nLastY});
        chain.dThick *= std::cos(angle);
    }
    return 0;
}

// The character size from the component sizes of the strips seen so far.
int CDirLine::GetAverCharWidth(int lastStrip)
{
    // Once a size is set, later strips neither search components nor add to the histograms.
    if (m_nCharSizeA > 0)
        return 0;
    CConnTree* tree = Tree(m_nCurStrip);
    if (tree != nullptr && tree->GetAllConnComps() == 0) {
        for (const ConnComponentStruct& c : tree->Components()) {
            // Bounds are inclusive, so these are one less than the size in pixels. Values up to 15
            // are not counted, matching the bin where the peak scan stops.
            const int w = c.nMaxCol - c.nMinCol;
            const int h = c.nMaxEnd - c.nMinStart;
            if (w < kHistBins && h < kHistBins && w >= 0 && h >= 0) {
                if (w > 15)
                    ++m_widthHist[w];
                if (h > 15)
                    ++m_heightHist[h];
            }
        }
    }
    std::vector<int> widthPeaks;
    std::vector<int> heightPeaks;
    int bestW = 125;
    int bestH = 125;
    HistogramPeaks(m_widthHist, widthPeaks, bestW);
    HistogramPeaks(m_heightHist, heightPeaks, bestH);
    // An early decision needs at least the third strip and 16 components in both best bins;
    // otherwise the counting goes on to the last strip.
    if (m_nCurStrip >= 2 && m_widthHist[bestW] >= 16 && m_heightHist[bestH] >= 16) {
        // Peaks come largest first, so this picks the largest size with more than a third of the
        // best count. If bin 30 holds 60 and the peak at 80 holds 25, the result is 80.
        auto firstAbove = [](const int* hist, const std::vector<int>& peaks, int best) {
            for (int p : peaks)
                if (hist[p] > hist[best] / 3)
                    return p;
            return best;
        };
        m_nCharSizeA = firstAbove(m_widthHist, widthPeaks, bestW);
        m_nCharSizeB = firstAbove(m_heightHist, heightPeaks, bestH);
    } else if (lastStrip) {
        auto around = [](const int* hist, int best) {
            int sum = 0;
            for (int b = std::max(best - 2, 0); b <= std::min(best + 2, kHistBins - 1); ++b)
                sum += hist[b];
            return sum;
        };
        // On the last strip a weaker peak will do if the five bins around it hold more than 30
        // components in both directions; failing that, fixed sizes are used.
        if (around(m_widthHist, bestW) > 30 && around(m_heightHist, bestH) > 30) {
            m_nCharSizeA = bestW;
            m_nCharSizeB = bestH;
        } else {
            m_nCharSizeA = 40;
            m_nCharSizeB = 20;
        }
    }
    return 0;
}

// Builds one tree over the whole rect and hands it to the caller with its components filled, or
// returns null on failure. Results of an earlier Detect are lost, as the tree list is cleared for
// the purpose.
std::unique_ptr<CConnTree> CDirLine::GetAllConnComps(CRawImage& image, tagRECT rect)
{
    const int savedDirection = m_nDirection;
    FreeMem();
    // Direction 1 makes the component bounds read left, top, right, bottom. The caller's direction
    // is put back on every return path.
    m_nDirection = 1;
    try {
        m_trees.push_back(std::make_unique<CConnTree>());
    } catch (const std::bad_alloc&) {
        m_nDirection = savedDirection;
        return nullptr;
    }
    m_nCurStrip = 0;
    const int built = BuildConnTree(image, rect);
    m_nDirection = savedDirection;
    // Ownership is moved out before the list is cleared, which would otherwise destroy the tree.
    std::unique_ptr<CConnTree> tree = std::move(m_trees.front());
    m_trees.clear();
    if (built != 0 || tree->GetAllConnComps() != 0)
        return nullptr;
    return tree;
}
