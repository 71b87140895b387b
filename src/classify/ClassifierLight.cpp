#include "classify/ClassifierLight.h"

#include "templates/XmlValue.h"

namespace libIDCardQuelby {

int CClassifierLight::Init(const wchar_t* engineDir, const wchar_t* fileName, int engineType)
{
    Free();
    m_strEngineDir = engineDir ? engineDir : L"";
    if (!fileName)
        return -1;

    // The reader refuses a path longer than its 1024-byte UTF-8 buffer instead of cutting it.
    const CStdStringW path = m_strEngineDir + fileName;
    CMarkup xml;
    if (!xml.Load(path.c_str()))
        return -1;
    if (!xml.FindElem(L"Classifier"))
        return -2;
    xml.IntoElem();
    if (ReadFilters(xml, engineType) != 0)
        return -3;
    if (ReadTemplates(xml, engineType) != 0)
        return -4;
    xml.OutOfElem();
    return 0;
}

// Reads the "FilterList": 0; -1 without it; -2 for a filter of an unknown type; -3 when a filter fails to read.
// On -2 and -3 everything loaded so far is released.
int CClassifierLight::ReadFilters(CMarkup& xml, int engineType)
{
    if (!xml.FindElem(L"FilterList"))
        return -1;
    xml.IntoElem();
    while (xml.FindElem(L"Filter")) {
        const int index = xmlvalue::Int(xml, L"Index");
        const int type = xmlvalue::Int(xml, L"Type");
        const int validThresh = xmlvalue::Int(xml, L"ValidThresh");
        std::unique_ptr<CIDClassifierBase> filter;
        if (type == 1)
            filter = std::make_unique<CSizeClassifier>();
        else if (type == 3)
            filter = std::make_unique<CTextClassifier>();
        else {
            Free();
            return -2;
        }
        xml.IntoElem();
        if (filter->Init(m_strEngineDir.c_str(), xml, engineType) != 0) {
            filter->Free();
            Free();
            return -3;
        }
        xml.OutOfElem();
        filter->SetBaseParams(index, type, validThresh);
        m_vecFilters.push_back(std::move(filter));
    }
    xml.OutOfElem();
    return 0;
}

// Reads the "TemplateList": -1 without it, else 0. A template that fails to read ends the list there.
int CClassifierLight::ReadTemplates(CMarkup& xml, int /*engineType*/)
{
    if (!xml.FindElem(L"TemplateList"))
        return -1;
    xml.IntoElem();
    for (;;) {
        auto tpl = std::make_unique<CIDClassTemplate>();
        if (tpl->ReadXml(xml) != 0)
            break;
        if (tpl->bEnable)
            m_vecEnabledTemplates.push_back(std::move(tpl));
        else
            m_vecOtherTemplates.push_back(std::move(tpl));
    }
    xml.OutOfElem();
    return 0;
}

void CClassifierLight::Free()
{
    for (auto& filter : m_vecFilters)
        if (filter)
            filter->Free();
    m_vecFilters.clear();
    m_vecEnabledTemplates.clear();
    m_vecOtherTemplates.clear();
}

int CClassifierLight::isHit(CIDClassTemplate* tpl, std::vector<CID> const& requested)
{
    if (!tpl)
        return 0;
    for (const CID& id : requested)
        if (id.GetMainID() == tpl->nMainID)
            return 1;
    return 0;
}

// Candidates are the enabled templates of the requested main ids (size type 4 excluded); without any, a single
// requested template that is not enabled is the answer. The filters then narrow the candidates and the first
// one left is the answer.
int CClassifierLight::Classify(std::vector<CRawImagePlus>& images, CClassifierHost& controller,
                               std::vector<CID> const& requested, int& mainId, int& subId)
{
    if (requested.empty())
        return -1;

    std::vector<CIDClassTemplate*> candidates;
    for (const auto& tpl : m_vecEnabledTemplates) {
        if (isHit(tpl.get(), requested) && tpl->nSizeType != 4) {
            tpl->nScore = 0;
            candidates.push_back(tpl.get());
        }
    }
    std::vector<CIDClassTemplate*> fallbacks;
    for (const auto& tpl : m_vecOtherTemplates) {
        if (isHit(tpl.get(), requested) && tpl->nSizeType != 4) {
            tpl->nScore = 0;
            fallbacks.push_back(tpl.get());
        }
    }

    if (candidates.empty()) {
        if (fallbacks.size() != 1)
            return -2;
        mainId = fallbacks.front()->nMainID;
        subId = fallbacks.front()->nSubID;
        return 0;
    }

    for (const auto& filter : m_vecFilters) {
        const int code = filter->Process(candidates, images, controller);
        if (code != 0)
            return code;
    }
    if (candidates.empty())
        return -2;
    if (!m_vecFilters.empty())
        m_nImageRoate = CIDClassifierBase::m_nImageRoate;
    mainId = candidates.front()->nMainID;
    subId = candidates.front()->nSubID;
    return 0;
}

// The requested main ids must have an enabled template (or a single one that is not enabled, which is then the
// answer); the filters run over all enabled templates and the first one left is the answer when it is requested.
int CClassifierLight::ClassifyMRZCard(std::vector<CRawImagePlus>& images, CClassifierHost& controller,
                                      std::vector<CID> const& requested, int& mainId, int& subId)
{
    if (requested.empty())
        return -1;

    bool anyHit = false;
    for (const auto& tpl : m_vecEnabledTemplates) {
        if (isHit(tpl.get(), requested)) {
            tpl->nScore = 0;
            anyHit = true;
        }
    }
    std::vector<CIDClassTemplate*> fallbacks;
    for (const auto& tpl : m_vecOtherTemplates) {
        if (isHit(tpl.get(), requested)) {
            tpl->nScore = 0;
            fallbacks.push_back(tpl.get());
        }
    }
    if (!anyHit) {
        if (fallbacks.size() != 1)
            return -2;
        mainId = fallbacks.front()->nMainID;
        subId = fallbacks.front()->nSubID;
        return 0;
    }

    std::vector<CIDClassTemplate*> candidates;
    for (const auto& tpl : m_vecEnabledTemplates) {
        tpl->nScore = 0;
        candidates.push_back(tpl.get());
    }
    for (const auto& filter : m_vecFilters) {
        const int code = filter->Process(candidates, images, controller);
        if (code != 0)
            return code;
    }
    if (candidates.empty() || !isHit(candidates.front(), requested))
        return -2;
    mainId = candidates.front()->nMainID;
    subId = candidates.front()->nSubID;
    return 0;
}

// The templates of size type 4 would be told apart by a machine-learning filter (type 2); classifier files hold
// only size and text filters, so with such templates there is no answer either: -3 without them, else -4.
int CClassifierLight::ClassifyCCJRTemplates()
{
    bool any = false;
    for (const auto& tpl : m_vecEnabledTemplates) {
        if (tpl->nSizeType == 4) {
            tpl->nScore = 0;
            any = true;
        }
    }
    return any ? -4 : -3;
}

int CClassifierLight::ClassifyCCJR(std::vector<CRawImagePlus>& /*images*/, CClassifierHost& /*controller*/,
                                   int& /*mainId*/, int& /*subId*/)
{
    return ClassifyCCJRTemplates();
}

// The controller passes itself by address; without a controller nothing can be recognised, so no result.
int CClassifierLight::Classify(std::vector<CRawImagePlus>& images, CClassifierHost* controller,
                               std::vector<CID> const& requested, int& mainId, int& subId)
{
    if (requested.empty())
        return -1;
    if (!controller)
        return -2;
    return Classify(images, *controller, requested, mainId, subId);
}

int CClassifierLight::ClassifyMRZCard(std::vector<CRawImagePlus>& images, CClassifierHost* controller,
                                      std::vector<CID> const& requested, int& mainId, int& subId)
{
    if (requested.empty())
        return -1;
    if (!controller)
        return -2;
    return ClassifyMRZCard(images, *controller, requested, mainId, subId);
}

int CClassifierLight::ClassifyCCJR(std::vector<CRawImagePlus>& /*images*/, CClassifierHost* /*controller*/,
                                   int& /*mainId*/, int& /*subId*/)
{
    return ClassifyCCJRTemplates(); // the route reads nothing of the controller
}

} // namespace libIDCardQuelby
