// LIINE_INFO: one straight line of the card frame-line detector.
#pragma once

#include <cstdint>

struct LIINE_INFO
{
    int32_t x1 = 0; // start point
    int32_t y1 = 0;
    int32_t x2 = 0; // end point
    int32_t y2 = 0;
    // Whole degrees: 0 .. 359 counter-clockwise with the y axis up (LSD and Edge Drawing paths), or 1 .. 180 with
    // 90 vertical and a level line 180 (RNFA path).
    int32_t angle = 0;
    int32_t length = 0;
    int32_t aux1 = 0; // left 0 by the detectors
    int32_t aux2 = 0;
    int32_t type = 0; // 1 horizontal, 2 vertical, 0 not classified
};
