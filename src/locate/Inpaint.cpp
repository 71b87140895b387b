/*
 * Fills the masked pixels of a grey image with two marches over matrices one cell larger than the
 * image on every side, so cell (i, j) stands for pixel (i - 1, j - 1). CInpaint_::process builds
 * the hole, a one-cell band around it and a wider ring with dilate and subMat, and seeds two
 * queues with the band at distance 0. calcFMM marches outwards through the ring and leaves
 * negative distances there. teleaInpaintFMM then marches inwards and weighs pixels by those
 * distances, so it must run second. Both marches share the distance matrix T.
 */
#include "locate/Inpaint.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

namespace libIDCardQuelby {

namespace {

// The marches test for kInside alone, so kKnown, kBand and kChange all count as cells whose
// distance can be used.
constexpr unsigned char kKnown = 0;
constexpr unsigned char kBand = 1;
// copyMaskBorder1Uchar writes this value and dilate copies it, so the differences made by subMat
// hold 2 or 0 and can serve directly as march flags.
constexpr unsigned char kInside = 2;
// Marks the cells popped by a negated march, so that calcFMM can find them afterwards, flip their
// sign and set them back to kKnown.
constexpr unsigned char kChange = 3;

// Gives the queue its capacity: a cell is pushed at most once, so the number of non-zero cells is
// enough room.
int CountNonZero(const CImgDataIDCard<unsigned char>& cells)
{
    const unsigned char* p = cells.m_data.data();
    const size_t count = cells.m_data.size();
    int n = 0;
    for (size_t i = 0; i < count; ++i)
        n += p[i] != 0 ? 1 : 0;
    return n;
}

} // namespace

// Builds the whole list in one block. With n = 3 there are five elements: 0 is the head, 1 to 3
// are free and 4 is the tail. After a failure the block is empty, which makes Push and Pop return
// 0.
int CPriorityQueueFloat_::Init(const CImgDataIDCard<unsigned char>* cells)
{
    m_elements.clear();
    m_nCount = 0;
    if (cells == nullptr)
        return 0;
    const int n = CountNonZero(*cells);
    if (n == 0)
        return 0;
    try {
        m_elements.resize(static_cast<size_t>(n) + 2);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Element i is linked to i - 1 and i + 1, so the free elements start out in index order.
    for (int i = 0; i < n + 2; ++i)
        m_elements[static_cast<size_t>(i)] = Element{FLT_MAX, 0, 0, i - 1, i + 1};
    m_nHead = 0;
    m_nTail = n + 1;
    // The lowest possible T in the head stops the backward walk in Push without a separate test
    // for the start of the list.
    m_elements[0].T = -FLT_MAX;
    m_elements[0].prev = -1;
    m_elements[static_cast<size_t>(m_nTail)].next = -1;
    m_nFirstFree = 1;
    return 1;
}

// Needs a neighbour on both sides, so it must not be given the head or the tail, whose outer links
// are -1.
void CPriorityQueueFloat_::Unlink(int e)
{
    Element& el = m_elements[static_cast<size_t>(e)];
    m_elements[static_cast<size_t>(el.prev)].next = el.next;
    m_elements[static_cast<size_t>(el.next)].prev = el.prev;
}

// The element must be unlinked first, because its old neighbours are not touched here. The tail is
// a valid position to insert before, the head is not.
void CPriorityQueueFloat_::InsertBefore(int e, int before)
{
    Element& el = m_elements[static_cast<size_t>(e)];
    Element& b = m_elements[static_cast<size_t>(before)];
    el.prev = b.prev;
    el.next = before;
    m_elements[static_cast<size_t>(b.prev)].next = e;
    b.prev = e;
}

// The first free element takes the values and moves back past every queued element of greater T.
int CPriorityQueueFloat_::Push(int row, int column, float T)
{
    // When the first free element is the tail, every slot is in use.
    if (m_elements.empty() || m_nFirstFree == m_nTail)
        return 0;
    const int e = m_nFirstFree;
    Element& el = m_elements[static_cast<size_t>(e)];
    m_nFirstFree = el.next;
    el.T = T;
    el.row = row;
    el.column = column;
    // The element before the first free one is the last queued one, or the head of an empty queue.
    // Starting here keeps the walk short when distances arrive in nearly ascending order.
    int p = el.prev;
    // Only a strictly greater T is passed, so equal values leave in the order they came. With 1
    // and 3 queued, a push of 2 passes the 3, stops at the 1 and is linked in between.
    while (m_elements[static_cast<size_t>(p)].T > T)
        p = m_elements[static_cast<size_t>(p)].prev;
    if (p != el.prev) {
        Unlink(e);
        InsertBefore(e, m_elements[static_cast<size_t>(p)].next);
    }
    ++m_nCount;
    return 1;
}

// Takes the element behind the head, which has the smallest T, and returns its slot to the free
// part for a later push. The output pointers may be null.
int CPriorityQueueFloat_::Pop(int* row, int* column)
{
    if (m_elements.empty())
        return 0;
    const int e = m_elements[static_cast<size_t>(m_nHead)].next;
    // The free part begins right after the head, so nothing is queued.
    if (e == m_nFirstFree)
        return 0;
    Element& el = m_elements[static_cast<size_t>(e)];
    if (row != nullptr)
        *row = el.row;
    if (column != nullptr)
        *column = el.column;
    Unlink(e);
    el.T = FLT_MAX;
    // The slot goes in front of the free elements and becomes the first of them, which keeps the
    // queued part and the free part unbroken.
    InsertBefore(e, m_nFirstFree);
    m_nFirstFree = e;
    --m_nCount;
    return 1;
}

int CPriorityQueueFloat_::Add(const CImgDataIDCard<unsigned char>* cells)
{
    if (cells == nullptr)
        return 0;
    // All seeds have the same T, so they are popped in this row order.
    for (int i = 0; i < cells->m_nHeight; ++i)
        for (int j = 0; j < cells->m_nWidth; ++j)
            if (cells->at(i, j) != 0 && Push(i, j, 0.0f) == 0)
                return 0;
    return 1;
}

// Clears or sets the outer frame. process uses it to keep seeds and ring cells off the frame,
// because the marches read all four neighbours of a cell without further checks. An empty matrix
// counts as success.
int CInpaint_::setBorder1Uchar(CImgDataIDCard<unsigned char>& m, unsigned char value)
{
    if (m.m_nWidth < 1 || m.m_nHeight < 1)
        return 1;
    for (int j = 0; j < m.m_nWidth; ++j) {
        m.at(0, j) = value;
        m.at(m.m_nHeight - 1, j) = value;
    }
    for (int i = 0; i < m.m_nHeight; ++i) {
        m.at(i, 0) = value;
        m.at(i, m.m_nWidth - 1) = value;
    }
    return 1;
}

// Shifts the mask by one cell right and down and turns any non-zero byte into kInside: a 255 at
// (0, 0) becomes a 2 at (1, 1). Cells under a zero mask byte keep their value, so the target
// should be cleared beforehand.
int CInpaint_::copyMaskBorder1Uchar(const CImgDataIDCard<unsigned char>& mask, CImgDataIDCard<unsigned char>& bordered)
{
    const int width = std::min(mask.m_nWidth, bordered.m_nWidth - 1);
    for (int i = 0; i < mask.m_nHeight && i + 1 < bordered.m_nHeight; ++i) {
        const unsigned char* from = mask.Row(i);
        unsigned char* to = bordered.Row(i + 1) + 1;
        for (int j = 0; j < width; ++j)
            to[j] = from[j] != 0 ? kInside : to[j];
    }
    return 1;
}

// Shape 1 is a cross through the anchor and shape 2 a full rectangle. Another shape returns 0 and
// leaves the element as it was.
int CInpaint_::setStructuringElement(CImgDataIDCard<int>& element, int anchorX, int anchorY, int shape)
{
    if (shape != 1 && shape != 2)
        return 0;
    for (int i = 0; i < element.m_nHeight; ++i)
        for (int j = 0; j < element.m_nWidth; ++j)
            element.at(i, j) = shape == 2 || i == anchorY || j == anchorX ? 1 : 0;
    return 1;
}

// target(r + anchor y, s + anchor x) is the first non-zero source value under the element placed at (r, s),
// clipped to the source. Every target cell is computed, the first anchor rows and columns too, so that a hole at
// the top or left edge gets the same ring as one at the bottom or right edge. A table of the next non-zero column
// of every source row lets each window row jump from one non-zero cell to the next.
int CInpaint_::dilate(const CImgDataIDCard<unsigned char>& source, CImgDataIDCard<unsigned char>& target,
                      const CImgDataIDCard<int>& element, const tagPOINT& anchor)
{
    const int H = source.m_nHeight;
    const int W = source.m_nWidth;
    const int eh = element.m_nHeight;
    const int ew = element.m_nWidth;
    // One extra column holds the end mark W, so next[x + 1] can be read for the last column too.
    const size_t stride = static_cast<size_t>(W) + 1;
    // Rows without a non-zero cell (most of a mask's) are skipped; only the others get their table.
    std::vector<unsigned char> rowAny(static_cast<size_t>(H), 0);
    std::vector<int> nextOf(static_cast<size_t>(H) * stride);
    for (int r = 0; r < H; ++r) {
        const unsigned char* row = source.Row(r);
        unsigned char any = 0;
        for (int x = 0; x < W; ++x)
            any |= row[x];
        rowAny[static_cast<size_t>(r)] = any;
        int* next = nextOf.data() + static_cast<size_t>(r) * stride;
        if (any == 0) {
            std::fill(next, next + stride, W);
            continue;
        }
        next[W] = W;
        // Filled from the right, so each entry can take over its neighbour's answer. For W = 5
        // with only column 3 set, the table reads 3, 3, 3, 3, 5, 5.
        for (int x = W - 1; x >= 0; --x)
            next[x] = row[x] != 0 ? x : next[x + 1];
    }
    const int TH = target.m_nHeight;
    const int TW = target.m_nWidth;
    if (std::all_of(element.m_data.begin(), element.m_data.end(), [](int v) { return v == 1; })) {
        // A full element is separable: the first non-zero value of each window row, then the first row that has
        // one, found through a table of the next such row of every column.
        std::vector<unsigned char> first(static_cast<size_t>(H) * static_cast<size_t>(TW), 0);
        for (int r = 0; r < H; ++r) {
            if (rowAny[static_cast<size_t>(r)] == 0)
                continue;
            const int* next = nextOf.data() + static_cast<size_t>(r) * stride;
            for (int ts = 0; ts < TW; ++ts) {
                const int s = ts - anchor.x;
                const int from = std::max(s, 0);
                // The window covers columns from to to - 1. With column 3 set, width 3 and anchor
                // 1, target column 2 covers 1 to 3 and finds it, while column 1 covers 0 to 2 and
                // does not.
                const int to = std::min(s + ew, W);
                if (from < to && next[from] < to)
                    first[static_cast<size_t>(r) * TW + ts] = source.at(r, next[from]);
            }
        }
        // The extra last row holds H, meaning no such row, and gives the upward pass below its
        // starting value.
        std::vector<int> nextRow((static_cast<size_t>(H) + 1) * static_cast<size_t>(TW), H);
        for (int r = H - 1; r >= 0; --r)
            for (int ts = 0; ts < TW; ++ts)
                nextRow[static_cast<size_t>(r) * TW + ts] =
                    first[static_cast<size_t>(r) * TW + ts] != 0 ? r : nextRow[static_cast<size_t>(r + 1) * TW + ts];
        for (int tr = 0; tr < TH; ++tr) {
            const int r = tr - anchor.y;
            const int low = std::max(r, 0);
            const int high = std::min(r + eh, H);
            for (int ts = 0; ts < TW; ++ts) {
                const int row = low < high ? nextRow[static_cast<size_t>(low) * TW + ts] : H;
                target.at(tr, ts) = row < high ? first[static_cast<size_t>(row) * TW + ts] : 0;
            }
        }
        return 1;
    }
    // Any other element is searched row by row. Source cells are still read here after earlier
    // target rows were written, so source and target must be different matrices.
    for (int tr = 0; tr < TH; ++tr) {
        const int r = tr - anchor.y;
        bool any = false;
        for (int a = std::max(0, -r); a < eh && r + a < H; ++a)
            any = any || rowAny[static_cast<size_t>(r + a)] != 0;
        if (!any) {
            std::fill(target.Row(tr), target.Row(tr) + TW, 0);
            continue;
        }
        for (int ts = 0; ts < TW; ++ts) {
            const int s = ts - anchor.x;
            const int from = std::max(s, 0);
            const int to = std::min(s + ew, W);
            unsigned char value = 0;
            for (int a = std::max(0, -r); a < eh && r + a < H && from < to && value == 0; ++a) {
                const int* next = nextOf.data() + static_cast<size_t>(r + a) * stride;
                const int* e = element.Row(a);
                // Jumps along the set cells of the row only. The end mark W is never below to, so
                // it ends the loop.
                for (int x = next[from]; x < to; x = next[x + 1])
                    if (e[x - s] == 1) {
                        value = source.at(r + a, x);
                        break;
                    }
            }
            target.at(tr, ts) = value;
        }
    }
    return 1;
}

// Works cell by cell, so result may be the same matrix as a or b; process relies on that.
// Differences below 0 become 0. On unequal sizes it returns 0 and writes nothing.
int CInpaint_::subMat(const CImgDataIDCard<unsigned char>& a, const CImgDataIDCard<unsigned char>& b,
                      CImgDataIDCard<unsigned char>& result)
{
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight || a.m_nWidth != result.m_nWidth ||
        a.m_nHeight != result.m_nHeight)
        return 0;
    const unsigned char* pa = a.m_data.data();
    const unsigned char* pb = b.m_data.data();
    unsigned char* out = result.m_data.data();
    const size_t count = a.m_data.size();
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>(std::max(pa[i] - pb[i], 0));
    return 1;
}

// Distance of a cell from one vertical and one horizontal neighbour, counting only those not
// marked kInside. With both usable it is the larger root of (T - a)^2 + (T - b)^2 = 1; with one it
// is that distance plus 1.
float CInpaint_::fastMarching_solve(int i1, int j1, int i2, int j2, const CImgDataIDCard<unsigned char>& flags,
                                    const CImgDataIDCard<float>& T)
{
    const float a = T.at(i1, j1);
    const float b = T.at(i2, j2);
    const float m = std::min(a, b);
    const bool insideA = flags.at(i1, j1) == kInside;
    const bool insideB = flags.at(i2, j2) == kInside;
    if (!insideA && !insideB) {
        // From a difference of 1 on, the nearer neighbour alone decides. The two formulas meet
        // there: a = 0 and b = 1 give 1 either way, while a = b = 0 gives about 0.707 below.
        if (std::fabs(a - b) >= 1.0f)
            return 1.0f + m;
        return static_cast<float>((a + b + std::sqrt(static_cast<double>(2 - (a - b) * (a - b)))) * 0.5);
    }
    if (!insideA)
        return 1.0f + a;
    if (!insideB)
        return 1.0f + b;
    return 1.0f + m;
}

namespace {

// Tries the four pairs of a vertical and a horizontal neighbour and keeps the shortest distance.
// The cell must not lie on the frame.
float SolveAt(int i, int j, const CImgDataIDCard<unsigned char>& f, const CImgDataIDCard<float>& t)
{
    return std::min(std::min(CInpaint_::fastMarching_solve(i - 1, j, i, j - 1, f, t),
                             CInpaint_::fastMarching_solve(i + 1, j, i, j - 1, f, t)),
                    std::min(CInpaint_::fastMarching_solve(i - 1, j, i, j + 1, f, t),
                             CInpaint_::fastMarching_solve(i + 1, j, i, j + 1, f, t)));
}

const int kNeighbourRow[4] = {-1, 0, 1, 0};
const int kNeighbourCol[4] = {0, -1, 0, 1};

} // namespace

// Spreads distances from the queued cells through all connected kInside cells, nearest first. With
// negate, the cells it popped end up with negative T, which puts the outside of the hole below
// zero and the inside above it.
int CInpaint_::calcFMM(CImgDataIDCard<unsigned char>& f, CImgDataIDCard<float>& t, CPriorityQueueFloat_& queue,
                       bool negate)
{
    int ii = 0;
    int jj = 0;
    while (queue.Pop(&ii, &jj)) {
        f.at(ii, jj) = negate ? kChange : kKnown;
        for (int q = 0; q < 4; ++q) {
            const int i = ii + kNeighbourRow[q];
            const int j = jj + kNeighbourCol[q];
            // Frame cells are never entered, so SolveAt stays within the matrix.
            if (i < 1 || j < 1 || i > f.m_nHeight - 2 || j > f.m_nWidth - 2)
                continue;
            if (f.at(i, j) != kInside)
                continue;
            const float dist = SolveAt(i, j, f, t);
            t.at(i, j) = dist;
            // Leaving kInside at the first visit is what guarantees one push per cell, the number
            // Init made room for.
            f.at(i, j) = kBand;
            queue.Push(i, j, dist);
        }
    }
    // The signs are flipped only after the march, since the solver needs positive, growing
    // distances while it runs.
    if (negate)
        for (size_t k = 0; k < f.m_data.size(); ++k)
            if (f.m_data[k] == kChange) {
                f.m_data[k] = kKnown;
                t.m_data[k] = -t.m_data[k];
            }
    return 1;
}

// The march inwards: each cell met takes the weighted mean of the known pixels within the radius, corrected by
// their grey gradient. At the image's edge the gradient stencil moves one pixel inwards.
int CInpaint_::teleaInpaintFMM(CImgDataIDCard<unsigned char>& f, CImgDataIDCard<float>& t,
                               CImgDataIDCard<unsigned char>& out, int range, CPriorityQueueFloat_& queue)
{
    const int rows = t.m_nHeight;
    const int cols = t.m_nWidth;
    // The distance weight 1 / |r|^3 of every offset inside the radius, 0 marking those outside.
    const int side = 2 * range + 1;
    // For range 3 the table is 7 x 7: offset (0, 1) weighs 1, (0, 2) weighs 0.125 and (1, 1) about
    // 0.354.
    std::vector<float> distance(static_cast<size_t>(side) * side, 0.0f);
    for (int dy = -range; dy <= range; ++dy)
        for (int dx = -range; dx <= range; ++dx) {
            if (dx * dx + dy * dy > range * range || (dx == 0 && dy == 0))
                continue;
            const float ry = static_cast<float>(-dy);
            const float rx = static_cast<float>(-dx);
            const float len2 = rx * rx + ry * ry;
            distance[static_cast<size_t>(dy + range) * side + (dx + range)] =
                static_cast<float>(1.0 / (len2 * std::sqrt(static_cast<double>(len2))));
        }
    int ii = 0;
    int jj = 0;
    while (queue.Pop(&ii, &jj)) {
        f.at(ii, jj) = kKnown;
        for (int q = 0; q < 4; ++q) {
            const int i = ii + kNeighbourRow[q];
            const int j = jj + kNeighbourCol[q];
            // Every pixel of the hole is filled, those of the image's first row and column too.
            if (i < 1 || j < 1 || i > rows - 2 || j > cols - 2)
                continue;
            if (f.at(i, j) != kInside)
                continue;
            const float dist = SolveAt(i, j, f, t);
            t.at(i, j) = dist;
            float gradTx = 0.0f;
            float gradTy = 0.0f;
            // The gradient of T gives the direction of the march. It is a central difference when
            // both neighbours have a distance, one-sided with one, and 0 with none.
            if (f.at(i, j + 1) != kInside)
                gradTx =
                    f.at(i, j - 1) != kInside ? (t.at(i, j + 1) - t.at(i, j - 1)) * 0.5f : t.at(i, j + 1) - t.at(i, j);
            else
                gradTx = f.at(i, j - 1) != kInside ? t.at(i, j) - t.at(i, j - 1) : 0.0f;
            if (f.at(i + 1, j) != kInside)
                gradTy =
                    f.at(i - 1, j) != kInside ? (t.at(i + 1, j) - t.at(i - 1, j)) * 0.5f : t.at(i + 1, j) - t.at(i, j);
            else
                gradTy = f.at(i - 1, j) != kInside ? t.at(i, j) - t.at(i - 1, j) : 0.0f;
            const float tij = t.at(i, j);
            // The tiny start value of s keeps the division below defined.
            float Ia = 0.0f, Jx = 0.0f, Jy = 0.0f, s = 1.0e-20f;
            const int kFrom = std::max(i - range, 1), kTo = std::min(i + range, rows - 2);
            const int lFrom = std::max(j - range, 1), lTo = std::min(j + range, cols - 2);
            for (int k = kFrom; k <= kTo; ++k) {
                // Row of the centre pixel, k - 1, moved to 1 at the top edge so that the row above
                // exists. kp does the same at the bottom: for a height of 10, k = 10 gives kp = 8
                // and opDown reads row 9.
                const int km = k - 1 + (k == 1 ? 1 : 0);
                const int kp = k - 1 - (k == rows - 2 ? 1 : 0);
                const unsigned char* fk = f.Row(k);
                const unsigned char* fUp = f.Row(k - 1);
                const unsigned char* fDown = f.Row(k + 1);
                const float* tk = t.Row(k);
                const unsigned char* om = out.Row(km);
                const unsigned char* omUp = out.Row(km - 1);
                const unsigned char* opDown = out.Row(kp + 1);
                const unsigned char* op = out.Row(kp);
                // Shifted so that weights[l] belongs to the column offset l - j.
                const float* weights = distance.data() + static_cast<size_t>(k - i + range) * side + range - j;
                const float ry = static_cast<float>(i - k);
                for (int l = lFrom; l <= lTo; ++l) {
                    const float dst = weights[l];
                    if (fk[l] == kInside || dst == 0.0f)
                        continue;
                    const int lm = l - 1 + (l == 1 ? 1 : 0);
                    const int lp = l - 1 - (l == cols - 2 ? 1 : 0);
                    const float rx = static_cast<float>(j - l);
                    // Pixels at a similar distance from the hole's edge count more: a difference
                    // of 2 in T gives 1/3.
                    const float lev = static_cast<float>(1.0 / (1 + std::fabs(tk[l] - tij)));
                    float dir = rx * gradTx + ry * gradTy;
                    // A pixel lying across the march direction gets almost no weight, but not
                    // zero, so it still counts when nothing better is in reach.
                    if (std::fabs(dir) <= 0.01f)
                        dir = 0.000001f;
                    const float w = std::fabs(dst * lev * dir);
                    float gx = 0.0f;
                    float gy = 0.0f;
                    if (fk[l + 1] != kInside)
                        gx = fk[l - 1] != kInside
                                 ? (static_cast<float>(om[lp + 1]) - static_cast<float>(om[lm - 1])) * 2.0f
                                 : static_cast<float>(om[lp + 1]) - static_cast<float>(om[lm]);
                    else
                        gx = fk[l - 1] != kInside ? static_cast<float>(om[lp]) - static_cast<float>(om[lm - 1]) : 0.0f;
                    if (fDown[l] != kInside)
                        gy = fUp[l] != kInside ? (static_cast<float>(opDown[lm]) - static_cast<float>(omUp[lm])) * 2.0f
                                               : static_cast<float>(opDown[lm]) - static_cast<float>(om[lm]);
                    else
                        gy = fUp[l] != kInside ? static_cast<float>(op[lm]) - static_cast<float>(omUp[lm]) : 0.0f;
                    Ia += w * static_cast<float>(om[lm]);
                    Jx -= w * (gx * rx);
                    Jy -= w * (gy * ry);
                    s += w;
                }
            }
            // The gradient term is divided by its own length, so it moves the mean by at most
            // about 1.41 grey levels: Jx = 3 and Jy = 4 give 1.4.
            const float sat = Ia / s + (Jx + Jy) / (std::sqrt(Jx * Jx + Jy * Jy) + 1.0e-20f) + 0.5f;
            const double value = std::trunc(static_cast<double>(sat) + 0.5);
            // Limited to 0 to 255 before the narrowing conversion. The pixel is written before its
            // flag changes, so later cells can draw on it.
            out.at(i - 1, j - 1) = static_cast<unsigned char>(std::min(255.0, std::max(0.0, value)));
            f.at(i, j) = kBand;
            queue.Push(i, j, dist);
        }
    }
    return 1;
}

// Returns 0 for an empty mask too, because the band then has no cell to size its queue by. Only
// pixels under the mask are written to out.
int CInpaint_::process(CImgDataIDCard<unsigned char>& image, CImgDataIDCard<unsigned char>& mask,
                       CImgDataIDCard<unsigned char>& out, int radius)
{
    const int width = image.m_nWidth;
    const int height = image.m_nHeight;
    // The gradient stencils read the second pixel row and column.
    if (width < 2 || height < 2 || mask.m_nWidth != width || mask.m_nHeight != height || out.m_nWidth != width ||
        out.m_nHeight != height)
        return 0;
    radius = std::min(std::max(radius, 1), 100);
    const int W = width + 2;
    const int H = height + 2;
    CImgDataIDCard<unsigned char> inside, band, ring;
    CImgDataIDCard<float> T;
    CImgDataIDCard<int> cross, square;
    if (!inside.Create(W, H) || !band.Create(W, H) || !ring.Create(W, H) || !T.Create(W, H) || !cross.Create(3, 3) ||
        !square.Create(2 * radius + 1, 2 * radius + 1))
        return 0;
    copyMaskBorder1Uchar(mask, inside);
    setBorder1Uchar(inside, 0);
    // Stands for far away. Only the band and the cells reached by a march get a real distance.
    T.setValue(1.0e6f);
    setStructuringElement(cross, 1, 1, 1);
    dilate(inside, band, cross, tagPOINT{1, 1});
    CPriorityQueueFloat_ bandQueue;
    // Called while band still covers the hole as well, so there is room for the seeds and for
    // every hole cell pushed later.
    if (!bandQueue.Init(&band))
        return 0;
    // Removes the hole: cells in both become 2 - 2 = 0, and the surrounding cells keep their 2.
    subMat(band, inside, band);
    setBorder1Uchar(band, 0);
    if (!bandQueue.Add(&band))
        return 0;
    T.setValue(0.0f, &band);
    setStructuringElement(square, radius, radius, 2);
    // The ring reaches as far as the radius, because the inward march reads the distances of known
    // pixels up to that far away.
    dilate(inside, ring, square, tagPOINT{radius, radius});
    subMat(ring, inside, ring);
    CPriorityQueueFloat_ outQueue;
    // Sized before the band is taken out of the ring, so the seeds have room beside the ring
    // cells.
    if (!outQueue.Init(&ring) || !outQueue.Add(&band))
        return 0;
    // The band drops to 0, which is kKnown, and the rest of the ring keeps 2, which is kInside, so
    // calcFMM sees a region to march through.
    subMat(ring, band, ring);
    setBorder1Uchar(ring, 0);
    calcFMM(ring, T, outQueue, true);
    teleaInpaintFMM(inside, T, out, radius, bandQueue);
    return 1;
}

// Accepts 8-bit images only and returns 0 for others, in which case matrix is left alone.
int CInpaint_::transRawimageToImgData(CRawImage& image, CImgDataIDCard<unsigned char>& matrix)
{
    if (image.IsEmpty() || image.m_nBitCount != 8)
        return 0;
    if (!matrix.Create(image.m_nWidth, image.m_nHeight))
        return 0;
    for (int y = 0; y < image.m_nHeight; ++y)
        std::copy_n(image.Row(y), image.m_nWidth, matrix.Row(y));
    return 1;
}

InpaintScalar CInpaint_::initScalar(double a, double b, double c, double d)
{
    return InpaintScalar{{a, b, c, d}};
}

// The median of three: for 1, 5 and 3 it takes max(1, min(5, 3)) = 3. getTextLines smooths its row
// profile with it.
int CInpaint_::mid(int a, int b, int c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

} // namespace libIDCardQuelby
