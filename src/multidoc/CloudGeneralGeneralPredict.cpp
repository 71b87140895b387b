// The travel-permit predictor: the card's printed title, or its document-number line, is read and the card
// rectangle is predicted from that line's rectangle by the card's proportions.
#include "multidoc/CloudGeneral.h"

#include "ipservice/AutoLayout.h"
#include "ipservice/IPRecog.h"

#include <algorithm>

using libIPLayout::TextLineInfo;

namespace {

constexpr int kPermitHKMacao = 14;
constexpr int kPermitTaiwan = 25;

const std::u32string kTitleHKMacao = U"港澳居民来往内地通行证";
const std::u32string kTitleTaiwan = U"台湾居民来往大陆通行证";
const std::u32string kNumberAlphabet = U"HM0123456789OoI";

// Counts with repeats: a character of the set that occurs twice in s adds two.
int CountIn(const std::wstring& s, const std::u32string& set)
{
    int n = 0;
    for (wchar_t c : s)
        if (set.find(static_cast<char32_t>(c)) != std::u32string::npos)
            ++n;
    return n;
}

// One prediction rule: the card's sides from the line's rectangle by factors of its width and height.
struct Rule
{
    double left, right; // factors of w from x1
    double top;         // factor of h above y1; 1 is integer arithmetic
    double bottom;      // factor of h below y2
};

constexpr Rule kT14{-0.32682926829268294, 1.326829268292683, 1.0, 11.0};
constexpr Rule kN14{-1.9248826291079812, 1.2347417840375587, 1.7826086956521738, 15.565217391304348};
constexpr Rule kT25{-0.2736156351791531, 1.3495934959349594, 1.0, 11.319148936170214};

// Both side factors start at the line's left edge, so a right factor above 1 reaches past its
// right end. With kT14, a line from (100, 50) to (300, 70) has w 200 and h 20 and gives x 34 to
// 365 and y 30 to 290 before clamping to the image.
tagRECT Predict(const Rule& rule, const tagRECT& line, int width, int height)
{
    const int w = line.right - line.left, h = line.bottom - line.top;
    auto clamp = [](int v, int hi) { return std::max(0, std::min(v, hi)); };
    tagRECT r;
    r.left = clamp(static_cast<int>(line.left + rule.left * w), width - 1);
    r.right = clamp(static_cast<int>(line.left + rule.right * w), width - 1);
    r.top = clamp(rule.top == 1.0 ? line.top - h : static_cast<int>(line.top - rule.top * h), height - 1);
    r.bottom = clamp(static_cast<int>(line.bottom + rule.bottom * h), height - 1);
    return r;
}

} // namespace

// Appends to text without clearing it and reads the boxes in the order given, so the caller sorts
// them first and empties a reused string. A box the recogniser refuses adds nothing, so text can
// be shorter than line.chars.
int CCloudGeneral::recogOneTextLine(CRawImage& grey, TextLineInfo& line, std::wstring& text)
{
    CIPRecog recog;
    recog.RecogKernerInit(QUELBY_CHAR_ENGINE, 7, 1, 1);
    int appended = 0;
    for (const tagRECT& box : line.chars) {
        OCR_RESULT result{};
        if (recog.RecogChar(&grey, result, box) == 0) {
            text.push_back(static_cast<wchar_t>(result.wCode[0]));
            ++appended;
        }
    }
    return appended;
}

// Returns 1 at the first line that fits a rule and 0 otherwise, with result left untouched. Lines
// are found in first but read from second with the same boxes, so both images must share one
// coordinate system.
int CCloudGeneral::predCropPos(CRawImage& first, CRawImage& second, int type, tagRECT& result)
{
    // Only the two travel permits carry a title or number line to predict from.
    if (type != kPermitHKMacao && type != kPermitTaiwan)
        return 0;
    CRawImage binary(first);
    if (binary.m_nBitCount == 24)
        binary.TrueColorToGray(nullptr, -1);
    if (binary.m_nBitCount == 8)
        binary.GrayToBinary(nullptr, 6);
    CRawImage grey(second);
    if (grey.m_nBitCount == 24)
        grey.TrueColorToGray(nullptr, -1);
    else if (grey.m_nBitCount == 1)
        grey.BinToGray(nullptr);
    // A side under 3 pixels would leave no area in the rectangle analysed below, which starts at 1
    // and ends at the size less 1.
    if (binary.m_nBitCount != 1 || binary.m_nWidth - 1 < 2 || binary.m_nHeight - 1 < 2)
        return 0;
    libIPLayout::CAutoLayout layout;
    layout.SetLayoutAtttib(true, false);
    layout.Analyze(binary, tagRECT{1, 1, binary.m_nWidth - 1, binary.m_nHeight - 1}, 300);

    const std::u32string& title = type == kPermitHKMacao ? kTitleHKMacao : kTitleTaiwan;
    const size_t titleLength = title.size();
    const int w = m_nWorkWidth, h = m_nWorkHeight;
    for (TextLineInfo& line : layout.m_vecLines) {
        // Both titles have 11 characters, so a line needs at least 5 boxes to be read at all.
        if (line.chars.size() < titleLength / 2)
            continue;
        std::stable_sort(line.chars.begin(), line.chars.end(), sort_rcx);
        std::wstring s;
        recogOneTextLine(grey, line, s);
        // A share above 0.5 takes 6 matching characters of 11 (0.545), as 5 give only 0.455. The
        // two titles have seven characters in common, so it is type, not the text, that decides
        // which rule applies.
        const float titleShare = static_cast<float>(CountIn(s, title)) / static_cast<float>(titleLength);
        if (type == kPermitTaiwan) {
            if (titleShare > 0.5f) {
                result = Predict(kT25, line.rect, w, h);
                return 1;
            }
            continue;
        }
        if (titleShare > 0.5f) {
            result = Predict(kT14, line.rect, w, h);
            return 1;
        }
        if (CountIn(s, kNumberAlphabet) >= 11) {
            result = Predict(kN14, line.rect, w, h);
            return 1;
        }
        // The costlier second reading is kept for lines whose first recognised character is H or
        // M.
        if (s.empty() || (s[0] != L'H' && s[0] != L'M'))
            continue;
        // The number line may have been cut into pieces: read it again from its components.
        tagRECT r = line.rect;
        CRawImage cut;
        if (!ClipToImage(r, binary.m_nWidth, binary.m_nHeight) || binary.Crop(&cut, r) == 0 || cut.IsEmpty())
            continue;
        std::vector<tagRECT> parts(1000);
        int count = static_cast<int>(parts.size());
        // count goes in as the capacity of parts and is then used as the number found. Each box
        // yields at most one character, so fewer than 10 could not reach the threshold below.
        if (cut.GetConnectedComponent(10, parts.data(), count) != 1 || count < 10)
            continue;
        TextLineInfo rebuilt = line;
        rebuilt.chars.clear();
        for (int i = 0; i < count; ++i) {
            tagRECT p = parts[static_cast<size_t>(i)];
            // The components are relative to the cut, while recognition runs on the whole grey
            // image, so they are moved by the cut's origin.
            p.left += r.left, p.right += r.left, p.top += r.top, p.bottom += r.top;
            rebuilt.chars.push_back(p);
        }
        std::stable_sort(rebuilt.chars.begin(), rebuilt.chars.end(), sort_rcx);
        s.clear();
        recogOneTextLine(grey, rebuilt, s);
        // One character fewer is enough here than in the first reading. The prediction still
        // starts from the whole line's rectangle, not from the components.
        if (CountIn(s, kNumberAlphabet) >= 10) {
            result = Predict(kN14, line.rect, w, h);
            return 1;
        }
    }
    return 0;
}
