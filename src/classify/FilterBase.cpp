/*
 * Holds what the filters share: a process-wide map from type id to factory, the merging of matched
 * templates into an ordered output list, and the reading of a single character box. Registrars
 * enter their factory for as long as they live, and CreateFilterOfType looks it up to build a
 * filter.
 */
#include "classify/FilterBase.h"

#include "classify/Tool.h"
#include "base/CommanfuncIDCard.h"

#include <algorithm>
#include <map>

namespace {

std::map<int, FilterFactory>& Registry()
{
    // Built on first use, because registrars are namespace-scope objects of other source files and
    // the order in which those are initialised is not fixed.
    static std::map<int, FilterFactory> registry;
    return registry;
}

bool Contains(const std::vector<CTemplate*>& list, const CTemplate* t)
{
    return std::find(list.begin(), list.end(), t) != list.end();
}

} // namespace

void CFilterBase::GetValidTemplates(std::vector<CTemplate*>& out) const
{
    out.insert(out.end(), m_vecValidTpls.begin(), m_vecValidTpls.end());
}

void CFilterBase::SortOutputTpls(const std::vector<CTemplate*>& all, const std::vector<CTemplate*>& matched,
                                 const std::vector<CTemplate*>& others)
{
    if (all.empty())
        return;
    if (matched.empty()) {
        m_vecValidTpls.insert(m_vecValidTpls.end(), all.begin(), all.end());
        return;
    }
    if (others.empty()) {
        m_vecValidTpls.insert(m_vecValidTpls.end(), matched.begin(), matched.end());
        return;
    }
    size_t next = 0;
    // For all = A B C D, matched = D A and others = B the result is D B A: A's place takes D, B
    // stays, C drops out and D's place takes A.
    for (CTemplate* t : all) {
        if (Contains(others, t))
            m_vecValidTpls.push_back(t);
        else if (Contains(matched, t) && next < matched.size())
            m_vecValidTpls.push_back(matched[next++]);
    }
}

int CFilterBase::ReadBox(CRawImage& read, tagRECT box, int width, int height, OCR_RESULT& result) const
{
    if (read.IsEmpty() || !ClipToImage(box, width, height))
        return 1;
    OCR_REGION request;
    request.left = box.left;
    request.top = box.top;
    request.right = box.right;
    request.bottom = box.bottom;
    request.ppImage = read.Rows();
    request.nBitCount = read.m_nBitCount;
    request.nWidth = width;
    request.nHeight = height;
    result = {};
    return m_pOcr->RecogOneChar(request, result);
}

CFilterRegistrar::CFilterRegistrar(int typeId, FilterFactory factory)
    : m_nTypeId(typeId),
      m_bAccepted((typeId == 0x1 || typeId == 0x2 || typeId == 0x4 || typeId == 0x8) && factory != nullptr)
{
    if (m_bAccepted) {
        // Registrars of the same type must end in reverse order of construction, since each puts
        // back the factory it found.
        m_previous = Registry()[typeId];
        Registry()[typeId] = factory;
    }
}

CFilterRegistrar::~CFilterRegistrar()
{
    if (m_bAccepted)
        Registry()[m_nTypeId] = m_previous;
}

std::unique_ptr<CFilterBase> CreateFilterOfType(int typeId)
{
    auto it = Registry().find(typeId);
    // A null entry stays behind once the sole registrar of a type has gone.
    if (it == Registry().end() || it->second == nullptr)
        return nullptr;
    return it->second();
}

bool CFilterBase::ReadTypeAndOrder(CMarkup& xml, int32_t& order)
{
    const CStdStringW type = xml.GetAttrib(L"TypeID");
    const CStdStringW text = xml.GetAttrib(L"Order");
    if (type.empty() || text.empty())
        return false;
    m_nTypeID = CTool::str16ToInt(type);
    order = CCommanfuncIDCard::Wtoi(text.c_str());
    return true;
}
