// Generated licence photos with their truth: driving- and vehicle-licence cards of 880 x 600 (titles and stamp
// words in WenQuanYi Micro Hei, a ruled frame), their back pages, one or two cards per photo side by side or
// stacked on a textured background, and a Japanese-style card of ruled blob rows. A line source over OpenCV's
// segment detector stands in for the service's frame-line detector.
#pragma once

#include "CardGen.h"

#include "multidoc/CloudGeneral.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace licencephotos {

enum class Kind { kDrivingFront, kDrivingBack, kVehicleFront, kVehicleBack, kJapanese };

// An upright card canvas: 880 x 600 for the licences, 856 x 540 for the Japanese card.
inline cardgen::Card RenderCard(Kind kind, uint32_t seed)
{
    cardgen::Card card;
    const bool japan = kind == Kind::kJapanese;
    const cv::Size size = japan ? cv::Size(856, 540) : cv::Size(880, 600);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> paper(228, 248);
    card.canvas = cv::Mat(size, CV_8UC1, cv::Scalar(paper(rng)));
    const uint8_t ink = 30;
    const std::string cjk = cardgen::CjkFont();
    auto add = [&](const std::u32string& text, int height, cv::Point at) {
        const auto glyphs = cardgen::DrawText(card.canvas, text, cjk, height, at, ink);
        card.glyphs.insert(card.glyphs.end(), glyphs.begin(), glyphs.end());
    };
    if (!japan) {
        cv::rectangle(card.canvas, cv::Rect(14, 14, size.width - 28, size.height - 28), cv::Scalar(90), 2);
    }
    std::uniform_int_distribution<int> digit(0, 9);
    auto number = [&](int n) {
        std::u32string s;
        for (int i = 0; i < n; ++i) {
            s += static_cast<char32_t>(U'0' + digit(rng));
        }
        return s;
    };
    switch (kind) {
    case Kind::kDrivingFront:
        add(U"中华人民共和国机动车驾驶证", 40, {150, 40});
        add(U"证号 " + number(18), 26, {60, 130});
        add(U"姓名 张红梅 性别 女", 26, {60, 190});
        add(U"住址 北京市东城区", 26, {60, 250});
        add(U"出生日期 1990-05-12", 26, {60, 310});
        add(U"初次领证日期 2012-03-01", 26, {60, 370});
        add(U"准驾车型 C1", 26, {60, 430});
        add(U"有效期限 2018-03-01 至 2028-03-01", 26, {60, 490});
        break;
    case Kind::kDrivingBack:
        add(U"中华人民共和国机动车驾驶证副页", 36, {130, 40});
        add(U"证号 " + number(18), 26, {60, 140});
        add(U"姓名 张红梅", 26, {60, 210});
        add(U"档案编号 " + number(12), 26, {60, 280});
        add(U"记录", 26, {60, 350});
        break;
    case Kind::kVehicleFront:
        add(U"中华人民共和国机动车行驶证", 40, {150, 40});
        add(U"号牌号码 京A" + number(5), 26, {60, 130});
        add(U"所有人 张红梅", 26, {60, 190});
        add(U"住址 北京市东城区", 26, {60, 250});
        add(U"使用性质 非营运", 26, {60, 310});
        add(U"注册日期 2015-03-01", 26, {60, 430});
        add(U"发证日期 2015-03-01", 26, {470, 430});
        break;
    case Kind::kVehicleBack:
        add(U"号牌号码 京A" + number(5), 26, {60, 60});
        add(U"核定载人数 5人 总质量 1500kg", 26, {60, 130});
        add(U"外廓尺寸 4500x1800x1500mm", 26, {60, 200});
        add(U"备注", 26, {60, 270});
        add(U"检验有效期至2027年05月", 30, {60, 420});
        break;
    case Kind::kJapanese:
        // Eight rows of character-sized blobs, each under a ruled line, the first line 40 below the top edge and
        // a last line under the last row 38 above the bottom edge (no row lies within 1.5 blob heights of an
        // edge); a ruled column line 50 from the left edge before the text; a picture area on the right.
        for (int r = 0; r < 8; ++r) {
            const int y = 46 + r * 60;
            const int n = r == 0 ? 14 : 10 + static_cast<int>(rng() % 5);
            for (int i = 0; i < n; ++i) {
                const int x = 60 + i * 34;
                cv::rectangle(card.canvas, cv::Rect(x, y, 24, 28), cv::Scalar(ink), cv::FILLED);
                card.glyphs.push_back({U'\u25A0', cv::Rect(x, y, 24, 28)});
            }
            cv::line(card.canvas, {58, y - 6}, {560 + 11 * r, y - 6}, cv::Scalar(110), 2); // lengths all differ
        }
        cv::line(card.canvas, {58, 502}, {652, 502}, cv::Scalar(110), 2);
        cv::line(card.canvas, {50, 34}, {50, 508}, cv::Scalar(110), 2);
        cv::rectangle(card.canvas, cv::Rect(size.width - 190, 200, 150, 190), cv::Scalar(150), cv::FILLED);
        break;
    }
    return card;
}

// A photo and the corners (TL, TR, BL, BR of each card as it lies upright) of its cards, first card first.
struct Photo
{
    cv::Mat grey;
    std::vector<std::array<cv::Point2d, 4>> corners;
};

struct PhotoOptions
{
    cv::Size frame{2200, 1400};
    double angleDegrees = 0.0;
    bool upsideDown = false;
    bool stacked = false;    // the second card below the first, else right of it
    double cardShare = 0.38; // card width over frame width (two cards), twice that for one
    double noise = 3.0;
};

inline cv::Point2d Map(const cv::Matx33d& h, double x, double y)
{
    const cv::Vec3d p = h * cv::Vec3d(x, y, 1.0);
    return {p[0] / p[2], p[1] / p[2]};
}

// One or two cards on a textured background, turned together by the angle (and a half turn when upside down).
inline Photo MakePhoto(const std::vector<cardgen::Card>& cards, const PhotoOptions& o, uint32_t seed)
{
    std::mt19937 rng(seed);
    const cv::Size canvas = cards.front().canvas.size();
    const double share = cards.size() == 1 ? 2 * o.cardShare : o.cardShare;
    const double scale = share * o.frame.width / canvas.width;
    const double gap = 60.0 / scale;
    // The cards' places in a group frame, the group centred in the photo and turned about its centre.
    const double gw = o.stacked || cards.size() == 1 ? canvas.width : 2.0 * canvas.width + gap;
    const double gh = o.stacked && cards.size() > 1 ? 2.0 * canvas.height + gap : canvas.height;
    const double theta = (o.angleDegrees + (o.upsideDown ? 180.0 : 0.0)) * CV_PI / 180.0;
    const double c = std::cos(theta) * scale;
    const double s = std::sin(theta) * scale;
    const cv::Point2d centre(o.frame.width / 2.0, o.frame.height / 2.0);
    // Group point (x, y) -> photo: rotate anticlockwise on screen by theta (y down) about the group centre.
    const cv::Matx33d group(c, s, centre.x - c * gw / 2 - s * gh / 2, -s, c, centre.y + s * gw / 2 - c * gh / 2, 0, 0,
                            1);
    Photo photo;
    // A background of smooth random shading over a random base with a fine grain.
    cv::Mat bgr;
    cv::Mat coarse(o.frame.height / 40 + 2, o.frame.width / 40 + 2, CV_8UC3);
    cv::theRNG().state = rng();
    cv::randu(coarse, 0, 24);
    cv::resize(coarse, bgr, o.frame, 0, 0, cv::INTER_CUBIC);
    std::uniform_int_distribution<int> base(60, 120);
    bgr += cv::Scalar(base(rng), base(rng), base(rng));
    cv::Mat fine(o.frame, CV_8UC3);
    cv::randu(fine, 0, 6);
    bgr += fine;
    for (size_t i = 0; i < cards.size(); ++i) {
        const double ox = (!o.stacked && i == 1) ? canvas.width + gap : 0.0;
        const double oy = (o.stacked && i == 1) ? canvas.height + gap : 0.0;
        const cv::Matx33d h = group * cv::Matx33d(1, 0, ox, 0, 1, oy, 0, 0, 1);
        const double w = canvas.width;
        const double hh = canvas.height;
        photo.corners.push_back({Map(h, 0, 0), Map(h, w, 0), Map(h, 0, hh), Map(h, w, hh)});
        cv::Mat cardBgr;
        cv::cvtColor(cards[i].canvas, cardBgr, cv::COLOR_GRAY2BGR);
        cv::warpPerspective(cardBgr, bgr, cv::Mat(h), o.frame, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    }
    cv::cvtColor(bgr, photo.grey, cv::COLOR_BGR2GRAY);
    if (o.noise > 0) {
        cv::Mat noise(photo.grey.size(), CV_16SC1);
        cv::theRNG().state = rng();
        cv::randn(noise, 0, o.noise);
        cv::Mat wide;
        photo.grey.convertTo(wide, CV_16SC1);
        wide += noise;
        wide.convertTo(photo.grey, CV_8UC1);
    }
    if (o.upsideDown) {
        for (auto& q : photo.corners) {
            // The card's own top-left lies at the photo's bottom right: reorder to the card's upright order.
            std::swap(q[0], q[3]);
            std::swap(q[1], q[2]);
        }
    }
    return photo;
}

// CRawImage of an 8-bit grey Mat.
inline CRawImage ToRaw(const cv::Mat& grey)
{
    CRawImage img;
    img.Init(grey.cols, grey.rows, 8, 300);
    for (int y = 0; y < grey.rows; ++y) {
        std::copy(grey.ptr<uint8_t>(y), grey.ptr<uint8_t>(y) + grey.cols, img.Row(y));
    }
    return img;
}

// OpenCV's segment detector as the frame-line source: segments of at least minLength, directed angles 0..359
// with y up, roughly horizontal ones sorted by start y and roughly vertical ones by start x.
struct LsdLines : ICGLineSource
{
    int minLength = 40;
    int qzlsdFrameLineForCG(unsigned char** rows, int width, int height, double scale,
                            std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) override
    {
        horizontal.clear();
        vertical.clear();
        cv::Mat grey(height, width, CV_8UC1);
        for (int y = 0; y < height; ++y) {
            std::copy(rows[y], rows[y] + width, grey.ptr<uint8_t>(y));
        }
        cv::Mat work = grey;
        if (scale > 0 && std::fabs(scale - 1.0) > 1e-6) {
            cv::resize(grey, work, cv::Size(), scale, scale, cv::INTER_AREA);
        }
        static thread_local cv::Ptr<cv::LineSegmentDetector> lsd = cv::createLineSegmentDetector();
        std::vector<cv::Vec4f> segs;
        lsd->detect(work, segs);
        const double back = scale > 0 ? 1.0 / scale : 1.0;
        for (const cv::Vec4f& v : segs) {
            LIINE_INFO l;
            l.ptStart = {static_cast<int>(v[0] * back), static_cast<int>(v[1] * back)};
            l.ptEnd = {static_cast<int>(v[2] * back), static_cast<int>(v[3] * back)};
            l.nLength = static_cast<int>(std::hypot(l.ptEnd.x - l.ptStart.x, l.ptEnd.y - l.ptStart.y));
            if (l.nLength < minLength) {
                continue;
            }
            double deg = std::atan2(-(v[3] - v[1]), v[2] - v[0]) * 180.0 / CV_PI;
            if (deg < 0) {
                deg += 360;
            }
            l.nAngle = static_cast<int>(deg);
            const int a = l.nAngle % 180;
            if (a <= 30 || a >= 150) {
                l.nType = 1;
                horizontal.push_back(l);
            } else if (a >= 60 && a <= 120) {
                l.nType = 2;
                vertical.push_back(l);
            }
        }
        std::stable_sort(horizontal.begin(), horizontal.end(),
                         [](const LIINE_INFO& a, const LIINE_INFO& b) { return a.ptStart.y < b.ptStart.y; });
        std::stable_sort(vertical.begin(), vertical.end(),
                         [](const LIINE_INFO& a, const LIINE_INFO& b) { return a.ptStart.x < b.ptStart.x; });
        return 0;
    }
    // The service's Edge Drawing query of the same source: no further line.
    int qzDetectLinesBaseED4ID(CRawImage& image, double, int, int, std::vector<LIINE_INFO>& h,
                               std::vector<LIINE_INFO>& v)
    {
        h.clear();
        v.clear();
        return image.IsEmpty() ? 0 : 1;
    }
};

// Every corner within tolerance x the card's diagonal of the truth (both TL, TR, BL, BR).
inline bool CornersNear(const std::array<cv::Point2d, 4>& found, const std::array<cv::Point2d, 4>& truth,
                        double tolerance)
{
    const double diagonal = std::hypot(truth[3].x - truth[0].x, truth[3].y - truth[0].y);
    for (int i = 0; i < 4; ++i) {
        if (std::hypot(found[i].x - truth[i].x, found[i].y - truth[i].y) > tolerance * diagonal) {
            return false;
        }
    }
    return true;
}

// Mean absolute grey difference between an 8-bit output image and the true card warped to its size.
inline double DifferenceToCard(const CRawImage& image, const Photo& photo, size_t card)
{
    if (image.m_nBitCount != 8 || image.m_nWidth <= 0 || image.m_nHeight <= 0) {
        return 255.0;
    }
    cv::Mat got(image.m_nHeight, image.m_nWidth, CV_8UC1);
    for (int y = 0; y < got.rows; ++y) {
        std::copy(image.Row(y), image.Row(y) + got.cols, got.ptr<uint8_t>(y));
    }
    const auto& c = photo.corners[card];
    const std::vector<cv::Point2f> src{cv::Point2f(c[0]), cv::Point2f(c[1]), cv::Point2f(c[3]), cv::Point2f(c[2])};
    const std::vector<cv::Point2f> dst{
        {0, 0}, {float(got.cols), 0}, {float(got.cols), float(got.rows)}, {0, float(got.rows)}};
    cv::Mat truth;
    cv::warpPerspective(photo.grey, truth, cv::getPerspectiveTransform(src, dst), got.size());
    return cv::norm(got, truth, cv::NORM_L1) / static_cast<double>(got.total());
}

} // namespace licencephotos
