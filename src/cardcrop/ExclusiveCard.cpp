/*
 * Judges which side of a card an image shows by cropping the part where the side's text should be,
 * boxing its characters, recognising them and counting digits and label keys. The entries share
 * one path through the members: m_pImage is cropped, ConnectAnalyse fills m_vecCharRect from it,
 * RecogChar turns those boxes into m_vecOcrResult, and Exclusive applies the rule for m_nSide. The
 * order matters because the boxes are in coordinates of the cropped image. VsProcess joins the
 * path at recognition with the caller's boxes, while the vehicle licence check runs on local data
 * in ProcessEx. The mode given to Exclusive selects how strict the rule is.
 */
#include "cardcrop/ExclusiveCard.h"

#include "cardcrop/IPRotateImage.h"
#include "image/ConnectAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

constexpr wchar_t kFrontKeys[] = L"公民身份号码";
// This set and the validity set have no character in common, so a recognised character counts
// towards one label only.
constexpr wchar_t kAuthorityKeys[] = L"签发机关";
constexpr wchar_t kValidityKeys[] = L"有效期限";

bool HasPixels(const CRawImage* image)
{
    return image != nullptr && !image->IsEmpty() && image->m_nWidth > 0 && image->m_nHeight > 0;
}

// Boxes of all connected components, unfiltered; a failed analysis gives an empty list, which the
// callers' minimum counts then handle.
std::vector<tagRECT> Components(CRawImage& binary)
{
    std::vector<tagRECT> boxes;
    CConnectAnalyzer analyzer(&binary);
    if (!analyzer.Analyse(nullptr))
        return boxes;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        boxes.push_back({b.left, b.top, b.right, b.bottom});
    }
    return boxes;
}

// Counts the characters of set that are flagged in keys; one that is absent from the map counts as
// not found.
int KeysFound(const std::map<wchar_t, int>& keys, const wchar_t* set)
{
    int n = 0;
    for (const wchar_t* p = set; *p != 0; ++p) {
        const auto it = keys.find(*p);
        if (it != keys.end() && it->second != 0)
            ++n;
    }
    return n;
}

} // namespace

ExclusiveCard::ExclusiveCard(tagRECT* cropRect) : m_pWorkRect(std::make_unique<tagRECT>())
{
    // A null or all-zero rectangle leaves m_pCropRect null, which makes CropImg work out the
    // region from the corners and the side instead.
    if (!IsCropRegionEmpty(cropRect))
        m_pCropRect = std::make_unique<tagRECT>(*cropRect);
}

ExclusiveCard::~ExclusiveCard() = default;

bool ExclusiveCard::IsCropRegionEmpty(const tagRECT* r)
{
    return r == nullptr || (r->left == 0 && r->top == 0 && r->right == 0 && r->bottom == 0);
}

// ---- entries ---------------------------------------------------------------------------------------------------

int ExclusiveCard::process(CRawImage image, int const& side)
{
    if (!HasPixels(&image) || image.m_nHeight > image.m_nWidth)
        return -1;
    // m_pImage points at this call's own parameter, so it holds only until the call returns.
    m_pImage = &image;
    m_nSide = side;
    CropImgEx();
    if (!ConnectAnalyse())
        return -4;
    if (!RecogChar())
        return -5;
    return Exclusive(1);
}

int ExclusiveCard::RTprocess(CRawImage image, int const& side)
{
    if (!HasPixels(&image))
        return -1;
    // Refused here because RTCropImg treats whatever is not side 4 as side 5.
    if (side != 4 && side != 5)
        return -6;
    m_pImage = &image;
    m_nSide = side;
    RTCropImg();
    if (!ConnectAnalyse())
        return -4;
    // Needs the boxes of ConnectAnalyse, and runs before recognition so that a tilted number line
    // ends with -9 without any character being read.
    if (!RTCheckSlant())
        return -9;
    if (!RecogChar())
        return -5;
    return Exclusive(2);
}

// The caller supplies the character boxes, which must be in coordinates of this image, since
// neither cropping nor component analysis takes place here.
int ExclusiveCard::VsProcess(CRawImage& image, int side, std::vector<tagRECT> boxes)
{
    m_pImage = &image;
    m_nSide = side;
    m_vecCharRect = std::move(boxes);
    if (!HasPixels(m_pImage) || !RecogChar())
        return -5;
    return Exclusive(0);
}

// Works directly on the caller's image, which may come back turned, cropped and grey. RotateImg
// must precede CropImg because it sets m_pWorkRect in the coordinates of the turned image.
int ExclusiveCard::process(CRawImage* image, int direction, std::vector<tagPOINT> const& corners, int const& side)
{
    const int ok = init(image, direction, corners, side);
    if (ok != 1)
        return ok;
    const int turned = RotateImg();
    if (turned != 1)
        return turned;
    if (!CropImg())
        return -3;
    if (!ConnectAnalyse())
        return -4;
    if (!RecogChar())
        return -5;
    return Exclusive(0);
}

int ExclusiveCard::RTDrivingProcess(CRawImage image)
{
    if (!HasPixels(&image))
        return 0;
    // The windows are fixed pixel positions, so the licence must already be rectified to the
    // matching size. The key counts include the terminator: 13 title characters give 14, and 4
    // date characters give 5. The date label is looked at only after the title has passed.
    if (ProcessEx(image, {100, 10, 800, 90}, L"中国人民共和国机动车行驶证", 14, 3, 17) == 0)
        return 0;
    return ProcessEx(image, {500, 490, 700, 610}, L"发证日期", 5, 1, 17);
}

int ExclusiveCard::ProcessEx(CRawImage image, tagRECT rect, const wchar_t* keys, int keyCount, int minMatch,
                             int subType)
{
    if (!HasPixels(&image))
        return 0;
    CRawImage grey;
    if (!image.Crop(&grey, rect) || !HasPixels(&grey))
        return 0;
    if (grey.m_nBitCount == 24)
        grey.TrueColorToGray(nullptr, -1);
    if (grey.m_nBitCount != 8)
        return 0;
    CRawImage binary;
    grey.GrayToBinary(&binary, 6);
    std::vector<tagRECT> boxes;
    for (const tagRECT& b : Components(binary)) {
        // The product is formed in 64 bits so that a component covering a very large area cannot
        // overflow int.
        const int64_t area = int64_t{b.right - b.left} * (b.bottom - b.top);
        if (area >= 20 && area <= 20000)
            boxes.push_back(b);
    }
    // One box yields at most one key, so fewer boxes than minMatch can never reach the threshold.
    if (static_cast<int>(boxes.size()) < minMatch)
        return 0;
    CIPRecog recog;
    // This object only sets the sub type of the shared recogniser; RecognizeEx reads the
    // characters through an object of its own and depends on this call having come first.
    recog.RecogKernerInit(QUELBY_CHAR_ENGINE, subType, 257, 1);
    std::vector<OCR_RESULT> results;
    RecognizeEx(grey, boxes, results);
    if (results.empty())
        return 0;
    return ExclusiveEx(results, keys, keyCount, minMatch) == 100 ? 1 : 0;
}

// ---- decisions -------------------------------------------------------------------------------------------------

int ExclusiveCard::Exclusive(int mode)
{
    if (m_vecOcrResult.empty())
        return -6;
    std::map<wchar_t, int> keys;
    if (MatchChar(keys) != 1)
        return -6;
    // MatchChar has already refused sides other than 4 and 5, so the second branch means side 5.
    return m_nSide == 4 ? ExclusiveObverseSide(keys, mode) : ExclusiveReverseSide(keys, mode);
}

int ExclusiveCard::MatchChar(std::map<wchar_t, int>& keys)
{
    keys.clear();
    const wchar_t* set = nullptr;
    if (m_nSide == 4)
        set = kFrontKeys;
    else if (m_nSide == 5)
        set = L"签发机关有效期限";
    else
        return 0;
    // Presetting every key to 0 makes the map the list of characters to look for: others are
    // ignored below, and a character read twice still counts once.
    for (const wchar_t* p = set; *p != 0; ++p)
        keys[*p] = 0;
    if (m_vecOcrResult.empty())
        return 0;
    for (const OCR_RESULT& r : m_vecOcrResult) {
        // Only the first code of a result is compared.
        const auto it = keys.find(static_cast<wchar_t>(r.wCode[0]));
        if (it != keys.end())
            it->second = 1;
    }
    return 1;
}

// The front: enough digits (and in the frame modes two label keys and a number line where the card has it).
int ExclusiveCard::ExclusiveObverseSide(std::map<wchar_t, int> const& keys, int mode)
{
    std::vector<tagRECT> digits;
    for (const OCR_RESULT& r : m_vecOcrResult) {
        const uint16_t c = r.wCode[0];
        if ((c >= '0' && c <= '9') || c == 'X')
            digits.push_back({r.left, r.top, r.right, r.bottom});
    }
    const int D = static_cast<int>(digits.size());
    // A still image is judged by its digits alone; 14 leaves room for four unread characters of an
    // 18-character number.
    if (mode == 1)
        return D >= 14 ? 1 : 0;
    if (mode != 0 && mode != 2)
        return 0;
    int K = 0;
    for (const auto& kv : keys)
        if (kv.second != 0)
            ++K;
    if (K < 2 || D < 14 || m_pImage == nullptr || m_pImage->m_nWidth <= 0)
        return 0;
    const int W = m_pImage->m_nWidth;
    // sort_x orders by falling left edge, so the first 18 are the rightmost digits and strays
    // further left do not widen the span.
    std::stable_sort(digits.begin(), digits.end(), sort_x);
    const size_t n = std::min<size_t>(digits.size(), 18);
    int L = W - 1, R = 0;
    for (size_t i = 0; i < n; ++i) {
        L = std::min(L, digits[i].left);
        R = std::max(R, digits[i].right);
    }
    const double r = static_cast<double>(R) / W, l = static_cast<double>(L) / W, s = static_cast<double>(R - L) / W;
    // Digits that reach the right edge of the crop without a full set of 18 suggest a number that
    // is cut off.
    if (r > 0.95 && D < 18)
        return 0;
    if (D <= 16)
        return 1;
    // With 17 or more digits the span must look like a number line. For W = 800, L = 360 and R =
    // 720 give s = 0.45 and l = 0.45, which is refused; L = 300 and R = 740 give s = 0.55, which
    // passes.
    return (s < 0.48 && (l > 0.42 || r < 0.82)) ? 0 : 1;
}

int ExclusiveCard::ExclusiveReverseSide(std::map<wchar_t, int> const& keys, int mode)
{
    const int A = KeysFound(keys, kAuthorityKeys);
    const int B = KeysFound(keys, kValidityKeys);
    // The stricter modes want both labels or three characters in total. A = 2, B = 0 fails here
    // but passes in mode 1; A = 3, B = 0 passes in both.
    if (mode == 0 || mode == 2)
        return ((A >= 1 && B >= 1) || A + B >= 3) ? 1 : 0;
    return A + B >= 2 ? 1 : 0;
}

int ExclusiveCard::ExclusiveEx(std::vector<OCR_RESULT>& results, const wchar_t* keys, int keyCount, int minMatch)
{
    if (keys == nullptr || keyCount < 2 || results.empty())
        return -100;
    std::map<wchar_t, int> map;
    // keyCount includes the terminator, and the string length caps it so that the loop cannot run
    // past the end of keys. Repeated characters share one entry: the 13-character licence title
    // gives 12 keys.
    const int n = std::min<int>(keyCount - 1, static_cast<int>(std::wcslen(keys)));
    for (int i = 0; i < n; ++i)
        map[keys[i]] = 0;
    for (const OCR_RESULT& r : results) {
        const auto it = map.find(static_cast<wchar_t>(r.wCode[0]));
        if (it != map.end())
            it->second = 1;
    }
    int found = 0;
    for (const auto& kv : map)
        found += kv.second;
    // ProcessEx maps 100 to 1 and anything else to 0.
    return found >= minMatch ? 100 : -100;
}

// ---- steps -----------------------------------------------------------------------------------------------------

int ExclusiveCard::init(CRawImage* image, int direction, std::vector<tagPOINT> const& corners, int side)
{
    // RotateImg reads corners 0 to 3 without a check of its own, so the size must be tested here.
    if (!HasPixels(image) || corners.size() < 4)
        return -1;
    m_pImage = image;
    m_nDirect = direction;
    m_vecCorner = corners;
    m_nSide = side;
    return 1;
}

// The corners' box, mirrored into the half-turned image (which is turned in place) for direction 2.
int ExclusiveCard::RotateImg()
{
    const tagPOINT* c = m_vecCorner.data();
    // The corners come row by row, not around the outline: 0 top left, 1 top right, 2 bottom left,
    // 3 bottom right.
    const tagRECT box{std::min(c[0].x, c[2].x), std::min(c[0].y, c[1].y), std::max(c[1].x, c[3].x),
                      std::max(c[2].y, c[3].y)};
    if (m_nDirect == 0) {
        *m_pWorkRect = box;
        return 1;
    }
    if (m_nDirect != 2)
        return -2;
    // A half turn keeps the size, so W and H serve both images: with W = 1000, a box from x 100 to
    // 700 becomes 300 to 900.
    const int W = m_pImage->m_nWidth, H = m_pImage->m_nHeight;
    *m_pWorkRect = {W - box.right, H - box.bottom, W - box.left, H - box.top};
    return m_pImage->Rotate(nullptr, 2, 0.0) ? 1 : -3;
}

int ExclusiveCard::CropImg()
{
    if (m_pCropRect == nullptr) {
        CalCropRegion();
        return m_pImage->Crop(nullptr, *m_pWorkRect);
    }
    ExpandNumberRegion();
    return m_pImage->Crop(nullptr, *m_pCropRect);
}

void ExclusiveCard::CalCropRegion()
{
    tagRECT& b = *m_pWorkRect;
    // Width and height are taken before any edge moves, as the edges below are changed in place. A
    // 900 by 500 box at the origin becomes x 50..900, y 400..500 for side 4 and x 180..360, y
    // 300..500 for side 5.
    const int w = b.right - b.left, h = b.bottom - b.top;
    if (m_nSide == 4) {
        b.top += (h * 4) / 5;
        b.left += w / 18;
    } else if (m_nSide == 5) {
        b.top = static_cast<int>(b.top + 0.6 * h);
        b.left = static_cast<int>(b.left + 0.2 * w);
        b.right = static_cast<int>(b.right - 0.6 * w);
    }
}

void ExclusiveCard::ExpandNumberRegion()
{
    tagRECT& r = *m_pCropRect;
    const tagRECT& b = *m_pWorkRect;
    // The given rectangle refers to the image before the half turn, so it is mirrored the same way
    // as the corner box.
    if (m_nDirect == 2) {
        const int W = m_pImage->m_nWidth, H = m_pImage->m_nHeight;
        r = {W - r.right, H - r.bottom, W - r.left, H - r.top};
    }
    // Widens the stored rectangle in place, within the card box. For example x 400..800, y
    // 500..560 in a box of x 100..1000, y 50..600 gives w = 400 and q = 20, and so x 160..900, y
    // 480..580.
    const int w = r.right - r.left, q = (r.bottom - r.top) / 3;
    if (w > 0)
        r.left = std::max(r.left - (3 * w) / 5, b.left);
    else
        r.left = std::min(r.left, b.left);
    if (b.right - r.right > 0)
        r.right += (b.right - r.right) / 2;
    r.top = std::max(r.top - q, b.top);
    r.bottom = std::min(r.bottom + q, b.bottom);
}

void ExclusiveCard::CropImgEx()
{
    const int W = m_pImage->m_nWidth, H = m_pImage->m_nHeight;
    // Other sides keep this full frame and are refused later by MatchChar. With W = 1001 and H =
    // 601, side 4 takes y 450..600 and side 5 takes x 200..500, y 360..600.
    tagRECT r{0, 0, W - 1, H - 1};
    if (m_nSide == 4)
        r = {0, (H - 1) * 3 / 4, W - 1, H - 1};
    else if (m_nSide == 5)
        r = {static_cast<int>(0.2 * (W - 1)), static_cast<int>(0.6 * (H - 1)), static_cast<int>(0.5 * (W - 1)), H - 1};
    m_pImage->Crop(nullptr, r);
}

void ExclusiveCard::RTCropImg()
{
    const int W = m_pImage->m_nWidth, H = m_pImage->m_nHeight;
    tagRECT r;
    // Fixed windows for a rectified frame, pulled in when the image is smaller: at W = 700 the
    // right edge for side 4 becomes 699 instead of 840.
    if (m_nSide == 4)
        r = {W < 12 ? W - 1 : 10, std::min(H, 430), W < 842 ? W - 1 : 840, std::min(H, 500)};
    else
        r = {W < 192 ? W - 1 : 190, std::min(H, 370), W < 322 ? W - 1 : 320, std::min(H, 490)};
    m_pImage->Crop(nullptr, r);
}

// Character components of the image under test (turned grey in place); enough of them for the side.
int ExclusiveCard::ConnectAnalyse()
{
    if (!HasPixels(m_pImage))
        return 0;
    CRawImage binary;
    if (m_pImage->m_nBitCount == 24)
        m_pImage->TrueColorToGray(nullptr, -1);
    // The binary copy is separate because RecogChar later reads the grey pixels of m_pImage; an
    // image that is not 8 bit by now is used as it is.
    if (m_pImage->m_nBitCount == 8)
        m_pImage->GrayToBinary(&binary, 6);
    else
        binary = *m_pImage;
    m_vecCharRect.clear();
    for (const tagRECT& b : Components(binary)) {
        const int w = b.right - b.left, h = b.bottom - b.top;
        // Width as a percentage of height, with max keeping a zero height from dividing: 10 by 40
        // gives 25 and stays, 9 by 40 gives 22 and goes.
        const int ratio = 100 * w / std::max(h, 1);
        if (w >= 8 && h >= 8 && ratio >= 25 && ratio <= 400)
            m_vecCharRect.push_back(b);
    }
    const size_t n = m_vecCharRect.size();
    if (n >= 15)
        return 1;
    if (m_nSide == 4)
        return 0;
    if (m_nSide == 5)
        return n >= 6 ? 1 : 0;
    return 1;
}

bool ExclusiveCard::RecogChar()
{
    m_vecOcrResult.clear();
    // Set again on each call because ProcessEx may have left the shared recogniser on another sub
    // type.
    m_recog.RecogKernerInit(QUELBY_CHAR_ENGINE, 18, 257, 1);
    std::stable_sort(m_vecCharRect.begin(), m_vecCharRect.end(), compareRecgLeft);
    for (const tagRECT& box : m_vecCharRect) {
        OCR_RESULT r{};
        // A return of 0 means the character was read; boxes that fail are dropped, so results and
        // boxes need not match by index.
        if (m_recog.RecogChar(m_pImage, r, box) == 0)
            m_vecOcrResult.push_back(r);
    }
    return !m_vecOcrResult.empty();
}

// Appends to results without clearing them, and expects the recogniser to be set up already.
void ExclusiveCard::RecognizeEx(CRawImage& grey, const std::vector<tagRECT>& boxes, std::vector<OCR_RESULT>& results)
{
    CIPRecog recog;
    for (const tagRECT& box : boxes) {
        OCR_RESULT r{};
        if (recog.RecogChar(&grey, r, box) == 0)
            results.push_back(r);
    }
}

int ExclusiveCard::RTCheckSlant()
{
    // Side 5 has no number line, so it passes unchecked.
    return m_nSide == 5 ? 1 : RTCheckNumSlant();
}

// The citizen number's boxes lie on one level line of characters at least 24 px high.
int ExclusiveCard::RTCheckNumSlant()
{
    double sumH = 0, sumW = 0;
    int count = 0;
    for (const tagRECT& b : m_vecCharRect) {
        const int h = b.bottom - b.top;
        // The averages come from boxes of plausible character height, so that specks and large
        // blobs do not shift them.
        if (h >= 15 && h <= 45) {
            sumH += h;
            sumW += b.right - b.left;
            ++count;
        }
    }
    if (count == 0)
        return 0;
    const double mh = sumH / count, mw = sumW / count;
    std::vector<tagRECT> kept;
    for (const tagRECT& b : m_vecCharRect) {
        // The cast drops the fraction, so a height difference of 10.9 still counts as 10 and is
        // kept.
        const int dh = static_cast<int>((b.bottom - b.top) - mh);
        const int dw = static_cast<int>((b.right - b.left) - mw);
        if (std::abs(dh) <= 10 && std::abs(dw) <= 15)
            kept.push_back(b);
    }
    if (kept.size() < 4)
        return 0;
    // Too many boxes for a number line: the 18 with the rightmost right edges are kept, as
    // sort_right orders by falling right edge.
    if (kept.size() > 21) {
        std::stable_sort(kept.begin(), kept.end(), sort_right);
        kept.resize(18);
    }
    const double n = static_cast<double>(kept.size());
    double meanH = 0, meanC = 0;
    for (const tagRECT& b : kept) {
        meanH += b.bottom - b.top;
        meanC += (b.top + b.bottom) / 2;
    }
    meanH /= n;
    meanC /= n;
    if (meanH < 24.0)
        return 0;
    double dev = 0;
    for (const tagRECT& b : kept)
        dev += std::fabs((b.top + b.bottom) / 2 - meanC);
    dev /= n;
    // Mean distance of the centres from their average level. Half the centres at 50 and half at 54
    // give 2.0, which is too much for 18 boxes but accepted for 20.
    return dev <= (kept.size() < 20 ? 1.8 : 3.0) ? 1 : 0;
}

// Uses no member state: passes when a fixed window holds at least two boxes more than 14 px in
// both directions, counted after MergeCCN has worked on the components.
int ExclusiveCard::RTCheckCharSlant(CRawImage image)
{
    CRawImage crop;
    if (!image.Crop(&crop, {40, 60, 140, 120}) || !HasPixels(&crop))
        return 0;
    if (crop.m_nBitCount == 24)
        crop.TrueColorToGray(nullptr, 1);
    if (crop.m_nBitCount == 8)
        crop.GrayToBinary(nullptr, 10);
    if (crop.m_nBitCount != 1)
        return 0;
    std::vector<tagRECT> boxes = Components(crop);
    MergeCCN(boxes);
    if (boxes.size() < 2)
        return 0;
    int big = 0;
    for (const tagRECT& b : boxes)
        if (b.bottom - b.top > 14 && b.right - b.left > 14)
            ++big;
    return big >= 2 ? 1 : 0;
}

void ExclusiveCard::MergeCCN(std::vector<tagRECT>& boxes)
{
    CIPRotateImage::MergeCharVertical(boxes);
}
