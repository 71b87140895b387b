// The scene around the document: tables of wood, cloth or plain paint drawn procedurally, fingers holding the
// document, uneven light and glare.
#include "Draw.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace mrzgen {

namespace {

double Uniform(std::mt19937& rng, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// Smooth noise at a size: uniform values on a coarse grid of `cell` pixels, enlarged.
cv::Mat Smooth(cv::Size size, int cell, int type, double lo, double hi, std::mt19937& rng)
{
    cv::Mat coarse(std::max(2, size.height / cell + 2), std::max(2, size.width / cell + 2), type);
    cv::theRNG().state = rng() | 1u;
    cv::randu(coarse, lo, hi);
    cv::Mat out;
    cv::resize(coarse, out, size, 0, 0, cv::INTER_CUBIC);
    return out;
}

cv::Mat Wood(cv::Size size, std::mt19937& rng)
{
    const cv::Vec3d light(Uniform(rng, 70, 140), Uniform(rng, 110, 170), Uniform(rng, 150, 210));
    const double dark = Uniform(rng, 0.55, 0.75), period = Uniform(rng, 0.02, 0.06) * std::max(size.width, size.height);
    // Grain along x, bent by smooth noise; computed at a quarter of the size and enlarged.
    const cv::Size small(std::max(2, size.width / 4), std::max(2, size.height / 4));
    const cv::Mat bend = Smooth(small, 60, CV_32F, 0, 1.2f * static_cast<float>(period) / 4, rng);
    cv::Mat wood(small, CV_8UC3);
    for (int y = 0; y < small.height; ++y) {
        const float* b = bend.ptr<float>(y);
        cv::Vec3b* w = wood.ptr<cv::Vec3b>(y);
        for (int x = 0; x < small.width; ++x) {
            const double g = 0.5 + 0.5 * std::sin(2 * M_PI * (y + b[x]) / (period / 4));
            const double f = dark + (1 - dark) * std::pow(g, 0.6);
            for (int k = 0; k < 3; ++k)
                w[x][k] = static_cast<uint8_t>(std::clamp(light[k] * f, 0.0, 255.0));
        }
    }
    cv::Mat out;
    cv::resize(wood, out, size, 0, 0, cv::INTER_LINEAR);
    return out;
}

cv::Mat Cloth(cv::Size size, std::mt19937& rng)
{
    const cv::Vec3d colour(Uniform(rng, 30, 220), Uniform(rng, 30, 220), Uniform(rng, 30, 220));
    const int period = 2 + static_cast<int>(rng() % 5);
    cv::Mat tile(2 * period, 2 * period, CV_8UC3);
    for (int y = 0; y < tile.rows; ++y)
        for (int x = 0; x < tile.cols; ++x) {
            const bool warp = ((x / period) + (y / period)) % 2 == 0;
            const double f = warp ? 1.0 : 0.78;
            for (int k = 0; k < 3; ++k)
                tile.at<cv::Vec3b>(y, x)[k] = static_cast<uint8_t>(std::clamp(colour[k] * f, 0.0, 255.0));
        }
    cv::Mat out;
    cv::repeat(tile, size.height / tile.rows + 1, size.width / tile.cols + 1, out);
    out = out(cv::Rect(0, 0, size.width, size.height)).clone();
    // Folds: broad shading.
    cv::Mat folds = Smooth(size, std::max(8, std::max(size.width, size.height) / 5), CV_8UC3, 0, 60, rng);
    out -= folds;
    return out;
}

cv::Mat Plain(cv::Size size, std::mt19937& rng)
{
    const double grey = Uniform(rng, 30, 230);
    const cv::Scalar colour(grey + Uniform(rng, -25, 25), grey + Uniform(rng, -25, 25), grey + Uniform(rng, -25, 25));
    cv::Mat out(size, CV_8UC3, colour);
    out -= Smooth(size, std::max(8, size.width / 8), CV_8UC3, 0, 25, rng);
    return out;
}

bool Inside(const std::array<cv::Point2f, 4>& quad, cv::Point2f p, float margin)
{
    const std::vector<cv::Point2f> poly = {quad[0], quad[1], quad[3], quad[2]};
    return cv::pointPolygonTest(poly, p, true) > -margin;
}

} // namespace

cv::Mat DrawBackground(cv::Size size, std::mt19937& rng)
{
    // Drawn at half the size and enlarged: the table is out of the camera's focus anyway.
    const uint32_t pick = rng() % 10;
    const cv::Size half(std::max(2, size.width / 2), std::max(2, size.height / 2));
    cv::Mat out = pick < 4 ? Wood(half, rng) : pick < 7 ? Plain(half, rng) : Cloth(half, rng);
    cv::resize(out, out, size, 0, 0, cv::INTER_LINEAR);
    return out;
}

void DrawFingers(cv::Mat& photo, const std::array<cv::Point2f, 4>& page, const std::array<cv::Point2f, 4>& zone,
                 std::mt19937& rng)
{
    const cv::Scalar skin(Uniform(rng, 60, 150), Uniform(rng, 90, 170), Uniform(rng, 140, 230));
    const float side = static_cast<float>(cv::norm(page[1] - page[0]));
    const int fingers = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < fingers; ++i) {
        // A point on the left or right edge, or on the top, as hands hold a page; moved along until it is off the
        // zone.
        const int edge = static_cast<int>(rng() % 3);
        const cv::Point2f a = edge == 0 ? page[0] : edge == 1 ? page[1] : page[0];
        const cv::Point2f b = edge == 0 ? page[2] : edge == 1 ? page[3] : page[1];
        const cv::Point2f inward = edge == 2   ? (page[2] - page[0])
                                   : edge == 0 ? (page[1] - page[0])
                                               : (page[0] - page[1]);
        const cv::Point2f in = inward * (1.0f / std::max(1.0f, static_cast<float>(cv::norm(inward))));
        const float width = side * static_cast<float>(Uniform(rng, 0.07, 0.11));
        float t = static_cast<float>(Uniform(rng, 0.1, 0.6));
        cv::Point2f tip;
        for (int tries = 0; tries < 8; ++tries, t = std::fmod(t + 0.13f, 0.9f)) {
            tip = a + (b - a) * t + in * (width * 0.9f);
            if (!Inside(zone, tip, width * 1.2f))
                break;
        }
        if (Inside(zone, tip, width * 1.2f))
            continue;
        const cv::Point2f base = tip - in * (width * 5.0f);
        const double angle = std::atan2(tip.y - base.y, tip.x - base.x) * 180 / M_PI;
        const cv::Point2f mid = (tip + base) * 0.5f;
        const cv::Size axes(static_cast<int>(cv::norm(tip - base) / 2), static_cast<int>(width / 2));
        cv::ellipse(photo, mid, axes, angle, 0, 360, skin * 0.8, cv::FILLED, cv::LINE_AA);
        cv::ellipse(photo, mid, {axes.width - 2, std::max(1, axes.height - 2)}, angle, 0, 360, skin, cv::FILLED,
                    cv::LINE_AA);
        // The nail.
        cv::ellipse(photo, tip - in * (width * 0.5f), {static_cast<int>(width * 0.35), static_cast<int>(width * 0.28)},
                    angle, 0, 360, skin * 1.15, cv::FILLED, cv::LINE_AA);
    }
}

void Light(cv::Mat& photo, bool glare, const std::array<cv::Point2f, 4>& page, std::mt19937& rng)
{
    const double gx = Uniform(rng, -0.25, 0.25), gy = Uniform(rng, -0.25, 0.25), level = Uniform(rng, 0.8, 1.1);
    const cv::Vec3d cast(Uniform(rng, 0.9, 1.05), Uniform(rng, 0.95, 1.03), Uniform(rng, 0.92, 1.08));
    // The glare band: a line through the document, a Gaussian profile across it (from a table of 256 steps over
    // three widths either side).
    cv::Point2f centre = (page[0] + page[1] + page[2] + page[3]) * 0.25f;
    centre += (page[1] - page[0]) * static_cast<float>(Uniform(rng, -0.3, 0.3));
    const double dir = Uniform(rng, 0, M_PI), nx = -std::sin(dir), ny = std::cos(dir);
    const double width = Uniform(rng, 0.03, 0.09) * std::max(photo.cols, photo.rows), peak = Uniform(rng, 0.5, 0.8);
    float profile[257];
    for (int i = 0; i <= 256; ++i) {
        const double d = 3.0 * i / 256;
        profile[i] = static_cast<float>(peak * std::exp(-d * d));
    }
    const float w = static_cast<float>(photo.cols), h = static_cast<float>(photo.rows);
    for (int y = 0; y < photo.rows; ++y) {
        cv::Vec3b* row = photo.ptr<cv::Vec3b>(y);
        const float base = static_cast<float>(level * (1 + gy * (y / h - 0.5)));
        for (int x = 0; x < photo.cols; ++x) {
            const float f = base + static_cast<float>(level * gx) * (x / w - 0.5f);
            float bright = 0;
            if (glare) {
                const float d = std::abs(static_cast<float>(((x - centre.x) * nx + (y - centre.y) * ny) / width));
                bright = d < 3 ? profile[static_cast<int>(d * (256.0f / 3))] : 0.0f;
            }
            for (int k = 0; k < 3; ++k) {
                const float v = row[x][k] * f * static_cast<float>(cast[k]);
                row[x][k] = static_cast<uint8_t>(std::clamp(v + (255 - v) * bright, 0.0f, 255.0f));
            }
        }
    }
}

} // namespace mrzgen
