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
    cv::Mat out(size, CV_8UC3, colour), mottle;
    cv::cvtColor(Smooth(size, std::max(8, size.width / 8), CV_8UC1, 0, 25, rng), mottle, cv::COLOR_GRAY2BGR);
    out -= mottle;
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
    // Skin tones (BGR) from light to dark, shaded by the light of the scene.
    static const cv::Vec3d kSkins[] = {{180, 200, 235}, {150, 180, 225}, {120, 160, 210},
                                       {90, 130, 185},  {70, 100, 150},  {50, 75, 115}};
    const cv::Vec3d tone = kSkins[rng() % 6] * Uniform(rng, 0.8, 1.05);
    const cv::Scalar skin(tone[0], tone[1], tone[2]), shade = skin * 0.8, nail = skin * 1.12;
    const float side = static_cast<float>(cv::norm(page[1] - page[0]));
    const int fingers = 1 + static_cast<int>(rng() % 2);
    for (int i = 0; i < fingers; ++i) {
        // A thumb over the left, right or top edge, as hands hold a page, moved along the edge until it is off the
        // zone; the hand it belongs to lies outside the page.
        const int edge = static_cast<int>(rng() % 3);
        const cv::Point2f a = edge == 1 ? page[1] : page[0];
        const cv::Point2f b = edge == 0 ? page[2] : edge == 1 ? page[3] : page[1];
        const cv::Point2f inward = edge == 2   ? (page[2] - page[0])
                                   : edge == 0 ? (page[1] - page[0])
                                               : (page[0] - page[1]);
        const cv::Point2f in = inward * (1.0f / std::max(1.0f, static_cast<float>(cv::norm(inward))));
        const float width = side * static_cast<float>(Uniform(rng, 0.12, 0.17));
        float t = static_cast<float>(Uniform(rng, 0.1, 0.7));
        cv::Point2f tip;
        bool placed = false;
        for (int tries = 0; tries < 10 && !placed; ++tries, t = std::fmod(t + 0.11f, 0.9f)) {
            tip = a + (b - a) * t + in * (width * 0.8f);
            placed = !Inside(zone, tip, width * 1.3f);
        }
        if (!placed)
            continue;
        const cv::Point2f base = tip - in * (width * 2.6f);
        const double angle = std::atan2(tip.y - base.y, tip.x - base.x) * 180 / M_PI + Uniform(rng, -15, 15);
        const cv::Point2f mid = (tip + base) * 0.5f;
        const cv::Size axes(static_cast<int>(cv::norm(tip - base) / 2), static_cast<int>(width / 2));
        // The palm behind the thumb, then the thumb with its shading and nail.
        const cv::Point2f palm = base - in * (width * 1.5f);
        cv::ellipse(photo, palm, {static_cast<int>(width * 2.2), static_cast<int>(width * 1.6)}, angle, 0, 360, shade,
                    cv::FILLED, cv::LINE_AA);
        cv::ellipse(photo, mid, axes, angle, 0, 360, shade, cv::FILLED, cv::LINE_AA);
        cv::ellipse(photo, mid, {std::max(1, axes.width - 3), std::max(1, axes.height - 3)}, angle, 0, 360, skin,
                    cv::FILLED, cv::LINE_AA);
        cv::ellipse(photo, tip - in * (width * 0.45f), {static_cast<int>(width * 0.33), static_cast<int>(width * 0.3)},
                    angle, 0, 360, nail, cv::FILLED, cv::LINE_AA);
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
    // The light is linear across the photo and the glare's distance from its line linear along a row: both are
    // stepped per pixel in single precision, the glare's profile from a table over three widths.
    float profile[258];
    for (int i = 0; i <= 257; ++i) {
        const double d = 3.0 * i / 256;
        profile[i] = static_cast<float>(peak * std::exp(-d * d));
    }
    const float cb = static_cast<float>(cast[0]), cg = static_cast<float>(cast[1]), cr = static_cast<float>(cast[2]);
    const double w = photo.cols, h = photo.rows;
    for (int y = 0; y < photo.rows; ++y) {
        uint8_t* row = photo.ptr<uint8_t>(y);
        const float f0 = static_cast<float>(level * (1 - gx * 0.5 + gy * (y / h - 0.5)));
        const float df = static_cast<float>(level * gx / w);
        if (!glare) {
            for (int x = 0; x < photo.cols; ++x) {
                const float f = f0 + df * static_cast<float>(x);
                row[3 * x] = static_cast<uint8_t>(std::min(255.0f, row[3 * x] * f * cb));
                row[3 * x + 1] = static_cast<uint8_t>(std::min(255.0f, row[3 * x + 1] * f * cg));
                row[3 * x + 2] = static_cast<uint8_t>(std::min(255.0f, row[3 * x + 2] * f * cr));
            }
            continue;
        }
        const float d0 = static_cast<float>(((0 - centre.x) * nx + (y - centre.y) * ny) / width);
        const float dd = static_cast<float>(nx / width);
        for (int x = 0; x < photo.cols; ++x) {
            const float f = f0 + df * static_cast<float>(x), d = std::abs(d0 + dd * static_cast<float>(x));
            const float bright = d < 3 ? profile[static_cast<int>(d * (256.0f / 3))] : 0.0f;
            const float c[3] = {cb, cg, cr};
            for (int k = 0; k < 3; ++k) {
                const float v = std::min(255.0f, row[3 * x + k] * f * c[k]);
                row[3 * x + k] = static_cast<uint8_t>(v + (255 - v) * bright);
            }
        }
    }
}

} // namespace mrzgen
