// The oracle of the photo tests and measures: the true face of a generated card warped from the photo by OpenCV,
// and where the corners a crop was cut by lie in the photo, recovered by aligning the crop with the true face.
#pragma once

#include "CardGen.h"
#include "image/RawImage.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <array>
#include <cmath>
#include <cstring>

namespace mdtest {

// A crop as an 8-bit grey matrix (colour crops turned grey).
inline cv::Mat CropGrey(const CRawImage& image)
{
    cv::Mat m(image.m_nHeight, image.m_nWidth, image.m_nBitCount == 24 ? CV_8UC3 : CV_8UC1);
    const size_t bytes = static_cast<size_t>(image.m_nWidth) * (image.m_nBitCount / 8);
    for (int y = 0; y < image.m_nHeight; ++y) {
        std::memcpy(m.ptr(y), image.Row(y), bytes);
    }
    if (m.channels() == 3) {
        cv::cvtColor(m, m, cv::COLOR_BGR2GRAY);
    }
    return m;
}

// The card's own corners (its printed top-left, top-right, bottom-left, bottom-right) in the photo.
inline std::array<cv::Point2d, 4> OwnCorners(const cardgen::FrameTruth& t)
{
    const auto& s = t.corners;
    switch (t.direction & 3) {
    case 1:
        return {s[2], s[0], s[3], s[1]};
    case 2:
        return {s[3], s[2], s[1], s[0]};
    case 3:
        return {s[1], s[3], s[0], s[2]};
    default:
        return s;
    }
}

// The output-to-photo homography of the upright face.
inline cv::Mat FaceToPhoto(const cardgen::FrameTruth& t, cv::Size out)
{
    const auto own = OwnCorners(t);
    const cv::Point2f face[4] = {{0, 0},
                                 {static_cast<float>(out.width), 0},
                                 {0, static_cast<float>(out.height)},
                                 {static_cast<float>(out.width), static_cast<float>(out.height)}};
    const cv::Point2f photo[4] = {own[0], own[1], own[2], own[3]};
    return cv::getPerspectiveTransform(face, photo);
}

// The upright true face of a card at the output size.
inline cv::Mat TrueFace(const cv::Mat& greyPhoto, const cardgen::FrameTruth& t, cv::Size out)
{
    cv::Mat face;
    cv::warpPerspective(greyPhoto, face, FaceToPhoto(t, out), out, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
    return face;
}

// Normalised cross-correlation of two grey images of one size, both smoothed so that a pixel or two of offset
// does not count against the paper texture.
inline double SmoothNcc(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat sa, sb, r;
    cv::GaussianBlur(a, sa, cv::Size(), 3.0);
    cv::GaussianBlur(b, sb, cv::Size(), 3.0);
    cv::matchTemplate(sa, sb, r, cv::TM_CCOEFF_NORMED);
    return r.at<float>(0, 0);
}

// The largest distance between the corners the crop was cut by and the true corners, over the card's diagonal
// in the photo; 1 when the crop cannot be aligned with the true face.
inline double CornerError(const cv::Mat& crop, const cv::Mat& greyPhoto, const cardgen::FrameTruth& t)
{
    const cv::Size out = crop.size();
    const cv::Mat face = TrueFace(greyPhoto, t, out);
    // Aligned at half size: crop(W x) ~ face(x).
    cv::Mat a, b;
    cv::resize(face, a, out / 2, 0, 0, cv::INTER_AREA);
    cv::resize(crop, b, out / 2, 0, 0, cv::INTER_AREA);
    cv::GaussianBlur(a, a, cv::Size(), 1.5);
    cv::GaussianBlur(b, b, cv::Size(), 1.5);
    cv::Mat w = cv::Mat::eye(3, 3, CV_32F);
    try {
        cv::findTransformECC(a, b, w, cv::MOTION_HOMOGRAPHY,
                             cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 80, 1e-5), cv::noArray(),
                             1);
    } catch (const cv::Exception&) {
        return 1.0;
    }
    // Back to full size, then the crop's corners: photo = FaceToPhoto * W^-1 * corner.
    cv::Mat half = (cv::Mat_<double>(3, 3) << 0.5, 0, 0, 0, 0.5, 0, 0, 0, 1);
    cv::Mat W;
    w.convertTo(W, CV_64F);
    W = half.inv() * W * half;
    const cv::Mat G = FaceToPhoto(t, out) * W.inv();
    const auto own = OwnCorners(t);
    const double cx[4] = {0, static_cast<double>(out.width), 0, static_cast<double>(out.width)};
    const double cy[4] = {0, 0, static_cast<double>(out.height), static_cast<double>(out.height)};
    double worst = 0;
    for (int i = 0; i < 4; ++i) {
        cv::Mat p = G * (cv::Mat_<double>(3, 1) << cx[i], cy[i], 1.0);
        const double x = p.at<double>(0) / p.at<double>(2);
        const double y = p.at<double>(1) / p.at<double>(2);
        worst = std::max(worst, std::hypot(x - own[i].x, y - own[i].y));
    }
    return worst / std::hypot(own[3].x - own[0].x, own[3].y - own[0].y);
}

} // namespace mdtest
