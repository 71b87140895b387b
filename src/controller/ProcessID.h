// The request record of the engine: a main type id with its sub type ids. The classifier subsystem owns CID; until
// it is part of the build the engine carries a record of the same shape.
#pragma once

#if __has_include("classify/ID.h")
#include "classify/ID.h"
#else
#include <cstdint>
#include <memory>

namespace libIDCardQuelby {

class CID
{
public:
    CID() = default;
    // Keeps a copy of count sub ids when count > 0 and subIds is not null; otherwise no sub ids and count 0.
    CID(int mainId, const int* subIds, int count) : m_nMainID(mainId)
    {
        if (count > 0 && subIds != nullptr) {
            m_pSubIDs.reset(new int32_t[static_cast<size_t>(count)]);
            for (int i = 0; i < count; ++i)
                m_pSubIDs[static_cast<size_t>(i)] = subIds[i];
            m_nCount = count;
        }
    }
    CID(const CID& other) : CID(other.m_nMainID, other.m_pSubIDs.get(), other.m_nCount) {}
    CID& operator=(const CID& other)
    {
        if (this != &other) {
            CID copy(other);
            m_nMainID = copy.m_nMainID;
            m_pSubIDs = std::move(copy.m_pSubIDs);
            m_nCount = copy.m_nCount;
        }
        return *this;
    }
    CID(CID&&) noexcept = default;
    CID& operator=(CID&&) noexcept = default;

    int GetMainID() const { return m_nMainID; }
    int GetCount() const { return m_nCount; }
    const int32_t* GetSubIDs() const { return m_pSubIDs.get(); }
    int GetSubID(int index, int fallback = -1) const
    {
        return index >= 0 && index < m_nCount ? m_pSubIDs[static_cast<size_t>(index)] : fallback;
    }

private:
    int32_t m_nMainID = 0;
    std::unique_ptr<int32_t[]> m_pSubIDs;
    int32_t m_nCount = 0;
};

} // namespace libIDCardQuelby
#endif

using libIDCardQuelby::CID;
