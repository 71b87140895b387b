/*
 * Loads document templates from XML and expands each one into a set with one complete template per
 * sub-template. List files supply the template paths, card descriptions and regions through one
 * shared reader. For template files, ReadSingleTemplate fills an object, ExpansionWeight is
 * charged to the file's budget, and then ExpandTemplate builds the set. That order matters,
 * because expansion multiplies the records and consumes the sub-templates. The engine directory
 * must be set before a list file is read.
 */
#include "templates/IDCardTemplate.h"

#include "templates/XmlValue.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

using namespace xmlvalue;

namespace {

// A template path named by a list file must stay inside the engine directory: a relative path without "." or ".."
// components. Other entries are left out.
bool IsPlainRelativePath(const CStdStringW& text)
{
    // A leading separator would make the path absolute, and an empty text names no file.
    if (text.empty() || text[0] == L'/' || text[0] == L'\\')
        return false;
    size_t start = 0;
    // The bound includes size() so that a trailing separator is seen: for "a/" the second pass
    // starts at 2, finds an empty part and refuses the path. For "a/b.xml" the parts are "a" and
    // "b.xml", then start becomes 8, past the size of 7, and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find_first_of(L"/\\", start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring part = text.substr(start, end - start);
        // Whole components are compared, so a name such as "a..b" passes while ".." does not.
        if (part.empty() || part == L"." || part == L"..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

// ---- CSubTemplate

CSubTemplate::CSubTemplate()
{
    // The name arrays have no initialiser in the class, so they are filled here before a copy or
    // ExpandTemplate reads them.
    CopyFixed(chDocumentName, kDocumentNameLength, L"");
    CopyFixed(engDocumentName, kDocumentNameLength, L"");
}

int CSubTemplate::ReadSubTemplate(CMarkup& xml)
{
    if (!xml.FindElem(L"CSubTemplate"))
        return 0;
    nSubID = Int(xml, L"nSubID");
    CopyFixed(chDocumentName, kDocumentNameLength, Text(xml, L"chDocumentName").c_str());
    CopyFixed(engDocumentName, kDocumentNameLength, Text(xml, L"engDocumentName").c_str());
    FirstChar(xml, L"bVariableName", bVariableName);
    // The lists lie inside the element, so the attributes are read first. FindElem moves forward
    // through the elements, so keep the order of these calls in step with the files.
    xml.IntoElem();
    CRegion::ReadAllRegionInfo(xml, vecRegion);
    CDeriveUnit::ReadAllInfo(xml, vecDeriveUnit);
    CAnchor::ReadAllAnchors(xml, vecAnchor);
    CMergeUnit::ReadAllInfo(xml, vecMergeUnit);
    COutPutResult::ReadALLOutPutResult(xml, vecOutPutResult);
    xml.OutOfElem();
    return 1;
}

int CSubTemplate::ReadAllSubTemplate(CMarkup& xml, std::vector<CSubTemplate>& list)
{
    ReadRecordList(xml, L"vecSubTemplate", list, true);
    return 1;
}

// ---- CIDCardTemplate: construction and copies

CIDCardTemplate::CIDCardTemplate()
{
    CopyFixed(chDocumentName, kDocumentNameLength, L"");
    CopyFixed(engDocumentName, kDocumentNameLength, L"");
}

CIDCardTemplate::CIDCardTemplate(const CIDCardTemplate& other)
{
    // The directory and path list of the new object start empty, as CopyContent does not take them
    // over. In an assignment the target keeps its own.
    CopyContent(other);
}

CIDCardTemplate& CIDCardTemplate::operator=(const CIDCardTemplate& other)
{
    if (this != &other)
        CopyContent(other);
    return *this;
}

// Copies are written out by hand, so a new content field must be added here or it is lost in every
// expanded template. The class has no move operations, so moving a template also ends up here.
void CIDCardTemplate::CopyContent(const CIDCardTemplate& other)
{
    nMainDocumentID = other.nMainDocumentID;
    nSubID = other.nSubID;
    std::copy(other.chDocumentName, other.chDocumentName + kDocumentNameLength, chDocumentName);
    std::copy(other.engDocumentName, other.engDocumentName + kDocumentNameLength, engDocumentName);
    imageSizeType = other.imageSizeType;
    bReconverted = other.bReconverted;
    bReconvertedImage = other.bReconvertedImage;
    vecProcessImage = other.vecProcessImage;
    vecAutoProcess = other.vecAutoProcess;
    vecRegion = other.vecRegion;
    vecDeriveUnit = other.vecDeriveUnit;
    vecAnchor = other.vecAnchor;
    vecOutPutResult = other.vecOutPutResult;
    vecSubTemplate = other.vecSubTemplate;
    vecMergeUnit = other.vecMergeUnit;
    vecAllRecogUnit = other.vecAllRecogUnit;
    bVariableName = other.bVariableName;
}

// ---- files that are not templates

int CIDCardTemplate::SetCurrentPath(const CStdStringW& directory)
{
    m_strCurrentPath = directory;
    return 0;
}

bool CIDCardTemplate::LoadFile(CMarkup& xml, const CStdStringW& path)
{
    return xml.Load(path.c_str());
}

void CIDCardTemplate::ReadTemplatePaths(CMarkup& xml, std::vector<CStdStringW>& out, bool prefix) const
{
    while (xml.FindElem(L"TemplatePath")) {
        CStdStringW name = xml.GetData();
        // A refused entry is skipped without an error; a list with no other entries therefore ends
        // as -3 in ReadTemplateList if the vector was empty before.
        if (!IsPlainRelativePath(name))
            continue;
        // Directory and name are joined as they are, so the directory must end with a separator:
        // "dir/" and "a.xml" give "dir/a.xml".
        out.push_back(prefix ? CStdStringW(m_strCurrentPath + name) : name);
    }
}

// The file is loaded before the directory is checked, so that a missing file answers -1 either way.
template <class Read> int CIDCardTemplate::ReadListFile(const CStdStringW& path, Read read) const
{
    CMarkup xml;
    if (!LoadFile(xml, path))
        return -1;
    if (m_strCurrentPath.empty())
        return -2;
    // Without the root element read does not run and the result is still 0; callers that need
    // records notice it by their empty vector.
    if (xml.FindElem(L"IDCARD")) {
        xml.IntoElem();
        read(xml);
        xml.OutOfElem();
    }
    return 0;
}

int CIDCardTemplate::ReadTemplateList(const CStdStringW& path, std::vector<CProcessImage>& globalUnits,
                                      std::vector<CStdStringW>& templatePaths)
{
    const int code = ReadListFile(path, [&](CMarkup& xml) {
        CProcessImage::ReadAllProcessInfo(xml, globalUnits);
        ReadTemplatePaths(xml, templatePaths, true);
    });
    // The test looks at the whole vector, so paths from an earlier call also prevent -3, even when
    // this file adds none.
    return code != 0 ? code : templatePaths.empty() ? -3 : 0;
}

int CIDCardTemplate::StoreMinorTemplatePath(const CStdStringW& path, std::vector<CStdStringW>& names)
{
    return ReadListFile(path, [&](CMarkup& xml) { ReadTemplatePaths(xml, names, false); });
}

int CIDCardTemplate::ReadCardInfo(const CStdStringW& path, std::vector<CCardDescripInfo>& cards)
{
    const int code = ReadListFile(path, [&](CMarkup& xml) {
        while (xml.FindElem(L"CardInfo")) {
            // A fresh record for each element, so no value carries over from the card before.
            CCardDescripInfo card;
            card.chnName = Text(xml, L"chnName");
            card.engName = Text(xml, L"engName");
            card.mainId = Int(xml, L"mainId");
            card.autoClass = WholeText(xml, L"autoClass");
            card.regionCode = Int(xml, L"regionCode");
            card.sizeType = Int(xml, L"sizeType");
            cards.push_back(card);
        }
    });
    return code != 0 ? code : cards.empty() ? -3 : 0;
}

int CIDCardTemplate::ReadRegionInfo(const CStdStringW& path, std::vector<CCountryRegionInfo>& regions)
{
    const int code = ReadListFile(path, [&](CMarkup& xml) {
        while (xml.FindElem(L"RegionInfo")) {
            CCountryRegionInfo region;
            region.chnName = Text(xml, L"chnName");
            region.engName = Text(xml, L"engName");
            region.code = Int(xml, L"code");
            regions.push_back(region);
        }
    });
    return code != 0 ? code : regions.empty() ? -3 : 0;
}

// ---- template files

int CIDCardTemplate::ReadSingleTemplate(CMarkup& xml)
{
    // nSubID is not read here; ExpandTemplate sets it, to 1 or to the id of the sub-template.
    if (!xml.FindElem(L"CIDCardTemplate"))
        return 0;
    nMainDocumentID = Int(xml, L"nMainDocumentID");
    CopyFixed(chDocumentName, kDocumentNameLength, Text(xml, L"chDocumentName").c_str());
    CopyFixed(engDocumentName, kDocumentNameLength, Text(xml, L"engDocumentName").c_str());
    FirstChar(xml, L"bVariableName", bVariableName);
    imageSizeType = Int(xml, L"imageSizeType");
    xml.IntoElem();
    CAutoProcess::ReadVecAutoProcess(xml, vecAutoProcess);
    CProcessImage::ReadAllProcessInfo(xml, vecProcessImage);
    CRegion::ReadAllRegionInfo(xml, vecRegion);
    CDeriveUnit::ReadAllInfo(xml, vecDeriveUnit);
    CAnchor::ReadAllAnchors(xml, vecAnchor);
    COutPutResult::ReadALLOutPutResult(xml, vecOutPutResult);
    CMergeUnit::ReadAllInfo(xml, vecMergeUnit);
    ReadAllSubTemplate(xml);
    xml.OutOfElem();
    return 1;
}

int CIDCardTemplate::ReadAllSubTemplate(CMarkup& xml)
{
    vecSubTemplate.clear();
    if (!xml.FindElem(L"vecSubTemplate"))
        return 1;
    xml.IntoElem();
    for (;;) {
        // A new object per pass keeps values of one sub-template out of the next, and lets its
        // lists be moved into the vector instead of copied.
        CSubTemplate sub;
        if (!sub.ReadSubTemplate(xml))
            break;
        vecSubTemplate.push_back(std::move(sub));
    }
    xml.OutOfElem();
    return 1;
}

bool CIDCardTemplate::CompareRegionOrder(const CRegion& a, const CRegion& b)
{
    // The comparison must be strict, since the sort requires that equal orders compare false both
    // ways.
    return a.nProcessOrder < b.nProcessOrder;
}

void CIDCardTemplate::SortRegions()
{
    // Regions of equal order keep their file order.
    std::stable_sort(vecRegion.begin(), vecRegion.end(), CompareRegionOrder);
}

void CIDCardTemplate::ExpandTemplate(std::vector<CIDCardTemplate>& set)
{
    // A template without variants forms a set of one, so callers can treat both kinds alike.
    if (vecSubTemplate.empty()) {
        nSubID = 1;
        SortRegions();
        set.push_back(*this);
        return;
    }
    // The sub-templates are taken out first, so that each expanded template is made by one copy of the template
    // without them, in its place in the set.
    std::vector<CSubTemplate> subs = std::move(vecSubTemplate);
    // Makes the emptiness explicit after the move: the copies pushed below must carry no
    // sub-templates.
    vecSubTemplate.clear();
    for (CSubTemplate& source : subs) {
        set.push_back(*this);
        // The reference holds for this pass only, because the next push_back may move the set's
        // storage.
        CIDCardTemplate& t = set.back();
        t.nSubID = source.nSubID;
        // The two names go together: when chDocumentName is empty, both names of the template
        // stay, even if the sub-template has an engDocumentName.
        if (source.chDocumentName[0] != 0) {
            std::copy(source.chDocumentName, source.chDocumentName + kDocumentNameLength, t.chDocumentName);
            std::copy(source.engDocumentName, source.engDocumentName + kDocumentNameLength, t.engDocumentName);
        }
        t.bVariableName = source.bVariableName;

        // A region of the sub-template replaces the first region with its index, at most one each.
        std::vector<CRegion>& regions = source.vecRegion;
        // A used region is erased from the source, so what remains is new to the template. With
        // template indexes 1, 2, 2 and sub-template indexes 2, 5, the first 2 is replaced, the
        // second stays and 5 is left to append.
        for (CRegion& region : t.vecRegion) {
            auto it = std::find_if(regions.begin(), regions.end(),
                                   [&](const CRegion& r) { return r.nIndex == region.nIndex; });
            if (it != regions.end()) {
                region = std::move(*it);
                regions.erase(it);
            }
        }
        // Output fields replace every field with their index; those without one are dropped.
        for (const COutPutResult& field : source.vecOutPutResult)
            for (COutPutResult& own : t.vecOutPutResult)
                if (own.nIndex == field.nIndex)
                    own = field;
        // The remaining regions are moved, which is possible because subs is a local list that is
        // not used again.
        t.vecRegion.insert(t.vecRegion.end(), std::make_move_iterator(regions.begin()),
                           std::make_move_iterator(regions.end()));
        // Derived fields, anchors and merge rules are added without comparing indexes, so entries
        // of the template stay beside those of the variant.
        t.vecDeriveUnit.insert(t.vecDeriveUnit.end(), source.vecDeriveUnit.begin(), source.vecDeriveUnit.end());
        t.vecAnchor.insert(t.vecAnchor.end(), source.vecAnchor.begin(), source.vecAnchor.end());
        t.vecMergeUnit.insert(t.vecMergeUnit.end(), source.vecMergeUnit.begin(), source.vecMergeUnit.end());
        // Sorting waits until replacements and additions are in place, as either can bring a
        // different nProcessOrder.
        t.SortRegions();
    }
    *this = set.back();
}

uint64_t CIDCardTemplate::ExpansionWeight() const
{
    // The template is copied once per sub-template, or once if there are none, and each
    // sub-template adds its own records. A template weighing 1000 with three sub-templates of 50
    // gives 3000 + 150 = 3150.
    uint64_t weight = RecordWeight(*this) * std::max<uint64_t>(vecSubTemplate.size(), 1);
    for (const CSubTemplate& sub : vecSubTemplate)
        weight += RecordWeight(sub);
    return weight;
}

int CIDCardTemplate::ReadIDCardTemplate(const CStdStringW& path, std::vector<std::vector<CIDCardTemplate>>& sets,
                                        std::vector<CProcessImage>& globalUnits)
{
    CMarkup xml;
    if (!LoadFile(xml, path))
        return -1;
    if (!xml.FindElem(L"IDCARD"))
        return 0;
    // Set before the first record is read, so that reading counts towards the limit as well as
    // expansion.
    xml.SetBudget(kTemplateByteLimit);
    // Remembers where this file's sets begin, so a refused file can be undone without touching
    // sets from earlier files.
    const size_t before = sets.size();
    xml.IntoElem();
    CProcessImage::ReadAllProcessInfo(xml, globalUnits);
    // The conditions run in order: read a template, check that reading stayed within the budget,
    // then charge the expansion before ExpandTemplate takes the memory. The same object is read
    // into again on each pass.
    while (ReadSingleTemplate(xml) && !xml.BudgetSpent() && xml.Charge(ExpansionWeight())) {
        std::vector<CIDCardTemplate> set;
        ExpandTemplate(set);
        sets.push_back(std::move(set));
    }
    xml.OutOfElem();
    // The loop also ends when no template is left, so the budget tells a normal end from a
    // refusal. With 4 sets before the call and 2 added, a refusal cuts back to 4; globalUnits
    // keeps what was read.
    if (xml.BudgetSpent()) {
        sets.erase(sets.begin() + static_cast<std::ptrdiff_t>(before), sets.end());
        return -1;
    }
    return 0;
}

int CIDCardTemplate::LoadSingleTemplate(const CStdStringW& path)
{
    CMarkup xml;
    // A missing root counts as a failure here, whereas ReadIDCardTemplate returns 0 for it.
    if (!LoadFile(xml, path) || !xml.FindElem(L"IDCARD"))
        return 1;
    xml.SetBudget(kTemplateByteLimit);
    xml.IntoElem();
    int found = ReadSingleTemplate(xml);
    xml.OutOfElem();
    // The expansion is charged although nothing is expanded here, because ReadIDCardTemplates
    // expands the object right after a 0. On 1 the object may hold a partly read template.
    return found && !xml.BudgetSpent() && xml.Charge(ExpansionWeight()) ? 0 : 1;
}

int CIDCardTemplate::ReadIDCardTemplates(const CStdStringW& path, std::vector<std::vector<CIDCardTemplate>>& sets,
                                         std::vector<CProcessImage>& globalUnits, int single)
{
    if (single != 0) {
        // A single file is taken by the path as given, so it needs no engine directory and
        // globalUnits is left alone.
        m_vecTemplatePath.push_back(path);
    } else {
        const int code = ReadListFile(path, [&](CMarkup& xml) {
            CProcessImage::ReadAllProcessInfo(xml, globalUnits);
            ReadTemplatePaths(xml, m_vecTemplatePath, true);
        });
        if (code != 0)
            return code;
    }
    for (const CStdStringW& file : m_vecTemplatePath) {
        // Each file gets its own object, so nothing read from one file reaches the next. When a
        // file fails, the sets of the files before it stay in the vector.
        CIDCardTemplate fresh;
        if (fresh.LoadSingleTemplate(file) != 0)
            return 1;
        std::vector<CIDCardTemplate> set;
        fresh.ExpandTemplate(set);
        sets.push_back(std::move(set));
    }
    return 0;
}

int CIDCardTemplate::GetOutputResultIndex(const CStdStringW& name) const
{
    for (size_t i = 0; i < vecOutPutResult.size(); ++i)
        if (vecOutPutResult[i].cellName == name)
            return static_cast<int>(i);
    return -1;
}

// The search stops at the first match, and the three positions are written only then; on 0 they
// keep the caller's values.
int CIDCardTemplate::GetLayerIndex(int unitIndex, int& region, int& line, int& unit) const
{
    for (size_t r = 0; r < vecRegion.size(); ++r)
        for (size_t l = 0; l < vecRegion[r].vecLine.size(); ++l) {
            const std::vector<CRecogUnit>& units = vecRegion[r].vecLine[l].vecRecogUnit;
            for (size_t u = 0; u < units.size(); ++u)
                if (units[u].nIndex == unitIndex) {
                    region = static_cast<int>(r);
                    line = static_cast<int>(l);
                    unit = static_cast<int>(u);
                    return 1;
                }
        }
    return 0;
}

int CIDCardTemplate::SaveSingleTemplate(CMarkup&)
{
    return 1;
}

CStdStringW CIDCardTemplate::TemplateFileForMainId(const CStdStringW& directory, int mainId)
{
    // The directory must end with a separator here too: "dir/" and 13 give "dir/13.xml".
    return CStdStringW(directory + std::to_wstring(mainId) + L".xml");
}

int SaveIDCardTemplate(const CStdStringW&, std::vector<CIDCardTemplate>&)
{
    return 1;
}
