// CHoughCircle: the circle Hough transform that finds the round emblem of the Thai identity card in an edge map.
#pragma once

#include "image/ImageTypes.h"

namespace libIDCardQuelby {

class CHoughCircle
{
public:
    // The strongest circle through the pixels of value 0 of a width x height 8-bit picture, radii from the smaller
    // of radiusA and radiusB up to (not including) the larger, steps + 1 angles round each pixel. 1 with the centre,
    // radius and vote count of the first counter (radii upward, then rows, then columns) that beats every one
    // before it; 0 with the outputs untouched when no counter got a vote or the arguments are unusable.
    int detect(unsigned char** rows, int width, int height, int radiusA, int radiusB, int steps, tagPOINT& centre,
               int& radius, int& votes);
};

} // namespace libIDCardQuelby
