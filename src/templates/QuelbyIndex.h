// Which engine read a character of a recognition setting; a vector of these runs parallel to its character boxes.
#pragma once

#include <cstdint>

namespace libIDCardQuelby {

struct QUELBYINDEX
{
    int32_t nQuelbyIndex = -1; // into the setting's engine list vecQuelby
    int32_t nRatioIndex = -1;  // into that engine's vecCharRatio
    int32_t nConfidence = -1;  // 0 to 100
};

} // namespace libIDCardQuelby
