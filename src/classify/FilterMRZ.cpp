/*
 * Decides whether an image carries machine-readable lines in a configured region and which
 * templates fit the text read there. Filter splits the templates with IsNeeded, then IsMrzDoc
 * crops the region, finds character boxes, groups them into lines and reads them. The text,
 * character counts and engine results stay in members that CmpWithTpl and CmpWithOcrResult use
 * afterwards, so IsMrzDoc has to succeed before either is called. Templates are ranked by their
 * character count, ties by the distances the engine reported. Init supplies the region, sizes and
 * expected lines.
 */
#include "classify/FilterMRZ.h"

#include "align/TextMatch.h"
#include "base/CommanfuncIDCard.h"
#include "classify/LayoutAnalysis.h"
#include "classify/Tool.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>
#include <iterator>

const CFilterRegistrar kFilterMRZRegistrar(0x4, &MakeFilter<CFilterMRZ>);

namespace {

// The issuing-state and nationality codes an MRZ may hold: the ISO 3166-1 alpha-3 codes without ALA, BES, CUW,
// GGY, IMN, JEY, MNE, ROU, BLM, MAF, SRB, SXM, SSD and TLS, with TMP, ANT, ROM, YUG, UNO, UNA, UNK, XXA, XXB, XXC
// and XXX; sorted.
const wchar_t* const strCountryCodeName[] = {
    L"ABW", L"AFG", L"AGO", L"AIA", L"ALB", L"AND", L"ANT", L"ARE", L"ARG", L"ARM", L"ASM", L"ATA", L"ATF", L"ATG",
    L"AUS", L"AUT", L"AZE", L"BDI", L"BEL", L"BEN", L"BFA", L"BGD", L"BGR", L"BHR", L"BHS", L"BIH", L"BLR", L"BLZ",
    L"BMU", L"BOL", L"BRA", L"BRB", L"BRN", L"BTN", L"BVT", L"BWA", L"CAF", L"CAN", L"CCK", L"CHE", L"CHL", L"CHN",
    L"CIV", L"CMR", L"COD", L"COG", L"COK", L"COL", L"COM", L"CPV", L"CRI", L"CUB", L"CXR", L"CYM", L"CYP", L"CZE",
    L"DEU", L"DJI", L"DMA", L"DNK", L"DOM", L"DZA", L"ECU", L"EGY", L"ERI", L"ESH", L"ESP", L"EST", L"ETH", L"FIN",
    L"FJI", L"FLK", L"FRA", L"FRO", L"FSM", L"GAB", L"GBR", L"GEO", L"GHA", L"GIB", L"GIN", L"GLP", L"GMB", L"GNB",
    L"GNQ", L"GRC", L"GRD", L"GRL", L"GTM", L"GUF", L"GUM", L"GUY", L"HKG", L"HMD", L"HND", L"HRV", L"HTI", L"HUN",
    L"IDN", L"IND", L"IOT", L"IRL", L"IRN", L"IRQ", L"ISL", L"ISR", L"ITA", L"JAM", L"JOR", L"JPN", L"KAZ", L"KEN",
    L"KGZ", L"KHM", L"KIR", L"KNA", L"KOR", L"KWT", L"LAO", L"LBN", L"LBR", L"LBY", L"LCA", L"LIE", L"LKA", L"LSO",
    L"LTU", L"LUX", L"LVA", L"MAC", L"MAR", L"MCO", L"MDA", L"MDG", L"MDV", L"MEX", L"MHL", L"MKD", L"MLI", L"MLT",
    L"MMR", L"MNG", L"MNP", L"MOZ", L"MRT", L"MSR", L"MTQ", L"MUS", L"MWI", L"MYS", L"MYT", L"NAM", L"NCL", L"NER",
    L"NFK", L"NGA", L"NIC", L"NIU", L"NLD", L"NOR", L"NPL", L"NRU", L"NZL", L"OMN", L"PAK", L"PAN", L"PCN", L"PER",
    L"PHL", L"PLW", L"PNG", L"POL", L"PRI", L"PRK", L"PRT", L"PRY", L"PSE", L"PYF", L"QAT", L"REU", L"ROM", L"RUS",
    L"RWA", L"SAU", L"SDN", L"SEN", L"SGP", L"SGS", L"SHN", L"SJM", L"SLB", L"SLE", L"SLV", L"SMR", L"SOM", L"SPM",
    L"STP", L"SUR", L"SVK", L"SVN", L"SWE", L"SWZ", L"SYC", L"SYR", L"TCA", L"TCD", L"TGO", L"THA", L"TJK", L"TKL",
    L"TKM", L"TMP", L"TON", L"TTO", L"TUN", L"TUR", L"TUV", L"TWN", L"TZA", L"UGA", L"UKR", L"UMI", L"UNA", L"UNK",
    L"UNO", L"URY", L"USA", L"UZB", L"VAT", L"VCT", L"VEN", L"VGB", L"VIR", L"VNM", L"VUT", L"WLF", L"WSM", L"XXA",
    L"XXB", L"XXC", L"XXX", L"YEM", L"YUG", L"ZAF", L"ZMB", L"ZWE",
};

int Int(const CMarkup& xml, const wchar_t* name)
{
    return CCommanfuncIDCard::Wtoi(xml.GetAttrib(name).c_str());
}

float Float(const CMarkup& xml, const wchar_t* name)
{
    return static_cast<float>(CCommanfuncIDCard::Wtof(xml.GetAttrib(name).c_str()));
}

// Decimal text truncated toward zero. A value past the int range gives the nearest end of it and one that is not
// a number 0, so that no out-of-range value reaches the conversion.
int Truncated(const CMarkup& xml, const wchar_t* name)
{
    const double value = CCommanfuncIDCard::Wtof(xml.GetAttrib(name).c_str());
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Sets lower bounds only, so oversized boxes pass. With a character of 30 x 50 pixels a box must
// be more than 15 wide and more than 30 high.
bool PassesSize(const tagRECT& box, const CHAR_CONFIG& config)
{
    return box.bottom - box.top > config.fCharH * 3.0 / 5.0 && box.right - box.left > config.fCharW * 0.5;
}

void AddBox(CTextLine& line, const tagRECT& box)
{
    line.rect = line.chars.empty() ? box : CTool::UnionRect(line.rect, box);
    line.chars.push_back(box);
}

// The flag pattern of a rule: its flag characters with one space per skipped position; positions gets the
// positions in use (no more than the rule has flag characters).
CStdStringW Pattern(const RULE_MRZ_LINE& rule, std::vector<int>& positions)
{
    positions.clear();
    CTool::str2IntArray(rule.strFlagPos, positions);
    if (positions.size() > rule.strFlag.size())
        positions.resize(rule.strFlag.size());
    CStdStringW pattern;
    for (size_t i = 0; i < positions.size(); ++i) {
        // For flags "ABC" at positions 2, 3 and 6 the pattern is "AB", two spaces and "C". The
        // offset of 2 in front of the first flag is not part of it; a caller that needs a place in
        // the line adds it.
        if (i > 0 && positions[i] - positions[i - 1] - 1 > 0)
            pattern.append(static_cast<size_t>(positions[i] - positions[i - 1] - 1), L' ');
        pattern += rule.strFlag[i];
    }
    return pattern;
}

CStdStringW Padded(const CStdStringW& text, size_t patternLength)
{
    // Padding of one less than the pattern's length lets the pattern hang over either end of the
    // line and still touch one character. Offset o in the padded text is position o -
    // (patternLength - 1) in the line. A backslash is not in the MRZ alphabet of A to Z, 0 to 9
    // and <, so it stands for no character read.
    const size_t pad = patternLength > 0 ? patternLength - 1 : 0;
    return CStdStringW(std::wstring(pad, L'\\') + text + std::wstring(pad, L'\\'));
}

} // namespace

bool CFilterMRZ::Init(CMarkup* markup, CStdStr<wchar_t>)
{
    if (markup == nullptr)
        return false;
    CMarkup& xml = *markup;
    if (!ReadTypeAndOrder(xml, m_nOrder))
        return false;
    m_strName = xml.GetAttrib(L"Name");
    auto optionalInt = [&](const wchar_t* name, int32_t& value) {
        const CStdStringW text = xml.GetAttrib(name);
        if (!text.empty())
            value = CCommanfuncIDCard::Wtoi(text.c_str());
    };
    optionalInt(L"OutputType", m_nOutputType);
    optionalInt(L"MatchType", m_nMatchType);
    optionalInt(L"Width", m_nWidth);
    optionalInt(L"Height", m_nHeight);
    m_vecMrzLine.clear();
    xml.IntoElem();
    if (xml.FindElem(L"SizeMatch")) {
        const CStdStringW status = xml.GetAttrib(L"Status");
        if (!status.empty())
            m_bSizeMatch = status == L"1";
        const CStdStringW ratio = xml.GetAttrib(L"MatchRatio");
        if (!ratio.empty())
            m_fSizeRatio = static_cast<float>(CCommanfuncIDCard::Wtof(ratio.c_str()));
    }
    // Without a Region element the list of expected lines stays empty, and IsMrzDoc then refuses
    // the image.
    if (xml.FindElem(L"Region")) {
        m_fLeft = Float(xml, L"Left");
        m_fRight = Float(xml, L"Right");
        m_fTop = Float(xml, L"Top");
        m_fBottom = Float(xml, L"Bottom");
        xml.IntoElem();
        if (xml.FindElem(L"CharInfo")) {
            m_nCharType = Int(xml, L"CharType");
            m_fBlank = Float(xml, L"Blank");
            m_fCharH = Float(xml, L"CharH");
            m_fCharW = Float(xml, L"CharW");
            m_fLineBlank = Float(xml, L"LineBlank");
        }
        if (xml.FindElem(L"OrcEngine")) {
            m_nOcrMainType = Int(xml, L"OcrMainType");
            m_nOcrSubType = Int(xml, L"OcrSubType");
            m_nFilterType = Int(xml, L"FilterType");
            m_nFillingMethod = Truncated(xml, L"FillingMethod");
            m_nImgType = Truncated(xml, L"ImgType");
        }
        // Lines are stored in file order. IsValidMrz and GetMrzContent pair them by index with the
        // lines found in the image, so the order in the file matters.
        while (xml.FindElem(L"MRZLINE")) {
            AMRZLine line;
            line.Charset = xml.GetAttrib(L"Charset");
            line.CharNum = Int(xml, L"CharNum");
            line.MatchRatio = Float(xml, L"MatchRatio");
            line.LineWidth = Truncated(xml, L"LineWidth");
            m_vecMrzLine.push_back(line);
        }
        if (xml.FindElem(L"Preprocess")) {
            m_nBinarization = Int(xml, L"Binarization");
            m_nRotation = Int(xml, L"Rotation");
        }
        xml.OutOfElem();
    }
    xml.OutOfElem();
    return true;
}

void CFilterMRZ::GetNoMrzTpl(const std::vector<CTemplate*>& templates, std::vector<CTemplate*>& mrz,
                             std::vector<CTemplate*>& others) const
{
    for (CTemplate* t : templates)
        (IsNeeded(*t) ? mrz : others).push_back(t);
}

// Returns 1 even when no template is left; 0 means an image without pixels or an empty candidate
// list, and the valid templates are then not touched.
int CFilterMRZ::Filter(CRawImage& image, int xDpi, int yDpi, const std::vector<CTemplate*>& templates)
{
    if (image.m_nWidth < 1 || image.m_nHeight < 1 || templates.empty())
        return 0;
    m_nXDpi = xDpi;
    m_nYDpi = yDpi;
    std::vector<CTemplate*> mrz, others, matched;
    GetNoMrzTpl(templates, mrz, others);
    if (!mrz.empty() && IsMrzDoc(image) == 1) {
        std::vector<CFilterResult> results;
        for (size_t i = 0; i < mrz.size(); ++i) {
            int number = 0;
            if (!CmpWithTpl(*mrz[i], number))
                continue;
            CFilterResult r;
            r.index = static_cast<int32_t>(i);
            r.number = number;
            // Copied because a later CmpWithTpl may overwrite m_vecMatchPos, while
            // CmpWithOcrResult needs the offsets found for this template.
            r.matchPos = m_vecMatchPos;
            results.push_back(r);
        }
        if (results.size() == 1) {
            matched.push_back(mrz[static_cast<size_t>(results.front().index)]);
        } else if (results.size() > 1) {
            std::stable_sort(results.begin(), results.end(), CFilterResult::NumDown);
            // Only the highest count goes on. With counts 9, 9 and 7 the third template is
            // dropped, and with distances 120 and 95 for the other two the second wins; equal
            // distances keep both.
            const int best = results.front().number;
            results.erase(std::remove_if(results.begin(), results.end(),
                                         [best](const CFilterResult& r) { return r.number != best; }),
                          results.end());
            for (CFilterResult& r : results) {
                float distance = 0.0f;
                if (CmpWithOcrResult(*mrz[static_cast<size_t>(r.index)], distance, r.matchPos))
                    r.distance = distance;
            }
            std::stable_sort(results.begin(), results.end(), CFilterResult::RecogDistUp);
            for (const CFilterResult& r : results)
                if (!(r.distance > results.front().distance))
                    matched.push_back(mrz[static_cast<size_t>(r.index)]);
        }
    }
    m_vecValidTpls.clear();
    SetValidTpl(templates, others, matched);
    return 1;
}

void CFilterMRZ::SetValidTpl(const std::vector<CTemplate*>& templates, const std::vector<CTemplate*>& others,
                             const std::vector<CTemplate*>& matched)
{
    // 0 gives the matched templates alone, possibly none; 1 the others, whatever matched; 2 falls
    // back to the others when nothing matched, and further values to all templates.
    switch (m_nOutputType) {
    case 0:
        m_vecValidTpls = matched;
        break;
    case 1:
        m_vecValidTpls = others;
        break;
    case 2:
        m_vecValidTpls = matched.empty() ? others : matched;
        break;
    default:
        m_vecValidTpls = matched.empty() ? templates : matched;
        break;
    }
}

int CFilterMRZ::IsMrzDoc(CRawImage& image)
{
    if (m_vecMrzLine.empty())
        return 0;
    const int W = image.m_nWidth, H = image.m_nHeight;
    // Without a resolution or a configured size there is nothing to compare, and the check is
    // skipped rather than failed.
    if (m_bSizeMatch && m_nXDpi > 0 && m_nYDpi > 0 && m_nWidth > 0 && m_nHeight > 0) {
        const float w = CTool::Pixel2mm(W, m_nXDpi), h = CTool::Pixel2mm(H, m_nYDpi);
        const float dw = w - static_cast<float>(m_nWidth), dh = h - static_cast<float>(m_nHeight);
        const int64_t sizes = static_cast<int64_t>(m_nWidth) * m_nWidth + static_cast<int64_t>(m_nHeight) * m_nHeight;
        // Gives 1 for the exact size and falls with the squared error. Expected 100 x 50 mm and
        // measured 110 x 50 mm give 1 - 100 / 12500 = 0.992.
        const float score = 1.0f - (dw * dw + dh * dh) / static_cast<float>(sizes);
        if (score < m_fSizeRatio)
            return 0;
    }
    tagRECT box;
    box.left = static_cast<int>(static_cast<float>(W) * m_fLeft);
    box.right = static_cast<int>(static_cast<float>(W) * m_fRight);
    box.top = static_cast<int>(static_cast<float>(H) * m_fTop);
    box.bottom = static_cast<int>(static_cast<float>(H) * m_fBottom);
    if (!ClipToImage(box, W, H))
        return 0;
    CRawImage region;
    if (image.Crop(&region, box) == 0)
        return 0;
    // Rotated before work is copied from it, because boxes found in work are later read from
    // region in GetMrzContent.
    CTool::RotateImage(region, m_nRotation);
    CRawImage work(region);
    if (work.m_nBitCount == 24)
        work.TrueColorToGray(nullptr, 0);
    if (work.m_nBitCount == 8)
        work.GrayToBinary(nullptr, m_nBinarization);
    if (work.IsEmpty() || work.m_nBitCount != 1)
        return 0;
    CHAR_CONFIG config;
    config.fCharW = m_fCharW * static_cast<float>(W);
    config.fCharH = m_fCharH * static_cast<float>(H);
    config.fBlank = m_fBlank * static_cast<float>(W);
    CLayoutAnalysis layout;
    layout.SetRefAttribute(static_cast<int>(config.fCharW), static_cast<int>(config.fCharH),
                           static_cast<int>(config.fBlank), true);
    layout.LayoutAnalysis(work.Rows(), work.m_nWidth, work.m_nHeight);
    layout.ResRefAttribute();
    std::vector<CTextLine> lines;
    layout.GetLineInfo(lines);
    // AnalysisMRZ_Peak may replace lines with its own grouping, and the slope method needs the
    // layout result as it was.
    std::vector<CTextLine> second = lines;
    AnalysisMRZ_Peak(lines, work, config);
    // The row projection suits level lines; when the outcome does not fit the expected lines, the
    // boxes are regrouped along a fitted slope.
    if (!IsValidMrz(lines, W, H)) {
        AnalysisMRZ_Slope(second, config);
        if (!IsValidMrz(second, W, H))
            return 0;
    }
    GetMrzContent(region);
    return CharInfoMatch() ? 1 : 0;
}

float CFilterMRZ::Map_Trapezoidal(int top, int bottom, int mid, int y)
{
    // The weight is 1 at the middle row and falls linearly to 0 at top and bottom: for rows 10 to
    // 30 with middle 20, row 15 gets 0.5. The divisors below cannot be zero, as each branch
    // requires a row strictly on its side of the middle.
    if (y == mid)
        return 1.0f;
    if (y >= top && y < mid)
        return static_cast<float>(static_cast<double>(y - top) / static_cast<double>(mid - top));
    if (y > mid && y <= bottom)
        return static_cast<float>(static_cast<double>(bottom - y) / static_cast<double>(bottom - mid));
    return 0.0f;
}

int CFilterMRZ::GetPeaks(const std::vector<float>& values, int count, double threshold, std::vector<int>& out)
{
    count = std::min(count, static_cast<int>(values.size()));
    bool rising = false, plateau = false;
    int start = 0, written = 0;
    for (int k = 1; k < count; ++k) {
        const float now = values[static_cast<size_t>(k)], before = values[static_cast<size_t>(k - 1)];
        if (now > before) {
            rising = true;
            start = k;
        } else if (now == before) {
            if (rising && !plateau) {
                start = k - 1;
                plateau = true;
            }
        } else if (rising) {
            // start is the first index of the top and k the first one after it, so this is the
            // middle of a plateau: 0 2 5 5 5 1 gives (2 + 5) / 2 = 3. A maximum at the first
            // index, or one with no fall before the end, is not reported.
            const int peak = (start + k) / 2;
            if (values[static_cast<size_t>(peak)] > threshold) {
                out.push_back(peak);
                ++written;
            }
            rising = false;
        }
    }
    return written;
}

void CFilterMRZ::AnalysisMRZ_Peak(std::vector<CTextLine>& lines, CRawImage& work, CHAR_CONFIG config)
{
    if (m_vecMrzLine.empty())
        return;
    // The extra row takes box bottoms equal to the height. The weight reaches 0 there, so a peak
    // near the lower edge still falls and GetPeaks can close it.
    const int rows = work.m_nHeight + 1;
    std::vector<float> projection(static_cast<size_t>(rows), 0.0f);
    for (const CTextLine& line : lines)
        for (const tagRECT& box : line.chars) {
            const int mid = (box.top + box.bottom) / 2;
            for (int y = std::max(box.top, 0); y <= std::min(box.bottom, rows - 1); ++y)
                projection[static_cast<size_t>(y)] += Map_Trapezoidal(box.top, box.bottom, mid, y);
        }
    std::vector<int> peaks;
    // A box adds at most 1 to a row, so with 44 characters expected a peak above 14.67 needs at
    // least 15 boxes at about the same height. The count of the first expected line serves for all
    // lines.
    GetPeaks(projection, rows, m_vecMrzLine.front().CharNum / 3.0, peaks);
    if (peaks.size() < m_vecMrzLine.size())
        return;
    std::vector<CTextLine> grouped(peaks.size());
    std::vector<bool> used(lines.size(), false);
    for (size_t n = 0; n < lines.size(); ++n) {
        const CTextLine& line = lines[n];
        for (size_t p = 0; p < peaks.size(); ++p) {
            if (peaks[p] < line.rect.top || peaks[p] > line.rect.bottom)
                continue;
            used[n] = true;
            for (const tagRECT& box : line.chars)
                if (PassesSize(box, config))
                    AddBox(grouped[p], box);
            break;
        }
    }
    // Fitted before the leftover lines are added, so those do not shift the fit they are tested
    // against.
    std::vector<double> ks(grouped.size(), 0.0), bs(grouped.size(), 0.0);
    for (size_t p = 0; p < grouped.size(); ++p)
        CTool::CalculateLineKB(grouped[p].chars, ks[p], bs[p]);
    for (size_t n = 0; n < lines.size(); ++n) {
        if (used[n])
            continue;
        const CTextLine& line = lines[n];
        for (size_t p = 0; p < grouped.size(); ++p) {
            if (grouped[p].chars.empty())
                continue;
            // Height of the group's fitted line at the middle column of the leftover line: left
            // 100, right 300, slope 0.05 and intercept 40 give 10 + 40 = 50.
            const int y = static_cast<int>((line.rect.left + line.rect.right) * ks[p] * 0.5 + bs[p]);
            if (CTool::VertOverlap(grouped[p].chars.back(), line.rect) > 0.7f ||
                (y >= line.rect.top && y <= line.rect.bottom)) {
                for (const tagRECT& box : line.chars)
                    if (PassesSize(box, config))
                        AddBox(grouped[p], box);
                break;
            }
        }
    }
    // Boxes were appended line by line, but IsValidMrz measures from the first to the last box and
    // GetMrzContent reads them as stored, so they must be put in order.
    for (CTextLine& line : grouped)
        line.SortCharRect();
    lines = std::move(grouped);
}

void CFilterMRZ::AnalysisMRZ_Slope(std::vector<CTextLine>& lines, CHAR_CONFIG config)
{
    if (m_vecMrzLine.empty())
        return;
    const CTextLine* longest = nullptr;
    // The slope comes from the line with the most boxes, provided it has more than a quarter of
    // the expected count: 12 or more for 44.
    for (const CTextLine& line : lines)
        if (line.chars.size() > 0.25 * m_vecMrzLine.front().CharNum &&
            (longest == nullptr || line.chars.size() > longest->chars.size()))
            longest = &line;
    if (longest == nullptr)
        return;
    std::vector<tagPOINT> centres;
    for (const tagRECT& box : longest->chars)
        centres.push_back({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    double k = 0.0, b = 0.0;
    if (!CTool::CalculateLineKB(centres.data(), static_cast<int>(centres.size()), k, b))
        return;
    std::vector<CTextLine> groups;
    std::vector<double> offsets;
    for (const CTextLine& line : lines)
        for (const tagRECT& box : line.chars) {
            if (!PassesSize(box, config))
                continue;
            // A box joins the first group whose line it lies on. Groups share the slope and differ
            // in their offset, which the first box sets and later ones do not change.
            size_t g = 0;
            for (; g < groups.size(); ++g)
                if (CTool::RectOnTextLine(box, k, offsets[g]))
                    break;
            if (g == groups.size()) {
                groups.emplace_back();
                // For slope 0.02 a box centred at (500, 210) starts a group with offset 210 - 10 =
                // 200.
                offsets.push_back((box.top + box.bottom) * 0.5 - (box.left + box.right) * k * 0.5);
            }
            // The groups keep their rectangles at zero; only their boxes count.
            groups[g].chars.push_back(box);
        }
    if (groups.size() < m_vecMrzLine.size())
        return;
    for (CTextLine& group : groups)
        group.SortCharRect();
    lines = std::move(groups);
}

bool CFilterMRZ::IsValidMrz(const std::vector<CTextLine>& lines, int width, int height)
{
    const size_t n = m_vecMrzLine.size();
    if (n == 0 || n > lines.size())
        return false;
    std::vector<size_t> selected;
    size_t j = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // j moves on only when a line is taken, so unfitting lines in between are passed over.
        // Once the expected lines are used up, further ones are held against the last of them.
        const AMRZLine& expected = m_vecMrzLine[std::min(j, n - 1)];
        const std::vector<tagRECT>& boxes = lines[i].chars;
        bool take;
        if (m_nMatchType == 0) {
            take = static_cast<int>(boxes.size()) == expected.CharNum;
        } else {
            const int span = boxes.empty() ? 0 : boxes.back().right - boxes.front().left;
            // For 44 characters and a ratio of 0.8 the count must reach 35, the product 35.2 being
            // truncated.
            take = static_cast<int>(boxes.size()) >= static_cast<int>(expected.CharNum * expected.MatchRatio) &&
                   span >= expected.LineWidth * 0.75 * width;
        }
        if (take) {
            selected.push_back(i);
            ++j;
        }
    }
    // With too many fitting lines the choice is made anew from all lines, keeping those close to a
    // neighbour above or below. For a line blank of 0.04 and a height of 1000 the gap must be
    // under 60 pixels.
    if (selected.size() > n) {
        const float limit = m_fLineBlank * 1.5f * static_cast<float>(height);
        selected.clear();
        for (size_t i = 0; i < lines.size(); ++i) {
            const bool nextClose = i + 1 < lines.size() && lines[i + 1].rect.top - lines[i].rect.bottom < limit;
            const bool previousClose = i > 0 && lines[i].rect.top - lines[i - 1].rect.bottom < limit;
            if (nextClose || previousClose)
                selected.push_back(i);
        }
    }
    if (selected.size() != n)
        return false;
    m_vecFoundLine.clear();
    for (size_t i : selected)
        m_vecFoundLine.push_back(lines[i]);
    return true;
}

void CFilterMRZ::GetMrzContent(CRawImage& region)
{
    CRawImage read;
    CTool::ConvertImgType(region, read, m_nImgType);
    Ocr().SetParameter(static_cast<QUELBYMAINTYPE>(m_nOcrMainType), m_nOcrSubType, m_nFilterType, m_nFillingMethod);
    m_vecLineText.clear();
    m_vecCharCount.clear();
    m_vecLineOcr.clear();
    for (size_t i = 0; i < m_vecFoundLine.size(); ++i) {
        const CStdStringW& charset = i < m_vecMrzLine.size() ? m_vecMrzLine[i].Charset : CStdStringW();
        CStdStringW text;
        std::vector<OCR_RESULT> results;
        for (const tagRECT& box : m_vecFoundLine[i].chars) {
            OCR_RESULT result;
            if (ReadBox(read, box, region.m_nWidth, region.m_nHeight, result) != 0)
                continue;
            // Up to three candidates are tried in the engine's order and the first one in the
            // line's charset is taken; an empty charset takes the first candidate as it is.
            int accepted = -1;
            if (charset.empty())
                accepted = 0;
            else
                for (int c = 0; c < 3 && accepted < 0; ++c)
                    if (result.wCode[c] != 0 &&
                        charset.find(static_cast<wchar_t>(result.wCode[c])) != std::wstring::npos)
                        accepted = c;
            if (accepted < 0)
                continue;
            text += static_cast<wchar_t>(result.wCode[accepted]);
            // Added together with the character, so entry i of the results belongs to character i
            // of the text. CmpWithOcrResult relies on this; unread or refused boxes are therefore
            // left out of both.
            results.push_back(result);
        }
        m_vecCharCount.push_back(static_cast<int32_t>(text.size()));
        m_vecLineText.push_back(text);
        m_vecLineOcr.push_back(std::move(results));
    }
    // CheckCountryCode keeps the length of both lines, so the counts and results stored above
    // still fit.
    if (m_vecLineText.size() == 2)
        CheckCountryCode(m_vecLineText[0], m_vecLineText[1]);
}

bool CFilterMRZ::IsCountryCode(const CStdStringW& code)
{
    // The table has to stay sorted by wcscmp: a code added out of place could hide itself or
    // others from the search. The comparison looks at the text, where the default one would
    // compare pointers.
    return std::binary_search(std::begin(strCountryCodeName), std::end(strCountryCodeName), code.c_str(),
                              [](const wchar_t* a, const wchar_t* b) { return std::wcscmp(a, b) < 0; });
}

void CFilterMRZ::CheckCountryCode(CStdStringW& line1, CStdStringW& line2)
{
    // Two lines of 44 characters are the passport format, with the issuing state at positions 2 to
    // 4 of the first line and the nationality at 10 to 12 of the second, counted from 0.
    if (line1.size() != 44 || line2.size() != 44)
        return;
    // State codes hold no digits, so a 6 here is taken for a misread G: "6BR" becomes "GBR".
    for (size_t i = 2; i <= 4; ++i)
        if (line1[i] == L'6')
            line1[i] = L'G';
    for (size_t i = 10; i <= 12; ++i)
        if (line2[i] == L'6')
            line2[i] = L'G';
    const CStdStringW issuing = line1.substr(2, 3), nationality = line2.substr(10, 3);
    // The nationality corrects an issuing state that is no known code: "CHM" becomes "CHN", while
    // "CHE" is in the table and stays.
    if (nationality == L"CHN" && issuing != nationality && !IsCountryCode(issuing))
        line1.replace(2, 3, L"CHN");
}

bool CFilterMRZ::CharInfoMatch() const
{
    if (m_vecMrzLine.size() != m_vecLineText.size())
        return false;
    for (size_t i = 0; i < m_vecMrzLine.size(); ++i) {
        const AMRZLine& line = m_vecMrzLine[i];
        // Outside match type 0 this is looser than the box count in IsValidMrz, since reading
        // drops boxes: 44 characters at ratio 0.8 give 35, and three quarters of that, 26.25, ask
        // for at least 27 characters read.
        if (m_nMatchType == 0) {
            if (m_vecCharCount[i] != line.CharNum)
                return false;
        } else if (static_cast<float>(m_vecCharCount[i]) <
                   static_cast<float>(static_cast<int>(static_cast<float>(line.CharNum) * line.MatchRatio)) * 3.0f *
                       0.25f) {
            return false;
        }
    }
    return true;
}

int CFilterMRZ::MrzLineIndex(const RULE_MRZ_LINE& rule) const
{
    if (rule.nMrzLineIndex < 0 || rule.nMrzLineIndex >= static_cast<int>(m_vecLineText.size()))
        return -1;
    return rule.nMrzLineIndex;
}

CStdStringW CFilterMRZ::GetRealRecogInfo() const
{
    CStdStringW all;
    for (const CStdStringW& text : m_vecLineText)
        all += text;
    return all;
}

bool CFilterMRZ::CmpWithTpl(const CTemplate& t, int& number)
{
    const auto* info = dynamic_cast<const CClsMRZInfo*>(t.GetFilterInfo(4, m_nOrder));
    if (info == nullptr || info->vecRules.size() != m_vecLineText.size())
        return false;
    const CStdStringW flags = info->GetFlagInfo();
    // Match type 2 aligns the whole text with the flags and refuses no template at this point; the
    // count alone ranks it.
    if (m_nMatchType == 2) {
        number = CTextMatch().MatchTString(GetRealRecogInfo(), flags) / 100;
        return true;
    }
    const CStdStringW text = GetRecogFlagEx(info->vecRules);
    // GetEditDistance gives a likeness in percent. Of five flag characters one may be wrong (80),
    // two may not (60).
    if (GetEditDistance(text, flags) < 75.0f)
        return false;
    number = static_cast<int>(text.size());
    return true;
}

CStdStringW CFilterMRZ::GetRecogFlagEx(const std::vector<RULE_MRZ_LINE>& rules)
{
    m_vecMatchPos.clear();
    CStdStringW all;
    for (const RULE_MRZ_LINE& rule : rules) {
        const int index = MrzLineIndex(rule);
        const CStdStringW line = index >= 0 ? m_vecLineText[static_cast<size_t>(index)] : CStdStringW();
        std::vector<int> positions;
        const CStdStringW pattern = Pattern(rule, positions);
        // Here a flag is taken from exactly its own position, and a position past the end of the
        // line adds nothing. m_vecMatchPos stays empty.
        if (m_nMatchType != 1) {
            for (int p : positions)
                if (p >= 0 && p < static_cast<int>(line.size()))
                    all += line[static_cast<size_t>(p)];
            continue;
        }
        if (positions.empty()) {
            // Keeps one entry per rule, as CmpWithOcrResult looks the offsets up by rule number.
            m_vecMatchPos.push_back(-1);
            continue;
        }
        // Limits how far the pattern may slide. A line of 43 characters where 44 are expected,
        // with three flags at 0, 1 and 2, gives 1 + 1 + 2 + 1 = 5, so offsets 0 to 4 are tried,
        // which stand for line positions -2 to 2.
        const int window = std::abs(static_cast<int>(line.size()) - rule.nCharNum) +
                           static_cast<int>(rule.strFlag.size()) / 2 + positions.back() + 1;
        const CStdStringW padded = Padded(line.substr(0, static_cast<size_t>(std::max(window, 0))), pattern.size());
        int best = -1, bestCount = 0;
        CStdStringW bestChars;
        for (int o = 0; o < window; ++o) {
            if (static_cast<size_t>(o) >= padded.size())
                break;
            const CStdStringW piece = padded.substr(static_cast<size_t>(o), pattern.size());
            CStdStringW chars;
            for (size_t i = 0; i < piece.size(); ++i)
                if (pattern[i] == piece[i])
                    chars += pattern[i];
            // Strictly more matches are needed, so the leftmost of equal offsets wins and best
            // stays -1 when nothing matches.
            if (static_cast<int>(chars.size()) > bestCount) {
                bestCount = static_cast<int>(chars.size());
                best = o;
                bestChars = chars;
            }
        }
        // Only the characters that agreed are added, so a missed flag shortens the text and lowers
        // its likeness to the flags in CmpWithTpl.
        all += bestChars;
        m_vecMatchPos.push_back(best);
    }
    return all;
}

// Returns a likeness, not a distance: 100 for equal strings, 0 when exactly one is empty. With m
// the longer length and d the number of edits, "CHN" against "CHM" gives (3 - 1) * 100 / 3 = 66.7.
// d cannot exceed m, so the unsigned subtraction does not wrap.
float CFilterMRZ::GetEditDistance(const CStdStringW& a, const CStdStringW& b)
{
    const size_t m = std::max(a.size(), b.size());
    if (m == 0)
        return 100.0f;
    if (a.empty() || b.empty())
        return 0.0f;
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // One row of the table is enough: diagonal keeps the value of the row above at j - 1,
        // which the loop has already overwritten.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0u : 1u)});
            diagonal = up;
        }
    }
    const size_t d = row[b.size()];
    return static_cast<float>(m - d) * 100.0f / static_cast<float>(m);
}

// Averages the engine's distances over the flag characters of the rules, lower being the better
// match. Distances of 100 and 200 and one character not found, charged 65535, give 65835 / 3 =
// 21945. For match types other than 1 and 2 the result is 0, so tied templates stay tied.
bool CFilterMRZ::CmpWithOcrResult(const CTemplate& t, float& distance, const std::vector<int32_t>& positions) const
{
    const auto* info = dynamic_cast<const CClsMRZInfo*>(t.GetFilterInfo(4, m_nOrder));
    if (info == nullptr || info->vecRules.size() != m_vecLineText.size())
        return false;
    double sum = 0.0;
    int total = 0;
    for (size_t r = 0; r < info->vecRules.size(); ++r) {
        const RULE_MRZ_LINE& rule = info->vecRules[r];
        if ((m_nMatchType != 1 && m_nMatchType != 2) || rule.strFlagPos.empty())
            continue;
        total += static_cast<int>(rule.strFlag.size());
        std::vector<int> flagPositions;
        const CStdStringW pattern = Pattern(rule, flagPositions);
        const int index = MrzLineIndex(rule);
        const CStdStringW line = index >= 0 ? m_vecLineText[static_cast<size_t>(index)] : CStdStringW();
        static const std::vector<OCR_RESULT> kNone;
        const std::vector<OCR_RESULT>& results = index >= 0 ? m_vecLineOcr[static_cast<size_t>(index)] : kNone;
        const int f = r < positions.size() ? positions[r] : -1;
        const int first = flagPositions.empty() ? 0 : flagPositions.front();
        CStdStringW piece;
        if (f >= 0) {
            // The whole line is padded here, while GetRecogFlagEx padded only its beginning; the
            // offset still fits, as the padding in front depends only on the pattern's length.
            const CStdStringW padded = Padded(line, pattern.size());
            if (static_cast<size_t>(f) < padded.size())
                piece = padded.substr(static_cast<size_t>(f), pattern.size());
        } else if (first >= 0 && static_cast<size_t>(first) < line.size()) {
            piece = line.substr(static_cast<size_t>(first), pattern.size());
        }
        const int plen = static_cast<int>(pattern.size());
        for (int i = 0; i < plen; ++i) {
            const wchar_t want = pattern[static_cast<size_t>(i)];
            if (want == L' ')
                continue;
            // Takes the padding off again: with a pattern of 3 and offset 4 the first flag is
            // character 2 of the line. Without an offset the pattern is laid at the first flag's
            // own position.
            const int q = f >= 0 ? f - (plen - 1) + i : first + i;
            const bool valid = q >= 0 && q < static_cast<int>(results.size());
            if (i < static_cast<int>(piece.size()) && piece[static_cast<size_t>(i)] == want) {
                sum += valid ? results[static_cast<size_t>(q)].wDistance[0] : 65535.0;
                continue;
            }
            double add = 65535.0;
            // The text differs from the flag here, but the flag may be among the engine's further
            // candidates; then that candidate's distance counts instead of the full charge.
            if (valid)
                for (int c = 1; c < 5; ++c)
                    if (results[static_cast<size_t>(q)].wCode[c] == want) {
                        add = results[static_cast<size_t>(q)].wDistance[c];
                        break;
                    }
            sum += add;
        }
    }
    distance = static_cast<float>(sum / std::max(total, 1));
    return true;
}
