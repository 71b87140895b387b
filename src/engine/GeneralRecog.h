// CGeneralRecog: the registry of per-model character engines, one per sub type of main type 1, each loaded from its
// own dictionary file in the engine directory.
#pragma once

#include "engine/GrayChar.h"
#include "engine/QuelbyTypes.h"

#include <memory>

namespace libIDCardQuelby {

// Stub engine of sub type 8: it never loads.
class CGrayID
{
public:
    virtual ~CGrayID() = default;
    int GrayIDInit(const char* /*path*/) { return 1; }
    int GrayIDRecogChar(const OCR_REGION* /*region*/, OCR_RESULT* /*result*/, int /*filter*/) { return 0; }
    int GrayIDFree() { return 0; }
};

class CGeneralRecog
{
public:
    // Sub types 0 .. 23; those without an engine never load. 23 reads traditional characters (Big5 level 1),
    // which no engine of 6 .. 22 holds.
    static constexpr int kSubTypes = 24;
    static constexpr int kStubSubType = 8;

    CGeneralRecog();
    virtual ~CGeneralRecog();
    CGeneralRecog(const CGeneralRecog&) = delete;
    CGeneralRecog& operator=(const CGeneralRecog&) = delete;

    // Dictionary file name of a sub type; null when it has no file.
    static const char* DictionaryName(int subType);

    // Loads the engine of a sub type from the directory (ending with the separator): its status after the call,
    // 0 ready, 1 failed.
    int Load(int subType, const char* directory);
    // Releases a ready engine (status back to -1, object destroyed); other states are left alone. Answers 0.
    int Release(int subType);
    // Releases sub types 0 .. 23 in order.
    void ReleaseAll();
    // Reads one character of the region's rectangle (already inside the image, 8-bit rows) with the sub type's
    // engine and the filter. The result is zeroed first; 1 when the sub type is not ready or the engine refused.
    int RecogChar(int subType, const OCR_REGION& region, OCR_RESULT& result, int filter);

    // Status of a sub type: -1 not loaded, 0 ready, 1 last load failed (-1 for numbers outside 0 .. 23).
    int Status(int subType) const;
    // The engine object of a sub type (null when none), for tests.
    CGrayChar* Engine(int subType) const;
    int LastReleaseResult() const { return m_nLastRelease; }

private:
    int m_nStatus[kSubTypes];
    std::unique_ptr<CGrayChar> m_engines[kSubTypes];
    CGrayID m_grayID;
    int m_nLastRelease = 0;
};

} // namespace libIDCardQuelby
