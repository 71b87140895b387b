// The service's recogniser on the engine's own dictionaries, read from the engine directory the build assembles.
#pragma once

#include "ipservice/IPRecog.h"

#include <filesystem>
#include <string>

namespace testdata {

// Points the recogniser at the build's engine directory; false when the build made none there (callers skip).
inline bool UseBuildDictionaries()
{
    const std::string dir = std::string(IDCARD_BINARY_DIR) + "/engine/";
    if (!std::filesystem::exists(dir + "dravo_sid.lib"))
        return false;
    CIPRecog::m_pEngine = &CIPRecog::kQuelbyEntries;
    CIPRecog::m_bInit = false;
    const std::wstring wide(dir.begin(), dir.end());
    return CIPRecog::SetEngineDirectory(wide.c_str()) == 0;
}

} // namespace testdata
