// Licence cards found from their printed key words: the driving-licence titles (up to two cards), the
// vehicle-licence front title and the inspection-stamp words of its back page, each read character by character
// inside the text area and extrapolated to the card; the filters that keep the characters of one title row.
#include "multidoc/CloudGeneralLicence.h"

#include "image/ConnectAnalyzer.h"
#include "ipservice/IPRecog.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

using libIPLayout::TextLineInfo;

namespace {

// Locates cards by reading a few expected printed characters. ReadKeyArea turns character-sized
// blocks of an area into readings, and the take rules file them in a key list ordered as the words
// are printed. A filter keeps one text row, or two for the driving licence; TitleLine stretches it
// to the full line, and the card's bounds follow from line width and character height. An entry's
// state is 0 for unread or dropped, 1 for the kept row, 2 for a second card. The front-title
// searches leave m_vecKeyRects and m_fCharHeight to the border search.
constexpr uint16_t kDLTitle[13] = {0x4E2D, 0x534E, 0x4EBA, 0x6C11, 0x5171, 0x548C, 0x56FD,
                                   0x673A, 0x52A8, 0x8F66, 0x9A7E, 0x9A76, 0x8BC1};
constexpr uint16_t kDLSecondary = 0x526F; // entry 26
constexpr uint16_t kDLPage = 0x9875;      // entry 27
// An entry's index is its place in the line, from which TitleLine computes distances; reordering a
// table would shift the predicted card.
constexpr uint16_t kVLTitle[13] = {0x4E2D, 0x534E, 0x4EBA, 0x6C11, 0x5171, 0x548C, 0x56FD,
                                   0x673A, 0x52A8, 0x8F66, 0x884C, 0x9A76, 0x8BC1};
constexpr uint16_t kVLPeople = 0x4EBA; // too common a shape to anchor the vehicle-licence title
constexpr uint16_t kVLBack[6] = {0x68C0, 0x9A8C, 0x6709, 0x6548, 0x671F, 0x81F3};

using KeyList = CCloudGeneral::KeyList;

KeyList MakeKeys(const uint16_t* codes, int n)
{
    KeyList keys;
    for (int i = 0; i < n; ++i) {
        OCR_RESULT r{};
        r.wCode[0] = codes[i];
        keys.emplace_back(r, 0);
    }
    return keys;
}

// Layout of the list: 0 to 12 the title, 13 to 25 its copy for a second card, 26 and 27 the page
// words. TakeDL addresses these places directly, and the filter is called with 28.
KeyList DLKeys()
{
    KeyList keys = MakeKeys(kDLTitle, 13);
    KeyList twin = MakeKeys(kDLTitle, 13);
    keys.insert(keys.end(), twin.begin(), twin.end());
    const uint16_t tail[2] = {kDLSecondary, kDLPage};
    KeyList more = MakeKeys(tail, 2);
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

tagRECT Box(const OCR_RESULT& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// A key character's box has a character's shape: h / w at most 1.5, w / h at most the given single-precision bound.
bool KeyShape(const tagRECT& r, float wideBound)
{
    const int w = Width(r);
    const int h = Height(r);
    if (w <= 0 || h <= 0) {
        return false;
    }
    // The bound is a float widened to double, which decides boxes right on the limit: 28 by 20 is
    // 1.4 and fails against 1.4f, which is slightly less, while 24 by 20 passes 1.2f, which is
    // slightly more.
    return static_cast<double>(h) / w <= 1.5 && static_cast<double>(w) / h <= static_cast<double>(wideBound);
}

// Place of an entry in its title: the driving-licence list repeats the title and ends with two page words.
int Position(int index, bool drivingList)
{
    if (!drivingList) {
        return index;
    }
    // Entries 26 and 27 become places 13 and 14, just after the title's last place 12; entry 15 is
    // place 2 of the copy.
    if (index >= 26) {
        return index - 13;
    }
    return index % 13;
}

// The first entry of the code from the list's start, or -1.
int FindEntry(const KeyList& keys, uint16_t code, int end)
{
    for (int i = 0; i < end; ++i) {
        if (keys[static_cast<size_t>(i)].first.wCode[0] == code) {
            return i;
        }
    }
    return -1;
}

// Takes a reading into the entry of its code when that is unseen or not better read; true when taken.
bool TakeIfNotWorse(KeyList& keys, const OCR_RESULT& r)
{
    const int e = FindEntry(keys, r.wCode[0], static_cast<int>(keys.size()));
    if (e < 0) {
        return false;
    }
    auto& key = keys[static_cast<size_t>(e)];
    // A smaller distance is the better reading. An equal one replaces the entry, so on ties the
    // later reading stays and the candidate order of ReadKeyArea matters.
    if (key.second != 0 && r.wDistance[0] > key.first.wDistance[0]) {
        return false;
    }
    key.first = r;
    key.second = 1;
    return true;
}

// The driving-licence rule: the page words as above; a title character fills its entry, then its twin, then
// replaces the worse read of the two.
bool TakeDL(KeyList& keys, const OCR_RESULT& r)
{
    const uint16_t code = r.wCode[0];
    if (code == kDLSecondary || code == kDLPage) {
        auto& key = keys[code == kDLSecondary ? 26u : 27u];
        if (key.second != 0 && key.first.wDistance[0] < r.wDistance[0]) {
            return false;
        }
        key.first = r;
        key.second = 1;
        return true;
    }
    // The search stops at 13 to find the first copy; its twin lies 13 places on.
    const int e = FindEntry(keys, code, 13);
    if (e < 0) {
        return false;
    }
    auto& one = keys[static_cast<size_t>(e)];
    auto& twin = keys[static_cast<size_t>(e + 13)];
    if (one.second == 0) {
        one = {r, 1};
        return true;
    }
    if (twin.second == 0) {
        twin = {r, 1};
        return true;
    }
    const uint16_t d = r.wDistance[0];
    // With 40 and 60 stored, a reading of 50 or of 30 replaces the 60, and one of 60 changes
    // nothing.
    if (d < one.first.wDistance[0] || d < twin.first.wDistance[0]) {
        auto& worse = one.first.wDistance[0] > twin.first.wDistance[0] ? one : twin;
        worse = {r, 1};
        return true;
    }
    return false;
}

// The entries of a state that pass the key shape, with their means; first and last in list order.
struct KeyRow
{
    int n = 0;
    int first = -1;
    int last = -1;
    int meanHeight = 0;
    int meanBottom = 0;
};

KeyRow CollectRow(const KeyList& keys, int state, bool shapeTest, float wideBound)
{
    KeyRow row;
    long long heights = 0;
    long long bottoms = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].second != state) {
            continue;
        }
        const tagRECT b = Box(keys[i].first);
        if (shapeTest && !KeyShape(b, wideBound)) {
            continue;
        }
        if (row.first < 0) {
            row.first = static_cast<int>(i);
        }
        row.last = static_cast<int>(i);
        ++row.n;
        heights += Height(b);
        bottoms += b.bottom;
    }
    // With n at 0, first and last stay -1, and TitleLine uses them as indices, so callers have to
    // test n before calling it.
    if (row.n > 0) {
        row.meanHeight = static_cast<int>(heights / row.n);
        row.meanBottom = static_cast<int>(bottoms / row.n);
    }
    return row;
}

// The predicted title line of a row (cut coordinates): the pitch widened by pitchGain, stretched over titleLast
// positions after the first.
tagRECT TitleLine(const KeyList& keys, const KeyRow& row, bool drivingList, double pitchGain, int titleLast)
{
    const tagRECT F = Box(keys[static_cast<size_t>(row.first)].first);
    const tagRECT L = Box(keys[static_cast<size_t>(row.last)].first);
    const int m = (Width(F) + Width(L)) / 2;
    // The pitch is the mean width of the two end characters plus a gap: widths of 21 and pitchGain
    // 0.3 give 21 + 6 = 27. If the first character is at place 3 with left 181 and the last at
    // place 10 with right 391, the line runs from 181 - 81 = 100 to 391 + 54 = 445 for titleLast
    // 12. A page word at place 14 makes the last term negative and pulls the end back to the
    // title.
    const int p = m + static_cast<int>(pitchGain * m);
    const int posF = Position(row.first, drivingList);
    const int posL = Position(row.last, drivingList);
    return {F.left - p * posF, std::min(F.top, L.top), L.right + (titleLast - posL) * p, std::max(F.bottom, L.bottom)};
}

tagRECT Shift(tagRECT r, int dx, int dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

bool Proper(const tagRECT& r)
{
    return r.left < r.right && r.top < r.bottom;
}

// Row clusters of the state-1 entries in list order: cluster number per entry (0 none), and the cluster count.
template <class Joins> int Cluster(const KeyList& keys, std::vector<int>& cluster, Joins joins)
{
    cluster.assign(keys.size(), 0);
    int clusters = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].second != 1 || cluster[i] != 0) {
            continue;
        }
        cluster[i] = ++clusters;
        // Later entries are compared with the cluster's first entry only, not with its other
        // members. Tops of 100, 115 and 130 with a limit of 20 give two clusters, though the last
        // two are 15 apart.
        for (size_t j = i + 1; j < keys.size(); ++j) {
            if (keys[j].second == 1 && cluster[j] == 0 && joins(i, j)) {
                cluster[j] = clusters;
            }
        }
    }
    return clusters;
}

// Means of the shape-passing state-1 entries: height and width, integer; false for none.
bool KeyMeans(const KeyList& keys, float wideBound, int& mh, int& mw)
{
    long long h = 0;
    long long w = 0;
    int n = 0;
    for (const auto& key : keys) {
        const tagRECT b = Box(key.first);
        if (key.second == 1 && KeyShape(b, wideBound)) {
            h += Height(b);
            w += Width(b);
            ++n;
        }
    }
    mh = n > 0 ? static_cast<int>(h / n) : 0;
    mw = n > 0 ? static_cast<int>(w / n) : 0;
    return n > 0;
}

} // namespace

// Character-sized components of the binary cut at area (9 to 99 pixels a side, and with the aspect test both
// quotients of the sides above 0.7 and below aspectMax), recognised on the grey cut; the readings in candidate
// order, boxes in cut coordinates.
std::vector<OCR_RESULT> multidoc::ReadKeyArea(CRawImage& grey, CRawImage& binary, const tagRECT& area, bool aspectTest,
                                              float aspectMax, KeyOrder order, int subType, int a, int b)
{
    std::vector<OCR_RESULT> readings;
    CRawImage greyCut;
    CRawImage binCut;
    // Both cuts cover the same area, so a component's box in the binary cut addresses the same
    // pixels in the grey one. A failed cut, a binary that is not 1-bit or a failed analysis gives
    // an empty list, the same as no readings.
    if (grey.Crop(&greyCut, area) == 0 || binary.Crop(&binCut, area) == 0 || binCut.m_nBitCount != 1) {
        return readings;
    }
    CConnectAnalyzer analyzer(&binCut);
    if (!analyzer.Analyse(nullptr)) {
        return readings;
    }
    std::vector<CBlockConnect> candidates;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& c = analyzer.GetBlock(i);
        const int w = c.right - c.left;
        const int h = c.bottom - c.top;
        if (!(w > 8 && w < 100 && h > 8 && h < 100)) {
            continue;
        }
        const float wh = static_cast<float>(w) / h;
        const float hw = static_cast<float>(h) / w;
        if (aspectTest && !(wh > 0.7f && wh < aspectMax && hw > 0.7f && hw < aspectMax)) {
            continue;
        }
        candidates.push_back(c);
    }
    // The order decides which reading meets an empty entry first: from the top down, TakeDL files
    // the higher of two equal characters in the first copy and the lower in its twin, until better
    // readings replace them.
    if (order == KeyOrder::kTopUp) {
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const CBlockConnect& p, const CBlockConnect& q) { return p.top < q.top; });
    } else if (order == KeyOrder::kBottomDown) {
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const CBlockConnect& p, const CBlockConnect& q) { return p.bottom > q.bottom; });
    } else {
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const CBlockConnect& p, const CBlockConnect& q) { return p.count > q.count; });
    }
    CIPRecog recog;
    recog.RecogKernerInit(QUELBY_CHAR_ENGINE, subType, a, b);
    for (const CBlockConnect& c : candidates) {
        OCR_RESULT r{};
        if (recog.RecogChar(&greyCut, r, tagRECT{c.left, c.top, c.right, c.bottom}) != 0) {
            continue;
        }
        readings.push_back(r);
    }
    return readings;
}

void CCloudGeneral::FilterKeyWordsForDL(KeyList& keys, int n, bool& two)
{
    two = false;
    keys.resize(std::min(keys.size(), static_cast<size_t>(std::max(n, 0))));
    int mh = 0;
    int mw = 0;
    // Without a well-shaped entry the stored character height stays as it was and mh is 0, so no
    // two entries can join below.
    if (KeyMeans(keys, 1.4f, mh, mw)) {
        m_fCharHeight = static_cast<float>(mh);
    }
    std::vector<int> cluster;
    const int clusters = Cluster(keys, cluster, [&](size_t i, size_t j) {
        const tagRECT a = Box(keys[i].first);
        const tagRECT b = Box(keys[j].first);
        // One row means tops less than a mean height apart. A later entry may start up to 17 mean
        // widths right of the seed's end, 340 pixels at mw 20. To the left, the factor matters
        // only from 16 entries in between: with 19, the gap must be below -80.
        if (std::abs(b.top - a.top) >= mh) {
            return false;
        }
        const int dx = b.left - a.right;
        const int k = static_cast<int>(j - i) - 1;
        return (dx > 0 && dx < 17 * mw) || (dx < 0 && dx < (15 - k) * mw);
    });
    std::vector<int> size(static_cast<size_t>(clusters) + 1, 0);
    for (int c : cluster) {
        ++size[static_cast<size_t>(c)];
    }
    int title = 0;
    for (int c = 1; c <= clusters; ++c) {
        if (title == 0 || size[static_cast<size_t>(c)] >= size[static_cast<size_t>(title)]) {
            title = c;
        }
    }
    int second = 0;
    for (int c = 1; c <= clusters; ++c) {
        if (c != title && (second == 0 || size[static_cast<size_t>(c)] >= size[static_cast<size_t>(second)])) {
            second = c;
        }
    }
    // Fewer than four characters are taken as stray readings and not as a second title. Cluster
    // sizes of 9, 5 and 2 end in states 1, 2 and 0.
    two = second != 0 && size[static_cast<size_t>(second)] >= 4;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].second != 1 || cluster[i] == title) {
            continue;
        }
        keys[i].second = two && cluster[i] == second ? 2 : 0;
    }
}

void CCloudGeneral::FilterKeyWords(KeyList& keys, int n)
{
    // n is the list length and also selects the rules below, 13 for the title and 6 for the
    // back-page words.
    keys.resize(std::min(keys.size(), static_cast<size_t>(std::max(n, 0))));
    int mh = 0;
    int mw = 0;
    if (KeyMeans(keys, 1.2f, mh, mw)) {
        m_fCharHeight = static_cast<float>(mh);
    }
    std::vector<int> cluster;
    const int clusters = Cluster(
        keys, cluster, [&](size_t i, size_t j) { return std::abs(keys[j].first.top - keys[i].first.top) < mh; });
    if (clusters == 0) {
        return;
    }
    struct Stats
    {
        int count = 0;
        long long tops = 0;
        long long heights = 0;
        int meanTop = 0;
        int meanHeight = 0;
    };
    std::vector<Stats> s(static_cast<size_t>(clusters) + 1);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (cluster[i] != 0) {
            Stats& c = s[static_cast<size_t>(cluster[i])];
            ++c.count;
            c.tops += keys[i].first.top;
            c.heights += Height(Box(keys[i].first));
        }
    }
    int N = 1;
    int P = 1;
    int H = 1;
    for (int c = 1; c <= clusters; ++c) {
        Stats& st = s[static_cast<size_t>(c)];
        st.meanTop = static_cast<int>(st.tops / st.count);
        st.meanHeight = static_cast<int>(st.heights / st.count);
    }
    // N becomes the fullest row, the later one on ties; P the highest row for a title but the
    // lowest for the six back-page words; H the row of the tallest characters, the earlier one on
    // ties.
    for (int c = 2; c <= clusters; ++c) {
        const Stats& st = s[static_cast<size_t>(c)];
        if (st.count >= s[static_cast<size_t>(N)].count) {
            N = c;
        }
        if (n == 6 ? st.meanTop > s[static_cast<size_t>(P)].meanTop : st.meanTop < s[static_cast<size_t>(P)].meanTop) {
            P = c;
        }
        if (st.meanHeight > s[static_cast<size_t>(H)].meanHeight) {
            H = c;
        }
    }
    auto mean = [&](int c) { return s[static_cast<size_t>(c)].meanHeight; };
    int kept = N;
    // The fullest row wins when it is also the tallest, unless a title row higher up has as many
    // characters. When it is the fullest and the P row, it loses only for the back-page words, to
    // a row more than 5 pixels taller.
    if (N == P && N == H) {
        kept = N;
    } else if (N == H) {
        kept = n == 13 && s[static_cast<size_t>(N)].count == s[static_cast<size_t>(P)].count ? P : N;
    } else if (N == P) {
        kept = n == 6 && mean(H) - mean(N) > 5 ? H : N;
    } else if (n == 6) {
        // In mean heights for the six words: H 30 and P 27 keep P; H 30, P 20 and N 28 keep N;
        // with N at 22, H is kept.
        kept = mean(H) - mean(P) < 5 ? P : (mean(H) - mean(N) < 5 ? N : H);
    } else {
        kept = H;
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].second == 1 && cluster[i] != kept) {
            keys[i].second = 0;
        }
    }
    if (n != 13) {
        return;
    }
    // A box far right of its mirror in the row (by left edge) was read from another text.
    std::vector<tagRECT> boxes;
    for (const auto& key : keys) {
        if (key.second == 1) {
            boxes.push_back(Box(key.first));
        }
    }
    std::stable_sort(boxes.begin(), boxes.end(), sort_rcx);
    const size_t count = boxes.size();
    // The k-th box from the left is paired with the k-th from the right. With mw 20 the limit is
    // 220: right edges 120, 200, 260 and 700 give 580 for the outer pair, which drops the last
    // box, and 60 for the inner pair, which stays. The pairs come from copies, so a drop does not
    // shift later ones.
    for (size_t k = 0; count != 1 && k < count / 2; ++k) {
        const tagRECT& fromEnd = boxes[count - 1 - k];
        if (fromEnd.right - boxes[k].right > 11 * mw) {
            for (auto& key : keys) {
                const tagRECT b = Box(key.first);
                if (key.second == 1 && b.left == fromEnd.left && b.top == fromEnd.top && b.right == fromEnd.right &&
                    b.bottom == fromEnd.bottom) {
                    key.second = 0;
                    break;
                }
            }
        }
    }
}

bool CCloudGeneral::GetDLCardNameRect(CRawImage& grey, CRawImage& binary, tagRECT U, tagRECT& first, tagRECT& second,
                                      bool single)
{
    KeyList keys = DLKeys();
    bool any = false;
    for (const OCR_RESULT& r :
         multidoc::ReadKeyArea(grey, binary, U, true, 1.4f, multidoc::KeyOrder::kTopUp, 18, 257, 0)) {
        // The call stands left of || so that it runs for each reading; the other way round, the
        // first hit would stop later readings from being stored.
        any = TakeDL(keys, r) || any;
    }
    if (!any) {
        return false;
    }
    bool two = false;
    FilterKeyWordsForDL(keys, 28, two);
    const int W = m_nWorkWidth;
    const int H = m_nWorkHeight;
    auto card = [&](const KeyRow& row, const tagRECT& title, int below) {
        const int tw = Width(title);
        // title is already in work coordinates but the row means are still in the area's, hence
        // U.top on them alone. A title 360 wide with mean height 30, mean bottom 100 and U.top 50
        // gives 120 more on either side, top 105 and, with below at 14, bottom 570.
        tagRECT c{title.left - tw / 3, row.meanBottom - (3 * row.meanHeight) / 2 + U.top, title.right + tw / 3,
                  row.meanBottom + below * row.meanHeight + U.top};
        c.left = std::max(c.left, 1);
        c.top = std::max(c.top, 1);
        c.right = std::min(c.right, W - 1);
        c.bottom = std::min(c.bottom, H - 1);
        return c;
    };
    bool firstFound = false;
    const KeyRow row1 = CollectRow(keys, 1, true, 1.4f);
    if (row1.n > 0) {
        const tagRECT title = Shift(TitleLine(keys, row1, true, 0.3, 12), U.left, U.top);
        m_vecKeyRects.clear();
        // The whole title goes in first, then its characters; GetIDRectAndLine draws the title
        // line from this list.
        m_vecKeyRects.push_back(title);
        for (const auto& key : keys) {
            if (key.second == 1) {
                m_vecKeyRects.push_back(Shift(Box(key.first), U.left, U.top));
            }
        }
        // One character is too little to extrapolate a card from, so the whole text area is used.
        first = row1.n == 1 ? U : card(row1, title, 14);
        firstFound = Proper(first);
    }
    const bool crowded = firstFound && Width(first) > 0 && Height(first) > 0 &&
                         static_cast<double>(Width(U)) * Height(U) / Width(first) / Height(first) > 2.5;
    bool secondFound = false;
    if (!single || crowded || two) {
        // FilterKeyWordsForDL gives state 2 only when it reports two, so this row is empty
        // otherwise. Either output can stay unwritten; true means that at least one is proper.
        const KeyRow row2 = CollectRow(keys, 2, true, 1.4f);
        if (row2.n > 0) {
            const tagRECT title = Shift(TitleLine(keys, row2, true, 0.3, 12), U.left, U.top);
            second = card(row2, title, 15);
            secondFound = Proper(second);
        }
    }
    return firstFound || secondFound;
}

bool CCloudGeneral::GetCardNameRect(std::vector<TextLineInfo>& lines, CRawImage& grey, CRawImage& binary, tagRECT U,
                                    tagRECT& front)
{
    if (lines.empty()) {
        return false;
    }
    KeyList keys = MakeKeys(kVLTitle, 13);
    bool any = false;
    for (const OCR_RESULT& r :
         multidoc::ReadKeyArea(grey, binary, U, true, 1.3f, multidoc::KeyOrder::kTopUp, 18, 257, 0)) {
        // This code is never taken, yet its entry stays in the list so that the characters after
        // it keep their places.
        if (r.wCode[0] != kVLPeople) {
            any = TakeIfNotWorse(keys, r) || any;
        }
    }
    if (!any) {
        return false;
    }
    FilterKeyWords(keys, 13);
    const KeyRow row = CollectRow(keys, 1, true, 1.2f);
    if (row.n == 0) {
        return false;
    }
    const tagRECT title = Shift(TitleLine(keys, row, false, 0.3, 12), U.left, U.top);
    m_vecKeyRects.clear();
    m_vecKeyRects.push_back(title);
    for (const auto& key : keys) {
        if (key.second == 1) {
            m_vecKeyRects.push_back(Shift(Box(key.first), U.left, U.top));
        }
    }
    const int tw = Width(title);
    front = {std::max(title.left - tw / 3, 1), std::max(row.meanBottom - (3 * row.meanHeight) / 2 + U.top, 1),
             std::min(title.right + tw / 3, m_nWorkWidth - 1),
             std::min(row.meanBottom + 15 * row.meanHeight + U.top, m_nWorkHeight - 1)};
    return Proper(front);
}

bool CCloudGeneral::GetVLCardBackRectFast(CRawImage& grey, CRawImage& binary, tagRECT U, tagRECT front, tagRECT& back,
                                          std::vector<TextLineInfo>& /*lines*/, bool frontFound)
{
    CRawImage greyCopy(grey);
    CRawImage binCopy(binary);
    // The known front is blanked in copies, so its text cannot be read as back-page words, while
    // grey stays whole for the border search in GetDVCardBackRect.
    if (frontFound) {
        greyCopy.EraseRect(nullptr, front, 0, 1);
        binCopy.EraseRect(nullptr, front, 0, 1);
    }
    KeyList keys = MakeKeys(kVLBack, 6);
    bool any = false;
    for (const OCR_RESULT& r :
         multidoc::ReadKeyArea(greyCopy, binCopy, U, true, 1.3f, multidoc::KeyOrder::kBottomDown, 17, 1, 0)) {
        any = TakeIfNotWorse(keys, r) || any;
    }
    if (any) {
        FilterKeyWords(keys, 6);
    }
    const KeyRow row = CollectRow(keys, 1, false, 1.2f);
    // With no words read, the border search takes over, but it places its window from the front
    // and so needs one.
    if (row.n == 0) {
        return frontFound && GetDVCardBackRect(grey, front, back);
    }
    const tagRECT line = TitleLine(keys, row, false, 0.2, 5);
    const int lw = Width(line);
    // Shifted by the area's origin first, then held inside the work image.
    back.left = std::max(static_cast<int>(line.left - 0.65 * lw) + U.left, 1);
    // For a word line from 300 to 500 in an area at x 0, left is 300 - 130 = 170 and right 500 +
    // 470 = 970, four line widths in total.
    back.right = std::min(static_cast<int>(line.right + 2.35 * lw) + U.left, m_nWorkWidth - 1);
    back.top = std::max(row.meanBottom - 14 * row.meanHeight + U.top, 1);
    back.bottom = std::min(row.meanBottom + 5 * row.meanHeight + U.top, m_nWorkHeight - 1);
    return true;
}

bool CCloudGeneral::GetVLCardBackRectFast(std::vector<TextLineInfo>& lines, CRawImage& grey, CRawImage& binary,
                                          tagRECT& back)
{
    if (lines.empty() || m_pBackEstimator == nullptr) {
        return false;
    }
    std::vector<tagRECT> rects;
    for (const TextLineInfo& line : lines) {
        const int w = Width(line.rect);
        const int h = Height(line.rect);
        // The integer quotient asks for a line at least as wide as high; h > 0 is tested before it
        // so that it cannot divide by zero.
        if (h < 100 && w > 5 && h > 0 && w / h >= 1) {
            rects.push_back(line.rect);
        }
    }
    if (m_pBackEstimator->AutoCalVLCardBackRect(grey, rects, back) == 0) {
        return false;
    }
    KeyList keys = MakeKeys(kVLBack, 6);
    for (const OCR_RESULT& r :
         multidoc::ReadKeyArea(grey, binary, back, true, 1.3f, multidoc::KeyOrder::kBottomDown, 18, 257, 1)) {
        TakeIfNotWorse(keys, r);
    }
    const KeyRow row = CollectRow(keys, 1, true, 1.2f);
    // Without words the estimate itself is the answer, so a true result does not mean that words
    // were read.
    if (row.n == 0) {
        return true;
    }
    const tagRECT F = Box(keys[static_cast<size_t>(row.first)].first);
    const tagRECT L = Box(keys[static_cast<size_t>(row.last)].first);
    // Readings are relative to the estimate's corner, so the line and its top and bottom must be
    // computed before back is overwritten.
    const tagRECT line = Shift(TitleLine(keys, row, false, 0.1, 5), back.left, back.top);
    const int lw = Width(line);
    const int lineTop = std::min(F.top, L.top) + back.top;
    const int lineBottom = std::max(F.bottom, L.bottom) + back.top;
    const int lh = lineBottom - lineTop;
    // A line from x 300 to 500 and y 400 to 430 gives left 130, top 40, right 940 and bottom 550,
    // then held inside grey.
    back = {std::max(static_cast<int>(line.left - 0.85 * lw), 0), std::max(lineTop - 12 * lh, 0),
            std::min(static_cast<int>(line.right + 2.2 * lw), grey.m_nWidth - 1),
            std::min(lineBottom + 4 * lh, grey.m_nHeight - 1)};
    return true;
}
