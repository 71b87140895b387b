// CPostProcess: the result post-processor held by the engine object. The engine type and the language come first;
// the controller sets them before each post-processing run.
#pragma once

#include <cstdint>

class CPostProcess
{
public:
    int32_t m_nEngineType = 0;
    int32_t m_nLanguage = 0;

    // Releases the field dictionaries loaded on first use; this post-processor loads none, so nothing is released.
    void FreeDicData() {}
};
