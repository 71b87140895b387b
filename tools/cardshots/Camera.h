// A phone photographing a card: a desk, cloth, paper or hand behind it, the card tilted in front of a pinhole lens
// and turned in its plane, then light (uneven, vignetting, colour cast), focus and motion blur, sensor noise.
#pragma once

#include "Document.h"

#include <opencv2/core.hpp>

namespace cardshots {

struct Photo
{
    cv::Mat bgr;
    int jpegQuality = 90;
    cv::Point2f corners[4]; // the card's corners in the photo: TL, TR, BL, BR
};

// Photographs a document of sizeMm (an ID-1 card unless said); a licence kept in its folder may lie on the open
// folder.
Photo TakePhoto(Rng& rng, const DrawSide& draw, cv::Size2d sizeMm = {kCardWidthMm, kCardHeightMm}, bool folder = false);

} // namespace cardshots
