// Frames for the straight-border detection tests and benchmark: generated cards on 1920 x 1080 frames (a 1200 x 750
// card at u = 1), licences on portrait frames for the quarter turns, service cards lying on their side (the military
// card standing from near the top to the frame's foot, the portrait police card lying landscape), frame-filling
// passport pages drawn with their machine-readable zone, and turned inputs with black fill. Each frame carries its
// true corners (TL, TR, BL, BR) and direction code. Also the small records the step tests build by hand: line
// segments, text lines and a cropper set up as a detection leaves it.
#pragma once

#include "CardGen.h"
#include "cardcrop/AutoCrop.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

namespace straighttest {

// A detected line from (x1, y1) to (x2, y2) with its length and angle field.
inline LIINE_INFO Seg(int x1, int y1, int x2, int y2, int angle = 0)
{
    LIINE_INFO l;
    l.ptStart = {x1, y1};
    l.ptEnd = {x2, y2};
    l.nAngle = angle;
    l.nLength = static_cast<int>(std::hypot(x2 - x1, y2 - y1));
    return l;
}

// A text line of `boxes` equal character boxes across rect.
inline TextLineInfo TextLine(tagRECT rect, int boxes)
{
    TextLineInfo line;
    line.rect = rect;
    const int w = std::max(1, (rect.right - rect.left) / std::max(boxes, 1));
    for (int k = 0; k < boxes; ++k)
        line.chars.push_back(tagRECT{rect.left + k * w, rect.top, rect.left + k * w + w - 1, rect.bottom});
    return line;
}

// A cropper as a detection on a W x H work image of an input srcW pixels wide (W by default) at scale 1 leaves it.
inline CAutoCrop WorkCrop(int W, int H, int srcW = -1)
{
    CAutoCrop crop;
    crop.m_nImgWidth = W;
    crop.m_nImgHeight = H;
    crop.m_nProdSrcWidth = srcW < 0 ? W : srcW;
    crop.m_fProdScale = 1.0f;
    return crop;
}

struct FrameCase
{
    const char* name;
    cardgen::CardKind kind = cardgen::CardKind::kIDFront;
    cv::Size frame{1920, 1080};
    double cardWidth = 1200; // card width in pixels before the turn
    double angleDegrees = 0;
    double tilt = 0;
    int quarterTurns = 0;
    cv::Point2d shift{0, 0}; // of the card centre
    double lighting = 0;
    int background = 0; // added to the textured background's grey (negative: darker)
    bool plain = false; // a flat background without stray edges
    uint32_t seed = 1;
};

struct TruthFrame
{
    cv::Mat grey;
    std::array<cv::Point2d, 4> corners; // TL, TR, BL, BR
    int direction = 0;
};

inline TruthFrame MakeCardFrame(const FrameCase& c)
{
    cardgen::CardOptions options;
    options.kind = c.kind;
    options.seed = c.seed;
    const cardgen::Card card = cardgen::RenderCard(options);
    cardgen::Placement p;
    p.frame = c.frame;
    p.cardWidthShare = c.cardWidth / c.frame.width;
    p.angleDegrees = c.angleDegrees;
    p.tilt = c.tilt;
    p.quarterTurns = c.quarterTurns;
    p.centreShift = c.shift;
    cardgen::Degrade d;
    d.noiseSigma = 2.0;
    d.blurSigma = 0.8;
    d.lighting = c.lighting;
    d.strayEdges = c.plain ? 0 : 3;
    d.texture = !c.plain;
    std::mt19937 rng(c.seed);
    cardgen::Frame f = cardgen::MakeFrame(card, p, d, rng);
    TruthFrame t;
    t.grey = f.grey;
    if (c.background != 0) {
        // Shift the background only: the card keeps its own shades.
        cv::Mat mask(f.grey.size(), CV_8UC1, cv::Scalar(255));
        std::vector<cv::Point> quad;
        for (int k : {0, 1, 3, 2})
            quad.emplace_back(static_cast<int>(std::lround(f.truth.corners[static_cast<size_t>(k)].x)),
                              static_cast<int>(std::lround(f.truth.corners[static_cast<size_t>(k)].y)));
        cv::fillConvexPoly(mask, quad, cv::Scalar(0));
        cv::Mat shifted;
        f.grey.convertTo(shifted, -1, 1.0, c.background);
        shifted.copyTo(t.grey, mask);
    }
    t.corners = f.truth.corners;
    t.direction = f.truth.direction;
    return t;
}

// A passport data page filling the frame: the page (light) reaches the image's left and top edges and ends near
// (1860, 1030) on a dark background, with two 44-character zone lines near its foot and a few text rows above.
// The seed moves the page's edges and the zone by a few pixels and draws the noise; upside down the whole frame is
// turned a half turn.
inline TruthFrame MakePassportFrame(bool upsideDown, uint32_t seed = 1)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> shift(-20, 20);
    cv::Mat grey(1080, 1920, CV_8UC1, cv::Scalar(60));
    const int right = 1860 + shift(rng), bottom = 1030 + shift(rng) / 2;
    const cv::Point zone(160 + shift(rng), 860 + shift(rng) / 2);
    grey(cv::Rect(0, 0, right, bottom)).setTo(235);
    const std::string font = cardgen::DigitFont().empty() ? cardgen::LatinFont() : cardgen::DigitFont();
    cardgen::DrawText(grey, U"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", font, 30, zone, 20);
    cardgen::DrawText(grey, U"L898902C36UTO7408122F1204159ZE184226B<<<<<10", font, 30, zone + cv::Point(0, 70), 20);
    const std::string latin = cardgen::LatinFont();
    const char32_t* rows[] = {U"PASSPORT", U"Surname ERIKSSON", U"Given names ANNA MARIA", U"Nationality UTOPIAN",
                              U"Date of birth 12 AUG 74"};
    for (int k = 0; k < 5; ++k)
        cardgen::DrawText(grey, rows[k], latin, 30, {700 + shift(rng), 200 + 110 * k}, 30);
    cv::GaussianBlur(grey, grey, cv::Size(), 0.8);
    cv::Mat noise(grey.size(), CV_16SC1), wide;
    cv::theRNG().state = rng();
    cv::randn(noise, 0, 2.0);
    grey.convertTo(wide, CV_16SC1);
    wide += noise;
    wide.convertTo(grey, CV_8UC1);
    TruthFrame t;
    t.corners = {cv::Point2d(0, 0), cv::Point2d(right, 0), cv::Point2d(0, bottom), cv::Point2d(right, bottom)};
    t.direction = 0;
    if (upsideDown) {
        cv::rotate(grey, grey, cv::ROTATE_180);
        const double W = grey.cols, H = grey.rows;
        t.corners = {cv::Point2d(W - right, H - bottom), cv::Point2d(W, H - bottom), cv::Point2d(W - right, H),
                     cv::Point2d(W, H)};
        t.direction = 2;
    }
    t.grey = grey;
    return t;
}

// The frame turned by a small angle about its centre, as a caller's deskew leaves it: black fill outside.
inline TruthFrame TurnWithBlackFill(const TruthFrame& in, double degrees)
{
    const cv::Point2f centre(in.grey.cols / 2.0f, in.grey.rows / 2.0f);
    const cv::Mat m = cv::getRotationMatrix2D(centre, degrees, 1.0);
    TruthFrame t = in;
    cv::warpAffine(in.grey, t.grey, m, in.grey.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    for (size_t k = 0; k < 4; ++k) {
        const cv::Point2d p = in.corners[k];
        t.corners[k] = cv::Point2d(m.at<double>(0, 0) * p.x + m.at<double>(0, 1) * p.y + m.at<double>(0, 2),
                                   m.at<double>(1, 0) * p.x + m.at<double>(1, 1) * p.y + m.at<double>(1, 2));
    }
    return t;
}

// The largest corner distance over the frame diagonal.
inline double CornerError(const int found[8], const std::array<cv::Point2d, 4>& truth, cv::Size frame)
{
    double worst = 0;
    for (size_t k = 0; k < 4; ++k)
        worst = std::max(worst, std::hypot(found[2 * k] - truth[k].x, found[2 * k + 1] - truth[k].y));
    return worst / std::hypot(frame.width, frame.height);
}

} // namespace straighttest
