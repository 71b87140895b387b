/*
 * Settles whether listed characters of a recognised line are the letter O or the digit 0. Predict
 * loads the model on first use and hands it to ReClassifyOand0, which passes each listed O or 0
 * through GetFeatures and asks LIBSVM for a label. GetFeatures chains resizeGrayImage,
 * smoothGrayImage and DirectionPlanes, so their fixed 33 x 42 size binds them together. After all
 * labels are applied, ChooseByDocumentNumberDigit tests the line against its check digit and may
 * swap candidates once more. The results are changed in place; the model is the object's sole
 * state.
 */
#include "locate/MRZ_O_0_Processor.h"

#include "base/CommanfuncIDCard.h"
#include "base/SvmModelFile.h"
#include "image/RawImage.h"
#include "templates/RecogUnit.h"

#include <svm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// GetFeatures relies on this size: 33 = 3 x 11 and 42 = 3 x 14 give its 3 x 3 grid, and its ring
// limits 31, 32, 40 and 41 are written out as numbers. Changing W or H means changing those too.
constexpr int W = CMRZ_O_0_Processor::kWidth;
constexpr int H = CMRZ_O_0_Processor::kHeight;
constexpr size_t kPlaneSize = static_cast<size_t>(W) * H;
// Counts the terminating zero, hence the size() + 1 in LoadModel.
constexpr size_t kPathBytes = 1024;

bool IsGrey(const CRawImage& image)
{
    return image.m_nBitCount == 8 && image.m_nWidth > 0 && image.m_nHeight > 0 && !image.m_lpLine.empty();
}

} // namespace

void CMRZ_O_0_Processor::ModelDeleter::operator()(svm_model* model) const
{
    // LIBSVM takes the address of the pointer and nulls it; here that is only the parameter, and
    // the unique_ptr clears its own.
    svm_free_and_destroy_model(&model);
}

CMRZ_O_0_Processor::CMRZ_O_0_Processor() = default;
CMRZ_O_0_Processor::~CMRZ_O_0_Processor() = default;
// The model has one owner, so the pointer is not shared: two owners would free it twice.
CMRZ_O_0_Processor::CMRZ_O_0_Processor(const CMRZ_O_0_Processor&) {}

CMRZ_O_0_Processor& CMRZ_O_0_Processor::operator=(const CMRZ_O_0_Processor& other)
{
    // Without this test, assigning an object to itself would drop its loaded model.
    if (this != &other)
        m_model.reset();
    return *this;
}

// The file name is appended directly, so directory must end with its separator. After a failed
// load m_model stays empty and the next call tries again.
int CMRZ_O_0_Processor::Predict(CStdStringW& indexText, CRecogInfo& setting, CStdStringW& directory)
{
    if (!m_model) {
        const CStdStringW path = directory + kModelName;
        if (!LoadModel(path.c_str()))
            return 0;
    }
    ReClassifyOand0(indexText, setting, m_model.get());
    return 1;
}

int CMRZ_O_0_Processor::LoadModel(const wchar_t* path)
{
    // The old model goes first, so a failed load leaves no model rather than the previous one.
    FreeModel();
    if (path == nullptr)
        return 0;
    const std::string utf8 = CCommanfuncIDCard::ws2s(path);
    if (utf8.empty() || utf8.size() + 1 > kPathBytes || !idcard::SvmModelFileIsSound(utf8.c_str()))
        return 0;
    m_model.reset(svm_load_model(utf8.c_str()));
    return m_model ? 1 : 0;
}

void CMRZ_O_0_Processor::FreeModel()
{
    m_model.reset();
}

std::vector<int> CMRZ_O_0_Processor::IndexPositions(const CStdStringW& indexText)
{
    std::vector<int> positions;
    size_t from = 0;
    // The <= lets an empty last token be seen and skipped; from then becomes size + 1 and ends the
    // loop. "3,12,,x" gives 3 and 12. Order and duplicates are kept.
    while (from <= indexText.size()) {
        size_t comma = indexText.find(L',', from);
        if (comma == CStdStringW::npos)
            comma = indexText.size();
        const CStdStringW token = indexText.substr(from, comma - from);
        const bool digits =
            !token.empty() && std::all_of(token.begin(), token.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
        if (digits && token.size() == 1)
            positions.push_back(token[0] - L'0');
        else if (digits && token.size() == 2)
            positions.push_back(10 * (token[0] - L'0') + (token[1] - L'0'));
        from = comma + 1;
    }
    return positions;
}

int CMRZ_O_0_Processor::resizeGrayImage(CRawImage& source, CRawImage& target)
{
    if (!IsGrey(source) || !IsGrey(target))
        return 0;
    const int sw = source.m_nWidth, sh = source.m_nHeight, tw = target.m_nWidth, th = target.m_nHeight;
    // Source column, and its two weights out of 2048, of each target column; the same for rows.
    struct Tap
    {
        int i0, i1;
        int64_t w0, w1;
    };
    auto taps = [](int from, int to) {
        std::vector<Tap> t(static_cast<size_t>(to));
        for (int j = 0; j < to; ++j) {
            // Maps pixel centres: from 66 to 33 columns, target 0 falls at 0.5 x 2 - 0.5 = 0.5, so
            // source columns 0 and 1 get weight 1024 each. When enlarging, the first positions
            // come out negative and are raised to 0.
            float x = (j + 0.5f) * static_cast<float>(from) / static_cast<float>(to) - 0.5f;
            x = std::max(x, 0.0f);
            const int x0 = std::min(static_cast<int>(x), from - 1);
            const float f = x - static_cast<float>(x0);
            // At the last source pixel both taps name the same pixel, which keeps the read inside
            // the row. Both weights are rounded down, so they may add up to 2047 instead of 2048.
            t[static_cast<size_t>(j)] = {x0, std::min(x0 + 1, from - 1),
                                         static_cast<int64_t>(std::floor((1.0f - f) * 2048.0f)),
                                         static_cast<int64_t>(std::floor(f * 2048.0f))};
        }
        return t;
    };
    const std::vector<Tap> cols = taps(sw, tw), rows = taps(sh, th);
    for (int y = 0; y < th; ++y) {
        const Tap& ry = rows[static_cast<size_t>(y)];
        const unsigned char* p0 = source.Row(ry.i0);
        const unsigned char* p1 = source.Row(ry.i1);
        unsigned char* out = target.Row(y);
        for (int x = 0; x < tw; ++x) {
            const Tap& cx = cols[static_cast<size_t>(x)];
            const int64_t top = cx.w0 * p0[cx.i0] + cx.w1 * p0[cx.i1];
            const int64_t bottom = cx.w0 * p1[cx.i0] + cx.w1 * p1[cx.i1];
            // Two passes of 11-bit weights make 22 bits to shift away. The rounded-down weights
            // can lose a level: 255 everywhere with both weight sums at 2047 gives 254.
            const int64_t v = (ry.w0 * top + ry.w1 * bottom) >> 22;
            out[x] = static_cast<unsigned char>(std::clamp<int64_t>(v, 0, 255));
        }
    }
    return 1;
}

int CMRZ_O_0_Processor::smoothGrayImage(CRawImage& source, CRawImage& target)
{
    if (!IsGrey(source))
        return 0;
    const int w = source.m_nWidth, h = source.m_nHeight;
    // A target of the right size is reused, any other is allocated anew. It must be a different
    // image from the source, whose neighbours are still read after a pixel is written.
    if (target.m_nWidth != w || target.m_nHeight != h || target.m_nBitCount != 8 || target.m_lpLine.empty())
        if (!target.Init(w, h, 8, source.m_nResolutionX))
            return 0;
    // Outside pixels count as 0, so a uniform image of 100 keeps 100 inside but gets 300 / 4 = 75
    // in its corners.
    auto at = [&](int x, int y) -> int { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : source.Row(y)[x]; };
    for (int y = 0; y < h; ++y) {
        unsigned char* out = target.Row(y);
        for (int x = 0; x < w; ++x) {
            const int v2 = 2 * at(x, y);
            const int hs = v2 + at(x - 1, y) + at(x + 1, y);
            const int vs = v2 + at(x, y - 1) + at(x, y + 1);
            const int ds = v2 + at(x - 1, y - 1) + at(x + 1, y + 1);
            const int as = v2 + at(x + 1, y - 1) + at(x - 1, y + 1);
            int s;
            // Ties fail the strict tests but fall through to a branch with the equal sum, so s is
            // still the largest. It is at most 4 x 255, so s / 4 fits a byte.
            if (hs > vs && hs > ds && hs > as)
                s = hs;
            else if (vs > ds && vs > as)
                s = vs;
            else if (ds > as)
                s = ds;
            else
                s = as;
            out[x] = static_cast<unsigned char>(s / 4);
        }
    }
    return 1;
}

// Gradient direction split between the two neighbouring of eight 45-degree sectors; the exact horizontal and
// vertical directions go to one plane each (the leftward one, like the downward one, to plane 2).
void CMRZ_O_0_Processor::DirectionPlanes(CRawImage& smoothed, std::vector<uint32_t>& planes)
{
    // Planes are cleared first: the image's outermost pixels have no full neighbourhood and stay
    // 0, and an image of another size leaves everything 0.
    planes.assign(kPlanes * kPlaneSize, 0);
    if (!IsGrey(smoothed) || smoothed.m_nWidth != W || smoothed.m_nHeight != H)
        return;
    auto S = [&](int x, int y) -> int { return smoothed.Row(y)[x]; };
    auto put = [&](int plane, int x, int y, uint32_t v) {
        planes[static_cast<size_t>(plane) * kPlaneSize + static_cast<size_t>(y) * W + x] = v;
    };
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            // The weights 3 + 10 + 3 add up to 16, so the quotient stays within -255..255. Integer
            // division makes weighted differences below 16 count as no gradient.
            const int gx = (3 * (S(x + 1, y - 1) - S(x - 1, y - 1)) + 10 * (S(x + 1, y) - S(x - 1, y)) +
                            3 * (S(x + 1, y + 1) - S(x - 1, y + 1))) /
                           16;
            const int gy = (3 * (S(x - 1, y + 1) - S(x - 1, y - 1)) + 10 * (S(x, y + 1) - S(x, y - 1)) +
                            3 * (S(x + 1, y + 1) - S(x + 1, y - 1))) /
                           16;
            if (gx == 0 && gy == 0)
                continue;
            const float m = std::sqrt(static_cast<float>(gx * gx + gy * gy));
            if (gy == 0) {
                put(gx > 0 ? 0 : 2, x, y, static_cast<uint32_t>(m));
                continue;
            }
            // Taken before the angle is computed, because gy / gx would divide by zero.
            if (gx == 0) {
                put(gy > 0 ? 2 : 6, x, y, static_cast<uint32_t>(m));
                continue;
            }
            // atan covers only the right half-plane; the additions extend the angle to 0 .. 2 pi.
            // For gx = 10, gy = -5 it gives -0.464, raised to 5.820, which is sector 7.
            float a = std::atan(static_cast<float>(gy) / static_cast<float>(gx));
            if (gx < 0)
                a += 3.14159f;
            else if (gy < 0)
                a += 6.28318f;
            const int s = static_cast<int>(a / 0.7853975f);
            // Stretches the 45 degrees of the sector to 90, so cosine and sine share the magnitude
            // between both planes. In the example r = 0.644 and m = 11.18: plane 7 gets 8 and,
            // through the % 8, plane 0 gets 6.
            const float r = (a - static_cast<float>(s) * 0.7853975f) * 1.570795f / 0.7853975f;
            put(s % 8, x, y, static_cast<uint32_t>(m * std::cos(r)));
            put((s + 1) % 8, x, y, static_cast<uint32_t>(m * std::sin(r)));
        }
}

// The order of the values is part of the contract with the model: 8 x 9 grid cells, 1 aspect, 8
// plane totals and 16 rings make kFeatures = 97.
bool CMRZ_O_0_Processor::GetFeatures(CRawImage& image, tagRECT box, std::vector<double>& features)
{
    features.assign(kFeatures, 0.0);
    // box is a copy, so clipping it leaves the caller's rectangle alone, and the sizes below are
    // at least 1.
    if (!IsGrey(image) || !ClipToImage(box, image.m_nWidth, image.m_nHeight))
        return false;
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    CRawImage cut, small, smooth;
    if (!cut.Init(bw, bh, 8, image.m_nResolutionX) || !small.Init(W, H, 8, image.m_nResolutionX))
        return false;
    // Cutting the box out first keeps neighbouring characters from bleeding into the resampled
    // edges.
    for (int y = 0; y < bh; ++y)
        std::memcpy(cut.Row(y), image.Row(box.top + y) + box.left, static_cast<size_t>(bw));
    resizeGrayImage(cut, small);
    smoothGrayImage(small, smooth);
    std::vector<uint32_t> planes;
    DirectionPlanes(smooth, planes);

    size_t f = 0;
    double totals[kPlanes] = {0};
    for (int p = 0; p < kPlanes; ++p) {
        const uint32_t* plane = planes.data() + static_cast<size_t>(p) * kPlaneSize;
        for (int cy = 0; cy < 3; ++cy)
            for (int cx = 0; cx < 3; ++cx) {
                uint64_t sum = 0;
                for (int y = cy * 14; y < cy * 14 + 14; ++y)
                    for (int x = cx * 11; x < cx * 11 + 11; ++x)
                        sum += plane[static_cast<size_t>(y) * W + x];
                // A cell has 11 x 14 = 154 pixels, so this is a tenth of its mean magnitude.
                features[f++] = static_cast<double>(sum) / 1540.0;
                totals[p] += static_cast<double>(sum);
            }
    }
    features[f++] = static_cast<double>(std::min(bw, 255)) / static_cast<double>(std::min(bh, 255));
    for (int p = 0; p < kPlanes; ++p)
        features[f++] = totals[p] / 10000.0;
    // Ring k lies k pixels inside the border. Each side leaves one end to the next side, so no
    // corner is counted twice; the last ring spans columns 15 to 17 and rows 15 to 26.
    for (int k = 0; k < 16; ++k) {
        uint64_t sum = 0;
        for (int x = k; x <= 31 - k; ++x)
            sum += smooth.Row(k)[x];
        for (int x = k + 1; x <= 32 - k; ++x)
            sum += smooth.Row(41 - k)[x];
        for (int y = k + 1; y <= 41 - k; ++y)
            sum += smooth.Row(y)[k];
        for (int y = k; y <= 40 - k; ++y)
            sum += smooth.Row(y)[32 - k];
        features[f++] = static_cast<double>(sum) / (142.0 - 8.0 * k) / 1000.0;
    }
    return true;
}

// Every listed position read as "O" or "0" gets the model's decision as its first candidate; when candidate 1
// held the decided code, the two candidates trade places with their distances.
int CMRZ_O_0_Processor::ReClassifyOand0(CStdStringW& indexText, CRecogInfo& setting, const svm_model* model)
{
    if (indexText.empty())
        return 0;
    // Without a model the check-digit step is skipped as well, yet the call still counts as done.
    if (model == nullptr)
        return 1;
    // Results and boxes are separate lists that may differ in length; a position must exist in
    // both.
    const size_t count = std::min(setting.vecResult.size(), setting.locateInfo.vecCharRect.size());
    std::vector<double> features;
    svm_node nodes[kFeatures + 1];
    for (int g : IndexPositions(indexText)) {
        if (g < 0 || static_cast<size_t>(g) >= count)
            continue;
        OCR_RESULT& r = setting.vecResult[static_cast<size_t>(g)];
        if (r.wCode[0] != '0' && r.wCode[0] != 'O')
            continue;
        if (!GetFeatures(setting.firstImage, setting.locateInfo.vecCharRect[static_cast<size_t>(g)], features))
            continue;
        for (int i = 0; i < kFeatures; ++i) {
            nodes[i].index = i + 1;
            nodes[i].value = features[static_cast<size_t>(i)];
        }
        // LIBSVM finds the end of a vector by index -1, hence the extra node; feature indices
        // start at 1.
        nodes[kFeatures].index = -1;
        nodes[kFeatures].value = 0;
        const double label = svm_predict(model, nodes);
        const uint16_t decided = label != 0.0 ? 'O' : '0';
        if (r.wCode[0] == decided)
            continue;
        if (r.wCode[1] == decided) {
            std::swap(r.wCode[0], r.wCode[1]);
            std::swap(r.wDistance[0], r.wDistance[1]);
        } else {
            // The distance stays and the earlier code is overwritten, so the check-digit step can
            // return to it only if it also stands at a later candidate.
            r.wCode[0] = decided;
        }
    }
    ChooseByDocumentNumberDigit(IndexPositions(indexText), setting.vecResult);
    return 1;
}

namespace {

// Check-digit values of travel documents: 0 to 9 as they are, A = 10 to Z = 35, the filler "<" and
// anything else 0. O is therefore 24 and 0 is 0, which is what lets the digit tell them apart.
int ZoneValue(uint16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 0;
}

// Candidate k of a character that is the other of O and 0 than its first; -1 when none is.
int OtherOf0AndO(const OCR_RESULT& r)
{
    const uint16_t other = r.wCode[0] == 'O' ? '0' : r.wCode[0] == '0' ? 'O' : 0;
    // The search starts behind the first candidate, so a hit is at least 1 and callers can test
    // for > 0.
    for (int k = 1; other != 0 && k < kQuelbyCandidates; ++k)
        if (r.wCode[k] == other)
            return k;
    return -1;
}

} // namespace

bool CMRZ_O_0_Processor::ChooseByDocumentNumberDigit(const std::vector<int>& positions, std::vector<OCR_RESULT>& line)
{
    if (line.size() != 44 && line.size() != 36 && line.size() != 30)
        return false;
    const int first = line.size() == 30 ? 5 : 0;
    const size_t digitAt = static_cast<size_t>(first) + 9;
    // A check position read as a letter gives nothing to compare with, so the line stays as it is.
    const uint16_t printed = line[digitAt].wCode[0];
    if (printed < '0' || printed > '9')
        return false;
    // Works on the current first candidates, so it can be asked again after each flip. AB0123456
    // sums to 168, digit 8; with O for the 0, at weight 1, it is 192, digit 2.
    const auto holds = [&] {
        static const int kWeights[3] = {7, 3, 1};
        int sum = 0;
        for (int i = 0; i < 9; ++i)
            sum += ZoneValue(line[static_cast<size_t>(first + i)].wCode[0]) * kWeights[i % 3];
        return sum % 10 == printed - '0';
    };
    if (holds())
        return false;
    std::vector<size_t> open; // listed positions of the number read as O or 0 with the other among their candidates
    // A position listed twice is entered once, since two mask bits on one character would cancel
    // out.
    for (int g : positions)
        if (g >= first && g < first + 9 && OtherOf0AndO(line[static_cast<size_t>(g)]) > 0 &&
            std::find(open.begin(), open.end(), static_cast<size_t>(g)) == open.end())
            open.push_back(static_cast<size_t>(g));
    // The number has nine positions, so at most 511 masks are tried below.
    if (open.empty() || open.size() > 12)
        return false;
    const auto flip = [&](unsigned mask) {
        for (size_t b = 0; b < open.size(); ++b)
            if (mask & (1u << b)) {
                OCR_RESULT& r = line[open[b]];
                const int k = OtherOf0AndO(r);
                std::swap(r.wCode[0], r.wCode[k]);
                std::swap(r.wDistance[0], r.wDistance[k]);
            }
    };
    // Flips of O and 0 move the sum by 24 times a weight, and several choices can make the digit hold: only a
    // single one is taken, since the digit cannot tell the others apart.
    unsigned found = 0;
    int count = 0;
    // Mask 0, no change, has already failed above. The loop stops at a second hit: if two
    // characters of equal weight are both read as O and one must change, either flip fits and
    // neither is taken.
    for (unsigned mask = 1; mask < (1u << open.size()) && count < 2; ++mask) {
        flip(mask);
        if (holds()) {
            found = mask;
            ++count;
        }
        flip(mask); // a swap is its own inverse
    }
    if (count == 1) {
        flip(found);
        return true;
    }
    return false;
}
