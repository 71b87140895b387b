// CID: a requested or recognised document type: the main type id and the sub type ids that go with it. A sub type
// id of 0 accepts any sub-template of the main id; readers treat a count of 0 as the first sub-template (sub id 1).
// Copies are deep: each CID owns its own array of sub ids.
#pragma once

#include <cstdint>
#include <memory>

namespace libIDCardQuelby {

class CID
{
public:
    // Main id 0 and no sub ids.
    CID() = default;
    // Takes the main id and, when count is above 0, a copy of count ids from subIds; with a count of 0 or below,
    // or no array, it holds no sub ids and a count of 0.
    CID(int mainId, const int* subIds, int count);
    CID(const CID& other);
    CID& operator=(const CID& other);
    // A moved-from CID keeps its main id and holds no sub ids.
    CID(CID&& other) noexcept;
    CID& operator=(CID&& other) noexcept;
    ~CID() = default;

    int GetMainID() const { return m_nMainID; }
    void SetMainID(int mainId) { m_nMainID = mainId; }
    int GetCount() const { return m_nCount; }
    // The sub id array (null when the count is 0), for callers that take an array and its count.
    int32_t* GetSubIDs() { return m_pSubIDs.get(); }
    const int32_t* GetSubIDs() const { return m_pSubIDs.get(); }
    // Sub id at index; fallback when index is outside the array.
    int GetSubID(int index, int fallback = -1) const;
    // Replaces the sub id at index; false (nothing changes) when index is outside the array.
    bool SetSubID(int index, int subId);

private:
    int32_t m_nMainID = 0;
    std::unique_ptr<int32_t[]> m_pSubIDs;
    int32_t m_nCount = 0;
};

} // namespace libIDCardQuelby
