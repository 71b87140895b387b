/*
 * Keeps a main id with an owned array of sub ids. The array is non-null exactly when the count is
 * above 0, and the index checks rely on that.
 */
#include "classify/ID.h"

#include <algorithm>

namespace libIDCardQuelby {

CID::CID(int mainId, const int* subIds, int count) : m_nMainID(mainId)
{
    if (count > 0 && subIds) {
        m_pSubIDs = std::make_unique<int32_t[]>(static_cast<size_t>(count));
        std::copy(subIds, subIds + count, m_pSubIDs.get());
        m_nCount = count;
    }
}

CID::CID(const CID& other) : CID(other.m_nMainID, other.m_pSubIDs.get(), other.m_nCount) {}

CID& CID::operator=(const CID& other)
{
    if (this != &other) {
        // The copy is made first, so a failed allocation leaves this object unchanged; the move
        // that follows cannot throw.
        CID copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CID::CID(CID&& other) noexcept
    : m_nMainID(other.m_nMainID), m_pSubIDs(std::move(other.m_pSubIDs)), m_nCount(other.m_nCount)
{
    // The move has emptied the source's array, so its count must follow or GetSubID would index a
    // null pointer.
    other.m_nCount = 0;
}

CID& CID::operator=(CID&& other) noexcept
{
    if (this != &other) {
        m_nMainID = other.m_nMainID;
        m_pSubIDs = std::move(other.m_pSubIDs);
        m_nCount = other.m_nCount;
        other.m_nCount = 0;
    }
    return *this;
}

int CID::GetSubID(int index, int fallback) const
{
    return (index >= 0 && index < m_nCount) ? m_pSubIDs[static_cast<size_t>(index)] : fallback;
}

bool CID::SetSubID(int index, int subId)
{
    if (index < 0 || index >= m_nCount)
        return false;
    m_pSubIDs[static_cast<size_t>(index)] = subId;
    return true;
}

} // namespace libIDCardQuelby
