/*
 * Finds the long straight lines of a form image, measures its skew and erases the lines. A
 * horizontal and a vertical detector fill two line lists; collinear pieces in them are joined, and
 * a length-weighted mean angle gives the skew and marks slanted lines. For segment erasing, the
 * lists are put end to end, cut at their crossings into segment records, and those records drive
 * the erasing. Detection has to come first: the other steps read the two lists, the stored image
 * pointer and the state flags it leaves behind.
 */
#include "locate/FrameLine.h"

#include "image/BitRow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace {

constexpr double kDeg2 = 0.03490658503888889;
constexpr double kDeg5 = 0.08726646259722222;
constexpr double kDeg10 = 0.17453292519444444;

// Black pixels (set bits) of each byte value.
constexpr std::array<unsigned char, 256> MakeLut()
{
    std::array<unsigned char, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int n = 0;
        for (int b = v; b != 0; b >>= 1)
            n += b & 1;
        t[static_cast<size_t>(v)] = static_cast<unsigned char>(n);
    }
    return t;
}
constexpr std::array<unsigned char, 256> lut = MakeLut();
// Pixels from position k of a byte to its end, and pixels before position k.
constexpr unsigned char lz[8] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
constexpr unsigned char rz[8] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

// Set bits of [a, b) of a row given by its bytes (byte(i) may combine several rows).
template <typename Byte> int CountRange(Byte byte, int a, int b)
{
    if (a >= b)
        return 0;
    // Example: a = 3, b = 13 gives first = 0, last = 1 and tail = 5. Byte 0 is masked with 0x1F
    // (pixels 3 to 7) and byte 1 with 0xF8 (pixels 8 to 12), ten pixels in all. The leftmost pixel
    // is the highest bit.
    const int first = a >> 3;
    const int last = (b - 1) >> 3;
    const int tail = ((b - 1) & 7) + 1; // pixels of the last byte inside the range
    const unsigned char tailMask = tail == 8 ? 0xFF : rz[tail];
    // Within a single byte both masks must apply at once; the general path below would count that
    // byte twice.
    if (first == last)
        return lut[byte(first) & lz[a & 7] & tailMask];
    int n = lut[byte(first) & lz[a & 7]];
    for (int i = first + 1; i < last; ++i)
        n += lut[byte(i)];
    n += lut[byte(last) & tailMask];
    return n;
}

int LineLength(const FormLineStruct& line)
{
    return CFrameLine::GetDistance(line.ptStart, line.ptEnd);
}

// Angles about kDirLinePi apart describe the same undirected line, so they count as close too:
// 0.01 and 3.13 differ by 3.12, which is within 0.022 of pi and passes with kDeg2.
bool AngleClose(double a, double b, double tolerance)
{
    const double d = std::fabs(a - b);
    return d < tolerance || std::fabs(d - kDirLinePi) < tolerance;
}

} // namespace

CFrameLine::CFrameLine() = default;

CFrameLine::~CFrameLine() = default;

// Fills the parameters with fixed values. SetImageInfo calls this every time, so a value put into
// m_params before that call is overwritten.
void CFrameLine::GetParamsFromINIFile()
{
    m_params.nContrast = 30;
    m_params.nCharSizeB = 0;
    m_params.nCharSizeA = 0;
    m_params.nMaxThickness = 14;
    m_params.nChainFilter = 0;
    m_params.nRunSmooth = 1;
    m_params.nKeepSlant = 1;
    m_params.nMaxGap = 5;
}

// Without a stored image, width and height keep the caller's values, but the parameters are still
// handed to both detectors. Setting m_bParamsSet is what lets the DetectFrame overload without
// arguments run.
int CFrameLine::SetImageInfo(int& width, int& height)
{
    if (m_pImage != nullptr) {
        width = m_pImage->m_nWidth;
        height = m_pImage->m_nHeight;
    }
    GetParamsFromINIFile();
    m_hor.SetDetectParams(1, m_params);
    m_ver.SetDetectParams(0, m_params);
    m_bParamsSet = 1;
    return 0;
}

// Both detectors over the stored image. Run smoothing writes the ink it bridges into the image it reads, so with
// smoothing on a 1-bit image they read a copy; the vertical detector sees what the horizontal one bridged.
int CFrameLine::RunDetectors()
{
    CRawImage* source = m_pImage;
    if (m_params.nRunSmooth != 0 && m_pImage->m_nBitCount == 1) {
        // Copy reports success with 1, unlike the methods here that return 0.
        if (m_work.Copy(m_pImage) != 1)
            return -1;
        source = &m_work;
    }
    if (m_hor.Detect(*source, m_rect) != 0)
        return -1;
    if (m_ver.Detect(*source, m_rect) != 0)
        return -1;
    return 0;
}

// Unusable input is turned away before any state changes, so an earlier result survives. After
// that m_bDetected stays 0 until the end, and a failed run leaves GetLines returning -1. Only the
// pointer to the image is stored, so the image must outlive later calls such as EraseLine.
int CFrameLine::DetectFrame(CRawImage* image, tagRECT rect)
{
    if (image == nullptr || image->IsEmpty() || image->Rows() == nullptr || image->Bits() == nullptr)
        return -1;
    m_bDetected = 0;
    m_pImage = image;
    m_rect = rect;
    int width = 0;
    int height = 0;
    SetImageInfo(width, height);
    if (RunDetectors() != 0)
        return -1;
    // The skew is measured twice because merging changes the lines and their lengths, which are
    // the weights of the mean. The second pass therefore refreshes the skew and the slant marks
    // from the merged lists and does not merge again.
    for (int pass = 0; pass < 2; ++pass) {
        const double skew = GetAverSkewAngle();
        if (m_params.nKeepSlant == 0) {
            m_hor.DeleteSlantLine(skew);
            m_ver.DeleteSlantLine(skew);
        }
        if (pass == 0) {
            const int A = m_hor.CharSizeA();
            // The merge distance is the larger of the two character sizes, for example 30 for
            // sizes 20 and 30. When CharSizeA is 0 it is 50, whatever CharSizeB holds.
            MergeFrameLine(A != 0 ? std::max(A, m_hor.CharSizeB()) : 50);
        }
    }
    m_bDetected = 1;
    return 0;
}

int CFrameLine::DetectFrame()
{
    if (!m_bParamsSet)
        return -1;
    return DetectFrame(m_pImage, m_rect);
}

// Length-weighted mean angle of the lines near the mean direction; vertical lines join in when there are fewer
// than 20 horizontal ones.
double CFrameLine::SkewFrom(bool filtered)
{
    // Two rounds keep outliers from pulling the mean. Example: horizontal lines of length 300 at
    // 0.02, 100 at 0.06 and 50 at 0.15 give m1 = 19.5 / 450 = 0.043. The third is more than kDeg5
    // from that and drops out, so the skew becomes 12 / 400 = 0.03.
    m_dSkew = 0.0;
    std::vector<FormLineStruct>& hor = m_hor.Lines();
    std::vector<FormLineStruct>& ver = m_ver.Lines();
    // With no horizontal line the skew is 0 even if vertical lines exist, and the slant marks keep
    // their old values.
    if (hor.empty()) {
        m_bSkewComputed = 1;
        return 0.0;
    }
    const int W = m_pImage != nullptr ? m_pImage->m_nWidth : 0;
    const int H = m_pImage != nullptr ? m_pImage->m_nHeight : 0;
    // The filtered variant trusts a line only if its quality is above 0.9 and it spans more than
    // three quarters of the image width, or half the height for a vertical one.
    auto horOk = [&](const FormLineStruct& l) { return !filtered || (l.dQuality > 0.9 && LineLength(l) > 0.75 * W); };
    auto verOk = [&](const FormLineStruct& l) { return !filtered || (l.dQuality > 0.9 && LineLength(l) > 0.5 * H); };
    double W1 = 0;
    double S1 = 0;
    for (const FormLineStruct& l : hor)
        if (horOk(l) && std::fabs(l.dAngle) < kDeg10) {
            W1 += LineLength(l);
            S1 += LineLength(l) * l.dAngle;
        }
    const double m1 = W1 > 0 ? S1 / W1 : 0.0;
    double weight = 0;
    double sum = 0;
    for (const FormLineStruct& l : hor)
        if (horOk(l) && std::fabs(l.dAngle - m1) < kDeg5) {
            weight += LineLength(l);
            sum += LineLength(l) * l.dAngle;
        }
    if (hor.size() < 20) {
        double W2 = 0;
        double S2 = 0;
        // Vertical lines are expected near minus half pi. Adding kDirLineHalfPi puts them on the
        // same scale as the horizontal ones: -1.5508 becomes a skew of 0.02.
        for (const FormLineStruct& l : ver)
            if (verOk(l) && std::fabs(l.dAngle + kDirLineHalfPi) < kDeg10) {
                W2 += LineLength(l);
                S2 += LineLength(l) * l.dAngle;
            }
        if (W2 > 0) {
            const double m2 = S2 / W2;
            for (const FormLineStruct& l : ver)
                if (verOk(l) && std::fabs(l.dAngle - m2) < kDeg5) {
                    weight += LineLength(l);
                    sum += LineLength(l) * (l.dAngle + kDirLineHalfPi);
                }
        }
    }
    if (weight > 0)
        m_dSkew = sum / weight;
    // The marks are set on all lines, including those the filter left out of the mean. GetLineSegs
    // relies on them to decide which segments of slanted lines to keep.
    for (FormLineStruct& l : hor)
        l.nSlant = std::fabs(l.dAngle - m_dSkew) > kDeg10 ? 1 : 0;
    for (FormLineStruct& l : ver)
        l.nSlant = std::fabs(l.dAngle - m_dSkew + kDirLineHalfPi) > kDeg10 ? 1 : 0;
    m_bSkewComputed = 1;
    return m_dSkew;
}

double CFrameLine::GetAverSkewAngle()
{
    return SkewFrom(false);
}

// Like GetAverSkewAngle, this overwrites m_dSkew and the slant marks of both lists, so calling it
// is not a pure query.
double CFrameLine::GetImageSkewAngle()
{
    return SkewFrom(true);
}

// Joins the collinear pieces of one list; a gap is bridged only when fewer than three lines of the other list
// cross it.
void CFrameLine::MergeList(CDirLine& det, CDirLine& other, bool horizontal, int d)
{
    std::vector<FormLineStruct>& lines = det.Lines();
    auto along = [&](const tagPOINT& p) { return horizontal ? p.x : p.y; };
    const double angleTolerance = horizontal ? kDeg2 : kDeg10;
    for (size_t i = 0; i < lines.size(); ++i) {
        bool again = true;
        while (again) {
            again = false;
            // li is a snapshot from the start of this scan, while a join changes lines[i]. A
            // horizontal line is scanned again after a join, so that the next snapshot is up to
            // date and pieces passed over before get another chance. Vertical lines get a single
            // scan.
            const FormLineStruct li = lines[i];
            bool joined = false;
            for (size_t j = i + 1; j < lines.size();) {
                const FormLineStruct lj = lines[j];
                // s is the later start and e the earlier end, so s <= e means the pieces overlap.
                // Pieces 10..100 and 120..200 give s = 120, e = 100 and mid = 110, the middle of
                // the gap. This needs start points that come before end points along the axis.
                const int s = std::max(along(li.ptStart), along(lj.ptStart));
                const int e = std::min(along(li.ptEnd), along(lj.ptEnd));
                const int mid = (s + e) / 2;
                const double fi = det.fYofLine(lines[i], mid);
                const double fj = det.fYofLine(lj, mid);
                // Both lines are evaluated at the same position; more than 5 pixels apart there,
                // they are treated as different parallel lines.
                if (std::fabs(fi - fj) > 5) {
                    ++j;
                    continue;
                }
                bool join = false;
                if (s <= e && AngleClose(li.dAngle, lj.dAngle, angleTolerance)) {
                    join = true;
                } else if (s < e + d) {
                    // One of the two distances spans both pieces and the other the gap between
                    // them, so the smaller one is the gap. In the example above, on a level line,
                    // they are 190 and 20.
                    const int gap = std::min(GetDistance(li.ptStart, lj.ptEnd), GetDistance(lj.ptStart, li.ptEnd));
                    if (gap < d && AngleClose(li.dAngle, lj.dAngle, kDeg10)) {
                        const int crossAt = static_cast<int>((fi + fj) / 2);
                        const tagPOINT ref = horizontal ? tagPOINT{mid, crossAt} : tagPOINT{crossAt, mid};
                        int crossings = 0;
                        for (const FormLineStruct& o : other.Lines()) {
                            tagPOINT p;
                            // The gap lies beyond the end of li, so the crossing is searched with
                            // tolerance d; with none, crossings inside the gap would be rejected
                            // as off the line.
                            if (GetCrossPoint(li, o, p, d) != 0)
                                continue;
                            if (GetDistance(p.x, p.y, ref.x, ref.y) > d / 2.0)
                                continue;
                            // A crossing counts if it falls in the gap widened by less than 3
                            // pixels on both sides, so from 98 to 122 for the gap 100..120.
                            if (along(p) > e - 3 && along(p) < s + 3)
                                ++crossings;
                        }
                        join = crossings < 3;
                    }
                }
                // A refused merge leaves j to be stepped past below; without that step the loop
                // would try the same pair forever.
                if (join && det.MergeLine(static_cast<int>(i), static_cast<int>(j), 1) == 0) {
                    joined = true;
                    continue; // j now holds the next line
                }
                ++j;
            }
            again = horizontal && joined;
        }
    }
}

int CFrameLine::MergeFrameLine(int distance)
{
    // The order matters: the vertical pass counts crossings against horizontal lines that are
    // already joined, so a horizontal line that was found in pieces is less likely to be counted
    // several times.
    MergeList(m_hor, m_ver, true, distance);
    MergeList(m_ver, m_hor, false, distance);
    return 0;
}

// Treats both pairs of points as endless lines, so the result may lie outside either segment.
// Parallel input gives {-1, -1}. Example: (0,10)-(100,10) and (50,0)-(50,40) give den = 4000, t =
// 0.5 and the point (50,10).
tagPOINT CFrameLine::GetCrossPoint(tagPOINT a1, tagPOINT a2, tagPOINT b1, tagPOINT b2)
{
    const double dxa = a2.x - a1.x, dya = a2.y - a1.y, dxb = b2.x - b1.x, dyb = b2.y - b1.y;
    const double den = dxa * dyb - dya * dxb;
    if (den == 0)
        return tagPOINT{-1, -1};
    const double t = ((b1.x - a1.x) * dyb - (b1.y - a1.y) * dxb) / den;
    return tagPOINT{static_cast<int>(a1.x + t * dxa + 0.5), static_cast<int>(a1.y + t * dya + 0.5)};
}

// Returns -1 for lines within 10 degrees of parallel, leaving point untouched, and -2 when the
// crossing is too far off one of the lines, in which case point has already been written.
int CFrameLine::GetCrossPoint(const FormLineStruct& a, const FormLineStruct& b, tagPOINT& point, int tolerance) const
{
    if (AngleClose(a.dAngle, b.dAngle, kDeg10))
        return -1;
    const double dxa = a.ptEnd.x - a.ptStart.x, dya = a.ptEnd.y - a.ptStart.y;
    const double dxb = b.ptEnd.x - b.ptStart.x, dyb = b.ptEnd.y - b.ptStart.y;
    const double den = dxa * dyb - dya * dxb;
    if (den == 0)
        return -1;
    const double t = ((b.ptStart.x - a.ptStart.x) * dyb - (b.ptStart.y - a.ptStart.y) * dxb) / den;
    const double px = a.ptStart.x + t * dxa;
    const double py = a.ptStart.y + t * dya;
    point = tagPOINT{static_cast<int>(px + 0.5), static_cast<int>(py + 0.5)};
    // Measures the detour from one end to the other through the crossing. It is 0 on the segment
    // and 2x at x pixels straight past an end, which is why the limit is twice the tolerance.
    auto off = [&](const FormLineStruct& l) {
        return std::fabs(GetDistance(px, py, l.ptStart.x, l.ptStart.y) + GetDistance(px, py, l.ptEnd.x, l.ptEnd.y) -
                         GetDistance(l.ptStart.x, l.ptStart.y, l.ptEnd.x, l.ptEnd.y));
    };
    if (off(a) > 2.0 * tolerance || off(b) > 2.0 * tolerance)
        return -2;
    return 0;
}

double CFrameLine::GetDistance(double x1, double y1, double x2, double y2)
{
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

int CFrameLine::GetDistance(const tagPOINT& a, const tagPOINT& b)
{
    return static_cast<int>(GetDistance(a.x, a.y, b.x, b.y) + 0.5);
}

// Horizontal lines come first, then vertical ones. GetLineSegs and EraseSegments depend on that
// layout: an index below the horizontal count is a horizontal line, and subtracting that count
// gives the place in the vertical list. An empty result returns -1, just like a failed allocation.
int CFrameLine::GetFormLine(std::vector<FormLineStruct>& lines) const
{
    lines.clear();
    try {
        lines.insert(lines.end(), m_hor.Lines().begin(), m_hor.Lines().end());
        lines.insert(lines.end(), m_ver.Lines().begin(), m_ver.Lines().end());
    } catch (const std::bad_alloc&) {
        lines.clear();
        return -1;
    }
    return lines.empty() ? -1 : static_cast<int>(lines.size());
}

// Call with a null buffer to learn the total, then with a buffer whose capacity is in count. On
// return count is the number written: capacity 5 with 7 lines gives the first 5, and a negative
// capacity gives 0.
int CFrameLine::GetLines(FormLineStruct* lines, int& count) const
{
    if (!m_bDetected)
        return -1;
    const int total = static_cast<int>(m_hor.Lines().size() + m_ver.Lines().size());
    if (lines == nullptr) {
        count = total;
        return 0;
    }
    const int n = std::min(std::max(count, 0), total);
    for (int k = 0; k < n; ++k) {
        const size_t h = m_hor.Lines().size();
        lines[k] = static_cast<size_t>(k) < h ? m_hor.Lines()[static_cast<size_t>(k)]
                                              : m_ver.Lines()[static_cast<size_t>(k) - h];
    }
    count = n;
    return 0;
}

int CFrameLine::FreeLineSegs()
{
    m_segs.clear();
    return 0;
}

namespace {

struct SegNode
{
    tagPOINT p;
    // Index into the combined list of GetFormLine. A crossing is stored as two nodes, one per
    // line, so that both lines are cut there.
    int owner = 0;
    // Set when a line that made the node is slanted.
    bool flagged = false;
    bool dropped = false;
    bool crossing = true;
    bool placed = false;
};

} // namespace

// Nodes on every line (its crossings with the other lines, and its ends where no crossing lies near them) are
// snapped together and each line is cut into segments between consecutive nodes.
int CFrameLine::GetLineSegs(int T)
{
    FreeLineSegs();
    std::vector<FormLineStruct> lines;
    if (GetFormLine(lines) <= 0)
        return -1;
    if (!m_bSkewComputed) {
        // The skew pass writes nSlant into the detectors' lists, so the local copy has to be
        // fetched again to see the marks.
        GetAverSkewAngle();
        GetFormLine(lines);
    }
    const int nHor = static_cast<int>(m_hor.Lines().size());
    const int n = static_cast<int>(lines.size());
    std::vector<int> lengths(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        lengths[static_cast<size_t>(k)] = LineLength(lines[static_cast<size_t>(k)]);
    std::vector<SegNode> nodes;
    try {
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                // The reach past a line's end is capped at a fifth of the shorter line, so short
                // lines are not tied to distant ones: T = 30 with lengths 100 and 400 gives 20.
                const int t =
                    std::min(T, std::min(lengths[static_cast<size_t>(i)], lengths[static_cast<size_t>(j)]) / 5);
                tagPOINT p;
                if (GetCrossPoint(lines[static_cast<size_t>(i)], lines[static_cast<size_t>(j)], p, t) != 0)
                    continue;
                const bool flag =
                    lines[static_cast<size_t>(i)].nSlant != 0 || lines[static_cast<size_t>(j)].nSlant != 0;
                nodes.push_back(SegNode{p, i, flag, false, true, false});
                nodes.push_back(SegNode{p, j, flag, false, true, false});
            }
        // Taken before end nodes are appended, so the searches below compare line ends with real
        // crossings and not with other ends.
        const size_t crossings = nodes.size();
        for (int k = 0; k < n; ++k) {
            const FormLineStruct& l = lines[static_cast<size_t>(k)];
            const bool horizontal = k < nHor;
            const int tk = std::min(T, lengths[static_cast<size_t>(k)] / 5);
            auto along = [&](const tagPOINT& p) { return horizontal ? p.x : p.y; };
            for (int end = 0; end < 2; ++end) {
                const tagPOINT q = end == 0 ? l.ptStart : l.ptEnd;
                int best = -1;
                int bestDistance = 0;
                for (size_t c = 0; c < crossings; ++c) {
                    const int dist = GetDistance(nodes[c].p, q);
                    if (dist < tk && (best < 0 || dist < bestDistance)) {
                        best = static_cast<int>(c);
                        bestDistance = dist;
                    }
                }
                if (best < 0) {
                    nodes.push_back(SegNode{q, k, l.nSlant != 0, false, false, false});
                    continue;
                }
                // The nearest crossing replaces the line's end. Crossings of this line still
                // further out are dropped, so the short stub beyond yields no segment: for a start
                // at 100 with crossings at 92 and 98, 98 wins and 92 goes.
                const int at = along(nodes[static_cast<size_t>(best)].p);
                for (size_t c = 0; c < crossings; ++c)
                    if (nodes[c].owner == k && (end == 0 ? along(nodes[c].p) < at : along(nodes[c].p) > at))
                        nodes[c].dropped = true;
            }
        }
        // Snapping: nodes within 10 pixels of every member of a cluster take the cluster's mean position.
        for (size_t a = 0; a < nodes.size(); ++a) {
            if (nodes[a].placed)
                continue;
            std::vector<size_t> members{a};
            nodes[a].placed = true;
            for (size_t b = a + 1; b < nodes.size(); ++b) {
                if (nodes[b].placed)
                    continue;
                // A candidate must be near all members, not just one, so a chain of close nodes
                // cannot grow into a wide cluster. Positions are rewritten after the cluster is
                // complete, so the distances use the original points.
                bool close = true;
                for (size_t m : members)
                    if (GetDistance(nodes[m].p, nodes[b].p) > 10) {
                        close = false;
                        break;
                    }
                if (close) {
                    members.push_back(b);
                    nodes[b].placed = true;
                }
            }
            long sx = 0;
            long sy = 0;
            for (size_t m : members) {
                sx += nodes[m].p.x;
                sy += nodes[m].p.y;
            }
            const tagPOINT mean{static_cast<int32_t>(sx / static_cast<long>(members.size())),
                                static_cast<int32_t>(sy / static_cast<long>(members.size()))};
            // All members get the identical point; the exact comparisons in onUnflagged and in the
            // zero-length check depend on that.
            for (size_t m : members)
                nodes[m].p = mean;
        }
        m_segs.reserve(100);
        for (int k = 0; k < n; ++k) {
            const FormLineStruct& l = lines[static_cast<size_t>(k)];
            const bool horizontal = k < nHor;
            auto along = [&](const tagPOINT& p) { return horizontal ? p.x : p.y; };
            std::vector<size_t> own;
            for (size_t c = 0; c < nodes.size(); ++c)
                if (nodes[c].owner == k && !nodes[c].dropped)
                    own.push_back(c);
            if (own.size() < 2)
                continue;
            // Nearest-neighbour order from the node nearest the line's start end.
            std::vector<size_t> order;
            std::vector<bool> used(own.size(), false);
            size_t first = 0;
            for (size_t c = 1; c < own.size(); ++c)
                if (along(nodes[own[c]].p) < along(nodes[own[first]].p))
                    first = c;
            order.push_back(own[first]);
            used[first] = true;
            for (size_t step = 1; step < own.size(); ++step) {
                const tagPOINT from = nodes[order.back()].p;
                // own.size() stands for no candidate yet.
                size_t best = own.size();
                double bestDistance = 0;
                for (size_t c = 0; c < own.size(); ++c) {
                    if (used[c])
                        continue;
                    const double dist = GetDistance(from.x, from.y, nodes[own[c]].p.x, nodes[own[c]].p.y);
                    if (best == own.size() || dist < bestDistance) {
                        best = c;
                        bestDistance = dist;
                    }
                }
                used[best] = true;
                order.push_back(own[best]);
            }
            auto onUnflagged = [&](const tagPOINT& p) {
                for (const SegNode& node : nodes)
                    if (!node.flagged && node.p.x == p.x && node.p.y == p.y)
                        return true;
                return false;
            };
            const int index = k < nHor ? k : k - nHor;
            (void)index;
            for (size_t c = 0; c + 1 < order.size(); ++c) {
                const tagPOINT p = nodes[order[c]].p;
                const tagPOINT q = nodes[order[c + 1]].p;
                if (p.x == q.x && p.y == q.y)
                    continue;
                // All nodes of a slanted line are flagged, so an unflagged node at the same point
                // comes from lines that are not slanted. A slanted segment is kept only if at
                // least one end meets such a node.
                if (l.nSlant != 0 && !onUnflagged(p) && !onUnflagged(q))
                    continue;
                // The reverse record points the other way, wrapped to stay at or above
                // -kDirLinePi: 0.02 gives -3.12, while -1.55 gives -4.69 and then 1.59.
                double back = l.dAngle - kDirLinePi;
                if (back < -kDirLinePi)
                    back += 2 * kDirLinePi;
                // Records go in as pairs, forward at the even index and reverse right after it.
                // EraseSegments steps by two and would mix up directions if this changed.
                m_segs.push_back(LineSegStruct{k, p, q, l.dAngle});
                m_segs.push_back(LineSegStruct{k, q, p, back});
            }
        }
    } catch (const std::bad_alloc&) {
        m_segs.clear();
        return -1;
    }
    return m_segs.empty() ? -1 : 0;
}

void CFrameLine::SetEraseLineParams(float quality, int minimumLength)
{
    m_fEraseQuality = quality;
    m_nEraseMinLength = minimumLength;
}

int CFrameLine::EraseLine(int mode)
{
    if (m_pImage == nullptr || m_pImage->IsEmpty())
        return mode >= 0 && mode <= 3 ? 0 : -1;
    // Detection on demand runs just the detectors over m_rect, without the merging and skew passes
    // of DetectFrame.
    if (!m_bDetected && mode >= 1 && mode <= 3) {
        if (!m_bParamsSet) {
            int w = 0;
            int h = 0;
            SetImageInfo(w, h);
        }
        RunDetectors();
        m_bDetected = 1;
    }
    const tagRECT whole{0, 0, 0, 0};
    // Erasing works on the caller's image, not on the smoothed copy the detectors may have read.
    switch (mode) {
    case 0:
        return 0;
    case 1:
        m_hor.EraseCompleteLine(*m_pImage, whole);
        m_ver.EraseCompleteLine(*m_pImage, whole);
        return 0;
    case 2:
        m_hor.EraseLine(*m_pImage, whole);
        m_ver.EraseLine(*m_pImage, whole);
        return 0;
    case 3:
        EraseLineWithCharBlock();
        return 0;
    default:
        return -1;
    }
}

// Works once per object state: after m_bErased is set, further calls return -1 and leave the image
// alone. If no segments can be built, whole lines are erased instead.
int CFrameLine::EraseLineWithCharBlock()
{
    if (m_bErased)
        return -1;
    if (m_pImage == nullptr || m_pImage->IsEmpty())
        return -1;
    if (GetLineSegs(30) != 0)
        m_segs.clear();
    if (m_segs.empty()) {
        const tagRECT whole{0, 0, 0, 0};
        m_hor.EraseLine(*m_pImage, whole);
        m_ver.EraseLine(*m_pImage, whole);
    } else {
        EraseSegments();
    }
    m_bErased = 1;
    return 0;
}

// Every forward record is erased unless its line is kept; a segment grows over the next records of its line until
// a tagged line of the other direction crosses it.
void CFrameLine::EraseSegments()
{
    std::vector<FormLineStruct>& hor = m_hor.Lines();
    std::vector<FormLineStruct>& ver = m_ver.Lines();
    const int nHor = static_cast<int>(hor.size());
    const int count = static_cast<int>(m_segs.size());
    for (int i = 0; i < count; i += 2) {
        const LineSegStruct& rec = m_segs[static_cast<size_t>(i)];
        const int k = rec.nLine;
        const bool horizontal = k < nHor;
        const int index = horizontal ? k : k - nHor;
        if (index < 0 || index >= static_cast<int>(horizontal ? hor.size() : ver.size()))
            continue;
        const FormLineStruct& line = horizontal ? hor[static_cast<size_t>(index)] : ver[static_cast<size_t>(index)];
        bool erase = false;
        if (horizontal) {
            // Tag 5 keeps the line, tag 0 leaves the choice to the thresholds of
            // SetEraseLineParams, and other tags erase unless nType is 3. The horizontal length
            // runs from this segment's start to the line's end: with a minimum of 100 and an end
            // at 500, a segment starting at 450 is not erased on its own.
            if (line.nEraseTag == 5)
                erase = false;
            else if (line.nEraseTag == 0)
                erase = line.dQuality > m_fEraseQuality && line.ptEnd.x - rec.ptStart.x >= m_nEraseMinLength;
            else
                erase = line.nType != 3 && rec.ptStart.x <= rec.ptEnd.x;
        } else {
            if (line.nEraseTag == 0)
                erase = line.dQuality >= m_fEraseQuality && line.ptEnd.y - line.ptStart.y >= m_nEraseMinLength;
            else
                erase = line.nType != 3 && rec.ptStart.y <= rec.ptEnd.y && line.nEraseTag != 5;
        }
        if (!erase)
            continue;
        LineSegStruct segment = rec;
        // From here the index is the one within the line's own list, as the detector being called
        // holds just that list.
        segment.nLine = index;
        const std::vector<FormLineStruct>& stoppers = horizontal ? ver : hor;
        // Example: segments 0..100, 100..200 and 200..300 with a tagged vertical line at 200. The
        // first one grows to 200 and stops there, so 0..200 is erased in one go and 200..300 in
        // the next round.
        for (;;) {
            bool stopped = false;
            for (const FormLineStruct& v : stoppers) {
                if (v.nEraseTag == 0)
                    continue;
                const int middle = horizontal ? (v.ptStart.x + v.ptEnd.x) / 2 : (v.ptStart.y + v.ptEnd.y) / 2;
                const int segStart = horizontal ? segment.ptStart.x : segment.ptStart.y;
                const int segEnd = horizontal ? segment.ptEnd.x : segment.ptEnd.y;
                if (middle < segStart)
                    continue;
                // Leaving the loop here counts on the stoppers being ordered by position; a later
                // one is taken to be further away still.
                if (middle > segEnd + 50)
                    break;
                // This overload extends both lines without limit, so the test below checks that
                // the crossing lies on the stopper, with 15 pixels to spare at its ends.
                const tagPOINT p = GetCrossPoint(segment.ptStart, segment.ptEnd, v.ptStart, v.ptEnd);
                const bool on = horizontal ? (p.y >= v.ptStart.y - 15 && p.y <= v.ptEnd.y + 15)
                                           : (p.x >= v.ptStart.x - 15 && p.x <= v.ptEnd.x + 15);
                if (on) {
                    stopped = true;
                    break;
                }
            }
            if (stopped || i + 2 >= count || m_segs[static_cast<size_t>(i) + 2].nLine != k)
                break;
            // Records taken in are skipped by the outer loop, so they are erased along with the
            // first one without passing the erase test themselves.
            segment.ptEnd = m_segs[static_cast<size_t>(i) + 2].ptEnd;
            i += 2;
        }
        (horizontal ? m_hor : m_ver).EraseLineSeg(*m_pImage, segment, index, 1);
    }
}

// Counts the rows between the two points that have black on the path, both end rows included. The
// path must be steep, at least 5 rows per column of drift; otherwise, or outside the image limits,
// the result is -1.
int CFrameLine::ExVerLine(CRawImage& image, int xStart, int yStart, int xEnd, int yEnd, int mode)
{
    if (image.m_nBitCount != 1 || image.IsEmpty())
        return -1;
    if (yStart > yEnd) {
        std::swap(yStart, yEnd);
        std::swap(xStart, xEnd);
    }
    const int W = image.m_nWidth;
    const int H = image.m_nHeight;
    const int h = yEnd - yStart;
    const int dx = std::abs(xStart - xEnd);
    if (yEnd >= H || yStart < 0 || h == 0 || h < 5 * dx || xStart <= 1 || xStart >= W - 3)
        return -1;
    // Rows per one-column shift: 100 rows and a drift of 4 give 25, so x moves at rows 25, 50, 75
    // and 100. The value 0 marks a straight path and keeps the modulo below from dividing by zero.
    const int e = dx == 0 ? 0 : h / dx;
    const int step = xEnd > xStart ? 1 : -1;
    int x = xStart;
    int total = 0;
    for (int y = yStart, i = 0; y <= yEnd; ++y, ++i) {
        if (e > 0 && i > 0 && i % e == 0)
            x += step;
        const unsigned char* row = image.Row(y);
        // Just the start column was checked against the image, so the column is tested again as x
        // drifts.
        auto black = [&](int c) { return c >= 0 && c < W && bitrow::IsBlack(row, c); };
        if (mode == 1 ? black(x) : (black(x - 1) || black(x) || black(x + 1)))
            ++total;
    }
    return total;
}

int CFrameLine::ExHorLine(CRawImage& image, int xStart, int yStart, int xEnd, int yEnd, int mode)
{
    if (image.m_nBitCount != 1 || image.IsEmpty())
        return -1;
    if (xStart > xEnd) {
        std::swap(xStart, xEnd);
        std::swap(yStart, yEnd);
    }
    const int W = image.m_nWidth;
    const int H = image.m_nHeight;
    const int length = xEnd - xStart;
    const int dy = std::abs(yStart - yEnd);
    if (xEnd >= W || xStart < 0 || length == 0 || length < 5 * dy || yStart <= 1 || yStart >= H - 2)
        return -1;
    // The path is a staircase of level runs of g columns: length 100 with a rise of 4 gives runs
    // of 25. Level runs let CountRange count whole bytes instead of single pixels; xEnd itself is
    // not counted.
    const int g = dy == 0 ? length : std::max(1, length / dy);
    const int step = yEnd > yStart ? 1 : -1;
    int y = yStart;
    int total = 0;
    for (int x = xStart, i = 0; x < xEnd; x += g, ++i) {
        // Rounding g down can leave more runs than steps. Length 59 with a rise of 10 gives g = 5
        // and 12 runs, and the check holds y at yEnd for the last one.
        if (i > 0 && y != yEnd)
            y += step;
        if (y < 2 || y > H - 3)
            break;
        const int to = std::min(x + g, xEnd);
        const unsigned char* r0 = image.Row(y);
        if (mode == 1) {
            total += CountRange([&](int b) { return r0[b]; }, x, to);
        } else {
            const unsigned char* ru = image.Row(y - 1);
            const unsigned char* rd = image.Row(y + 1);
            // The three rows are combined before counting, so a column black in several of them
            // counts once and the total cannot exceed the length.
            total += CountRange([&](int b) { return static_cast<unsigned char>(r0[b] | ru[b] | rd[b]); }, x, to);
        }
    }
    return total;
}
