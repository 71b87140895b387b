// LIINE_INFO: one straight line of the card frame-line search. Every record starts zero-filled; fields a producer
// does not set stay 0. nAngle is in whole degrees, directed 0..359 counter-clockwise with the y axis up from the
// LSD and Edge Drawing paths, 1..180 (90 vertical, a level line 180) from the RNFA path. nType: 1 horizontal,
// 2 vertical, 0 not classified.
#pragma once

#include "image/ImageTypes.h"

#include <cstdint>

struct LIINE_INFO
{
    tagPOINT ptStart;
    tagPOINT ptEnd;
    int32_t nAngle = 0;
    int32_t nLength = 0;
    int32_t nAux1 = 0;
    int32_t nAux2 = 0;
    int32_t nType = 0;
};
