#include "classify/IDClassifierBase.h"

#include "classify/ClassRegex.h"
#include "templates/XmlValue.h"

#include <algorithm>
#include <cmath>

namespace libIDCardQuelby {

int32_t CIDClassifierBase::m_nImageRoate = 0;

namespace {

// A relative size error stored in single precision and capped at 1; an error that is not a number (an empty
// image) counts as the worst, 1.
float CapError(double value)
{
    const float f = static_cast<float>(value);
    if (!(f >= 0.0f) || f > 1.0f)
        return 1.0f;
    return f;
}

// The first text feature of a template for the filter of that index, or null.
CTextInfoFeature* TextFeatureOf(const CIDClassTemplate* tpl, int filterIndex)
{
    if (!tpl)
        return nullptr;
    for (const auto& feature : tpl->vecFeatures)
        if (feature && feature->nIndex == filterIndex && feature->nType == 3)
            return dynamic_cast<CTextInfoFeature*>(feature.get());
    return nullptr;
}

} // namespace

int CSizeClassifier::Init(const wchar_t* /*engineDir*/, CMarkup& xml, int /*engineType*/)
{
    if (!xml.FindElem(L"SizeInfoList"))
        return -2;
    m_vecSizeInfo.clear();
    xml.IntoElem();
    while (xml.FindElem(L"SizeInfo")) {
        SIZE_INFO_NODE node;
        node.nType = xmlvalue::Int(xml, L"Type");
        node.nWidth = xmlvalue::Int(xml, L"Width");
        node.nHeight = xmlvalue::Int(xml, L"Height");
        m_vecSizeInfo.push_back(node);
    }
    xml.OutOfElem();
    return 0;
}

// Compares the size of the first image, in thousandths of an inch, with the document sizes of the candidates'
// size types: score = (1 - (0.3 eh + 0.3 ew + 0.4 ea)) x 1000 from the relative height, width and aspect errors.
// The best size (the first of equal scores) decides which size type stays; a best score below the valid threshold
// leaves no candidate.
int CSizeClassifier::Process(std::vector<CIDClassTemplate*>& candidates, std::vector<CRawImagePlus>& images,
                             CClassifierHost& /*controller*/)
{
    if (candidates.empty() || images.empty())
        return 0;

    std::vector<const SIZE_INFO_NODE*> nodes;
    for (const SIZE_INFO_NODE& node : m_vecSizeInfo) {
        const bool used = std::any_of(candidates.begin(), candidates.end(),
                                      [&](const CIDClassTemplate* t) { return t && t->nSizeType == node.nType; });
        if (used)
            nodes.push_back(&node);
    }
    if (nodes.size() < 2)
        return 0;

    const CRawImagePlus& first = images.front();
    const int64_t xDpi = first.srcImage.m_nResolutionX > 0 ? first.srcImage.m_nResolutionX : CDib::kDefaultResolution;
    const int64_t yDpi = first.srcImage.m_nResolutionY > 0 ? first.srcImage.m_nResolutionY : CDib::kDefaultResolution;
    const int64_t imageW = static_cast<int64_t>(first.dstImage.m_nWidth) * 1000 / xDpi;
    const int64_t imageH = static_cast<int64_t>(first.dstImage.m_nHeight) * 1000 / yDpi;
    const double W = static_cast<double>(imageW);
    const double H = static_cast<double>(imageH);

    const SIZE_INFO_NODE* winner = nullptr;
    unsigned int bestScore = 0;
    for (const SIZE_INFO_NODE* node : nodes) {
        // A size of 0 or below describes no document and scores 0.
        if (node->nWidth <= 0 || node->nHeight <= 0)
            continue;
        const double w = node->nWidth;
        const double h = node->nHeight;
        const float ew = CapError(std::fabs(W - w) / w);
        const float eh = CapError(std::fabs(H - h) / h);
        const float ea = CapError(std::fabs(W / H - w / h) / (w / h));
        const double value = (1.0 - (0.3 * eh + 0.3 * ew + 0.4 * ea)) * 1000.0;
        const unsigned int score = value > 0.0 ? static_cast<unsigned int>(value) : 0u;
        if (score > bestScore) {
            bestScore = score;
            winner = node;
        }
    }

    if (!winner || static_cast<int64_t>(bestScore) < m_nValidThresh) {
        candidates.clear();
        return 0;
    }
    const int sizeType = winner->nType;
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [sizeType](const CIDClassTemplate* t) { return !t || t->nSizeType != sizeType; }),
                     candidates.end());
    return 0;
}

int CTextClassifier::Init(const wchar_t* /*engineDir*/, CMarkup& xml, int /*engineType*/)
{
    if (!xml.FindElem(L"RecogInfo"))
        return -1;
    m_nRecogMainID = xmlvalue::Int(xml, L"MainID");
    m_nRecogSubID = xmlvalue::Int(xml, L"SubID");
    xml.IntoElem();
    while (xml.FindElem(L"ValidFieldIndex"))
        m_vecValidFieldIndex.push_back(xmlvalue::Int(xml.GetData().c_str()));
    xml.OutOfElem();

    if (!xml.FindElem(L"ClassInfoList"))
        return -2;
    m_vecClassInfo.clear();
    xml.IntoElem();
    while (xml.FindElem(L"ClassInfo")) {
        CANDIDATE_TPL_INFO info;
        info.nType = xmlvalue::Int(xml, L"Type");
        xml.IntoElem();
        while (xml.FindElem(L"TextLine"))
            info.vecTextLines.push_back(xml.GetData());
        xml.OutOfElem();
        m_vecClassInfo.push_back(std::move(info));
    }
    xml.OutOfElem();
    return 0;
}

void CTextClassifier::Free()
{
    m_vecClassInfo.clear();
    m_nRecogMainID = 0;
    m_nRecogSubID = 0;
    m_vecValidFieldIndex.clear();
}

int CTextClassifier::CalcSimilarity(CTextInfoFeature* feature, std::vector<OCR_RESULT*> const& lines,
                                    std::vector<int> const& counts)
{
    if (!feature)
        return 0;
    int best = 0;
    for (const auto& group : feature->vecTextGroups) {
        CRegexProcessor regex;
        regex.SetMatchingType(1);
        int matched = 0;
        std::vector<CRegexProcessor::MatchResultElem> results;
        best = std::max(best, static_cast<int>(regex.Match(group, lines, counts, matched, results)));
    }
    return best;
}

bool CTextClassifier::CompareConf(CIDClassTemplate* a, CIDClassTemplate* b)
{
    return a->nScore > b->nScore;
}

// Has the controller read the classification template and orders the candidates by what was read in its fields.
int CTextClassifier::Process(std::vector<CIDClassTemplate*>& candidates, std::vector<CRawImagePlus>& /*images*/,
                             CClassifierHost& controller)
{
    const bool anyFeature = std::any_of(candidates.begin(), candidates.end(),
                                        [this](const CIDClassTemplate* t) { return t && t->IsHit(m_nIndex); });
    if (!anyFeature)
        return 0;

    if (controller.RecogIDCardClass(m_nRecogMainID, m_nRecogSubID) <= 0) {
        candidates.clear();
        return -1;
    }

    std::vector<std::vector<OCR_RESULT>> fields;
    for (int index : m_vecValidFieldIndex) {
        std::vector<OCR_RESULT> chars;
        controller.GetOcrResult(index, chars);
        if (!chars.empty())
            fields.push_back(std::move(chars));
    }
    if (fields.empty()) {
        candidates.clear();
        return -2;
    }
    std::vector<OCR_RESULT*> lines;
    std::vector<int> counts;
    for (auto& field : fields) {
        lines.push_back(field.data());
        counts.push_back(static_cast<int>(std::min<size_t>(field.size(), 0x7FFFFFFF)));
    }

    SelectByText(candidates, lines, counts);
    return 0;
}

// Chooses the class whose patterns fit the lines best (the first of equal scores; none when all score 0), keeps
// the candidates of that class, scores each candidate's own text groups and orders them by score, a base template
// giving first place to an equally scored one that is not a base template.
void CTextClassifier::SelectByText(std::vector<CIDClassTemplate*>& candidates, std::vector<OCR_RESULT*> const& lines,
                                   std::vector<int> const& counts)
{
    const CANDIDATE_TPL_INFO* winner = nullptr;
    int bestClass = 0;
    for (const CANDIDATE_TPL_INFO& info : m_vecClassInfo) {
        CRegexProcessor regex;
        regex.SetMatchingType(1);
        int matched = 0;
        std::vector<CRegexProcessor::MatchResultElem> results;
        const int score = static_cast<int>(regex.Match(info.vecTextLines, lines, counts, matched, results));
        if (score > bestClass) {
            bestClass = score;
            winner = &info;
        }
    }

    if (winner) {
        const int classType = winner->nType;
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](const CIDClassTemplate* t) {
                                            const CTextInfoFeature* f = TextFeatureOf(t, m_nIndex);
                                            return !f || f->nClassType != classType;
                                        }),
                         candidates.end());
    }

    std::vector<CIDClassTemplate*> scored;
    for (CIDClassTemplate* tpl : candidates) {
        CTextInfoFeature* feature = TextFeatureOf(tpl, m_nIndex);
        if (!feature)
            continue;
        tpl->nScore = CalcSimilarity(feature, lines, counts);
        scored.push_back(tpl);
    }
    if (!scored.empty())
        candidates = std::move(scored);

    candidates.erase(std::remove(candidates.begin(), candidates.end(), nullptr), candidates.end());
    std::stable_sort(candidates.begin(), candidates.end(), CompareConf);

    if (!candidates.empty() && candidates.front()->bIsBase) {
        for (size_t i = 1; i < candidates.size(); ++i) {
            if (candidates[i]->nScore < candidates.front()->nScore)
                break;
            if (!candidates[i]->bIsBase) {
                std::swap(candidates.front(), candidates[i]);
                break;
            }
        }
    }
}

} // namespace libIDCardQuelby
