// The orders, direction codes and angle units of the card finders, with the one conversion of each kind.
//
// Corners: every list of four corners that the finders store or hand out runs top-left, top-right, bottom-left,
// bottom-right (CornerIndex). The ID-number side check writes its corner form clockwise (top-left, top-right,
// bottom-right, bottom-left), the order its caller reads; ClockwiseToCornerOrder converts where the two meet.
//
// Side lines: an outline (FOUR_LIINES) holds left, right, top, bottom (SideIndex). The frame-line detector's
// four-edge searches hand out their lists as left, top, right, bottom; DetectorToSideOrder converts.
//
// Direction codes of the corner searches (CornerDirection): the Rotate option that turns the card upright, so
// 0 upright, 1 the card's top towards the image's left edge (a quarter turn clockwise rights it), 2 upside down,
// 3 its top towards the image's right edge. The auto-crop family runs 0 undecided, 1 upright, 2 top towards the
// right, 3 upside down, 4 top towards the left; the cloud cropper's family is the corner family with 1 and 3
// exchanged. ReorderByDirection gives the card's own top-left, top-right, bottom-left, bottom-right from the
// stored corners.
//
// Angles: line angles keep their detector's range (RNFA 1..180 with 90 vertical; after the real-time search's
// ResetLinePoint the deviation from the axis, 0..90). The region validity test reports its text angle in degrees;
// the ID-number side check reports skew in radians, positive when the text rises to the right. Between
// subsystems angles travel in radians: DegreesToRadians converts the region test's value.
#pragma once

#include "image/ImageTypes.h"

#include <array>

namespace cardcrop {

enum CornerIndex { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };
enum SideIndex { kSideLeft = 0, kSideRight = 1, kSideTop = 2, kSideBottom = 3 };
// Positions in the detector's four-edge lists.
enum DetectorSide { kDetLeft = 0, kDetTop = 1, kDetRight = 2, kDetBottom = 3 };

enum CornerDirection { kDirUpright = 0, kDirTopLeft = 1, kDirUpsideDown = 2, kDirTopRight = 3 };

using Corners4 = std::array<tagPOINT, 4>;

// Corners clockwise from the top-left (TL, TR, BR, BL) into the stored order (TL, TR, BL, BR), and back.
inline Corners4 ClockwiseToCornerOrder(const Corners4& c)
{
    return {c[0], c[1], c[3], c[2]};
}
inline Corners4 CornerOrderToClockwise(const Corners4& c)
{
    return {c[kTopLeft], c[kTopRight], c[kBottomRight], c[kBottomLeft]};
}

// The detector's list index (L, T, R, B) of an outline side (L, R, T, B).
inline int DetectorToSideOrder(int detectorIndex)
{
    static constexpr int kMap[4] = {kSideLeft, kSideTop, kSideRight, kSideBottom};
    return (detectorIndex >= 0 && detectorIndex < 4) ? kMap[detectorIndex] : -1;
}
inline int SideToDetectorOrder(int sideIndex)
{
    static constexpr int kMap[4] = {kDetLeft, kDetRight, kDetTop, kDetBottom};
    return (sideIndex >= 0 && sideIndex < 4) ? kMap[sideIndex] : -1;
}

// The card's own TL, TR, BL, BR among the stored corners for a direction code; the stored corners themselves for
// any other code.
inline Corners4 ReorderByDirection(const Corners4& c, int direction)
{
    switch (direction) {
    case kDirTopLeft:
        return {c[kBottomLeft], c[kTopLeft], c[kBottomRight], c[kTopRight]};
    case kDirUpsideDown:
        return {c[kBottomRight], c[kBottomLeft], c[kTopRight], c[kTopLeft]};
    case kDirTopRight:
        return {c[kTopRight], c[kBottomRight], c[kTopLeft], c[kBottomLeft]};
    default:
        return c;
    }
}

// Auto-crop direction (0 undecided .. 4) to the corner family; -1 for undecided or unknown codes.
inline int AutoCropToCornerDirection(int autoCrop)
{
    switch (autoCrop) {
    case 1:
        return kDirUpright;
    case 2:
        return kDirTopRight;
    case 3:
        return kDirUpsideDown;
    case 4:
        return kDirTopLeft;
    default:
        return -1;
    }
}
inline int CornerToAutoCropDirection(int direction)
{
    switch (direction) {
    case kDirUpright:
        return 1;
    case kDirTopRight:
        return 2;
    case kDirUpsideDown:
        return 3;
    case kDirTopLeft:
        return 4;
    default:
        return 0;
    }
}

// The cloud cropper's family exchanges 1 and 3; the conversion is its own inverse.
inline int CloudToCornerDirection(int cloud)
{
    return cloud == 1 ? 3 : cloud == 3 ? 1 : cloud;
}

constexpr double kPi = 3.141592653589793;
inline double DegreesToRadians(double degrees)
{
    return degrees * kPi / 180.0;
}

} // namespace cardcrop
