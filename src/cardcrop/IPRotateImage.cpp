/*
 * Decides whether the text in an image is upside down by reading character boxes twice, in the
 * grey image and at the mirrored place of a half-turned copy, and scoring which reading convinces
 * more. An entry method first applies any quarter turn; InitImage then builds the working images,
 * the binary one yields the boxes unless the caller supplies them, and the readings add up to U
 * (upright) and D (upside down), a tie counting as upright. The Latin engines are asked before the
 * platform scores are formed and can overrule them. Vote lists, text lines and m_bOnlyCCN stay in
 * the object between calls, so one object cannot run two judgements at once.
 */
#include "cardcrop/IPRotateImage.h"

#include "image/GreyAndBinary.h"
#include "ipservice/IPRecog.h"
#include "ipservice/ImageScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>

namespace {

// Characters that still read as characters after a half turn: no evidence either way.
constexpr wchar_t kSetA[] = L"016789OoSsUuNnIiZzHXxLTPpDd{}()EWMwm\\/";
// The same set with '<' and '>' added. The 2017 reading uses kSetA instead, so that angle brackets
// get through to CaculateOrientationWeight2017, which counts them as votes.
constexpr wchar_t kSetB[] = L"016789<>OoSsUuNnIiZzHXxLTPpDd{}()EWMwm\\/";

bool InSet(const wchar_t* set, uint16_t code)
{
    // wcschr also finds the terminating zero, so without the first test a code of 0 would count as
    // a member of any set.
    return code != 0 && std::wcschr(set, static_cast<wchar_t>(code)) != nullptr;
}

bool HasPixels(const CRawImage& image)
{
    return !image.IsEmpty() && image.m_nWidth > 0 && image.m_nHeight > 0;
}

// Punctuation and other symbols may win a comparison of distances, but they do not pass this test.
bool Evidence(uint16_t code)
{
    return CIPRotateImage::IsEngDigChar(code) || CIPRotateImage::IsChineseChar(code);
}

bool LatinOrDigit(uint16_t code)
{
    return CIPRotateImage::IsEngDigChar(code);
}

// The box at the mirrored place of the image turned by a half turn (right and bottom exclusive).
tagRECT Mirror(const tagRECT& r, int w, int h)
{
    // In a 200 x 100 image the box (10, 20, 30, 50) becomes (170, 50, 190, 80): the old right edge
    // gives the new left one, so width and height are kept.
    return {w - r.right, h - r.bottom, w - r.left, h - r.top};
}

} // namespace

double CIPRotateImage::Quality(const OCR_RESULT& r)
{
    // Avoids a division by zero and makes such a result fail the 0.2 threshold of the votes.
    // Distances 300 and 1000 give 0.7; a first distance close to the second gives nearly 0, an
    // ambiguous reading.
    if (r.wDistance[1] == 0)
        return 0.0;
    return 1.0 - static_cast<double>(r.wDistance[0]) / static_cast<double>(r.wDistance[1]);
}

bool CIPRotateImage::IsEngDigChar(uint16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

bool CIPRotateImage::IsChineseChar(uint16_t c)
{
    // The basic block of CJK unified ideographs; Chinese punctuation and the extension blocks lie
    // outside it.
    return c >= 0x4E00 && c <= 0x9FA5;
}

int CIPRotateImage::mid(int x, int y, int z)
{
    // The median of three: for 5, 1, 3 the inner values are 1 and min(5, 3) = 3, and the larger is
    // 3. The row profile of the text lines is smoothed with it.
    return std::max(std::min(x, y), std::min(std::max(x, y), z));
}

bool CIPRotateImage::sort_ccn2017(const tagRECT& a, const tagRECT& b)
{
    const auto elongation = [](const tagRECT& r) {
        const int w = r.right - r.left, h = r.bottom - r.top;
        // Long side over short side, 1.0 for a square and 1.5 for 20 x 30, so sorting puts the
        // squarest boxes first. The inner max keeps a box without width or height from dividing by
        // zero.
        return static_cast<float>(static_cast<double>(std::max(w, h)) / std::max(1, std::min(w, h)));
    };
    return elongation(a) < elongation(b);
}

// ---- judges ----------------------------------------------------------------------------------------------------

int CIPRotateImage::AutoRotate(CRawImage& image, int type)
{
    if (!HasPixels(image))
        return -1;
    int layout = 0;
    // Type 1 settles only the quarter turn, type 2 only the half turn, and other values do both.
    if (type != 2) {
        layout = m_pLayMode != nullptr ? m_pLayMode->JudgeLayMode(image) : -1;
        if (layout < 0)
            return -1;
        // The quarter turn has to come before InitImage, because the half turn is judged on images
        // derived from the turned picture.
        if (layout == 1)
            image.Rotate(nullptr, 1, 0.0);
        if (type == 1)
            return layout;
    }
    CRawImage grey, greyTurned, binary;
    InitImage(image, grey, greyTurned, binary);
    const bool turned = Auto180Rotate(image, grey, greyTurned, binary);
    // An image that was lying on its side and then found upside down gives 1 | 2 = 3; by then both
    // turns have been applied to it.
    return (layout == 1 ? 1 : 0) | (turned ? 2 : 0);
}

int CIPRotateImage::JudgeDirect(CRawImage& image, int request)
{
    if (!HasPixels(image) || request == 0)
        return 0;
    bool quarter = false;
    // Request 1 turns the image unconditionally, request 3 only if the layout judge says so, and
    // other non-zero requests go straight to the half turn. A failed layout judge gives 0 here,
    // not the -1 of AutoRotate.
    if (request == 1) {
        image.Rotate(nullptr, 1, 0.0);
        quarter = true;
    } else if (request == 3) {
        const int layout = m_pLayMode != nullptr ? m_pLayMode->JudgeLayMode(image) : -1;
        if (layout < 0)
            return 0;
        if (layout == 1) {
            image.Rotate(nullptr, 1, 0.0);
            quarter = true;
        }
    }
    CRawImage grey, greyTurned, binary;
    InitImage(image, grey, greyTurned, binary);
    // The half turn is only reported, while a quarter turn made above stays in the caller's image.
    const bool down = Auto180Judge(image, grey, greyTurned, binary);
    return (quarter ? 1 : 0) | (down ? 2 : 0);
}

namespace {

// Codes of the Bc and 2017 judges from the request and the half-turn decision.
int BcCode(int request, bool down)
{
    // For request 1 the code is not a pair of bits: upright gives 1 and upside down gives 2.
    // Request 3 gives 1 or 3, other requests 0 or 2.
    if (down)
        return request == 3 ? 3 : 2;
    return (request == 1 || request == 3) ? 1 : 0;
}

} // namespace

int CIPRotateImage::JudgeDirectBc(CRawImage& image, int request)
{
    if (!HasPixels(image))
        return 0;
    // No layout judge is asked: request 3 always turns the image, and request 1 affects only the
    // returned code.
    if (request == 3)
        image.Rotate(nullptr, 1, 0.0);
    CRawImage grey, greyTurned, binary;
    InitImage(image, grey, greyTurned, binary);
    return BcCode(request, Auto180Judge(image, grey, greyTurned, binary));
}

int CIPRotateImage::JudgeDirect2017(CRawImage& image, int request, int subType)
{
    if (!HasPixels(image))
        return 0;
    if (request == 3)
        image.Rotate(nullptr, 1, 0.0);
    CRawImage grey, greyTurned, binary;
    InitImage(image, grey, greyTurned, binary);
    return BcCode(request, Auto180Judge2017(image, grey, greyTurned, binary, subType));
}

int CIPRotateImage::JudgeDirectExForIDCardBack(CRawImage& image, int enable, std::vector<tagRECT> boxes)
{
    // A disabled judgement and an empty image both return 0, the same value as upright.
    if (enable == 0 || !HasPixels(image))
        return 0;
    CRawImage grey, greyTurned, binary;
    InitImage(image, grey, greyTurned, binary);
    return Auto180JudgeExForIDCardBack(image, grey, greyTurned, binary, std::move(boxes)) ? 2 : 0;
}

void CIPRotateImage::InitImage(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary)
{
    // The outputs are emptied first, so when GreyAndBinary fails no picture of an earlier call is
    // taken for the current one.
    grey.Unload();
    greyTurned.Unload();
    binary.Unload();
    if (GreyAndBinary(image, grey, binary, 0))
        grey.Rotate(&greyTurned, 2, 0.0);
}

void CIPRotateImage::GetRecogUpDownRect(std::vector<tagRECT>& up, std::vector<tagRECT>& down) const
{
    // The lists belong to the latest line or component scoring. The 2017 judge neither clears nor
    // fills them, so after it they still hold the boxes of an earlier judgement.
    up = m_vecUpRect;
    down = m_vecDownRect;
}

// ---- building blocks -------------------------------------------------------------------------------------------

// Lines of the merged boxes, judged line by line and, undecided, over the single boxes; keeps the lines.
bool CIPRotateImage::JudgeBoxes(CRawImage& grey, CRawImage& greyTurned, CRawImage& binary, std::vector<tagRECT>& boxes,
                                bool byLines)
{
    // Merging comes before the line search, so that the separate parts of one character do not
    // count as neighbours in a line.
    MergeCharVertical(boxes);
    std::vector<std::vector<tagRECT>> lines;
    GenerateTextLines(binary, boxes, lines);
    bool latinFlag = false;
    std::vector<tagRECT> latinWinners;
    const bool latin = JudgeByLatinReading(grey, greyTurned, binary, boxes, latinFlag, latinWinners);
    bool flag = false;
    // Line scoring returns false when its evidence is thin; the component scoring then starts
    // afresh, clearing the vote lists and overwriting flag.
    if (!byLines || !Evaluate180OrientationByTextLines(grey, greyTurned, lines, flag))
        Evaluate180OrientationByCCN(grey, greyTurned, boxes, flag);
    m_vecTextLine = std::move(lines);
    // Applied last because both scorings clear the vote lists, which would lose the Latin winners
    // if they were added earlier.
    return ApplyLatinReading(latin, latinFlag, flag, latinWinners);
}

bool CIPRotateImage::Auto180Judge(CRawImage& /*image*/, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary)
{
    std::vector<tagRECT> boxes;
    CalculateCCN(binary, boxes);
    const bool flag = JudgeBoxes(grey, greyTurned, binary, boxes, !m_bOnlyCCN);
    // m_bOnlyCCN holds for a single judgement; a caller who wants it again must set it again.
    m_bOnlyCCN = false;
    return flag;
}

bool CIPRotateImage::Auto180Rotate(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary)
{
    std::vector<tagRECT> boxes;
    CalculateCCN(binary, boxes);
    const bool flag = JudgeBoxes(grey, greyTurned, binary, boxes, true);
    if (flag)
        image.Rotate(nullptr, 2, 0.0);
    return flag;
}

bool CIPRotateImage::Auto180JudgeExForIDCardBack(CRawImage& /*image*/, CRawImage& grey, CRawImage& greyTurned,
                                                 CRawImage& binary, std::vector<tagRECT> boxes)
{
    return JudgeBoxes(grey, greyTurned, binary, boxes, true);
}

bool CIPRotateImage::Auto180Judge2017(CRawImage& /*image*/, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary,
                                      int subType)
{
    std::vector<tagRECT> boxes;
    CalculateCCN(binary, boxes);
    MergeCharVertical(boxes);
    // Keeps only boxes from lines of three or more. If there are none, boxes ends up empty, both
    // readings decline for want of four boxes, and the answer is upright.
    if (boxes.size() > 200)
        FiltCharRc(boxes, binary);
    bool latinFlag = false;
    std::vector<tagRECT> latinWinners;
    const bool latin = JudgeByLatinReading(grey, greyTurned, binary, boxes, latinFlag, latinWinners);
    bool flag = false;
    Evaluate180Orientation2017(grey, greyTurned, boxes, flag, subType);
    return latin ? latinFlag : flag;
}

bool CIPRotateImage::Evaluate180OrientationByTextLines(CRawImage& grey, CRawImage& greyTurned,
                                                       std::vector<std::vector<tagRECT>>& lines, bool& flag)
{
    m_vecUpRect.clear();
    m_vecDownRect.clear();
    int U = 0, D = 0;
    std::vector<OCR_RESULT> up, down;
    for (const std::vector<tagRECT>& line : lines) {
        RecognizeSingleLine(grey, greyTurned, line, up, down);
        // A decisive line ends the search and outweighs the totals so far. Lines come from
        // GenerateTextLines longest first, so those with the most characters are asked first.
        if (EvaluateOrientationBySingleLine(up, down, flag))
            return true;
        CaculateOrientationWeight(up, down, U, D);
    }
    // flag is left alone when U is equal or larger, so the caller must pass it in as false.
    if (U < D)
        flag = true;
    // The totals count as settled once either side reaches 5: U = 5, D = 0 returns true, while U =
    // 4, D = 3 returns false.
    return !(U <= 4 && D <= 4);
}

bool CIPRotateImage::Evaluate180OrientationByCCN(CRawImage& grey, CRawImage& greyTurned, std::vector<tagRECT>& boxes,
                                                 bool& flag)
{
    m_vecUpRect.clear();
    m_vecDownRect.clear();
    std::vector<OCR_RESULT> up, down;
    // All boxes are treated as one line, so characters that joined no text line get a vote too.
    RecognizeSingleLine(grey, greyTurned, boxes, up, down);
    int U = 0, D = 0;
    CaculateOrientationWeight(up, down, U, D);
    flag = U < D;
    return true;
}

bool CIPRotateImage::Evaluate180Orientation2017(CRawImage& grey, CRawImage& greyTurned, std::vector<tagRECT>& boxes,
                                                bool& flag, int subType)
{
    if (!HasPixels(grey) || !HasPixels(greyTurned) || boxes.size() < 4)
        return false;
    // Reorders the caller's boxes so that the limit of 40 is spent on the squarest ones.
    std::stable_sort(boxes.begin(), boxes.end(), sort_ccn2017);
    int U = 0, D = 0;
    const size_t n = std::min<size_t>(boxes.size(), 40);
    for (size_t i = 0; i < n; ++i) {
        OCR_RESULT up{}, down{};
        if (RecognizeSingleChar2017(grey, greyTurned, boxes[i], up, down, subType))
            CaculateOrientationWeight2017(up, down, U, D);
        // Stops early on a lead of more than three to one: U = 6, D = 1 ends the loop, but U = 6,
        // D = 2 goes on, since 6 is not above 6.
        if ((U > 5 || D > 5) && (U > 3 * D || 3 * U < D))
            break;
    }
    flag = U < D;
    return true;
}

// ---- recognition and weighting ---------------------------------------------------------------------------------

void CIPRotateImage::RecognizeSingleLine(CRawImage& grey, CRawImage& greyTurned, const std::vector<tagRECT>& boxes,
                                         std::vector<OCR_RESULT>& upResults, std::vector<OCR_RESULT>& downResults)
{
    upResults.clear();
    downResults.clear();
    const wchar_t* set = m_bOnlyCCN ? L"" : kSetB;
    CIPRecog recog;
    for (const tagRECT& box : boxes) {
        // The recogniser is shared, and the Latin reading that ran before may have left it set up
        // for another engine, so the platform settings must be restored before reading.
        if (!recog.SetPlatformRecogInfo())
            continue;
        OCR_RESULT up{};
        if (recog.RecogChar(&grey, up, box) != 0 || InSet(set, up.wCode[0]))
            continue;
        OCR_RESULT down{};
        if (recog.RecogChar(&greyTurned, down, Mirror(box, grey.m_nWidth, grey.m_nHeight)) != 0 ||
            InSet(set, down.wCode[0]))
            continue;
        // Stores the box in image coordinates, which the vote list of the upright side later
        // copies.
        up.left = box.left, up.top = box.top, up.right = box.right, up.bottom = box.bottom;
        // Both results are pushed together or not at all, so index i means the same box in both
        // lists; the scoring relies on this.
        upResults.push_back(up);
        downResults.push_back(down);
    }
}

bool CIPRotateImage::RecognizeSingleChar2017(CRawImage& grey, CRawImage& greyTurned, tagRECT& box, OCR_RESULT& up,
                                             OCR_RESULT& down, int subType)
{
    CIPRecog recog;
    // A non-zero return means the reading failed. up may already be filled when this method
    // returns false, so callers must check the result before using it.
    if (recog.RecogChar2017(&grey, up, box, subType) != 0 || InSet(kSetA, up.wCode[0]))
        return false;
    if (recog.RecogChar2017(&greyTurned, down, Mirror(box, grey.m_nWidth, grey.m_nHeight), subType) != 0)
        return false;
    return !InSet(kSetA, down.wCode[0]);
}

bool CIPRotateImage::EvaluateOrientationBySingleLine(const std::vector<OCR_RESULT>& up,
                                                     const std::vector<OCR_RESULT>& down, bool& flag)
{
    const size_t n = std::min(up.size(), down.size());
    // Fewer than five pairs cannot decide a line; flag is then left unchanged.
    if (n < 5)
        return false;
    int U = 0, D = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t cu = up[i].wCode[0], cd = down[i].wCode[0];
        if (InSet(kSetB, cu) || InSet(kSetB, cd))
            continue;
        const double qu = Quality(up[i]), qd = Quality(down[i]);
        // Votes go by quality here, not by distance, and a practical tie falls to the turned side.
        // When the upright reading is better but fails its own test, the pair gives no vote at
        // all.
        if (qu - qd > 1e-6) {
            if (Evidence(cu) && qu > 0.2) {
                ++U;
                m_vecUpRect.push_back({up[i].left, up[i].top, up[i].right, up[i].bottom});
            }
        } else if (Evidence(cd) && qd > 0.2) {
            ++D;
            m_vecDownRect.push_back({down[i].left, down[i].top, down[i].right, down[i].bottom});
        }
    }
    // At least four votes and five times the other side: 4 to 0 and 5 to 1 decide, 9 to 2 does
    // not, as 9 is below 10.
    if (D >= 4 && D >= 5 * U) {
        flag = true;
        return true;
    }
    if (U >= 4 && U >= 5 * D) {
        flag = false;
        return true;
    }
    return false;
}

void CIPRotateImage::CaculateOrientationWeight(const std::vector<OCR_RESULT>& up, const std::vector<OCR_RESULT>& down,
                                               int& U, int& D)
{
    const size_t n = std::min(up.size(), down.size());
    for (size_t i = 0; i < n; ++i) {
        const OCR_RESULT& a = up[i];
        const OCR_RESULT& b = down[i];
        // A pair is dropped only when both readings are this distant; one closer reading is enough
        // to keep it.
        if (a.wDistance[0] >= 20001 && b.wDistance[0] >= 20001)
            continue;
        const double qa = Quality(a), qb = Quality(b);
        // Listing is independent of voting, so a box can enter both lists. With 'A' at 3000/4000
        // in place and 'B' at 2000/4000 turned, both qualities (0.25 and 0.5) pass and both boxes
        // are listed, but only D grows, by 1.
        if ((qa > 0.2 || a.wDistance[0] < 5000) && Evidence(a.wCode[0]))
            m_vecUpRect.push_back({a.left, a.top, a.right, a.bottom});
        if ((qb > 0.2 || b.wDistance[0] < 5000) && Evidence(b.wCode[0]))
            m_vecDownRect.push_back({b.left, b.top, b.right, b.bottom});
        const int weight = LatinOrDigit(a.wCode[0]) ? 1 : 2;
        // The smaller first distance picks the side, equal distances going to upright. The chosen
        // reading must still be clear of its runner-up, otherwise neither total changes.
        if (b.wDistance[0] < a.wDistance[0]) {
            if (qb > 0.2)
                D += weight;
        } else if (qa > 0.2) {
            U += weight;
        }
    }
}

int CIPRotateImage::CaculateOrientationWeight2017(const OCR_RESULT& up, const OCR_RESULT& down, int& U, int& D) const
{
    if (up.wDistance[0] >= 20001 && down.wDistance[0] >= 20001)
        return 0;
    // Without a second distance there is no measure of confidence, so the pair is left out,
    // brackets included.
    if (up.wDistance[1] == 0 || down.wDistance[1] == 0)
        return 0;
    if (m_bCountAngleBracket) {
        // A half turn changes '<' into '>', so '<' in place with '>' in the turned copy speaks for
        // upright, and the reverse for upside down.
        if (up.wCode[0] == '<' && down.wCode[0] == '>')
            ++U;
        else if (up.wCode[0] == '>' && down.wCode[0] == '<')
            ++D;
    }
    const double qu = Quality(up), qd = Quality(down);
    int weight = 0;
    if (LatinOrDigit(up.wCode[0]))
        weight = 1;
    else if (IsChineseChar(down.wCode[0]))
        weight = 2;
    if (weight > 0) {
        if (down.wDistance[0] < up.wDistance[0]) {
            if (qd > 0.2)
                D += weight;
        } else if (qu > 0.2) {
            U += weight;
        }
    }
    return 1;
}

int CIPRotateImage::ResizeImg(CRawImage& image)
{
    if (!HasPixels(image))
        return 0;
    // Widened to 64 bits before multiplying, so large sides cannot overflow. 4000 x 3000 pixels
    // give 1200, which is above 1000 but not 1500, hence factor 0.3.
    const int64_t s = int64_t{image.m_nHeight} * image.m_nWidth / 10000;
    // Pixel-count steps (in units of 10000 pixels) and their factors; below the last step the image grows.
    static constexpr struct
    {
        int64_t above;
        float factor;
    } kSteps[] = {{1500, 0.25f}, {1000, 0.3f}, {700, 0.4f}, {500, 0.5f},
                  {300, 0.6f},   {200, 0.9f},  {150, 0.8f}, {79, 1.0f}};
    float f = 1.5f;
    // The steps run from large to small, so the first one exceeded is the right one; reordering
    // the table would change the factors. Values of 79 and less match none and keep 1.5.
    for (const auto& step : kSteps)
        if (s > step.above) {
            f = step.factor;
            break;
        }
    if (f != 1.0f)
        CImageScale::ResizeImage(image, f);
    return 1;
}
