// Identity cards: the photo is scaled, turned upright and deskewed, the card rectangles come from the ID-number
// line and the back's key characters, each card is rectified from the source and the side check keeps one front
// and one back, front first.
#include "multidoc/CloudGeneral.h"

#include "image/ConnectAnalyzer.h"
#include "ipservice/AutoLayout.h"
#include "ipservice/ImageScale.h"
#include "multidoc/MultiDocConventions.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

using libIPLayout::TextLineInfo;
using namespace multidoc;

namespace {

// Sub type of the identity-card orientation judge.
constexpr int kIDCardSubType = 18;
// Side codes of the card-side check.
constexpr int kSideFront = 4;
constexpr int kSideBack = 5;

tagRECT Union(const tagRECT& a, const tagRECT& b)
{
    return tagRECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

tagPOINT Centre(const tagRECT& r)
{
    return tagPOINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool CentreOutside(const tagRECT& line, const tagRECT& r)
{
    const tagPOINT c = Centre(line);
    return c.x <= r.left || c.x >= r.right || c.y <= r.top || c.y >= r.bottom;
}

} // namespace

int CCloudGeneral::ProcessIDCard(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width)
{
    ResetTemporary();
    const int r = ProcessIDCardFast(out, image, type, height, width);
    if (r < 0) {
        return r;
    }
    RescaleToOutputWidth(out);
    return IDCardExcluDst(out, type);
}

void CCloudGeneral::RescaleToOutputWidth(std::vector<CRawImage>& images) const
{
    for (CRawImage& image : images) {
        if (image.IsEmpty()) {
            continue;
        }
        const float f = static_cast<float>(static_cast<double>(m_nDstWidth) / image.m_nWidth);
        if (f < 0.8f || f > 1.2f) {
            CImageScale::ResizeImage(image, f);
        }
    }
}

namespace {

// The caller's photo serves as the path's source (m_imgSource) without a copy: its pixels move into the source for
// the call and back when the loan ends. Turning the source writes the turned image into the source from the lent
// pixels (what the in-place turn gives) and hands the photo back at once.
class SourceLoan
{
public:
    SourceLoan(CRawImage& photo, CRawImage& source) : m_photo(photo), m_source(source), m_lent(&photo != &source)
    {
        if (m_lent) {
            m_source = std::move(m_photo);
        }
    }
    SourceLoan(const SourceLoan&) = delete;
    SourceLoan& operator=(const SourceLoan&) = delete;
    ~SourceLoan() { End(); }

    // turn(image, target) turns image into target, or in place for a null target.
    template <class Turn> void TurnSource(Turn turn)
    {
        if (!m_lent) {
            turn(m_source, nullptr);
            return;
        }
        CRawImage turned;
        turn(m_source, &turned);
        if (turned.IsEmpty()) {
            return;
        }
        m_photo = std::move(m_source);
        m_source = std::move(turned);
        m_lent = false;
    }
    // The caller's photo as it came in.
    CRawImage& Photo() { return m_lent ? m_source : m_photo; }
    void End()
    {
        if (m_lent) {
            m_photo = std::move(m_source);
            m_lent = false;
        }
    }

private:
    CRawImage& m_photo;
    CRawImage& m_source;
    bool m_lent;
};

} // namespace

int CCloudGeneral::ProcessIDCardFast(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width)
{
    if (image.m_nHeight <= 50 || image.m_nWidth <= 50) {
        return kFailNoImage;
    }
    m_bPointDone = false;
    m_bBigAngle = false;
    out.clear();
    m_vecKeyRects.clear();
    SourceLoan loan(image, m_imgSource);
    m_nDstHeight = height;
    m_nDstWidth = width;
    m_nRotate = 0;
    m_fScale = 1.0f;
    m_bDeskewed = false;
    m_fCharHeight = 10.0f;

    bool scaled = false;
    if (PreProcessFrom(m_imgSource, scaled, m_fScale, false) < 0) {
        return kFailPrepare;
    }
    CRawImage grey;
    CRawImage binary;
    GetGrayBinImg(grey, binary);

    m_nRotate = m_pServices != nullptr ? m_pServices->CheckDirect2017(grey, binary, true, kIDCardSubType) : 0;
    if (m_nRotate != 0) {
        const auto option = static_cast<unsigned long>(m_nRotate);
        loan.TurnSource([option](CRawImage& i, CRawImage* target) { i.Rotate(target, option, 0.0); });
        grey.Rotate(nullptr, option, 0.0);
        binary.Rotate(nullptr, option, 0.0);
    }
    if (GetAngleIDCard(grey, binary)) {
        m_bDeskewed = true;
        grey.RotateEx(nullptr, 0, m_fAngle, 1, 0, 1);
        binary.RotateEx(nullptr, 0, m_fAngle, 1, 0, 1);
        const float angle = m_fAngle;
        loan.TurnSource([angle](CRawImage& i, CRawImage* target) { i.RotateEx(target, 0, angle, 1, 0, 1); });
    }
    m_imgWork = grey;
    m_nWorkWidth = grey.m_nWidth;
    m_nWorkHeight = grey.m_nHeight;

    if (m_bBigAngle) {
        CRawImage result;
        if (ToBigAngle(loan.Photo(), result, height, width) == 1 && !result.IsEmpty()) {
            out.push_back(result);
            return type;
        }
        return kFailNotFound;
    }
    bool single = true;
    std::vector<tagRECT> rects;
    GetIDCardRectFast(grey, binary, single, rects);
    return GetIDCardDstRcFast(out, grey, rects, type);
}

// Card rectangles from the text layout: the front around the ID-number line, the back from its key characters,
// and a second card completed from the text beside (or above or below) the one found.
int CCloudGeneral::GetIDCardRectFast(CRawImage grey, CRawImage binary, bool& single, std::vector<tagRECT>& rects)
{
    m_vecKeyRects.clear();
    rects.clear();
    const int W = m_nWorkWidth;
    const int H = m_nWorkHeight;
    libIPLayout::CAutoLayout layout;
    layout.SetLayoutAtttib(true, false);
    layout.Analyze(binary, tagRECT{0, 0, W - 1, H - 1}, 300);
    std::vector<TextLineInfo> lines;
    for (const TextLineInfo& line : layout.m_vecLines) {
        if (line.chars.size() >= 2) {
            lines.push_back(line);
        }
    }
    if (lines.empty()) {
        return 0;
    }
    tagRECT T = lines[0].rect;
    for (const TextLineInfo& line : lines) {
        T = Union(T, line.rect);
    }
    bool stacked = true;
    single = CheckIsSingle(T, lines, stacked);
    GetIDRect(lines, binary);

    tagRECT F{};
    bool front = false;
    if (m_vecKeyRects.size() >= 2) {
        const size_t n = m_vecKeyRects.size() - 1;
        float sum = m_fCharHeight;
        for (size_t i = 1; i <= n; ++i) {
            sum += static_cast<float>(m_vecKeyRects[i].bottom - m_vecKeyRects[i].top);
        }
        m_fCharHeight = sum / static_cast<float>(n);
        const tagRECT& k = m_vecKeyRects[0];
        const int w = k.right - k.left;
        F.left = std::max(1, static_cast<int>(k.left - w * 31.0 / 45.0));
        F.top = std::max(1, k.top - w);
        F.right = std::min(W - 1, static_cast<int>(k.right + w * 10.0 / 45.0));
        F.bottom = std::min(H - 1, static_cast<int>(k.bottom + 2.0 * m_fCharHeight));
        front = true;
    }
    if (single && front) {
        const double fw = F.right - F.left;
        const double fh = F.bottom - F.top;
        const double text = static_cast<double>(T.bottom - T.top) * (T.right - T.left);
        if (fw > 0 && fh > 0 && text / fw / fh > 2.5) {
            single = false;
        }
    }
    if (single && front) {
        rects.push_back(F);
        return 0;
    }

    std::vector<TextLineInfo> candidates;
    for (const TextLineInfo& line : lines) {
        if (!front || CentreOutside(line.rect, F)) {
            candidates.push_back(line);
        }
    }
    tagRECT K{};
    bool back = GetBackRectFast(candidates, grey, K) != 0;

    if (!single && front != back) {
        tagRECT N{};
        if (CompleteCard(lines, front ? F : K, stacked, N)) {
            if (front) {
                K = N;
                back = true;
            } else {
                F = N;
                front = true;
            }
        }
    }
    if (front) {
        rects.push_back(F);
    }
    if (back) {
        rects.push_back(K);
    }
    return 0;
}

// The second card of a pair from the text beside (or, stacked, above or below) the card R found: a rectangle of
// R's size centred on the mean centre of at least four such lines, refused when clipping changed its area by a
// tenth or more.
bool CCloudGeneral::CompleteCard(const std::vector<TextLineInfo>& lines, const tagRECT& R, bool stacked,
                                 tagRECT& N) const
{
    const int W = m_nWorkWidth;
    const int H = m_nWorkHeight;
    const int Rw = R.right - R.left;
    const int Rh = R.bottom - R.top;
    long long sx = 0;
    long long sy = 0;
    int m = 0;
    for (const TextLineInfo& line : lines) {
        if (!CentreOutside(line.rect, R)) {
            continue;
        }
        const tagPOINT c = Centre(line.rect);
        if (stacked ? (c.x >= R.left && c.x <= R.right) : (c.y >= R.top && c.y <= R.bottom)) {
            sx += c.x;
            sy += c.y;
            ++m;
        }
    }
    if (m < 4 || Rw <= 0 || Rh <= 0) {
        return false;
    }
    const int cx = static_cast<int>(sx / m);
    const int cy = static_cast<int>(sy / m);
    if (!stacked && (cx <= R.left || cx >= R.right)) {
        N = tagRECT{std::max(1, cx - Rw / 2), R.top, std::min(W - 1, cx + Rw / 2), R.bottom};
    } else if (stacked && (cy <= R.top || cy >= R.bottom)) {
        N = tagRECT{R.left, std::max(1, cy - Rh / 2), R.right, std::min(H - 1, cy + Rh / 2)};
    } else {
        return false;
    }
    const float share =
        static_cast<float>(static_cast<double>(N.right - N.left) * (N.bottom - N.top) / (static_cast<double>(Rw) * Rh));
    return share > 0.9f && share < 1.1f;
}

// The 18-character ID-number line: the line nearest 18 characters whose boxes do not overlap (or, with merged
// boxes, whose components separate into 16 to 21 boxes).
void CCloudGeneral::GetIDRect(std::vector<TextLineInfo>& lines, CRawImage& binary)
{
    int best = 100;
    for (TextLineInfo& line : lines) {
        const int n = static_cast<int>(line.chars.size());
        if (n < 11 || n > 22 || std::abs(n - 18) > best) {
            continue;
        }
        int sw = 0;
        int sh = 0;
        for (const tagRECT& c : line.chars) {
            sw += c.right - c.left;
            sh += c.bottom - c.top;
        }
        if (sw / n < 6 || sh / n < 8) {
            continue;
        }
        if (n <= 14) {
            CRawImage piece;
            tagRECT r = line.rect;
            if (!ClipToImage(r, binary.m_nWidth, binary.m_nHeight) || binary.Crop(&piece, r) == 0 || piece.IsEmpty()) {
                continue;
            }
            CConnectAnalyzer analyzer(&piece);
            analyzer.Analyse(nullptr);
            std::vector<tagRECT> boxes;
            for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
                const CBlockConnect& b = analyzer.GetBlock(i);
                const int bw = b.right - b.left;
                const int bh = b.bottom - b.top;
                if (bw * bh > 30 && std::max(bw, bh) > 5) {
                    boxes.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
                }
            }
            if (boxes.size() < 16 || boxes.size() > 21) {
                continue;
            }
            std::stable_sort(boxes.begin(), boxes.end(), sort_rcx);
            int k = 1;
            for (size_t i = 0; i + 1 < boxes.size(); ++i) {
                if (boxes[i].right < boxes[i + 1].left) {
                    ++k;
                }
            }
            if (k >= 16 && k <= 21) {
                best = std::abs(k - 18);
                m_vecKeyRects.assign(1, line.rect);
                m_vecKeyRects.insert(m_vecKeyRects.end(), line.chars.begin(), line.chars.end());
            }
        } else {
            std::stable_sort(line.chars.begin(), line.chars.end(), sort_rcx);
            int o = 0;
            for (int i = 0; i + 1 < n; ++i) {
                if (line.chars[i + 1].left < line.chars[i].right) {
                    ++o;
                }
            }
            best = std::abs(n - 18) + o;
            if (n - o >= 15) {
                m_vecKeyRects.assign(1, line.rect);
                m_vecKeyRects.insert(m_vecKeyRects.end(), line.chars.begin(), line.chars.end());
            }
        }
    }
}

// False when the text falls into two groups of more than three lines each, below each other (stacked) in a tall
// text block or beside each other in a wide one.
bool CCloudGeneral::CheckIsSingle(tagRECT block, std::vector<TextLineInfo> lines, bool& stacked)
{
    const int n = static_cast<int>(lines.size());
    if (n <= 9) {
        return true;
    }
    const int bw = block.right - block.left;
    const int bh = block.bottom - block.top;
    const tagPOINT c = Centre(block);
    if (bw > 0 && static_cast<double>(bh) / bw > 1.3) {
        const int count = static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const TextLineInfo& l) {
            return (l.rect.top + l.rect.bottom) / 2 <= c.y;
        }));
        if (count > 3 && n - count > 3) {
            stacked = true;
            return false;
        }
    } else if (bh > 0 && static_cast<double>(bw) / bh > 2.0) {
        const int count = static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const TextLineInfo& l) {
            return (l.rect.left + l.rect.right) / 2 <= c.x;
        }));
        if (count > 3 && n - count > 3) {
            stacked = false;
            return false;
        }
    }
    return true;
}

int CCloudGeneral::GetIDCardDstRcFast(std::vector<CRawImage>& out, CRawImage& grey, std::vector<tagRECT> rects,
                                      int type)
{
    if (rects.empty()) {
        return kFailNotFound;
    }
    if (rects.size() == 1 && m_nWorkWidth > 0 && m_nWorkHeight > 0) {
        const tagRECT& r = rects[0];
        const float share = static_cast<float>(static_cast<double>(r.right - r.left) * (r.bottom - r.top) /
                                               m_nWorkHeight / m_nWorkWidth);
        if (share >= 0.95f) {
            out.push_back(m_imgSource);
            return type;
        }
    }
    const int r = GetDstImgIDCard(out, grey, rects, type);
    return out.empty() ? kFailNotFound : r;
}

// One rectified card (or upright crop) per card rectangle, the front's ID line guiding the first. No work-scale
// cut goes ahead of them: every output is taken from the full-resolution source.
int CCloudGeneral::GetDstImgIDCard(std::vector<CRawImage>& out, CRawImage& grey, std::vector<tagRECT>& rects, int type)
{
    out.clear();
    if (grey.IsEmpty()) {
        return kFailNoImage;
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        std::vector<LIINE_INFO> top;
        std::vector<LIINE_INFO> bottom;
        std::vector<LIINE_INFO> left;
        std::vector<LIINE_INFO> right;
        DetectLineIDCard(rects[i], grey, 0.5f, top, bottom, left, right);
        SelectLineIDCard(rects[i], left, right, top, bottom, out, i == 0 && !m_vecKeyRects.empty());
    }
    return type;
}

// Keeps the first image that passes as the front and the first that passes as the back, front first.
int CCloudGeneral::IDCardExcluDst(std::vector<CRawImage>& images, int type)
{
    if (images.empty()) {
        return kFailNoCrop;
    }
    CRawImage* front = nullptr;
    CRawImage* back = nullptr;
    auto passes = [this](const CRawImage& image, int side) {
        return m_pServices != nullptr && m_pServices->ExclusiveCard(image, side) == 1;
    };
    for (CRawImage& image : images) {
        if (image.IsEmpty()) {
            continue;
        }
        if (type == 3) {
            if (back == nullptr && passes(image, kSideBack)) {
                back = &image;
            }
        } else if (type == 2) {
            if (front == nullptr && passes(image, kSideFront)) {
                front = &image;
            }
        } else {
            if (front == nullptr && passes(image, kSideFront)) {
                front = &image;
            } else if (back == nullptr && passes(image, kSideBack)) {
                back = &image;
            }
        }
    }
    std::vector<CRawImage> kept;
    if (front != nullptr) {
        kept.push_back(std::move(*front));
    }
    if (back != nullptr) {
        kept.push_back(std::move(*back));
    }
    images.swap(kept);
    return images.empty() ? kFailNoCrop : 0;
}
