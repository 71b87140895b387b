/*
 * Keeps the list of requested document ids, m_vecIDs, loads the templates they need and later
 * picks a template for them. SetIDCardID, AddIDCardID and SetIDCardRecogID go through
 * LoadTemplateOf, which looks among the loaded sets in m_vecTemplates, then among the known files
 * in m_vecTemplatePath, and reads a file only when no set is loaded. The mask calls SetRecogID and
 * AddRecogID fill the same list but load nothing. isNeedClassification and findTemplate then
 * search the loaded sets, so loading has to come first.
 */
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>

using namespace idcard;

namespace {

constexpr int kNameCopyLimit = 255;

// Main id of a template path: the number between its last "/" and its last ".".
int StemMainId(const CStdStringW& path)
{
    size_t slash = path.rfind(L'/');
    size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    size_t dot = path.rfind(L'.');
    // A dot before the last slash belongs to a folder: for "a.b/12" start is 4 and dot is 1, so
    // the stem runs to the end and gives 12.
    size_t end = dot == std::wstring::npos || dot < start ? path.size() : dot;
    return CCommanfuncIDCard::Wtoi(path.substr(start, end - start).c_str());
}

// Copies at most limit characters of text, without terminator.
void CopyName(wchar_t* out, int capacity, const CStdStringW& text)
{
    if (out == nullptr || capacity <= 0)
        return;
    // The smallest of three bounds wins: a name of 300 characters puts 100 into a buffer of 100,
    // but 255 into one of 400.
    size_t n = std::min({text.size(), static_cast<size_t>(kNameCopyLimit), static_cast<size_t>(capacity)});
    std::wmemcpy(out, text.c_str(), n);
}

} // namespace

// Answers 0 when a set of this id is loaded, 1 when only its file is known, -1 when neither. With
// 1 it also leaves the path in m_strCurrentTemplatePath, where LoadTemplateOf picks it up.
int CProcess::CheckTemplateExist(int mainId)
{
    for (const auto& set : m_vecTemplates) {
        if (!set.empty() && set.front().nMainDocumentID == mainId)
            return 0;
    }
    for (const auto& path : m_vecTemplatePath) {
        if (StemMainId(path) == mainId) {
            m_strCurrentTemplatePath = path;
            return 1;
        }
    }
    return -1;
}

int CProcess::ReadTemplate(const wchar_t* path)
{
    if (path == nullptr)
        return kReloadFailed;
    CIDCardTemplate reader;
    reader.SetCurrentPath(m_strEngineDir);
    std::vector<CProcessImage> scratch;
    int result = reader.ReadIDCardTemplate(CStdStringW(path), m_vecTemplates, scratch);
    // The emptiness test is on the whole list, so after the clear in ReLoadTemplate a read that
    // yields no set fails even with result 0.
    return result != 0 || m_vecTemplates.empty() ? kReloadFailed : kOk;
}

int CProcess::AddSingleTemplate(CStdStringW path)
{
    return ReadTemplate(path.c_str()) == 0 ? kOk : kRequestTemplateUnreadable;
}

int CProcess::ReLoadTemplate(const wchar_t* path)
{
    // The old sets go before the read, so a null path or a failed read does not bring them back.
    m_vecTemplates.clear();
    return ReadTemplate(path);
}

int CProcess::GetMinorPath(const wchar_t* listPath)
{
    m_vecMinorPath.clear();
    if (listPath != nullptr) {
        CIDCardTemplate reader;
        reader.SetCurrentPath(m_strEngineDir);
        reader.StoreMinorTemplatePath(CStdStringW(listPath), m_vecMinorPath);
    }
    // The answer is 0 when paths were found and 1 when there are none, which includes a null list
    // path.
    return m_vecMinorPath.empty() ? 1 : 0;
}

int CProcess::LoadTemplateOf(int mainId)
{
    int code = CheckTemplateExist(mainId);
    if (code == 1)
        code = AddSingleTemplate(m_strCurrentTemplatePath);
    return code;
}

// Replaces the whole request. Main id 0 just empties the list and succeeds; otherwise the id is
// entered only once its template is loaded.
int CProcess::SetIDCardID(int mainId, const int* subIds, int count)
{
    m_vecIDs.clear();
    CID id(mainId, subIds, count);
    if (mainId == 0)
        return kOk;
    int code = LoadTemplateOf(mainId);
    if (code == kRequestNoTemplate)
        return kRequestNoTemplate;
    if (code == kOk)
        m_vecIDs.push_back(id);
    // Id 31 brings id 2 along with sub id 0. From here the answer is kOk, whatever the read of 31
    // or the request for 2 gave; only a missing template for 31 has already returned above.
    if (mainId == 31) {
        const int anySub = 0;
        AddIDCardID(2, &anySub, 1);
        return kOk;
    }
    return code;
}

int CProcess::AddIDCardID(int mainId, const int* subIds, int count)
{
    if (mainId == 0)
        return kOk;
    for (const auto& id : m_vecIDs) {
        // A main id already in the list succeeds at once, and the new sub ids are not merged into
        // the existing entry.
        if (id.GetMainID() == mainId)
            return kOk;
    }
    int code = LoadTemplateOf(mainId);
    if (code == kRequestNoTemplate)
        return kRequestNoTemplate;
    if (code == kOk)
        m_vecIDs.emplace_back(mainId, subIds, count);
    return code;
}

namespace {

// Main id of the lowest set bit of a request mask: bits 0 to 15 stand for 1 to 16, bits 16 to 31 for 1000 to
// 1015; 0 for an empty mask.
int MainIdOfMask(int mask)
{
    uint32_t bits = static_cast<uint32_t>(mask);
    for (int i = 0; i < 32; ++i) {
        // The lowest bit ends the search: mask 6 has bits 1 and 2 and gives id 2. Bit 16 gives 16
        // + 984 = 1000.
        if (bits & (1u << i))
            return i <= 15 ? i + 1 : i + 984;
    }
    return 0;
}

} // namespace

int CProcess::SetRecogID(int mask, const int* subIds, int count)
{
    m_vecIDs.clear();
    return AddRecogID(mask, subIds, count);
}

// Adds one id per call without loading its template or looking for a duplicate; an empty mask adds
// nothing and still succeeds.
int CProcess::AddRecogID(int mask, const int* subIds, int count)
{
    int mainId = MainIdOfMask(mask);
    if (mainId != 0)
        m_vecIDs.emplace_back(mainId, subIds, count);
    return kOk;
}

int CProcess::SetIDCardRecogID(const int* mainIds, int count)
{
    m_vecIDs.clear();
    if (count <= 0)
        return kOk;
    if (mainIds == nullptr)
        return kRequestNoIds;
    const int anySub = 0;
    int code = SetIDCardID(mainIds[0], &anySub, 1);
    if (code != kOk)
        return code;
    // The first failure ends the loop, and the ids accepted before it stay in the list.
    for (int i = 1; i < count; ++i) {
        code = AddIDCardID(mainIds[i], &anySub, 1);
        if (code != kOk)
            return code;
    }
    return kOk;
}

void CProcess::ResetIDCardID()
{
    m_vecIDs.clear();
}

// Answers 1 when classification must run, 0 when it need not, and -1 when the single request is
// malformed or has no loaded template; with -1, haveTemplate keeps the caller's value.
int CProcess::isNeedClassification(const std::vector<CID>& requests, bool& haveTemplate, CIDCardTemplate& out)
{
    if (requests.size() != 1) {
        haveTemplate = false;
        if (m_bClassified && (m_nClassifiedMainId == 2 || m_nClassifiedMainId == 3))
            return m_nClassifiedSubId == 1 ? 0 : 1;
        return 1;
    }
    const CID& id = requests.front();
    int mainId = id.GetMainID();
    if (id.GetCount() != 1 || mainId <= 0 || id.GetSubID(0) < 0)
        return -1;
    int subId = id.GetSubID(0);
    // Here out is also an input: if it still holds the requested template from an earlier
    // classification, it is kept without a search.
    if (m_bClassified && subId != 0 && out.nMainDocumentID == mainId && out.nSubID == subId) {
        haveTemplate = true;
        return 0;
    }
    const std::vector<CIDCardTemplate>* set = nullptr;
    for (const auto& s : m_vecTemplates) {
        if (!s.empty() && s.front().nMainDocumentID == mainId) {
            set = &s;
            break;
        }
    }
    if (set == nullptr)
        return -1;
    // Sub id 0 leaves the choice open: the first template is handed out, and a set of three still
    // asks for classification.
    if (subId == 0) {
        out = set->front();
        haveTemplate = true;
        return set->size() > 1 ? 1 : 0;
    }
    // A set with one template serves whatever sub id was asked for.
    if (set->size() == 1) {
        out = set->front();
        haveTemplate = true;
        return 0;
    }
    for (const auto& t : *set) {
        if (t.nSubID == subId) {
            out = t;
            haveTemplate = true;
            return 0;
        }
    }
    return -1;
}

int CProcess::findTemplate(int& mainId, int& subId, CIDCardTemplate& out)
{
    for (const auto& set : m_vecTemplates) {
        if (set.empty() || set.front().nMainDocumentID != mainId)
            continue;
        if (subId == 0) {
            out = set.front();
            // Sub id 0 is replaced by that of the template chosen, so the caller learns which one
            // it got.
            subId = set.front().nSubID;
            return 1;
        }
        for (const auto& t : set) {
            if (t.nSubID == subId) {
                out = t;
                return 1;
            }
        }
        return 0;
    }
    return 0;
}

int CProcess::GetCardInfo(int index, wchar_t* name, int nameCapacity, wchar_t* regionName, int regionCapacity,
                          int& mainId, int& regionCode, bool& autoClass, int& sizeType)
{
    int count = static_cast<int>(m_vecTemplatePath.size());
    // An index out of range returns the number of template paths and leaves the outputs alone, so
    // index -1 can be used to ask for the count.
    if (index < 0 || index >= count)
        return count;
    int id = StemMainId(m_vecTemplatePath[static_cast<size_t>(index)]);
    const CCardDescripInfo* card = nullptr;
    for (const auto& c : m_vecCardInfo) {
        if (c.mainId == id) {
            card = &c;
            break;
        }
    }
    if (card == nullptr)
        return kCardInfoNotFound;
    mainId = card->mainId;
    regionCode = card->regionCode;
    autoClass = card->autoClass;
    sizeType = card->sizeType;
    CopyName(name, nameCapacity, m_nLanguage == 1 ? card->engName : card->chnName);
    for (const auto& r : m_vecRegionInfo) {
        if (r.code == regionCode) {
            CopyName(regionName, regionCapacity, m_nLanguage == 1 ? r.engName : r.chnName);
            return kOk;
        }
    }
    // When only the region is unknown, the card's name and numbers have already been written.
    return kCardInfoNotFound;
}
