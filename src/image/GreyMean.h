// Mean grey levels of an 8-bit image given by its rows: of a block, and of a run of one row. The preprocessing
// units and the image measures of field location take their means from here. Sums are 64-bit.
#pragma once

#include <cstdint>

namespace greymean {

// Mean of the w x h block at (x, y), as float(sum) / float(w x h); nothing written for no rows or an empty block.
// The caller keeps the block inside the image.
inline void Block(unsigned char* const* rows, int x, int y, int w, int h, float& mean)
{
    if (rows == nullptr || w <= 0 || h <= 0)
        return;
    int64_t sum = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            sum += rows[j][i];
    mean = static_cast<float>(sum) / static_cast<float>(static_cast<int64_t>(w) * h);
}

// Mean of row y from x0 to x1 inclusive, in double precision and then stored as a float; nothing written for no
// rows or when x0 >= x1.
inline void Run(unsigned char* const* rows, int y, int x0, int x1, float& mean)
{
    if (rows == nullptr || x0 >= x1)
        return;
    int64_t sum = 0;
    for (int x = x0; x <= x1; ++x)
        sum += rows[y][x];
    mean = static_cast<float>(static_cast<double>(sum) / (x1 - x0 + 1));
}

} // namespace greymean
