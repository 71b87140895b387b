// Synthetic camera frames for the card frame-line tests: a card drawn with text blocks, pasted by a known homography
// (anti-aliased through a warped coverage mask) on a textured desk, with optional blur, noise, a faded or hidden
// side and a printed rule inside the border.
#pragma once

#include "image/ImageTypes.h"
#include "ipservice/LiineInfo.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace qzframes {

struct CardScene
{
    int frameW = 1280;
    int frameH = 720;
    double cardW = 760; // card size in frame pixels
    double cardH = 480;
    double dx = 0; // card centre offset from the frame centre
    double dy = 0;
    double tiltDeg = 0; // anticlockwise on the screen
    int cardGrey = 205;
    int deskGrey = 90;
    double blurSigma = 0; // Gaussian blur of the whole frame
    double noise = 0;     // standard deviation of the added noise
    int hiddenSide = -1;  // 0 left, 1 top, 2 right, 3 bottom: the desk beside it takes the card's grey
    int fadedSide = -1;   // that side's desk comes within fadeContrast of the card
    int fadeContrast = 18;
    bool rule = false; // a dark rule 20 px inside the border (business cards)
    bool text = true;
    unsigned seed = 1;
};

struct Frame
{
    cv::Mat grey;
    std::array<cv::Point2f, 4> corners; // top-left, top-right, bottom-right, bottom-left of the card's outline
    std::vector<unsigned char*> rows;
    tagRECT roi; // the card's level box, grown by margin on every side
    double tiltDeg = 0;

    unsigned char** Rows() { return rows.data(); }
};

inline std::array<cv::Point2f, 4> CardCorners(const CardScene& s)
{
    const double a = s.tiltDeg * CV_PI / 180.0;
    const double c = std::cos(a), sn = std::sin(a);
    const double cx = s.frameW / 2.0 + s.dx, cy = s.frameH / 2.0 + s.dy;
    const double hw = s.cardW / 2, hh = s.cardH / 2;
    const double px[4] = {-hw, hw, hw, -hw}, py[4] = {-hh, -hh, hh, hh};
    std::array<cv::Point2f, 4> out;
    for (int i = 0; i < 4; ++i) // rotation anticlockwise on the screen: y grows downwards
        out[i] = cv::Point2f(static_cast<float>(cx + px[i] * c + py[i] * sn),
                             static_cast<float>(cy - px[i] * sn + py[i] * c));
    return out;
}

inline Frame MakeFrame(const CardScene& s, int roiMargin = 8)
{
    std::mt19937 rng(s.seed);
    Frame f;
    f.tiltDeg = s.tiltDeg;
    // Desk: an isotropic low-frequency texture (blurred white noise, about +-14 grey levels) without the grid
    // ridges that an interpolated coarse lattice would draw along the axes.
    cv::Mat white(s.frameH, s.frameW, CV_32F), tex;
    cv::RNG texRng(s.seed * 104729u + 7u);
    texRng.fill(white, cv::RNG::NORMAL, 0, 1);
    cv::GaussianBlur(white, tex, cv::Size(0, 0), 8);
    cv::Scalar mean, sd;
    cv::meanStdDev(tex, mean, sd);
    tex *= 7.0 / std::max(sd[0], 1e-6);
    cv::Mat desk(s.frameH, s.frameW, CV_32F, cv::Scalar(s.deskGrey));
    desk += tex;

    f.corners = CardCorners(s);
    const int cw = static_cast<int>(std::lround(s.cardW)), ch = static_cast<int>(std::lround(s.cardH));
    const std::vector<cv::Point2f> src{{-0.5f, -0.5f}, {cw - 0.5f, -0.5f}, {cw - 0.5f, ch - 0.5f}, {-0.5f, ch - 0.5f}};
    std::vector<cv::Point2f> dst(f.corners.begin(), f.corners.end());
    const cv::Mat H = cv::getPerspectiveTransform(src, dst);

    // A hidden or faded side: the desk beyond it takes (nearly) the card's grey.
    for (int side : {s.hiddenSide, s.fadedSide}) {
        if (side < 0)
            continue;
        const float grey =
            side == s.hiddenSide ? static_cast<float>(s.cardGrey) : static_cast<float>(s.cardGrey - s.fadeContrast);
        const float far = static_cast<float>(std::max(s.cardW, s.cardH));
        std::vector<cv::Point2f> poly;
        const int a = side == 0 ? 3 : side - 1; // the side runs from corner a to corner b
        const int b = side == 0 ? 0 : side;
        const cv::Point2f ctr = (f.corners[0] + f.corners[2]) * 0.5f;
        const cv::Point2f mid = (f.corners[a] + f.corners[b]) * 0.5f;
        cv::Point2f out = mid - ctr;
        out *= 1.0f / static_cast<float>(std::hypot(out.x, out.y));
        // From just under the card's side outward, so that no fringe or valley runs along the side and nothing
        // continues the side beyond the card's corners.
        poly = {f.corners[a] - out * 3.0f, f.corners[b] - out * 3.0f, f.corners[b] + out * far,
                f.corners[a] + out * far};
        std::vector<cv::Point> ip;
        for (const cv::Point2f& p : poly)
            ip.emplace_back(cvRound(p.x * 16), cvRound(p.y * 16));
        cv::Mat mask(desk.size(), CV_8U, cv::Scalar(0));
        cv::fillConvexPoly(mask, ip, cv::Scalar(255), cv::LINE_AA, 4);
        cv::Mat softF;
        mask.convertTo(softF, CV_32F, 1.0 / 255);
        desk = desk.mul(1.0f - softF) + softF * grey;
    }

    cv::Mat card(ch, cw, CV_32F, cv::Scalar(s.cardGrey));
    if (s.text) {
        std::uniform_int_distribution<int> gx(cw / 10, cw * 6 / 10), gy(ch / 6, ch * 5 / 6);
        for (int k = 0; k < 14; ++k) {
            const int x = gx(rng), y = gy(rng);
            cv::rectangle(card, cv::Rect(x, y, cw / 8 + (k % 3) * 20, ch / 30 + 2), cv::Scalar(s.cardGrey - 110),
                          cv::FILLED);
        }
        cv::rectangle(card, cv::Rect(cw * 7 / 10, ch / 5, cw / 5, ch * 3 / 5), cv::Scalar(s.cardGrey - 60), cv::FILLED);
    }
    if (s.rule)
        cv::rectangle(card, cv::Rect(20, 20, cw - 40, ch - 40), cv::Scalar(s.cardGrey - 120), 2);
    cv::Mat warped, cover;
    cv::warpPerspective(card, warped, H, desk.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat ones(ch, cw, CV_32F, cv::Scalar(1.0f));
    cv::warpPerspective(ones, cover, H, desk.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    // The warp of a constant card reaches full weight only inside; rescale the colour by the coverage.
    cv::Mat safe = cv::max(cover, 1e-6f);
    cv::Mat colour = warped / safe;
    cv::Mat frame = desk.mul(1.0f - cover) + colour.mul(cover);
    if (s.blurSigma > 0)
        cv::GaussianBlur(frame, frame, cv::Size(0, 0), s.blurSigma);
    if (s.noise > 0) {
        cv::Mat n(frame.size(), CV_32F);
        cv::RNG grain(s.seed * 7919u + 13u);
        grain.fill(n, cv::RNG::NORMAL, 0, s.noise);
        frame += n;
    }
    frame.convertTo(f.grey, CV_8U);
    f.rows.resize(static_cast<size_t>(f.grey.rows));
    for (int y = 0; y < f.grey.rows; ++y)
        f.rows[static_cast<size_t>(y)] = f.grey.ptr(y);
    const double cx = s.frameW / 2.0 + s.dx, cy = s.frameH / 2.0 + s.dy;
    f.roi.left = static_cast<int>(std::lround(cx - s.cardW / 2)) - roiMargin;
    f.roi.right = static_cast<int>(std::lround(cx + s.cardW / 2)) + roiMargin;
    f.roi.top = static_cast<int>(std::lround(cy - s.cardH / 2)) - roiMargin;
    f.roi.bottom = static_cast<int>(std::lround(cy + s.cardH / 2)) + roiMargin;
    return f;
}

// A hand-made line and rectangle for the tables.
inline LIINE_INFO Line(int x1, int y1, int x2, int y2, int angle = 0, int length = 0)
{
    LIINE_INFO l;
    l.ptStart.x = x1;
    l.ptStart.y = y1;
    l.ptEnd.x = x2;
    l.ptEnd.y = y2;
    l.nAngle = angle;
    l.nLength = length;
    return l;
}

inline tagRECT Rect(int l, int t, int r, int b)
{
    tagRECT rc;
    rc.left = l;
    rc.top = t;
    rc.right = r;
    rc.bottom = b;
    return rc;
}

// Largest distance between found corners (TL, TR, BR, BL) and the frame's true ones.
inline double CornerError(const int (*corners)[2], const Frame& f)
{
    double worst = 0;
    for (int i = 0; i < 4; ++i)
        worst =
            std::max(worst, std::hypot(double(corners[i][0]) - f.corners[i].x, double(corners[i][1]) - f.corners[i].y));
    return worst;
}

} // namespace qzframes
