/*
 * Scores how close the image's physical size is to a list of target sizes and keeps the candidates
 * that come near enough. Filter stores the resolutions, empties the result list and picks the
 * source of the target sizes: the candidates themselves or the dictionary read by Init. Both
 * routes go through Passing, which calls Similarity for each size. Similarity reads the stored
 * resolutions, so a direct call depends on what the last Filter call set.
 */
#include "classify/FilterSize.h"

#include "classify/Tool.h"
#include "base/CommanfuncIDCard.h"

#include <algorithm>

const CFilterRegistrar kFilterSizeRegistrar(0x1, &MakeFilter<CFilterSize>);

bool CFilterSize::Init(CMarkup* xml, CStdStr<wchar_t>)
{
    if (xml == nullptr)
        return false;
    if (!ReadTypeAndOrder(*xml, m_nOrder))
        return false;
    const CStdStringW output = xml->GetAttrib(L"OutputType");
    if (!output.empty())
        m_nOutputType = CCommanfuncIDCard::Wtoi(output.c_str());
    const CStdStringW thresh = xml->GetAttrib(L"FilterThresh");
    if (!thresh.empty())
        m_fThresh = static_cast<float>(CCommanfuncIDCard::Wtof(thresh.c_str()));
    m_strName = xml->GetAttrib(L"Name");
    m_vecDictionary.clear();
    xml->IntoElem();
    bool ok = true;
    // An incomplete entry ends the loop with a break rather than a return, so OutOfElem still
    // brings the cursor back to the filter element. Entries read before it stay in the dictionary
    // although Init returns false.
    while (ok && xml->FindElem(L"Dictionary")) {
        const CStdStringW id = xml->GetAttrib(L"ID"), w = xml->GetAttrib(L"Width"), h = xml->GetAttrib(L"Height");
        if (id.empty() || w.empty() || h.empty()) {
            ok = false;
            break;
        }
        DICTIONARY_SIZE entry;
        entry.nID = CCommanfuncIDCard::Wtoi(id.c_str());
        entry.fWidth = static_cast<float>(CCommanfuncIDCard::Wtof(w.c_str()));
        entry.fHeight = static_cast<float>(CCommanfuncIDCard::Wtof(h.c_str()));
        m_vecDictionary.push_back(entry);
    }
    xml->OutOfElem();
    return ok;
}

bool CFilterSize::IsSameSize(const std::vector<CTemplate*>& templates) const
{
    for (const CTemplate* t : templates)
        if (GetTplSizeType(*t) != GetTplSizeType(*templates.front()))
            return false;
    return true;
}

float CFilterSize::Similarity(CRawImage& image, float width, float height) const
{
    // Written as a negation so that a NaN size is turned away too. Past this check the divisor
    // below is above 0.
    if (!(width > 0.0f && height > 0.0f))
        return -1.0f;
    const float w = CTool::Pixel2mm(image.m_nWidth, m_nXDpi);
    const float h = CTool::Pixel2mm(image.m_nHeight, m_nYDpi);
    // For a target of 80 x 60 mm, an image of 84 x 63 mm gives 1 - (16 + 9) / 10000 = 0.9975 and
    // passes the default 0.95; one of 100 x 75 mm gives 1 - 625 / 10000 = 0.9375 and fails.
    return 1.0f - ((w - width) * (w - width) + (h - height) * (h - height)) / (width * width + height * height);
}

int CFilterSize::Filter(CRawImage& image, int xDpi, int yDpi, const std::vector<CTemplate*>& candidates)
{
    if (image.IsEmpty() || candidates.empty() || image.m_nWidth < 1 || image.m_nHeight < 1)
        return 0;
    m_nXDpi = xDpi;
    m_nYDpi = yDpi;
    m_vecValidTpls.clear();
    // Without both resolutions there are no millimetres, and candidates of one size type cannot be
    // told apart by size, so in those cases all of them are kept.
    if (xDpi != 0 && yDpi != 0 && !IsSameSize(candidates)) {
        if (m_nOutputType == 0)
            CmpWithTpls(image, candidates);
        else if (m_nOutputType == 1)
            CmpWithFilterDic(image, candidates);
        return 1;
    }
    m_vecValidTpls = candidates;
    return 1;
}

// Results (score, index) of the sizes that pass, best first.
std::vector<CFilterResult> CFilterSize::Passing(CRawImage& image,
                                                const std::vector<std::pair<float, float>>& sizes) const
{
    std::vector<CFilterResult> passing;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const float s = Similarity(image, sizes[i].first, sizes[i].second);
        // A score equal to the threshold does not pass.
        if (s > m_fThresh) {
            CFilterResult r;
            r.score = s;
            r.index = static_cast<int32_t>(i);
            passing.push_back(r);
        }
    }
    std::stable_sort(passing.begin(), passing.end(), CFilterResult::Down);
    return passing;
}

int CFilterSize::CmpWithTpls(CRawImage& image, const std::vector<CTemplate*>& candidates)
{
    if (image.m_nWidth < 1 || image.m_nHeight < 1)
        return 0;
    std::vector<std::pair<float, float>> sizes;
    for (const CTemplate* t : candidates)
        sizes.emplace_back(t->width, t->height);
    // The index is a position in sizes, which has one entry per candidate in the same order. The
    // valid templates therefore come out best first, not in candidate order.
    for (const CFilterResult& r : Passing(image, sizes))
        m_vecValidTpls.push_back(candidates[static_cast<size_t>(r.index)]);
    return 1;
}

int CFilterSize::CmpWithFilterDic(CRawImage& image, const std::vector<CTemplate*>& candidates)
{
    if (image.m_nWidth < 1 || image.m_nHeight < 1)
        return 0;
    std::vector<std::pair<float, float>> sizes;
    for (const DICTIONARY_SIZE& entry : m_vecDictionary)
        sizes.emplace_back(entry.fWidth, entry.fHeight);
    const std::vector<CFilterResult> passing = Passing(image, sizes);
    if (passing.empty())
        return 1;
    // Only the best entry decides. If ID 1 scores 0.96 and ID 2 scores 0.99, just the candidates
    // of size type 2 are kept, in their given order.
    const int id = m_vecDictionary[static_cast<size_t>(passing.front().index)].nID;
    for (CTemplate* t : candidates)
        if (GetTplSizeType(*t) == id)
            m_vecValidTpls.push_back(t);
    return 1;
}
