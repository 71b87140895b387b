// Still photos of documents with their truth, for the text-based crop tests, measures and benchmarks: one or two
// documents drawn upright (identity card front and back, a title card, a health card, a driving licence with a
// ruled table and a red seal, a passport data page with its machine-readable zone in OCR-B, a certificate in a
// printed frame, a business card), placed on a desk by a known homography (quarter turns, small tilts, mild
// perspective) in a photo of the requested size, and handed out in 1, 8 or 24 bits.
#pragma once

#include "CardGen.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace cardgen {

enum class StillKind {
    kIDFront,
    kIDBack,
    kIDPair, // front and back side by side
    kTitleCard,
    kHealthCard,
    kLicence,
    kPassport,
    kCertificate,
    kBusinessCard,
};

struct StillOptions
{
    StillKind kind = StillKind::kIDFront;
    cv::Size photo{1600, 1200};
    int bits = 8;                   // 1 (an 8-bit mask, 255 for ink), 8 or 24
    int quarterTurns = 0;           // 0 upright, 1 top to the left, 2 upside down, 3 top to the right
    double angleDegrees = 0.0;      // small turn, anticlockwise on screen
    double tilt = 0.0;              // perspective strength (0.05 is mild)
    double share = 0.6;             // document width over photo width before the turn
    cv::Scalar desk{170, 175, 180}; // the desk's colour (BGR); documents are light paper (about 232)
    uint32_t seed = 1;
};

// One document in the photo: corners in the document's own order (its top-left, top-right, bottom-left,
// bottom-right), their bounding box, the auto-crop direction code (1 upright, 2 top to the right, 3 upside down,
// 4 top to the left) and the skew in radians (positive when the text rises to the right).
struct StillTruth
{
    std::array<cv::Point2d, 4> corners;
    cv::Rect box;
    int direction = 1;
    double skew = 0.0;
    bool front = true;
};

struct StillPhoto
{
    cv::Mat image;  // CV_8UC1 for 1 and 8 bits, CV_8UC3 (BGR) for 24
    cv::Mat colour; // the BGR photo before the bit depth was chosen
    std::vector<StillTruth> docs;
};

// The upright BGR canvas of one document and its size.
cv::Mat RenderStillDocument(StillKind kind, uint32_t seed, bool back = false);
StillPhoto MakeStillPhoto(const StillOptions& options);
// The auto-crop document type of a kind (0 ID card, 1 title card, 2 health card, 3 driving licence, 5 passport,
// 6 certificate), -1 for the business card (photo-side crop).
int AutoCropType(StillKind kind);

} // namespace cardgen
