/*
 * Scores candidate templates by how well the text read from their key-word regions agrees with
 * their key words. Filter clears the valid templates and lets Traverse work through the
 * candidates: GetRecogInfo fills m_strRecog, GetTplKeyWords fills m_strKeyWords and
 * m_nKeyCharTotal, and GetMatchRate compares the two. These members are overwritten for the next
 * template, so the three calls must stay together and in this order. SetValidTpl then orders the
 * results and SetOutputTpls turns them into the output list. Init has to run first, as it supplies
 * the order number under which the template information is looked up.
 */
#include "classify/FilterKeyWord.h"

#include "classify/LayoutAnalysis.h"
#include "classify/Tool.h"
#include "base/CommanfuncIDCard.h"
#include "align/TextMatch.h"

#include <algorithm>
#include <limits>

const CFilterRegistrar kFilterKeyWordRegistrar(0x2, &MakeFilter<CFilterKeyWord>);

bool CFilterKeyWord::Init(CMarkup* xml, CStdStr<wchar_t>)
{
    if (xml == nullptr)
        return false;
    const wchar_t* required[] = {L"TypeID", L"Order", L"FilterThresh", L"OutputType", L"MatchType"};
    CStdStringW values[5];
    for (int i = 0; i < 5; ++i) {
        values[i] = xml->GetAttrib(required[i]);
        if (values[i].empty())
            return false;
    }
    // Members are set only after all five attributes were found, so a failed call leaves them as
    // they were.
    m_nTypeID = CTool::str16ToInt(values[0]);
    m_nOrder = CCommanfuncIDCard::Wtoi(values[1].c_str());
    m_fThresh = static_cast<float>(CCommanfuncIDCard::Wtof(values[2].c_str()));
    m_nOutputType = CCommanfuncIDCard::Wtoi(values[3].c_str());
    m_nMatchType = CCommanfuncIDCard::Wtoi(values[4].c_str());
    m_strName = xml->GetAttrib(L"Name");
    xml->IntoElem();
    if (xml->FindElem(L"NOKEYWORD"))
        m_fDefaultThresh = static_cast<float>(CCommanfuncIDCard::Wtof(xml->GetAttrib(L"DefaultThresh").c_str()));
    xml->OutOfElem();
    return true;
}

bool CFilterKeyWord::HaveKeywords(const CTemplate& t) const
{
    const auto* info = dynamic_cast<const CClsKeyWordInfo*>(t.GetFilterInfo(2, m_nOrder));
    return info != nullptr && !info->vecRegions.empty();
}

void CFilterKeyWord::DistinguishTpls(const std::vector<CTemplate*>& all, std::vector<CTemplate*>& need,
                                     std::vector<CTemplate*>& others) const
{
    // Only the presence of keyword information counts here, not whether it holds regions; a null
    // pointer goes to others.
    for (CTemplate* t : all)
        (IsNeed(t) ? need : others).push_back(t);
}

int CFilterKeyWord::Filter(CRawImage& image, int xDpi, int yDpi, const std::vector<CTemplate*>& candidates)
{
    if (image.IsEmpty() || image.m_nWidth < 1 || image.m_nHeight < 1 || candidates.empty())
        return 0;
    m_nXDpi = xDpi;
    m_nYDpi = yDpi;
    m_vecValidTpls.clear();
    Traverse(image, candidates);
    return 1;
}

void CFilterKeyWord::Traverse(CRawImage& image, const std::vector<CTemplate*>& candidates)
{
    std::vector<CTemplate*> need, others;
    DistinguishTpls(candidates, need, others);
    std::vector<CFilterResult> accepted, weak;
    for (size_t i = 0; i < need.size(); ++i) {
        const CTemplate& t = *need[i];
        GetRecogInfo(image, t);
        GetTplKeyWords(t);
        int matched = 0;
        const float rate = GetMatchRate(matched);
        CFilterResult r;
        r.score = rate;
        // Position in need, not in candidates: SetValidTpl reorders the results, and this index
        // leads back to the template.
        r.index = static_cast<int32_t>(i);
        r.number = matched;
        if (m_nOutputType == 0) {
            // Output type 0 stops at the first template that reaches its own threshold, so the
            // order of the candidates decides and later templates are not read at all.
            if (rate >= GetTplKeywordCheckThresh(t)) {
                accepted.push_back(r);
                break;
            }
            // Kept as a fallback for when no template reaches its threshold; the tiny bound leaves
            // out a rate of 0.
            if (rate > 0.00005f)
                weak.push_back(r);
        } else if (rate > m_fThresh) {
            accepted.push_back(r);
        }
    }
    if (accepted.empty() && !weak.empty())
        accepted = weak;
    std::vector<CTemplate*> acceptedTpls;
    if (!accepted.empty()) {
        SetValidTpl(accepted);
        for (const CFilterResult& r : accepted)
            acceptedTpls.push_back(need[static_cast<size_t>(r.index)]);
    }
    SetOutputTpls(candidates, acceptedTpls, others);
}

void CFilterKeyWord::SetOutputTpls(const std::vector<CTemplate*>& all, const std::vector<CTemplate*>& accepted,
                                   const std::vector<CTemplate*>& others)
{
    if (all.empty())
        return;
    // Type 0 hands back the whole candidate list when nothing was accepted, so the filter narrows
    // nothing in that case.
    if (m_nOutputType == 0)
        m_vecValidTpls = accepted.empty() ? all : accepted;
    else
        SortOutputTpls(all, accepted, others);
}

void CFilterKeyWord::SetValidTpl(std::vector<CFilterResult>& results) const
{
    if (results.size() < 2)
        return;
    if (m_nMatchType == 0 || m_nMatchType == 1) {
        // Stable, so templates of equal score keep the order of the candidates.
        std::stable_sort(results.begin(), results.end(), CFilterResult::Down);
    } else if (m_nMatchType == 2) {
        std::stable_sort(results.begin(), results.end(), CFilterResult::NumDown);
        for (size_t i = 0; i < results.size(); ++i)
            for (size_t j = i + 1; j < results.size(); ++j) {
                if (results[j].number != results[i].number || !(results[j].score > results[i].score))
                    break;
                std::swap(results[i], results[j]);
            }
    }
}

void CFilterKeyWord::GetRecogInfo(CRawImage& image, const CTemplate& t)
{
    m_strRecog.clear();
    const auto* info = dynamic_cast<const CClsKeyWordInfo*>(t.GetFilterInfo(2, m_nOrder));
    if (info == nullptr)
        return;
    const int W = image.m_nWidth, H = image.m_nHeight;
    for (const KEY_WORD_INFO& region : info->vecRegions) {
        tagRECT box;
        // Region edges are fractions of the image: 0.25 of a width of 1000 gives column 250.
        box.left = static_cast<int>(static_cast<float>(W) * region.fLeft);
        box.right = static_cast<int>(static_cast<float>(W) * region.fRight);
        box.top = static_cast<int>(static_cast<float>(H) * region.fTop);
        box.bottom = static_cast<int>(static_cast<float>(H) * region.fBottom);
        if (!ClipToImage(box, W, H))
            return;
        CRawImage cut;
        if (image.Crop(&cut, box) == 0)
            return;
        // Rotated before the copy is made: boxes are found in the bilevel copy but read from cut,
        // so both need the same orientation.
        CTool::RotateImage(cut, region.nRotation);
        CRawImage bilevel(cut);
        if (bilevel.m_nBitCount == 24)
            bilevel.TrueColorToGray(nullptr, 0);
        if (bilevel.m_nBitCount == 8)
            bilevel.GrayToBinary(nullptr, region.nBinarization);
        // Boxes belong to one region and are cleared for the next, while m_strRecog grows over all
        // regions of the template.
        m_vecCharRects.clear();
        CHAR_CONFIG config;
        // Sizes are fractions of the whole image, not of the cut region.
        config.fCharH = static_cast<float>(H) * region.fCharH;
        config.fCharW = static_cast<float>(W) * region.fCharW;
        config.fBlank = static_cast<float>(W) * region.fBlank;
        LayoutAnalysis(bilevel, region, config);
        RecogLayout(cut, region);
    }
}

void CFilterKeyWord::LayoutAnalysis(CRawImage& bilevel, const KEY_WORD_INFO& region, CHAR_CONFIG config)
{
    if (bilevel.IsEmpty() || bilevel.m_nBitCount != 1)
        return;
    CLayoutAnalysis layout;
    layout.SetRefAttribute(static_cast<int>(config.fCharW), static_cast<int>(config.fCharH),
                           static_cast<int>(config.fBlank), true);
    layout.LayoutAnalysis(bilevel.Rows(), bilevel.m_nWidth, bilevel.m_nHeight);
    layout.ResRefAttribute();
    std::vector<CTextLine> lines;
    layout.GetLineInfo(lines);
    AdjustLayouAnalysisResult(lines, region, config);
    for (size_t n = 0; n < lines.size(); ++n) {
        const CTextLine& line = lines[n];
        // A line whose vertical overlap with the previous one exceeds 0.25 is treated as part of
        // the same text row, so its boxes are placed among those already stored instead of simply
        // following them.
        const bool follows = n > 0 && CTool::VertOverlap(line.rect, lines[n - 1].rect) > 0.25f;
        for (const tagRECT& box : line.chars) {
            if (!follows) {
                m_vecCharRects.push_back(box);
                continue;
            }
            int partner = -1;
            int nearest = std::numeric_limits<int>::max();
            // Finds the nearest stored box to the right: with boxes at columns 0-10 and 40-50, a
            // new one at 20-30 goes in front of 40-50. With none to the right it goes to the end.
            for (size_t k = 0; k < m_vecCharRects.size(); ++k) {
                const tagRECT& r = m_vecCharRects[k];
                if (CTool::VertOverlap(r, box) > 0.5f && r.left >= box.right && r.left - box.right < nearest) {
                    nearest = r.left - box.right;
                    partner = static_cast<int>(k);
                }
            }
            if (partner < 0)
                m_vecCharRects.push_back(box);
            else
                m_vecCharRects.insert(m_vecCharRects.begin() + partner, box);
        }
    }
}

void CFilterKeyWord::AdjustLayouAnalysisResult(std::vector<CTextLine>& lines, const KEY_WORD_INFO&, CHAR_CONFIG config)
{
    const float h = config.fCharH, w = config.fCharW, b = config.fBlank;
    if (h > 0) {
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [h](const CTextLine& line) {
                                       // Average of the height of the line's rectangle and its
                                       // mean height. For h = 40, lines with s from 20 to 80 stay.
                                       const float s =
                                           (static_cast<float>(line.rect.bottom - line.rect.top) + line.meanHeight) *
                                           0.5f;
                                       return std::min(h, s) / std::max(h, s) < 0.5f;
                                   }),
                    lines.end());
    }
    if (!(h > 0 && w > 0 && b > 0))
        return;
    for (CTextLine& line : lines) {
        std::vector<tagRECT>& boxes = line.chars;
        size_t i = 0;
        // i stays put after an erase or a union, so the box now at i is tested again, also against
        // its next neighbour.
        while (i < boxes.size()) {
            if (static_cast<float>(boxes[i].bottom - boxes[i].top) > 2 * h) {
                boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (i + 1 < boxes.size()) {
                const tagRECT& a = boxes[i];
                const tagRECT& n = boxes[i + 1];
                const float gap = static_cast<float>(n.left - a.right);
                const float widths = static_cast<float>((a.right - a.left) + (n.right - n.left));
                // With w = 40 and b = 10, two boxes join when the gap is under 9 and their widths
                // add up to less than 50.
                if (gap < b * 9 / 10 && widths < w * 5 * 0.25f) {
                    boxes[i] = CTool::UnionRect(a, n);
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i + 1));
                    continue;
                }
            }
            ++i;
        }
    }
}

void CFilterKeyWord::PreProcess(CRawImage& src, CRawImage& dst, const KEY_WORD_INFO& info)
{
    CTool::ConvertImgType(src, dst, info.nImgType);
}

void CFilterKeyWord::RecogLayout(CRawImage& region, const KEY_WORD_INFO& info)
{
    CRawImage converted;
    PreProcess(region, converted, info);
    if (converted.IsEmpty())
        return;
    Ocr().SetParameter(static_cast<QUELBYMAINTYPE>(info.nOcrMainType), info.nOcrSubType, info.nFilterType,
                       info.nFillingMethod);
    for (const tagRECT& box : m_vecCharRects) {
        OCR_RESULT result;
        // A box that cannot be read adds nothing, so the text may have fewer characters than there
        // are boxes; GetMatchRate aligns the strings rather than comparing them place by place.
        if (ReadBox(converted, box, region.m_nWidth, region.m_nHeight, result) == 0 && result.wCode[0] != 0)
            m_strRecog += static_cast<wchar_t>(result.wCode[0]);
    }
}

void CFilterKeyWord::GetTplKeyWords(const CTemplate& t)
{
    m_strKeyWords.clear();
    m_nKeyCharTotal = 0;
    const auto* info = dynamic_cast<const CClsKeyWordInfo*>(t.GetFilterInfo(2, m_nOrder));
    if (info == nullptr)
        return;
    // Joined in the order in which GetRecogInfo reads the regions, as the alignment depends on it.
    for (const KEY_WORD_INFO& region : info->vecRegions) {
        m_strKeyWords += region.strContent;
        m_nKeyCharTotal += region.nCharNum;
    }
}

float CFilterKeyWord::GetMatchRate(int& matched)
{
    matched = CTextMatch().MatchTString(m_strRecog, m_strKeyWords) / 100;
    if (matched <= 0)
        return 0.0f;
    // Match type 1 returns the count itself, so thresholds are then counts too: 7 of 10 characters
    // rate 7.0 there and 0.7 otherwise.
    if (m_nMatchType == 1)
        return static_cast<float>(matched);
    if (m_nKeyCharTotal == 0)
        return 0.0f;
    return static_cast<float>(matched) / static_cast<float>(m_nKeyCharTotal);
}

float CFilterKeyWord::GetTplKeywordCheckThresh(const CTemplate& t) const
{
    const auto* info = dynamic_cast<const CClsKeyWordInfo*>(t.GetFilterInfo(2, m_nOrder));
    return info != nullptr ? info->fCheckThresh : 0.75f;
}
