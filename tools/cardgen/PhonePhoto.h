// Phone photos of documents with their true corners, for the still-photo corner searches' measure: upright
// document canvases (our card and passport renders, or photos of real documents taken whole) laid on a desk, a
// wooden or dark table, a cloth or a hand, seen by a camera at up to 35 degrees of perspective and turned by up to
// 30 degrees or by quarter and half turns, one or two per photo, under shadows and glare, blurred, noisy and
// JPEG-coded. Some photos hold no document, for the false finds.
#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace cardgen {

// One upright document to lay: its BGR canvas and a name for the truth.
struct PhoneDocument
{
    cv::Mat canvas;
    std::string kind;
};

// A document in the photo: its own top-left, top-right, bottom-left and bottom-right corners (as the document
// reads, whatever way it lies) in photo pixels, and its turn as laid (degrees anticlockwise, quarter turns
// included).
struct PhoneTruth
{
    std::string kind;
    std::array<cv::Point2d, 4> corners;
    double turnDegrees = 0.0;
    double perspectiveDegrees = 0.0;
};

struct PhonePhoto
{
    cv::Mat bgr;
    std::string scene; // desk, wood, dark, cloth, hand
    std::vector<PhoneTruth> docs;
};

// The ranges a photo is drawn from.
struct PhoneRanges
{
    cv::Size photo{1600, 1200};
    double maxPerspectiveDegrees = 35.0;
    double maxTurnDegrees = 30.0;
    double minTurnDegrees = 0.0;   // above 0: every document leans by at least this much, either way
    double quarterTurnShare = 0.2; // photos whose documents also lie a quarter or half turn round
    double pairShare = 0.15;       // photos of two documents side by side
    double emptyShare = 0.05;      // photos without a document
};

// Draws one photo from rng over the given documents (at least one).
PhonePhoto MakePhonePhoto(const std::vector<PhoneDocument>& documents, const PhoneRanges& ranges, std::mt19937& rng);

// Our own documents' canvases for the set: identity card fronts and backs, passport pages, licences, business
// cards, drawn from seed.
std::vector<PhoneDocument> RenderedDocuments(uint32_t seed, int count);

// The photos (.jpg, .png) of a folder as documents, in name order, each named by its file; small photos are enlarged
// so that their longer side is 900 px and their print survives the camera.
std::vector<PhoneDocument> FolderDocuments(const std::string& dir);

// Rows of DIR/truth.tsv for a photo file: "file TAB field TAB value", fields "scene", and per document n (from 1)
// "docN.kind", "docN.corners" (x1 y1 x2 y2 x3 y3 x4 y4: top-left, top-right, bottom-left, bottom-right of the
// document as it reads), "docN.turn", "docN.perspective".
std::string PhoneTruthRows(const std::string& file, const PhonePhoto& photo);

} // namespace cardgen
