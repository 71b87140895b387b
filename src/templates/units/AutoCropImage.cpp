/*
 * Finds the borders of the content in an image and crops the image to them. CropEdge works on a
 * grey version at half size: binGetEdges tries it binarised, and if a side fails there,
 * grayGetEdges searches again with an edge filter. Both smear small gaps shut, count black pixels
 * per row or column in an outer third, and scan the counts outwards until a dense band ends. The
 * edges are then doubled and cut from the full-size source, not from the grey version.
 */
#include "templates/units/AutoCropImage.h"

#include "image/BitRow.h"
#include "templates/ProcessImage.h"
#include "templates/XmlValue.h"
#include "templates/units/CanyEdge.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

const CProcessUnitRegistrar kAutoCrop(PROCESS_AUTO_CROP_IMAGE, &MakeUnit<CAutoCropImage>);

// 1-bit form of a working image: colour to grey, grey binarised with method 6.
void ToBinary(CRawImage& image)
{
    // Two separate tests, so that a colour image, grey after the first, is binarised by the
    // second. Other depths pass unchanged, which is why the callers check for 1 bit afterwards.
    if (image.m_nBitCount == 24)
        image.TrueColorToGray(nullptr, 0);
    if (image.m_nBitCount == 8)
        image.GrayToBinary(nullptr, 6);
}

tagRECT Whole(const CRawImage& image)
{
    return tagRECT{0, 0, image.m_nWidth, image.m_nHeight};
}

// One scan of the side searches over counts in the order given by indices. A run is a sequence of positive
// counts; leaving it (at the first 0) records that index as the position. A run longer than stopLength ends the
// scan. found: some run was left; start: the index where the last run entered began.
struct ScanResult
{
    bool found = false;
    int position = 0;
    int start = 0;
    bool entered = false;
};

// The end index is excluded going up but included going down, so downward calls with 1 do not look
// at index 0. Until a run exceeds stopLength, each later run left replaces the position. Counts 0
// 0 5 5 5 0 scanned down from 5 give start 4 and position 1. A run still open at the end sets
// start but no position.
ScanResult Scan(const std::vector<int>& counts, int from, int to, int step, int stopLength)
{
    ScanResult r;
    bool inside = false;
    int length = 0;
    for (int i = from; step > 0 ? i < to : i >= to; i += step) {
        if (counts[static_cast<size_t>(i)] > 0) {
            if (!inside) {
                inside = true;
                r.entered = true;
                r.start = i;
                length = 0;
            }
            ++length;
        } else if (inside) {
            inside = false;
            r.found = true;
            r.position = i;
            if (length > stopLength)
                break;
        }
    }
    return r;
}

// Makes a share of the peak the threshold, since Scan tests for above 0: a peak of 103 gives 3 *
// (103 / 4) = 75, and counts from 76 up stay positive. A peak below the divisor gives amount 0 and
// changes nothing.
void Reduce(std::vector<int>& counts, int amount)
{
    for (int& c : counts)
        c = std::max(c - amount, 0);
}

bool FarFromStart(const ScanResult& r, int position)
{
    // For a run that was left, this distance is its length, so it needs at least 5 indices. start
    // belongs to the last run entered, even one still open.
    return r.entered && std::abs(position - r.start) > 4;
}

} // namespace

int CAutoCropImage::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CAutoCropImage"))
        return 0;
    nCropType = xmlvalue::Int(xml, L"nCropType");
    GetProcessRect(xml);
    return 1;
}

int CAutoCropImage::Save(CMarkup&)
{
    return 1;
}

int CAutoCropImage::Process(CRawImage& image)
{
    if (nCropType != 0 || image.IsEmpty() || image.Rows() == nullptr)
        return 0;
    // CropEdge overwrites its target with a grey version before it cuts the source, so the two
    // must be different images.
    CRawImage copy(image);
    CropEdge(copy, image);
    return 0;
}

int CAutoCropImage::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 0);
}

int CAutoCropImage::CropEdge(CRawImage& source, CRawImage& target)
{
    target = source;
    if (target.m_nBitCount == 24)
        target.TrueColorToGray(nullptr, 0);
    else if (target.m_nBitCount == 1)
        target.BinToGray(nullptr);
    tagRECT edges = Whole(target);
    CRawImage small;
    ImageScaling(target, small, 2);
    if (binGetEdges(small, edges) != 1) {
        // binGetEdges writes each side as soon as it is found, so after a failure edges may be
        // partly filled and has to be reset.
        edges = Whole(small);
        grayGetEdges(small, edges);
    }
    // Back to full-size coordinates: an edge at 37 in the small image is at 74 here.
    const tagRECT crop{edges.left * 2, edges.top * 2, edges.right * 2, edges.bottom * 2};
    source.Crop(&target, crop);
    return 1;
}

void CAutoCropImage::ImageScaling(CRawImage& source, CRawImage& target, int factor)
{
    if (factor < 1 || source.m_nBitCount != 8 || source.Rows() == nullptr)
        return;
    const int w = source.m_nWidth / factor, h = source.m_nHeight / factor;
    if (w < 1 || h < 1 || !target.Init(w, h, 8, CDib::kDefaultResolution))
        return;
    // Takes single pixels without averaging. The rounded-down sizes keep the reads inside: width
    // 601 at factor 2 gives 300 columns, the last read from column 598.
    for (int y = 0; y < h; ++y) {
        const unsigned char* in = source.Row(y * factor);
        unsigned char* out = target.Row(y);
        for (int x = 0; x < w; ++x)
            out[x] = in[x * factor];
    }
}

int CAutoCropImage::binGetEdges(CRawImage& image, tagRECT& edges)
{
    if (image.IsEmpty())
        return 0;
    // Smearing makes its image 1-bit in place, while the caller needs the grey one again if this
    // search fails.
    CRawImage copy(image);
    binSmearingHorz(copy, Whole(copy), 20);
    binSmearingVert(copy, Whole(copy), 20);
    long left = 0, top = 0, right = 0, bottom = 0;
    if (!FindLeftPos(&copy, left))
        return 0;
    edges.left = static_cast<int>(left);
    if (!FindTopPos(&copy, top))
        return 0;
    edges.top = static_cast<int>(top);
    if (!FindRightPos(&copy, right))
        return 0;
    edges.right = static_cast<int>(right);
    if (!FindBottomPos(&copy, bottom))
        return 0;
    edges.bottom = static_cast<int>(bottom);
    return 1;
}

int CAutoCropImage::grayGetEdges(CRawImage& image, tagRECT& edges)
{
    const int W = image.m_nWidth, H = image.m_nHeight;
    edges = tagRECT{0, 0, W, H};
    if (image.IsEmpty())
        return 1;
    // Searches one outer third by itself, so positions are relative to that strip. For W = 100 the
    // right strip starts at 66, and a position of 20 becomes 86. A side not found stays at the
    // image border.
    const auto side = [&image](tagRECT r, int which, double high, bool& found) {
        CRawImage part;
        image.Crop(&part, r);
        return GetBoundaryPos(part, which, 0.2, 0.75, high, found);
    };
    bool found = false;
    const int left = side(tagRECT{0, 0, W / 3, H}, 1, 0.92, found);
    if (found)
        edges.left = left;
    const int top = side(tagRECT{0, 0, W, H / 3}, 2, 0.94, found);
    if (found)
        edges.top = top;
    const int right = side(tagRECT{2 * (W / 3), 0, W, H}, 3, 0.94, found);
    if (found)
        edges.right = 2 * (W / 3) + right;
    const int bottom = side(tagRECT{0, 2 * (H / 3), W, H}, 4, 0.93, found);
    if (found)
        edges.bottom = 2 * (H / 3) + bottom;
    return 1;
}

// A result of 0 means nothing was found: a run is entered before it is left and downward scans end
// at 1, so a found position is at least 1.
int CAutoCropImage::GetBoundaryPos(CRawImage& image, int side, double sigma, double ratioLow, double ratioHigh)
{
    bool found = false;
    return GetBoundaryPos(image, side, sigma, ratioLow, ratioHigh, found);
}

int CAutoCropImage::GetBoundaryPos(CRawImage& image, int side, double sigma, double ratioLow, double ratioHigh,
                                   bool& found)
{
    found = false;
    if (side < 1 || side > 4 || image.IsEmpty())
        return 0;
    CRawImage edge;
    if (CCanyEdge().CannyFilter(image, edge, sigma, ratioLow, ratioHigh) != 1)
        return 0;
    // Sides 1 and 3 are sought by column counts, 2 and 4 by row counts. The wider smear runs
    // across the border being sought, the second one along it.
    const bool columns = side == 1 || side == 3;
    if (columns) {
        binSmearingHorz(edge, Whole(edge), 33);
        binSmearingVert(edge, Whole(edge), 10);
    } else {
        binSmearingVert(edge, Whole(edge), 33);
        binSmearingHorz(edge, Whole(edge), 10);
    }
    binRemoveSmallRun(edge, Whole(edge), 4);
    const int W = edge.m_nWidth, H = edge.m_nHeight;
    std::vector<int> counts(static_cast<size_t>(columns ? W : H), 0);
    int max = 0, index = 0;
    const int ok = columns ? VprojectCount(edge.Rows(), 0, 0, W, H, max, index, counts.data())
                           : HprojectCount(edge.Rows(), 0, 0, W, H, max, index, counts.data());
    if (!ok)
        return 0;
    Reduce(counts, side == 1 ? 3 * (max / 4) : 4 * (max / 5));
    const int n = static_cast<int>(counts.size());
    // Both directions run from the strip's inner end towards the image border: the left and top
    // strips end on the inner side, the other two begin there.
    const ScanResult r = (side == 1 || side == 2) ? Scan(counts, n - 1, 1, -1, 15) : Scan(counts, 0, n, 1, 15);
    found = r.found;
    return r.found ? r.position : 0;
}

int CAutoCropImage::FindTopPos(CRawImage* image, long& position)
{
    const int W = image->m_nWidth, H = image->m_nHeight;
    std::vector<int> counts(static_cast<size_t>(std::max(H / 3, 1)), 0);
    int max = 0, index = 0;
    position = 0;
    if (!HprojectCount(image->Rows(), W / 4, 0, 3 * W / 4, H / 3, max, index, counts.data()))
        return 0;
    // With W = 400 each row is counted over 200 columns, and the densest must reach 3 * (100 * 2 /
    // 4) = 150 black pixels.
    if (max < 3 * ((W / 4) * 2 / 4))
        return 0;
    Reduce(counts, 4 * (max / 5));
    const ScanResult r = Scan(counts, H / 3 - 1, 1, -1, 13);
    if (r.found)
        position = r.position;
    // The test against 9 also rejects a scan that left no run, as position is then still 0.
    return position > 9 && FarFromStart(r, static_cast<int>(position)) ? 1 : 0;
}

int CAutoCropImage::FindLeftPos(CRawImage* image, long& position)
{
    const int W = image->m_nWidth, H = image->m_nHeight;
    std::vector<int> counts(static_cast<size_t>(std::max(W / 3, 1)), 0);
    int max = 0, index = 0;
    position = 0;
    if (!VprojectCount(image->Rows(), 0, H / 4, W / 3, 3 * H / 4, max, index, counts.data()))
        return 0;
    if (max < 3 * ((3 * (H / 4) - H / 4) / 4))
        return 0;
    Reduce(counts, 3 * (max / 4));
    const ScanResult r = Scan(counts, W / 3 - 1, 1, -1, 13);
    if (r.found)
        position = r.position;
    return position > 4 && FarFromStart(r, static_cast<int>(position)) ? 1 : 0;
}

int CAutoCropImage::FindBottomPos(CRawImage* image, long& position)
{
    const int W = image->m_nWidth, H = image->m_nHeight;
    const int b = 2 * (H / 3);
    std::vector<int> counts(static_cast<size_t>(std::max(H - b, 1)), 0);
    int max = 0, index = 0;
    position = b;
    if (!HprojectCount(image->Rows(), W / 4, b, 3 * W / 4, H, max, index, counts.data()))
        return 0;
    if (max < 3 * ((3 * (W / 4) - W / 4) / 4))
        return 0;
    Reduce(counts, 4 * (max / 5));
    const ScanResult r = Scan(counts, 0, H - b, 1, 13);
    if (r.found)
        position = b + r.position;
    // r.found is needed here, unlike in FindTopPos: with H = 300 the starting position of 200
    // would pass the distance test by itself. FarFromStart gets the strip position because start
    // is relative to the strip too.
    return std::abs(position - H) > 9 && r.found && FarFromStart(r, r.position) ? 1 : 0;
}

int CAutoCropImage::FindRightPos(CRawImage* image, long& position)
{
    const int W = image->m_nWidth, H = image->m_nHeight;
    const int b = 2 * (W / 3);
    std::vector<int> counts(static_cast<size_t>(std::max(W - b, 1)), 0);
    int max = 0, index = 0;
    position = b;
    if (!VprojectCount(image->Rows(), b, H / 4, W, 3 * H / 4, max, index, counts.data()))
        return 0;
    if (max < 3 * ((3 * (H / 4) - H / 4) / 4))
        return 0;
    Reduce(counts, 4 * (max / 5));
    const ScanResult r = Scan(counts, 0, W - b, 1, 13);
    if (r.found)
        position = b + r.position;
    return std::abs(position - W) > 4 && r.found && FarFromStart(r, r.position) ? 1 : 0;
}

void CAutoCropImage::binSmearingHorz(CRawImage& image, tagRECT area, int gap)
{
    ToBinary(image);
    if (image.m_nBitCount != 1 || image.Rows() == nullptr || !ClipToImage(area, image.m_nWidth, image.m_nHeight))
        return;
    for (int y = area.top; y < area.bottom; ++y) {
        unsigned char* row = image.Row(y);
        int lastBlack = -1;
        for (int x = area.left; x < area.right; ++x) {
            if (!bitrow::IsBlack(row, x))
                continue;
            // Fills gaps of 1 to gap - 1 white pixels between two black ones: blacks at 3 and 10
            // with gap 20 blacken 4 to 9. White outside the outermost blacks stays.
            if (lastBlack >= 0 && x - lastBlack - 1 > 0 && x - lastBlack - 1 < gap)
                bitrow::FillRun(row, lastBlack + 1, x, true);
            lastBlack = x;
        }
    }
}

void CAutoCropImage::binSmearingVert(CRawImage& image, tagRECT area, int gap)
{
    ToBinary(image);
    if (image.m_nBitCount != 1 || image.Rows() == nullptr || !ClipToImage(area, image.m_nWidth, image.m_nHeight))
        return;
    // One last black row per column lets the image be walked row by row; the filled pixels lie in
    // rows already passed.
    std::vector<int> lastBlack(static_cast<size_t>(area.right - area.left), -1);
    for (int y = area.top; y < area.bottom; ++y) {
        unsigned char* row = image.Row(y);
        for (int x = area.left; x < area.right; ++x) {
            if (!bitrow::IsBlack(row, x))
                continue;
            int& last = lastBlack[static_cast<size_t>(x - area.left)];
            if (last >= 0 && y - last - 1 > 0 && y - last - 1 < gap)
                for (int yy = last + 1; yy < y; ++yy)
                    bitrow::SetBlack(image.Row(yy), x);
            last = y;
        }
    }
}

void CAutoCropImage::binRemoveSmallRun(CRawImage& image, tagRECT area, int length)
{
    ToBinary(image);
    if (image.m_nBitCount != 1 || image.Rows() == nullptr || !ClipToImage(area, image.m_nWidth, image.m_nHeight))
        return;
    for (int x = area.left; x < area.right; ++x) {
        int start = -1;
        for (int y = area.top; y < area.bottom; ++y) {
            if (bitrow::IsBlack(image.Row(y), x)) {
                if (start < 0)
                    start = y;
            } else if (start >= 0) {
                if (y - start < length)
                    for (int yy = start; yy < y; ++yy)
                        bitrow::SetWhite(image.Row(yy), x);
                start = -1;
            }
        }
    }
    for (int y = area.top; y < area.bottom; ++y) {
        unsigned char* row = image.Row(y);
        int start = -1;
        for (int x = area.left; x < area.right; ++x) {
            if (bitrow::IsBlack(row, x)) {
                if (start < 0)
                    start = x;
            } else if (start >= 0) {
                if (x - start < length)
                    bitrow::FillRun(row, start, x, false);
                start = -1;
            }
        }
    }
}

int CAutoCropImage::HprojectCount(unsigned char** rows, int left, int top, int right, int bottom, int& max,
                                  int& maxIndex, int* counts)
{
    if (bottom - top < 5 || right - left < 5 || rows == nullptr || counts == nullptr)
        return 0;
    // max is compared as it comes in, so callers start it at 0. Ties keep the first index, and
    // maxIndex is relative to top.
    for (int y = top; y < bottom; ++y) {
        const int c = bitrow::CountBlack(rows[y], left, right);
        counts[y - top] = c;
        if (c > max) {
            max = c;
            maxIndex = y - top;
        }
    }
    return 1;
}

int CAutoCropImage::VprojectCount(unsigned char** rows, int left, int top, int right, int bottom, int& max,
                                  int& maxIndex, int* counts)
{
    if (bottom - top < 5 || right - left < 5 || rows == nullptr || counts == nullptr)
        return 0;
    // The entries are counted up pixel by pixel, so they must start at zero, where HprojectCount
    // assigns each one. counts needs room for right - left entries.
    std::fill(counts, counts + (right - left), 0);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (bitrow::IsBlack(rows[y], x))
                ++counts[x - left];
    for (int x = left; x < right; ++x)
        if (counts[x - left] > max) {
            max = counts[x - left];
            maxIndex = x - left;
        }
    return 1;
}
