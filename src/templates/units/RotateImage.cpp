/*
 * Turns images upright in two stages that AutoRotate drives. First, black projections and text
 * line counts decide on a quarter turn; then a character reader scores each box as it stands and
 * half-turned to decide on a half turn. For the second stage connected components become boxes,
 * boxes are merged and chained into lines, and the lines vote, longest first. The loose boxes are
 * asked only when the lines reach no decision. The reader comes from a factory installed by a
 * registrar; without one no pairs are collected and no half turn is made.
 */
#include "templates/units/RotateImage.h"

#include "image/BitRow.h"
#include "image/ConnectAnalyzer.h"
#include "templates/ProcessImage.h"
#include "templates/XmlValue.h"
#include "templates/units/GeometryUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

const CProcessUnitRegistrar kRotate(PROCESS_ROTATE_IMAGE, &MakeUnit<CRotateImage>);

OrientationReaderFactory& ReaderFactory()
{
    // A function-local static is initialised before its first use, so registrars with static
    // storage in other source files can run in any order.
    static OrientationReaderFactory factory = nullptr;
    return factory;
}

// Characters that read as another character (or themselves) when turned by a half turn.
constexpr wchar_t kAmbiguous[] = L"016789<>OoSsUuNnIiZzHXxLTPpDd{}()EWMwm\\/";

// Connected components of a 1-bit image, with their boxes (right and bottom exclusive).
bool Components(CRawImage& bw, CConnectAnalyzer& analyzer)
{
    return bw.m_nBitCount == 1 && bw.Rows() != nullptr && analyzer.Analyse(nullptr) == 1;
}

// Mean of the positive black counts of the rows (or columns) of a 1-bit image.
int MeanProjection(CRawImage& bw, bool rows)
{
    int64_t sum = 0, n = 0;
    if (rows) {
        for (int y = 0; y < bw.m_nHeight; ++y) {
            const int c = bitrow::CountBlack(bw.Row(y), 0, bw.m_nWidth);
            if (c > 0) {
                sum += c;
                ++n;
            }
        }
    } else {
        std::vector<int> counts(static_cast<size_t>(bw.m_nWidth), 0);
        for (int y = 0; y < bw.m_nHeight; ++y)
            for (int x = 0; x < bw.m_nWidth; ++x)
                counts[static_cast<size_t>(x)] += bitrow::IsBlack(bw.Row(y), x) ? 1 : 0;
        for (int c : counts)
            if (c > 0) {
                sum += c;
                ++n;
            }
    }
    return n == 0 ? 0 : static_cast<int>(sum / n);
}

size_t LineCount(CRawImage& bw)
{
    std::vector<tagRECT> boxes;
    tagRECT bounds{bw.m_nWidth - 1, bw.m_nHeight - 1, 0, 0};
    // CalculateCCNEx erases the components it rejects, so it works on a copy and the caller's
    // image can still be rotated and counted again.
    CRawImage copy(bw);
    CRotateImage::CalculateCCNEx(copy, boxes, bounds);
    CRotateImage::MergeCharVertical(boxes);
    std::vector<std::vector<tagRECT>> lines;
    CRotateImage::GenerateTextLines(bw, boxes, lines);
    return lines.size();
}

double Quality(const COrientationChar& c)
{
    // Near 0 when d0 and d1 are almost equal, towards 1 when d0 is much the smaller: 600 against
    // 1000 gives 0.4.
    return 1.0 - c.d0 / c.d1;
}

// Whether a confidence clears the vote threshold (the single-precision 0.2); a NaN or infinite one never does.
bool Clear(double q)
{
    return std::isfinite(q) && q > static_cast<double>(0.2f);
}

} // namespace

COrientationReaderRegistrar::COrientationReaderRegistrar(OrientationReaderFactory factory) : m_previous(ReaderFactory())
{
    // Registrars nest: each remembers the factory it replaced and its destructor puts that one
    // back, so they must be destroyed in reverse order of construction.
    ReaderFactory() = factory;
}

COrientationReaderRegistrar::~COrientationReaderRegistrar()
{
    ReaderFactory() = m_previous;
}

// ---- CJudgeLayMode

int CJudgeLayMode::JudgeLayMode(const CRawImage& image)
{
    if (image.IsEmpty())
        return -1;
    // Reduction aims at a height of roughly 300: 1200 rows give a factor of 4. Below 600 rows the
    // factor is 0 or 1 and the full size is used.
    const int f = image.m_nHeight / 300;
    // Reducing into another image only reads this one; an image that is not reduced is copied.
    CRawImage work;
    if (f > 1)
        const_cast<CRawImage&>(image).ReduceImage(&work, f);
    if (work.IsEmpty())
        work = image;
    else
        work.m_nLightType = image.m_nLightType;
    // The depth tests follow each other without else, so a 24-bit image becomes grey here and is
    // then binarised by the next test.
    if (work.m_nBitCount == 24)
        work.TrueColorToGray(nullptr, 0);
    if (work.m_nBitCount == 8)
        work.GrayToBinary(nullptr, 8);
    if (work.m_nBitCount != 1 || work.IsEmpty())
        return -1;

    // The bounds start inverted so that the first kept box sets them. If no box is kept, right
    // stays below left and the crop is skipped, leaving both means at 0.
    tagRECT bounds{work.m_nWidth - 1, work.m_nHeight - 1, 0, 0};
    std::vector<tagRECT> boxes;
    CRawImage kept(work);
    CRotateImage::CalculateCCNEx(kept, boxes, bounds);
    int hs = 0, vs = 0;
    if (bounds.right > bounds.left && bounds.bottom > bounds.top) {
        CRawImage cropped;
        kept.Crop(&cropped, bounds);
        if (!cropped.IsEmpty()) {
            hs = MeanProjection(cropped, true);
            vs = MeanProjection(cropped, false);
        }
    }
    int t = 40;
    // The required difference shrinks with the reduction. At factor 4 with means of 30 and 18 it
    // is min(10, 9) = 9, so the difference of 12 decides. With f at least 1 and both means 0 it is
    // 0, and the next test answers 0. The f >= 1 condition also guards the division.
    if (f >= 1)
        t = std::min(40 / f, std::min(hs, vs) / 2);
    if (hs - vs >= t)
        return 0;
    if (vs - hs >= t)
        return 1;

    // The projections were too close to call, so the chained text lines are counted. Five or more
    // as the image stands settle it; otherwise the quarter turn needs strictly more lines, and a
    // tie keeps the image.
    const size_t upright = LineCount(work);
    if (upright >= 5)
        return 0;
    CRawImage turned;
    work.Rotate(&turned, 1, 0.0);
    return LineCount(turned) > upright ? 1 : 0;
}

// ---- CRotateImage

int CRotateImage::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CRotateImage"))
        return 0;
    bRotate = xmlvalue::NonZero(xml, L"bRotate");
    GetProcessRect(xml);
    return 1;
}

int CRotateImage::Save(CMarkup&)
{
    return 1;
}

int CRotateImage::Process(CRawImage& image)
{
    return AutoRotate(image, 3);
}

int CRotateImage::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    // The reference is only checked for range, because each image gets its own orientation
    // decision. With bRotate off, images are still prepared and marked; Process does not look at
    // bRotate.
    if (reference < 0 || static_cast<size_t>(reference) >= images.size())
        return 1;
    for (size_t i = 0; i < images.size(); ++i) {
        if (IsMarked(i))
            continue;
        PrepareImage(images, i);
        if (bRotate)
            AutoRotate(images[i].dstImage, 3);
        MarkImage(i);
    }
    return 0;
}

// Mode 1 makes only the quarter turn decision, mode 2 only the half turn decision, any other mode
// both. The result counts the quarter turns applied: 0, 1, 2 or 3, or -1 when the image is empty
// or its layout cannot be judged.
int CRotateImage::AutoRotate(CRawImage& image, int mode)
{
    if (image.IsEmpty() || image.Rows() == nullptr)
        return -1;
    int r = 0;
    if (mode != 2) {
        r = CJudgeLayMode().JudgeLayMode(image);
        if (r < 0)
            return -1;
        // This turn must come before InitImage: the half turn test chains characters along
        // horizontal lines and reads them from images derived from the turned one.
        if (r == 1)
            image.Rotate(nullptr, 1, 0.0);
        if (mode == 1)
            return r;
    }
    CRawImage grey, greyTurned, bw;
    InitImage(image, grey, greyTurned, bw);
    const int h = Auto180Rotate(image, grey, greyTurned, bw);
    return (r == 1 ? 1 : 0) + (h ? 2 : 0);
}

// Small images are read at twice their size, so that their characters are large enough for the reader.
void CRotateImage::InitImage(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& bw)
{
    // Only an enlarged image needs a copy; otherwise the image is read where it is.
    CRawImage enlarged;
    CRawImage* in = &image;
    const int64_t area = static_cast<int64_t>(image.m_nWidth) * image.m_nHeight;
    // 800 x 600 is 480000 pixels and asks for 2.0; 1000 x 700 asks for 1.5, which ResizeImage
    // takes to a whole factor. ResizeImage leaves 1-bit images at their own size.
    if (area <= 799999) {
        enlarged = image;
        CReSizeImage::ResizeImage(enlarged, area < 500000 ? 2.0f : 1.5f);
        in = &enlarged;
    }
    // Any other depth leaves all three outputs empty, which later yields no boxes, no pairs and no
    // half turn.
    if (in->m_nBitCount == 24 || in->m_nBitCount == 8) {
        if (in->m_nBitCount == 24)
            in->TrueColorToGray(&grey, 0);
        else if (in == &enlarged)
            grey = std::move(enlarged);
        else
            grey = image;
        grey.Rotate(&greyTurned, 2, 0.0);
        grey.GrayToBinary(&bw, 8);
        // The closing joins broken strokes so that a character more often forms one component. It
        // touches only bw, which supplies the boxes; the reader sees the unclosed grey image.
        bw.binClose(nullptr, 3, 5);
    } else if (in->m_nBitCount == 1) {
        // The grey image must be made before the move below empties enlarged, to which in may
        // point.
        in->BinToGray(&grey);
        if (in == &enlarged)
            bw = std::move(enlarged);
        else
            bw = image;
        grey.Rotate(&greyTurned, 2, 0.0);
    }
}

int CRotateImage::Auto180Rotate(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& bw)
{
    std::vector<tagRECT> boxes;
    std::vector<std::vector<tagRECT>> lines;
    if (!bw.IsEmpty()) {
        CalculateCCN(bw, boxes);
        MergeCharVertical(boxes);
        GenerateTextLines(bw, boxes, lines);
    }
    bool halfTurn = false;
    // A box can lie in lines of two bands and is read again if the loose boxes are asked, so
    // readings are kept for the length of this call. The map is local, hence m_reads must be
    // cleared before returning.
    std::map<std::tuple<bool, int, int, int, int>, CachedRead> reads;
    m_reads = &reads;
    if (Evaluate180OrientationByTextLines(grey, greyTurned, lines, halfTurn) == 0)
        Evaluate180OrientationByCCN(grey, greyTurned, boxes, halfTurn);
    m_reads = nullptr;
    // The kept lines are in the coordinates of bw, which may be enlarged, and describe the image
    // before the half turn below.
    m_vecTextLines = std::move(lines);
    if (halfTurn)
        image.Rotate(nullptr, 2, 0.0);
    return halfTurn ? 1 : 0;
}

void CRotateImage::CalculateCCN(CRawImage& bw, std::vector<tagRECT>& boxes)
{
    boxes.clear();
    CConnectAnalyzer analyzer(&bw);
    if (!Components(bw, analyzer))
        return;
    const int W = bw.m_nWidth, H = bw.m_nHeight;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        const int w = b.right - b.left, h = b.bottom - b.top;
        const int64_t area = static_cast<int64_t>(w) * h;
        // Keeps boxes of plausible character size and shape, clear of the page edge: the outer 2
        // percent of the height and 10 pixels on every side are excluded. A 20 x 30 box passes on
        // size, while a 3 x 3 speck has area 9 and fails.
        if (area <= 15000 && b.bottom <= 49 * H / 50 && b.top >= H / 50 && 3 * w <= W && 3 * h <= H && w < 3 * h &&
            5 * w >= h && b.right <= W - 10 && b.left >= 10 && b.bottom <= H - 10 && b.top >= 10 && area > 9)
            boxes.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
    }
}

// Unlike CalculateCCN this changes bw, erasing each rejected component so that later projections
// see only kept ones. It only widens bounds, so the caller must pass them inverted.
void CRotateImage::CalculateCCNEx(CRawImage& bw, std::vector<tagRECT>& boxes, tagRECT& bounds)
{
    boxes.clear();
    CConnectAnalyzer analyzer(&bw);
    if (!Components(bw, analyzer))
        return;
    const int W = bw.m_nWidth, H = bw.m_nHeight;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        const int w = b.right - b.left, h = b.bottom - b.top;
        // The test w > 0 must stand before h / w to prevent a division by zero. The division
        // truncates, so 10 x 39 passes and 10 x 40 does not.
        const bool keep = b.bottom <= 49 * H / 50 && b.top >= H / 50 && b.right <= 49 * W / 50 && b.left >= W / 50 &&
                          2 * w <= W && 2 * h <= H && w < 2 * h && w > 0 && h / w <= 3 &&
                          static_cast<int64_t>(w) * h <= 15000;
        if (keep) {
            boxes.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
            bounds.left = std::min(bounds.left, b.left);
            bounds.top = std::min(bounds.top, b.top);
            bounds.right = std::max(bounds.right, b.right);
            bounds.bottom = std::max(bounds.bottom, b.bottom);
        } else {
            analyzer.EraseBlock(i);
        }
    }
}

void CRotateImage::MergeCharVertical(std::vector<tagRECT>& boxes)
{
    if (boxes.size() < 2)
        return;
    bool merged = true;
    // A merged box may now overlap one that was already passed, so passes repeat until one merges
    // nothing. Each merge removes a box, which bounds the loop.
    while (merged) {
        merged = false;
        for (size_t i = 0; i < boxes.size();) {
            tagRECT& a = boxes[i];
            if (a.right - a.left <= 0 || a.bottom - a.top <= 0) {
                boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            bool found = false;
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const tagRECT& b = boxes[j];
                const int uw = std::max(a.right, b.right) - std::min(a.left, b.left);
                const int uh = std::max(a.bottom, b.bottom) - std::min(a.top, b.top);
                // A union smaller than the summed sizes on both axes means a real overlap. Spans
                // 0-10 and 8-20 give 20 < 22 and merge; 0-10 and 10-20 give 20 < 20 and stay
                // apart.
                if (uw < (a.right - a.left) + (b.right - b.left) && uh < (a.bottom - a.top) + (b.bottom - b.top)) {
                    a = tagRECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                                std::max(a.bottom, b.bottom)};
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                    found = merged = true;
                    break;
                }
            }
            if (!found)
                ++i;
        }
    }
}

int CRotateImage::mid(int x, int y, int z)
{
    // The median of the three: for 2, 9, 5 it is max(2, min(9, 5)) = 5.
    return std::max(std::min(x, y), std::min(std::max(x, y), z));
}

void CRotateImage::CalWordLinePos(const std::vector<tagRECT>& boxes, int height, int width, std::vector<tagRECT>& bands)
{
    bands.clear();
    if (height <= 0)
        return;
    std::vector<float> profile(static_cast<size_t>(height), 0.0f);
    for (const tagRECT& b : boxes) {
        const int h = b.bottom - b.top;
        // Each box adds a triangular weight, 0 at its top edge and 1 at mid-height, so rows
        // through the middle of a text line stand out and slight overlaps between neighbouring
        // lines count little.
        for (int y = std::max(b.top, 0); y < std::min(b.bottom, height); ++y)
            profile[static_cast<size_t>(y)] +=
                1.0f - static_cast<float>(std::abs(h - 2 * (y - b.top))) / static_cast<float>(std::max(h, 1));
    }
    std::vector<float> smooth(profile);
    // The casts truncate, so an inner row survives only if two of the three rows around it reach a
    // sum of 1. A lone 20-row box reaches 1 on a single row and vanishes; two such boxes side by
    // side give a band from row 5 to row 15.
    for (int y = 1; y + 1 < height; ++y)
        smooth[static_cast<size_t>(y)] = static_cast<float>(mid(static_cast<int>(profile[static_cast<size_t>(y - 1)]),
                                                                static_cast<int>(profile[static_cast<size_t>(y)]),
                                                                static_cast<int>(profile[static_cast<size_t>(y + 1)])));
    for (int y = 0; y < height; ++y) {
        if (!(smooth[static_cast<size_t>(y)] > 0.5f))
            continue;
        int end = y + 1;
        while (end < height && !(smooth[static_cast<size_t>(end)] < 0.5f))
            ++end;
        // A band still open at the last row is dropped.
        if (end >= height)
            break;
        bands.push_back(tagRECT{0, y, width - 1, end});
        y = end;
    }
}

bool CRotateImage::IsValidNNC(const tagRECT& p, const tagRECT& q)
{
    // Height and centre may differ by less than a fifth of p's height, and the gap must stay below
    // 1.2 heights. For a height of 30 that allows 5, 5 and 35 pixels. Under 5 pixels the fifth
    // truncates to 0 and nothing matches; an overlap gives a negative gap, which passes.
    const int hp = p.bottom - p.top;
    return std::abs(hp - (q.bottom - q.top)) < hp / 5 &&
           std::abs((q.top + q.bottom) / 2 - (p.top + p.bottom) / 2) < hp / 5 &&
           q.left - p.right < static_cast<int>(std::floor(hp * 1.2));
}

void CRotateImage::CalCurTextLine(const tagRECT& band, const std::vector<tagRECT>& boxes,
                                  std::vector<std::vector<tagRECT>>& lines)
{
    std::vector<tagRECT> inside;
    for (const tagRECT& b : boxes)
        if (b.top < band.bottom && b.bottom > band.top)
            inside.push_back(b);
    std::stable_sort(inside.begin(), inside.end(), [](const tagRECT& a, const tagRECT& b) { return a.left < b.left; });
    std::vector<bool> used(inside.size(), false);
    for (size_t i = 0; i < inside.size(); ++i) {
        if (used[i])
            continue;
        std::vector<tagRECT> chain{inside[i]};
        used[i] = true;
        // The chain grows greedily from its last box. A box that does not fit is skipped but stays
        // unused, so it can start or join a later chain. The sort by left edge is what makes the
        // gap test meaningful.
        for (size_t j = i + 1; j < inside.size(); ++j)
            if (!used[j] && IsValidNNC(chain.back(), inside[j])) {
                chain.push_back(inside[j]);
                used[j] = true;
            }
        if (chain.size() >= 2)
            lines.push_back(std::move(chain));
    }
}

void CRotateImage::GenerateTextLines(CRawImage& bw, std::vector<tagRECT>& boxes,
                                     std::vector<std::vector<tagRECT>>& lines)
{
    lines.clear();
    std::vector<tagRECT> bands;
    CalWordLinePos(boxes, bw.m_nHeight, bw.m_nWidth, bands);
    for (const tagRECT& band : bands)
        CalCurTextLine(band, boxes, lines);
    // Longest lines come first because the evaluation stops at the first line that decides. The
    // stable sort keeps lines of equal length in band order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::vector<tagRECT>& a, const std::vector<tagRECT>& b) { return a.size() > b.size(); });
}

bool CRotateImage::IsEngDigChar(uint16_t code)
{
    return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
}

bool CRotateImage::IsChineseChar(uint16_t code)
{
    return code >= 0x4E00 && code <= 0x9FA5;
}

bool CRotateImage::IsAmbiguous(uint16_t code)
{
    for (const wchar_t* c = kAmbiguous; *c != 0; ++c)
        if (static_cast<uint16_t>(*c) == code)
            return true;
    return false;
}

void CRotateImage::RecognizeSingleLine(CRawImage& grey, CRawImage& greyTurned, const std::vector<tagRECT>& boxes,
                                       std::vector<COrientationPair>& pairs)
{
    pairs.clear();
    // The reader is created on first use and then kept, so installing another factory later does
    // not affect a unit that already has one.
    if (!m_reader && ReaderFactory() != nullptr)
        m_reader = ReaderFactory()();
    if (!m_reader || grey.IsEmpty() || greyTurned.IsEmpty())
        return;
    const int W = grey.m_nWidth, H = grey.m_nHeight;
    for (const tagRECT& b : boxes) {
        COrientationPair pair;
        // A pair needs a successful, unambiguous reading on both sides. Testing the first side
        // early saves the second reading.
        if (ReadOnce(grey, b, false, pair.upright) != 0 || IsAmbiguous(pair.upright.code))
            continue;
        // The same box seen in the half-turned image. With a width of 100, left 10 and right 30
        // become left 70 and right 90, still with an exclusive right edge.
        const tagRECT t{W - b.right, H - b.bottom, W - b.left, H - b.top};
        if (ReadOnce(greyTurned, t, true, pair.turned) != 0 || IsAmbiguous(pair.turned.code))
            continue;
        pairs.push_back(pair);
    }
}

int CRotateImage::ReadOnce(CRawImage& image, const tagRECT& box, bool turned, COrientationChar& read)
{
    if (m_reads == nullptr)
        return m_reader->ReadChar(image, box, read);
    // The key holds the side and the box but not the image, so one map may serve only one pair of
    // images. Failed answers are stored too and are not retried.
    const auto key = std::make_tuple(turned, box.left, box.top, box.right, box.bottom);
    const auto found = m_reads->find(key);
    if (found != m_reads->end()) {
        read = found->second.read;
        return found->second.answer;
    }
    CachedRead fresh;
    fresh.answer = m_reader->ReadChar(image, box, fresh.read);
    read = fresh.read;
    m_reads->emplace(key, fresh);
    return fresh.answer;
}

int CRotateImage::EvaluateOrientationBySingleLine(const std::vector<COrientationPair>& pairs, bool& halfTurn)
{
    if (pairs.size() < 5)
        return 0;
    int U = 0, T = 0;
    for (const COrientationPair& p : pairs) {
        const double qu = Quality(p.upright), qt = Quality(p.turned);
        const auto counts = [](uint16_t c) { return IsEngDigChar(c) || IsChineseChar(c); };
        // Each pair votes at most once, for the side with the higher confidence; near ties go to
        // the turned side. The vote counts only for a letter, digit or Chinese character with a
        // clear confidence.
        if (qu - qt > 1e-6) {
            if (counts(p.upright.code) && Clear(qu))
                ++U;
        } else if (counts(p.turned.code) && Clear(qt)) {
            ++T;
        }
    }
    // A side needs at least 4 votes and five times those of the other: 5 to 1 decides, 9 to 2 does
    // not. When neither side has that, halfTurn is left untouched.
    if (T >= 4 && T >= 5 * U) {
        halfTurn = true;
        return 1;
    }
    if (U >= 4 && U >= 5 * T) {
        halfTurn = false;
        return 1;
    }
    return 0;
}

void CRotateImage::CaculateOrientationWeight(const std::vector<COrientationPair>& pairs, int& uprightWeight,
                                             int& turnedWeight)
{
    for (const COrientationPair& p : pairs) {
        // The weights are added to the caller's totals, not reset. A pair takes part when either
        // d0 is at most 20000; the side with the smaller d0 wins, a tie going to upright, and it
        // must still be clear.
        if (!(p.upright.d0 <= 20000 || p.turned.d0 <= 20000))
            continue;
        // Anything but an ASCII letter or digit weighs double. The upright code sets the weight
        // even when the turned side wins.
        const int w = IsEngDigChar(p.upright.code) ? 1 : 2;
        if (p.turned.d0 < p.upright.d0) {
            if (Clear(Quality(p.turned)))
                turnedWeight += w;
        } else if (Clear(Quality(p.upright))) {
            uprightWeight += w;
        }
    }
}

int CRotateImage::Evaluate180OrientationByTextLines(CRawImage& grey, CRawImage& greyTurned,
                                                    const std::vector<std::vector<tagRECT>>& lines, bool& halfTurn)
{
    int su = 0, st = 0;
    std::vector<COrientationPair> pairs;
    for (const std::vector<tagRECT>& line : lines) {
        RecognizeSingleLine(grey, greyTurned, line, pairs);
        if (EvaluateOrientationBySingleLine(pairs, halfTurn) == 1)
            return 1;
        int u = 0, t = 0;
        CaculateOrientationWeight(pairs, u, t);
        su += u;
        st += t;
    }
    // No single line decided, so the weights summed over all lines are compared, and a total above
    // 4 on either side is needed to answer 1. halfTurn is written in both cases.
    halfTurn = su < st;
    return (st > 4 || su > 4) ? 1 : 0;
}

int CRotateImage::Evaluate180OrientationByCCN(CRawImage& grey, CRawImage& greyTurned, const std::vector<tagRECT>& boxes,
                                              bool& halfTurn)
{
    std::vector<COrientationPair> pairs;
    // All boxes are read as one pool, including those already tried in lines, which come from the
    // kept readings. No minimum weight applies here, and without a turned lead halfTurn keeps the
    // value it came with.
    RecognizeSingleLine(grey, greyTurned, boxes, pairs);
    int u = 0, t = 0;
    CaculateOrientationWeight(pairs, u, t);
    if (u < t)
        halfTurn = true;
    return 1;
}
