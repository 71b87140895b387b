/*
 * Keeps one optional engine object and one status number per sub type and routes load, release and
 * recognition calls to them. Load builds the dictionary path, creates the engine and runs its
 * Init; status 0 is what then opens the way for RecogChar, which hands the region's rows to that
 * engine. Release and ReleaseAll take ready engines down again, and a sub type must be loaded anew
 * before it reads another character. The stub sub type has a status but no engine object, so each
 * method branches off for it.
 */
#include "engine/GeneralRecog.h"

#include <cstring>
#include <string>

namespace libIDCardQuelby {

namespace {

// The engine object of a sub type, bound to its dictionary path; null for sub types without an engine.
std::unique_ptr<CGrayChar> MakeEngine(int subType, const char* path)
{
    // The cases must match those of DictionaryName: Load calls Init on the new object without a
    // null test, relying on every sub type with a file name having an engine here.
    switch (subType) {
    case 6:
        return std::make_unique<CGrayPassport>(path);
    case 7:
        return std::make_unique<CGrayGeneral>(path);
    case 9:
        return std::make_unique<CGrayDP>(path);
    case 10:
        return std::make_unique<CGrayLP>(path);
    case 11:
        return std::make_unique<CGrayNumChar>(path);
    case 12:
        return std::make_unique<CGrayGeneralBC>(path);
    case 13:
        return std::make_unique<CGrayXingkai>(path);
    case 14:
        return std::make_unique<CGrayVLProvince>(path);
    case 15:
        return std::make_unique<CGrayVLDigitCapitals>(path);
    case 16:
        return std::make_unique<CGrayBCCompany>(path);
    case 17:
        return std::make_unique<CGrayVL>(path);
    case 18:
        return std::make_unique<CGraySID>(path);
    case 19:
        return std::make_unique<CGrayBankNumChar>(path);
    case 21:
        return std::make_unique<CGrayJpnBig>(path);
    case 22:
        return std::make_unique<CGrayABT>(path);
    case 23:
        return std::make_unique<CGrayTraditional>(path);
    default:
        return nullptr;
    }
}

} // namespace

CGeneralRecog::CGeneralRecog()
{
    for (int& s : m_nStatus)
        s = -1;
}

CGeneralRecog::~CGeneralRecog()
{
    // Goes by the object, not the status, because a failed Init leaves an engine behind with
    // status 1, which Release would pass over.
    for (int i = 0; i < kSubTypes; ++i) {
        if (m_engines[i]) {
            m_engines[i]->Free();
            m_engines[i].reset();
        }
        m_nStatus[i] = -1;
    }
}

const char* CGeneralRecog::DictionaryName(int subType)
{
    switch (subType) {
    case 6:
        return "DRAVO_pspt.lib";
    case 7:
        return "pntQZPENPDA.lib";
    case 9:
        return "dravo_Driver_License.lib";
    case 10:
        return "DRAVO_LP.lib";
    case 11:
        return "DRAVO_Num_Char.lib";
    case 12:
        return "pntQZPENPDABC.lib";
    case 13:
        return "morvanexingkai.lib";
    case 14:
        return "dravo_vl_province.lib";
    case 15:
        return "dravo_vl_digit_capitals.lib";
    case 16:
        return "BCCompany.lib";
    case 17:
        return "dravo_vl_all.lib";
    case 18:
        return "dravo_sid.lib";
    case 19:
        return "dravo_bank_all.lib";
    case 21:
        return "dravo_JPN_BIG.lib";
    case 22:
        return "dravo_abt.lib";
    case 23:
        return "dravo_traditional.lib";
    default:
        return nullptr;
    }
}

int CGeneralRecog::Load(int subType, const char* directory)
{
    if (subType < 0 || subType >= kSubTypes)
        return 1;
    // A ready engine is kept as it is and the directory is not looked at; reading the file again
    // takes a Release first.
    if (m_nStatus[subType] == 0)
        return 0;
    if (subType == kStubSubType) {
        m_nStatus[subType] = m_grayID.GrayIDInit(directory);
        return m_nStatus[subType];
    }
    const char* name = DictionaryName(subType);
    if (name == nullptr)
        return 1;
    // The object outlives a failed Init, so a later call skips this block and runs Init again on
    // the path the object was built with.
    if (!m_engines[subType]) {
        // No directory, or a path that does not fit the engine's 255-byte field: the load fails.
        const std::string path = directory == nullptr ? std::string() : std::string(directory) + name;
        // 254 characters and the terminating zero just fill the 255-byte field. The null test also
        // guards the line above, since a std::string must not be built from a null pointer.
        if (directory == nullptr || path.size() > 254) {
            m_nStatus[subType] = 1;
            return 1;
        }
        m_engines[subType] = MakeEngine(subType, path.c_str());
    }
    m_nStatus[subType] = m_engines[subType]->Init() == 0 ? 0 : 1;
    return m_nStatus[subType];
}

int CGeneralRecog::Release(int subType)
{
    if (subType < 0 || subType >= kSubTypes || m_nStatus[subType] != 0)
        return 0;
    if (subType == kStubSubType) {
        m_nStatus[subType] = -1;
        return 0;
    }
    if (m_engines[subType]) {
        m_nLastRelease = m_engines[subType]->Free();
        m_engines[subType].reset();
    }
    m_nStatus[subType] = -1;
    return 0;
}

void CGeneralRecog::ReleaseAll()
{
    for (int i = 0; i < kSubTypes; ++i)
        Release(i);
}

int CGeneralRecog::RecogChar(int subType, const OCR_REGION& region, OCR_RESULT& result, int filter)
{
    // Zeroed ahead of the checks so that a refusal leaves no old candidates. The box fields stay
    // zero, as the region's rectangle is not copied into the result.
    std::memset(&result, 0, sizeof(result));
    if (subType < 0 || subType >= kSubTypes || m_nStatus[subType] != 0)
        return 1;
    if (subType == kStubSubType)
        return m_grayID.GrayIDRecogChar(&region, &result, filter);
    tagRECT rect;
    rect.left = region.left;
    rect.top = region.top;
    rect.right = region.right;
    rect.bottom = region.bottom;
    // The engine pointer needs no test here: outside the stub, status 0 is set only after Init
    // succeeded on an existing object, and Release resets both together.
    return m_engines[subType]->RecogChar(region.ppImage, rect, result.wCode, result.wDistance, filter);
}

int CGeneralRecog::Status(int subType) const
{
    return (subType < 0 || subType >= kSubTypes) ? -1 : m_nStatus[subType];
}

CGrayChar* CGeneralRecog::Engine(int subType) const
{
    return (subType < 0 || subType >= kSubTypes) ? nullptr : m_engines[subType].get();
}

} // namespace libIDCardQuelby
