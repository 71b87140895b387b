#include "image/ConnectAnalyzer.h"

#include "image/BitRow.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// A maximal black run [start, end) of one row, with the record it belongs to.
struct Run
{
    int start;
    int end;
    int label;
};

// Loads the 64 pixels starting at byte index byte of a row as a word whose top bit is the first pixel; bytes from
// endByte on read as white.
inline uint64_t LoadWord(const unsigned char* row, int byte, int endByte)
{
    uint64_t word = 0;
    if (endByte - byte >= 8) {
        std::memcpy(&word, row + byte, 8);
        return __builtin_bswap64(word);
    }
    for (int i = 0; i < 8; ++i) {
        word <<= 8;
        if (byte + i < endByte)
            word |= row[byte + i];
    }
    return word;
}

// Appends the black runs of columns left .. right - 1 of a packed row, found 64 pixels at a time.
void ExtractRuns(const unsigned char* row, int left, int right, std::vector<Run>& runs)
{
    const int endByte = (right + 7) >> 3;
    bool inRun = false;
    int start = 0;
    for (int base = left & ~7; base < right; base += 64) {
        uint64_t word = LoadWord(row, base >> 3, endByte);
        if (base < left)
            word &= ~uint64_t(0) >> (left - base);
        if (right - base < 64)
            word &= ~(~uint64_t(0) >> (right - base));
        int pos = 0;
        while (pos < 64) {
            // Looking for the next set bit outside a run, the next clear bit inside one.
            uint64_t v = (inRun ? ~word : word) << pos;
            if (v == 0)
                break;
            pos += __builtin_clzll(v);
            if (inRun)
                runs.push_back({start, base + pos, -1});
            else
                start = base + pos;
            inRun = !inRun;
        }
    }
    if (inRun)
        runs.push_back({start, right, -1});
}

// Run-based 8-connected labelling shared by CConnectAnalyzer and ConnectRC. Each run of a row joins the components
// of the runs of the row above that touch it (columns start - 1 .. end); unions are resolved at once through a
// parent table, the later record being merged into the earlier one, so the surviving record of a component is the
// one whose first run was found first. Records of the component are appended to blocks, merged ones marked 7.
// With stopAbove >= 0 the scan stops as soon as a component holds more pixels; the result is then 2, else 1.
template <typename Block>
int LabelRuns(unsigned char* const* rows, int left, int top, int right, int bottom, CSimpleArrayLocal<Block>& blocks,
              int64_t stopAbove)
{
    const int base = blocks.GetSize();
    std::vector<int> parent;
    std::vector<Run> previous, current;
    auto find = [&parent, base](int label) {
        int i = label - base;
        while (parent[static_cast<size_t>(i)] != i) {
            int up = parent[static_cast<size_t>(i)];
            parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(up)];
            i = up;
        }
        return i + base;
    };

    for (int r = top; r < bottom; ++r) {
        current.clear();
        ExtractRuns(rows[r], left, right, current);
        size_t p = 0;
        for (Run& run : current) {
            int label = -1;
            // Runs of the row above end before start - 1 cannot touch this run or any later one.
            while (p < previous.size() && previous[p].end < run.start)
                ++p;
            for (size_t q = p; q < previous.size() && previous[q].start <= run.end; ++q) {
                int m = find(previous[q].label);
                if (label < 0) {
                    label = m;
                    Block& b = blocks[label];
                    b.left = std::min(b.left, run.start);
                    b.right = std::max(b.right, run.end);
                    b.bottom = r + 1;
                    b.count += run.end - run.start;
                } else if (m != label) {
                    int k = std::min(label, m);
                    int d = std::max(label, m);
                    Block& kb = blocks[k];
                    Block& db = blocks[d];
                    kb.left = std::min(kb.left, db.left);
                    kb.right = std::max(kb.right, db.right);
                    kb.top = std::min(kb.top, db.top);
                    kb.bottom = r + 1;
                    kb.count += db.count;
                    db.state = kBlockMerged;
                    parent[static_cast<size_t>(d - base)] = k - base;
                    label = k;
                }
            }
            if (label < 0) {
                Block b;
                std::memset(static_cast<void*>(&b), 0, sizeof(b));
                b.left = run.start;
                b.top = r;
                b.right = run.end;
                b.bottom = r + 1;
                b.count = run.end - run.start;
                b.state = kBlockLabelling;
                b.seedX = run.start;
                b.seedY = r;
                label = blocks.Add(b);
                parent.push_back(label - base);
            }
            run.label = label;
            if (stopAbove >= 0 && blocks[label].count > stopAbove)
                return 2;
        }
        previous.swap(current);
    }
    return 1;
}

template <typename Block> void RemoveState(CSimpleArrayLocal<Block>* array, int state)
{
    if (array == nullptr)
        return;
    int kept = 0;
    for (int i = 0; i < array->GetSize(); ++i) {
        if ((*array)[i].state != state) {
            if (kept != i)
                (*array)[kept] = (*array)[i];
            ++kept;
        }
    }
    array->Truncate(kept);
}

template <typename Block> void FinishLabelling(CSimpleArrayLocal<Block>& blocks)
{
    RemoveState(&blocks, kBlockMerged);
    for (int i = 0; i < blocks.GetSize(); ++i)
        blocks[i].state = kBlockFound;
}

// The eight steps of the outline walks, clockwise on the page (y grows downward).
constexpr int kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kStepY[8] = {0, 1, 1, 1, 0, -1, -1, -1};

bool HasPixels(const CRawImage* image)
{
    return image != nullptr && !image->IsEmpty() && image->m_nWidth > 0 && image->m_nHeight > 0;
}

// A walk over (point, direction) states that has not come back after this many steps repeats a state and never
// will.
int64_t WalkLimit(const CRawImage* image)
{
    return 8 * static_cast<int64_t>(image->m_nWidth) * image->m_nHeight + 8;
}

} // namespace

int ISBLACK(CRawImage* image, int x, int y)
{
    if (image == nullptr || image->m_nBitCount != 1 || image->IsEmpty())
        return 0;
    if (x <= 0 || y <= 0 || x >= image->m_nWidth - 1 || y >= image->m_nHeight - 1)
        return 0;
    return bitrow::IsBlack(image->Row(y), x) ? 1 : 0;
}

CConnectAnalyzer::CConnectAnalyzer(CRawImage* source) : CImageAnalyzer(source)
{
    if (source != nullptr) {
        m_nRight = source->m_nWidth;
        m_nBottom = source->m_nHeight;
    }
}

CConnectAnalyzer::~CConnectAnalyzer() = default;

int CConnectAnalyzer::Analyse(void* /*result*/)
{
    if (!HasPixels(m_pSource) || m_pSource->m_nBitCount != 1)
        return 0;
    const int left = std::max(m_nLeft, 0);
    const int top = std::max(m_nTop, 0);
    const int right = std::min(m_nRight, m_pSource->m_nWidth);
    const int bottom = std::min(m_nBottom, m_pSource->m_nHeight);
    try {
        if (left < right && top < bottom)
            LabelRuns(m_pSource->Rows(), left, top, right, bottom, m_blocks, -1);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    FinishLabelling(m_blocks);
    return 1;
}

void CConnectAnalyzer::Destroy()
{
    m_blocks.RemoveAll();
}

void CConnectAnalyzer::RemoveBlock(CSimpleArrayLocal<CBlockConnect>* array, int state)
{
    RemoveState(array, state);
}

int CConnectAnalyzer::EraseBlock(int index)
{
    if (index < 0 || index >= m_blocks.GetSize())
        return 0;
    const CBlockConnect& block = m_blocks[index];
    tagPOINT seed;
    seed.x = block.seedX;
    seed.y = block.seedY;
    ForEachPtInConnectRgn(seed, 1, nullptr, nullptr);
    return 1;
}

int CConnectAnalyzer::SetBin2LineColor(int row, int from, int to, int colour)
{
    if (!HasPixels(m_pSource) || row < 0 || row >= m_pSource->m_nHeight)
        return 0;
    const int width = m_pSource->m_nWidth;
    from = std::clamp(from, 0, width - 1);
    to = std::clamp(to, 0, width);
    if (from >= to)
        return 0;
    unsigned char* p = m_pSource->Row(row);
    const bool black = colour != 0;
    bitrow::FillRun(p, from, to, black);
    return 1;
}

// Scan-line flood fill: each popped point is widened to its black run, which is whitened (so every pixel is
// visited once), and the black runs of the rows above and below that touch it are pushed.
int CConnectAnalyzer::ForEachPtInConnectRgn(tagPOINT seed, int eightConnected, PointCallback callback, void* user)
{
    if (!HasPixels(m_pSource) || m_pSource->m_nBitCount != 1)
        return 0;
    const int width = m_pSource->m_nWidth;
    const int height = m_pSource->m_nHeight;
    if (seed.x < 0 || seed.y < 0 || seed.x >= width || seed.y >= height)
        return 0;
    if (!bitrow::IsBlack(m_pSource->Row(seed.y), seed.x))
        return 0;

    std::vector<tagPOINT> stack;
    stack.push_back(seed);
    int index = 0;
    while (!stack.empty()) {
        tagPOINT pt = stack.back();
        stack.pop_back();
        const unsigned char* row = m_pSource->Row(pt.y);
        if (!bitrow::IsBlack(row, pt.x))
            continue; // reached earlier through another path
        int e = pt.x;
        while (e > 0 && bitrow::IsBlack(row, e - 1))
            --e;
        int j = pt.x;
        while (j + 1 < width && bitrow::IsBlack(row, j + 1))
            ++j;
        SetBin2LineColor(pt.y, e, j + 1, 0);
        if (callback != nullptr) {
            for (int x = e; x <= j; ++x)
                callback(index++, x, pt.y, user);
        }
        const int from = std::max(eightConnected ? e - 1 : e, 0);
        const int to = std::min(eightConnected ? j + 1 : j, width - 1);
        for (int ny : {pt.y - 1, pt.y + 1}) {
            if (ny < 0 || ny >= height)
                continue;
            const unsigned char* nrow = m_pSource->Row(ny);
            int x = from;
            while (x <= to) {
                if (!bitrow::IsBlack(nrow, x)) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end + 1 < width && bitrow::IsBlack(nrow, end + 1))
                    ++end;
                tagPOINT next;
                next.x = end;
                next.y = ny;
                stack.push_back(next);
                x = end + 2;
            }
        }
    }
    return 1;
}

// Outline walk: from the current point the neighbour in the current direction is tested; a black one turns the
// direction back while black and one step forward again, a white one turns it forward until black. An isolated
// pixel has no black neighbour and its outline is the pixel alone.
int CConnectAnalyzer::ForEachPtInConnectRgnEdge(tagPOINT start, int /*unused*/, PointCallback callback, void* user)
{
    if (!HasPixels(m_pSource) || m_pSource->m_nBitCount != 1)
        return 0;
    if (start.x < 0 || start.y < 0 || start.x >= m_pSource->m_nWidth || start.y >= m_pSource->m_nHeight)
        return 0;
    CRawImage* image = m_pSource;
    if (!ISBLACK(image, start.x, start.y))
        return 0;
    int x0 = start.x;
    int y0 = start.y;
    while (ISBLACK(image, x0, y0 - 1))
        --y0;
    if (callback != nullptr)
        callback(0, x0, y0, user);

    int x = x0;
    int y = y0;
    int d = 0;
    const int64_t limit = WalkLimit(image);
    for (int64_t step = 0; step < limit; ++step) {
        if (ISBLACK(image, x + kStepX[d], y + kStepY[d])) {
            int turns = 0;
            while (turns < 8 && ISBLACK(image, x + kStepX[d], y + kStepY[d])) {
                d = (d + 7) & 7;
                ++turns;
            }
            d = (d + 1) & 7;
        } else {
            int turns = 0;
            while (turns < 8 && !ISBLACK(image, x + kStepX[d], y + kStepY[d])) {
                d = (d + 1) & 7;
                ++turns;
            }
            if (turns == 8)
                return 1;
        }
        x += kStepX[d];
        y += kStepY[d];
        if (callback != nullptr)
            callback(0, x, y, user);
        if (x == x0 && y == y0)
            return 1;
    }
    return 0;
}

int CConnectAnalyzer::GetObliquity(int index, double& slope, double limit)
{
    if (!HasPixels(m_pSource) || m_pSource->m_nBitCount != 1 || index < 0 || index >= m_blocks.GetSize())
        return 0;
    CRawImage* image = m_pSource;
    const CBlockConnect block = m_blocks[index];
    if (block.seedX < 0 || block.seedY < 0 || block.seedX >= image->m_nWidth || block.seedY >= image->m_nHeight)
        return 0;
    if (!ISBLACK(image, block.seedX, block.seedY))
        return 0;
    const int sx = block.seedX;
    int sy = block.seedY;
    while (ISBLACK(image, sx, sy - 1))
        --sy;

    // Moore outline: from the last move direction back by three, then forward until black.
    std::vector<tagPOINT> outline;
    tagPOINT s;
    s.x = sx;
    s.y = sy;
    outline.push_back(s);
    int x = sx;
    int y = sy;
    int d = 0;
    const int64_t limit64 = WalkLimit(image);
    int64_t step = 0;
    for (;; ++step) {
        if (step >= limit64)
            return 0;
        d = (d + 5) & 7;
        int turns = 0;
        while (turns < 8 && !ISBLACK(image, x + kStepX[d], y + kStepY[d])) {
            d = (d + 1) & 7;
            ++turns;
        }
        if (turns == 8)
            return 0; // a single pixel
        x += kStepX[d];
        y += kStepY[d];
        if (x == sx && y == sy)
            break;
        tagPOINT p;
        p.x = x;
        p.y = y;
        outline.push_back(p);
    }

    const int n = block.right - block.left;
    if (n <= 0)
        return 0;
    std::vector<int> low(static_cast<size_t>(n), block.bottom);
    std::vector<int> high(static_cast<size_t>(n), block.top);
    for (const tagPOINT& p : outline) {
        if (p.x < block.left || p.x >= block.right)
            continue;
        size_t c = static_cast<size_t>(p.x - block.left);
        low[c] = std::min(low[c], static_cast<int>(p.y));
        high[c] = std::max(high[c], static_cast<int>(p.y));
    }
    int thickness = high[0] - low[0];
    for (int c = 1; c < n; ++c)
        thickness = std::max(thickness, high[static_cast<size_t>(c)] - low[static_cast<size_t>(c)]);
    if (thickness > n / 10)
        return 0;

    double sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    std::vector<double> mid(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
        double px = block.left + c;
        double py = (low[static_cast<size_t>(c)] + high[static_cast<size_t>(c)]) / 2;
        mid[static_cast<size_t>(c)] = py;
        sumX += px;
        sumY += py;
        sumXX += px * px;
        sumXY += px * py;
    }
    const double D = n * sumXX - sumX * sumX;
    if (D == 0)
        return 0;
    const double b = (n * sumXY - sumX * sumY) / D;
    const double a = (sumY * sumXX - sumX * sumXY) / D;
    double residual = 0;
    for (int c = 0; c < n; ++c) {
        double e = a + b * (block.left + c) - mid[static_cast<size_t>(c)];
        residual += e * e;
    }
    if (residual / (n * a) > limit)
        return 0;
    slope = b;
    return 1;
}

int CRawImage::GetConnectedComponent(int minCount, tagRECT* rects, int& count)
{
    const int capacity = rects == nullptr ? 0 : std::max(count, 0);
    for (int i = 0; i < capacity; ++i)
        rects[i] = tagRECT();
    CConnectAnalyzer analyzer(this);
    analyzer.Analyse(nullptr);
    const int found = analyzer.GetBlockCount();
    if (found > capacity) {
        count = found;
        return 0;
    }
    int written = 0;
    for (int i = 0; i < found; ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        if (b.count < minCount)
            continue;
        tagRECT& r = rects[written++];
        r.left = b.left;
        r.top = b.top;
        r.right = b.right;
        r.bottom = b.bottom;
    }
    count = written;
    return 1;
}

int CRawImage::GetMaxCon(int& largest)
{
    CConnectAnalyzer analyzer(this);
    analyzer.Destroy();
    analyzer.Analyse(nullptr);
    largest = 0;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i)
        largest = std::max(largest, static_cast<int>(analyzer.GetBlock(i).count));
    return largest;
}

int ConnectRC::CalcConnectComponent()
{
    if (m_pRows == nullptr || m_nLeft < 0 || m_nTop < 0 || m_nLeft >= m_nRight || m_nTop >= m_nBottom)
        return 0;
    try {
        LabelRuns(m_pRows, m_nLeft, m_nTop, m_nRight, m_nBottom, m_blocks, -1);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    FinishLabelling(m_blocks);
    return 1;
}

int ConnectRC::IsHaveBigBlock(int limit)
{
    if (m_pRows == nullptr || m_nLeft < 0 || m_nTop < 0 || m_nLeft >= m_nRight || m_nTop >= m_nBottom)
        return 0;
    int result = 1;
    try {
        result = LabelRuns(m_pRows, m_nLeft, m_nTop, m_nRight, m_nBottom, m_blocks, std::max(limit, 0));
    } catch (const std::bad_alloc&) {
        result = 1;
    }
    if (result == 2) {
        Destroy();
        return 1;
    }
    FinishLabelling(m_blocks);
    return 0;
}

void ConnectRC::SetBlock(CBlock block, unsigned char state)
{
    block.state = state;
    if (m_pRows == nullptr)
        return;
    const int left = std::max(block.left, m_nLeft);
    const int right = std::min(block.right, m_nRight);
    for (int y = std::max(block.top, m_nTop); y < std::min(block.bottom, m_nBottom); ++y)
        bitrow::FillRun(m_pRows[y], left, right, false);
}

int ConnectRC::DeleteNoise(int size, int mode)
{
    const int kNoise = 11;
    for (int i = 0; i < m_blocks.GetSize(); ++i) {
        CBlock& b = m_blocks[i];
        const int w = b.right - b.left;
        const int h = b.bottom - b.top;
        const bool selected = mode == 0 ? (w < size && h < size) : mode == 1 ? (w > size || h > size) : false;
        if (selected) {
            b.state = kNoise;
            SetBlock(b, kNoise);
        }
    }
    RemoveBlock(&m_blocks, kNoise);
    return 1;
}

void ConnectRC::RemoveBlock(CSimpleArrayLocal<CBlock>* array, int state)
{
    RemoveState(array, state);
}

void ConnectRC::Destroy()
{
    m_blocks.RemoveAll();
}
