/*
 * Picks the document template an image belongs to by narrowing a list of candidates through a
 * chain of filters. Init reads filters, templates, OCR engines and image preparation settings from
 * one XML configuration and must succeed before the other calls have an effect. SetValidFilters,
 * SetValidTpls and AddValidTpl then restrict what Classify may use. Classify prepares a grey
 * working copy, lets each chosen filter shrink the candidates and leaves its answer in m_pResult,
 * which GetResult reads. The main template groups own the templates; the valid list and m_pResult
 * only point into them.
 */
#include "classify/Classifier.h"

#include "classify/FilterKeyWord.h"
#include "classify/FilterMRZ.h"
#include "classify/FilterPCA.h"
#include "classify/FilterSize.h"
#include "classify/RemoveBlackEdge.h"
#include "classify/Tool.h"
#include "base/CommanfuncIDCard.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

CClassifier::~CClassifier()
{
    Free();
}

// Null selects the default OCR. Engines are loaded only inside Init, so an OCR meant to receive
// them has to be set before that call.
void CClassifier::SetOcr(CClassifierOcr* ocr)
{
    m_pOcr = ocr != nullptr ? ocr : &DefaultClassifierOcr();
    for (auto& filter : m_vecFilters)
        filter->SetOcr(m_pOcr);
}

// Restarts from the document's root on each call, so the sections may stand in any order in the
// configuration.
bool CClassifier::FindSection(CMarkup& xml, const wchar_t* name)
{
    xml.ResetPos();
    if (!xml.FindElem())
        return false;
    xml.IntoElem();
    return xml.FindElem(name);
}

// Returns 0 on success, 1 for a missing or unloadable configuration, 2 for a filter failure and 3
// for a template failure. When already initialised it ignores the path and just makes all filters
// valid again; the template selection stays as it is.
int CClassifier::Init(const wchar_t* configPath)
{
    if (m_bInit) {
        SetValidFilters(0);
        return 0;
    }
    if (configPath == nullptr)
        return 1;
    CMarkup xml;
    if (!xml.Load(configPath))
        return 1;
    // The directory part keeps its separator ("/" or "\"); a bare file name lies in the current directory.
    const CStdStringW path = configPath;
    const size_t cut = path.find_last_of(L"/\\");
    m_strConfigDir = cut == std::wstring::npos ? CStdStringW(L"./") : CStdStringW(path.substr(0, cut + 1));

    if (!LoadFilter(xml)) {
        // Free does nothing while m_bInit is false, so the partly loaded lists are released
        // directly here.
        FreeFilters();
        FreeTpls();
        return 2;
    }
    if (!LoadTemplate(xml)) {
        FreeFilters();
        FreeTpls();
        return 3;
    }
    LoadOcrTovelTpl(xml);
    LoadImgPreprocess(xml);
    LoadOcrLib();
    // Set before SetValidFilters, which refuses to work otherwise, and before Free, which would
    // skip the release.
    m_bInit = true;
    if (SetValidFilters(0) != 0) {
        Free();
        return 2;
    }
    return 0;
}

bool CClassifier::LoadFilter(CMarkup& xml)
{
    // A missing section passes here with no filters, but Init still ends with 2 because
    // SetValidFilters finds an empty list.
    if (!FindSection(xml, L"Classifier"))
        return true;
    m_nOutputType = CCommanfuncIDCard::Wtoi(xml.GetAttrib(L"OutputType").c_str());
    xml.IntoElem();
    while (xml.FindElem(L"Filter")) {
        std::unique_ptr<CFilterBase> filter = CreateFilter(CTool::str16ToInt(xml.GetAttrib(L"TypeID")));
        if (!filter)
            return false;
        // The OCR is handed over first so that it is already in place when the filter's own Init
        // runs.
        filter->SetOcr(m_pOcr);
        if (!filter->Init(&xml, m_strConfigDir))
            return false;
        m_vecFilters.push_back(std::move(filter));
    }
    return true;
}

// One refused registration blocks every type, not just the requested one. A null result makes
// LoadFilter, and so Init, fail.
std::unique_ptr<CFilterBase> CClassifier::CreateFilter(int typeId)
{
    // Each filter file registers its own type; asking their registrars keeps those files in every link.
    if (!kFilterSizeRegistrar.Accepted() || !kFilterKeyWordRegistrar.Accepted() || !kFilterMRZRegistrar.Accepted() ||
        !kFilterPCARegistrar.Accepted())
        return nullptr;
    return CreateFilterOfType(typeId);
}

bool CClassifier::LoadTemplate(CMarkup& xml)
{
    FreeTpls();
    if (!FindSection(xml, L"TemplateSet"))
        return false;
    xml.IntoElem();
    while (xml.FindElem(L"Template")) {
        auto tpl = std::make_unique<CTemplate>();
        tpl->Read(xml);
        // Taken before ownership moves into the group; the move leaves the object at the same
        // address, so the valid list can keep this pointer.
        CTemplate* raw = tpl.get();
        auto group = std::find_if(m_vecMainTpls.begin(), m_vecMainTpls.end(),
                                  [&](const std::unique_ptr<CMainTemplate>& g) { return g->mainId == raw->mainId; });
        if (group == m_vecMainTpls.end()) {
            m_vecMainTpls.push_back(std::make_unique<CMainTemplate>());
            // push_back may reallocate the vector, so the iterator is taken anew.
            group = m_vecMainTpls.end() - 1;
        }
        (*group)->AddTpl(std::move(tpl));
        ++m_nTplCount;
        m_vecValidTpls.push_back(raw);
    }
    return m_nTplCount > 0;
}

void CClassifier::LoadOcrTovelTpl(CMarkup& xml)
{
    if (!FindSection(xml, L"OCRTovel"))
        return;
    m_strDllPath = xml.GetAttrib(L"DllPath");
    xml.IntoElem();
    while (xml.FindElem(L"Tovel")) {
        OCR_TOVEL_TYPE engine;
        engine.nMainType = CCommanfuncIDCard::Wtoi(xml.GetAttrib(L"MainType").c_str());
        engine.nSubType = CCommanfuncIDCard::Wtoi(xml.GetAttrib(L"SubType").c_str());
        engine.strLibPath = xml.GetAttrib(L"LibPath");
        m_vecOcrTovel.push_back(engine);
    }
}

void CClassifier::LoadImgPreprocess(CMarkup& xml)
{
    if (!FindSection(xml, L"ImgPreprocess"))
        return;
    xml.IntoElem();
    if (xml.FindElem(L"EraseBlackBorder")) {
        m_bEraseBlackBorder = xml.GetAttrib(L"Status") == L"1";
        m_nEraseBlackBorderMethod = CCommanfuncIDCard::Wtoi(xml.GetAttrib(L"Method").c_str());
        m_fEraseBlackBorderThresh = static_cast<float>(CCommanfuncIDCard::Wtof(xml.GetAttrib(L"Thresh").c_str()));
    }
    // The search goes on from the current element, so TiltCorrection has to follow
    // EraseBlackBorder when both are present.
    if (xml.FindElem(L"TiltCorrection")) {
        m_bTiltCorrection = xml.GetAttrib(L"Status") == L"1";
        m_fTiltThresh = static_cast<float>(CCommanfuncIDCard::Wtof(xml.GetAttrib(L"Thresh").c_str()));
    }
}

void CClassifier::LoadOcrLib()
{
    std::string dir = CCommanfuncIDCard::ws2s(m_strConfigDir);
    // An engine that fails to load only gets its flag cleared; Init carries on.
    for (OCR_TOVEL_TYPE& engine : m_vecOcrTovel)
        engine.bLoaded =
            m_pOcr->LoadOneTovel(static_cast<QUELBYMAINTYPE>(engine.nMainType), engine.nSubType, &dir[0]) == 0;
}

void CClassifier::FreeFilters()
{
    m_vecFilters.clear();
    m_vecValidFilters.clear();
}

void CClassifier::FreeTpls()
{
    m_vecValidTpls.clear();
    m_vecMainTpls.clear();
    m_nTplCount = 0;
    // The result points into the templates just destroyed.
    m_pResult = nullptr;
}

void CClassifier::Free()
{
    if (m_bInit) {
        FreeFilters();
        FreeTpls();
        FreeOcrLib();
    }
    m_bInit = false;
}

// Returns 0 and leaves the outputs untouched before Init. The name buffer, if given, needs room
// for 260 wide characters: a 300-character name is cut to 259 and terminated at index 259.
int CClassifier::GetResult(int& mainId, int& subId, wchar_t* name) const
{
    if (!m_bInit)
        return 0;
    const wchar_t* text = L"Undefined";
    if (m_pResult != nullptr) {
        mainId = m_pResult->mainId;
        subId = m_pResult->subId;
        text = m_pResult->name.c_str();
    } else {
        mainId = -1;
        subId = -1;
    }
    if (name != nullptr) {
        const size_t n = std::min<size_t>(std::wcslen(text), 259);
        std::wmemcpy(name, text, n);
        name[n] = 0;
    }
    return 1;
}

// Bits of the mask select filters by type ID, and 0 selects all: mask 5 takes IDs 1 and 4 but not
// 2. Indices are stored in load order, which is the order Classify runs them. On failure the
// previous choice stays.
int CClassifier::SetValidFilters(int mask)
{
    if (!m_bInit)
        return 1;
    if (m_vecFilters.empty())
        return 2;
    std::vector<int32_t> chosen;
    for (size_t i = 0; i < m_vecFilters.size(); ++i)
        if (mask == 0 || (m_vecFilters[i]->m_nTypeID & mask) != 0)
            chosen.push_back(static_cast<int32_t>(i));
    if (chosen.empty())
        return 3;
    m_vecValidFilters = std::move(chosen);
    return 0;
}

int CClassifier::SetValidTpls(int mainId)
{
    if (!m_bInit)
        return 1;
    if (mainId < 1 || m_nTplCount == 0)
        return 2;
    m_vecValidTpls.clear();
    // A leading 0 stands for all sub IDs. An unknown main ID leaves the valid list empty yet
    // returns 0, and Classify then returns 0.
    const int all[] = {0};
    return AddValidTpl(mainId, all, 1);
}

int CClassifier::AddValidTpl(int mainId, const int* subIds, int count)
{
    if (!m_bInit)
        return 1;
    if (m_nTplCount == 0)
        return 2;
    if (count < 1 || subIds == nullptr)
        return 3;
    // After Init every template is valid, so adding changes nothing until SetValidTpls has
    // narrowed the list.
    if (static_cast<int>(m_vecValidTpls.size()) >= m_nTplCount)
        return 0;
    auto group = std::find_if(m_vecMainTpls.begin(), m_vecMainTpls.end(),
                              [&](const std::unique_ptr<CMainTemplate>& g) { return g->mainId == mainId; });
    if (group == m_vecMainTpls.end())
        return 0;
    for (const auto& tpl : (*group)->templates) {
        if (subIds[0] != 0 && std::find(subIds, subIds + count, tpl->subId) == subIds + count)
            continue;
        // Templates are told apart by their order value, so repeating a call adds no duplicates.
        const bool sameOrder = std::any_of(m_vecValidTpls.begin(), m_vecValidTpls.end(),
                                           [&](const CTemplate* t) { return t->order == tpl->order; });
        if (sameOrder)
            continue;
        if (static_cast<int>(m_vecValidTpls.size()) >= m_nTplCount)
            break;
        m_vecValidTpls.push_back(tpl.get());
    }
    return 0;
}

int CClassifier::Classify(CRawImage& image, int xDpi, int yDpi)
{
    m_pResult = nullptr;
    if (!m_bInit || m_vecValidTpls.empty() || m_vecValidFilters.empty())
        return 0;
    // With a single possible answer the image is not examined at all.
    if (m_vecValidTpls.size() == 1) {
        m_pResult = m_vecValidTpls.front();
        return 1;
    }
    CRawImage work;
    if (!PreprocessImage(image, work))
        return 0;
    std::vector<CTemplate*> candidates = m_vecValidTpls;
    for (int32_t index : m_vecValidFilters) {
        if (candidates.size() < 2)
            break;
        CFilterBase& filter = *m_vecFilters[static_cast<size_t>(index)];
        if (filter.Filter(work, xDpi, yDpi, candidates) == 0)
            return 0;
        // Output type 1 remembers a candidate before the filter's survivors replace the list. If A
        // is first here and no template survives, A remains the answer; with other types the
        // result is null.
        if (m_nOutputType == 1)
            m_pResult = candidates.front();
        candidates.clear();
        filter.GetValidTemplates(candidates);
    }
    if (!candidates.empty())
        m_pResult = candidates.front();
    else if (m_nOutputType != 1)
        m_pResult = nullptr;
    // Also returned when no template was left; GetResult then reports -1, -1 and "Undefined".
    return 1;
}

// Works on copies, so the caller's image keeps its pixels and colour depth.
bool CClassifier::PreprocessImage(CRawImage& src, CRawImage& work)
{
    CRawImage tmp(src);
    if (tmp.m_nBitCount == 24)
        tmp.TrueColorToGray(nullptr, 0);
    if (m_bEraseBlackBorder) {
        if (EraseBlackBorder(tmp, work) == 0)
            return false;
    } else {
        work = tmp;
    }
    if (m_bTiltCorrection)
        TiltCorrection(work);
    if (work.m_nBitCount == 24)
        work.TrueColorToGray(nullptr, 0);
    // The filters receive only a non-empty 8-bit image; one still at another depth makes Classify
    // return 0.
    return work.m_nWidth > 0 && work.m_nHeight > 0 && work.m_nBitCount == 8 && !work.IsEmpty();
}

int CClassifier::EraseBlackBorder(CRawImage& src, CRawImage& dst)
{
    CRemoveBlackEdge remover;
    remover.m_fThresh = m_fEraseBlackBorderThresh;
    remover.m_nMethod = m_nEraseBlackBorderMethod;
    return remover.RemoveBlackEdge(src, dst);
}

// Levels the image by the skew of its 1-bit copy when that exceeds the threshold.
int CClassifier::TiltCorrection(CRawImage& image)
{
    // Binarising is done on a copy because the filters still need the grey pixels of the image
    // itself.
    CRawImage bilevel(image);
    if (bilevel.m_nBitCount == 24)
        bilevel.TrueColorToGray(nullptr, 0);
    bilevel.GrayToBinary(nullptr, 6);
    const double angle = bilevel.CalculateSkew();
    // The sign is ignored for the test but kept for the rotation: with a threshold of 0.5, a skew
    // of -0.7 is corrected and one of 0.5 is left.
    if (std::fabs(angle) > m_fTiltThresh)
        image.RotateEx(nullptr, 0, angle, 1, 1, 0);
    return 1;
}
