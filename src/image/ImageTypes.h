// Plain geometry records shared by every subsystem, a rectangle's width and height, and the one helper that clips
// a rectangle to an image.
#pragma once

#include <algorithm>
#include <cstdint>

// Rectangle in pixels; right and bottom are exclusive.
struct tagRECT
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct tagPOINT
{
    int32_t x = 0;
    int32_t y = 0;
};

struct tagSIZE
{
    int32_t cx = 0;
    int32_t cy = 0;
};

struct tagDPOINT
{
    double x = 0.0;
    double y = 0.0;
};

// Width and height of a rectangle; right and bottom are exclusive.
inline int Width(const tagRECT& r)
{
    return r.right - r.left;
}

inline int Height(const tagRECT& r)
{
    return r.bottom - r.top;
}

// Clip r to the image; returns false when nothing of it is left.
inline bool ClipToImage(tagRECT& r, int width, int height)
{
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
    return r.left < r.right && r.top < r.bottom;
}

// Light types under which a picture can be taken. The fixed underlying type lets any 32-bit value read from a
// template be held as read.
enum LIGHTTYPE : int32_t {
    LIGHT_WHITE = 1,
    LIGHT_INFRARED = 2,
    LIGHT_ULTRAVIOLET = 4,
};
