// A 12-megapixel photo with detail at full resolution, for the benchmarks: the shared document photos tiled at
// their own size over a 4000 x 3000 canvas, with sensor-like noise (Gaussian, sigma 4 grey levels, fixed seed).
// Without the shared photos the canvas holds blurred random texture, so a benchmark still runs.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace mosaic {

constexpr int kWidth = 4000, kHeight = 3000;

// The colour mosaic (blue, green, red), made once per process.
inline const cv::Mat& Colour()
{
    static const cv::Mat canvas = [] {
        cv::Mat out(kHeight, kWidth, CV_8UC3, cv::Scalar(200, 200, 200));
        std::vector<cv::Mat> tiles;
        const std::string dir = std::string(IDCARD_TESTDATA_DIR) + "/documents";
        if (std::filesystem::is_directory(dir)) {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(dir)) {
                const std::string ext = entry.path().extension().string();
                if (ext == ".jpg" || ext == ".png")
                    names.push_back(entry.path().string());
            }
            std::sort(names.begin(), names.end());
            for (const auto& name : names) {
                cv::Mat tile = cv::imread(name, cv::IMREAD_COLOR);
                if (!tile.empty())
                    tiles.push_back(tile);
            }
        }
        if (tiles.empty()) {
            cv::Mat texture(600, 800, CV_8UC3);
            cv::randu(texture, 0, 256);
            cv::GaussianBlur(texture, texture, cv::Size(0, 0), 2.0);
            tiles.push_back(texture);
        }
        // Rows of tiles, left to right, each row as high as its tallest tile.
        size_t next = 0;
        for (int y = 0; y < kHeight;) {
            int rowHeight = 0;
            for (int x = 0; x < kWidth;) {
                const cv::Mat& tile = tiles[next++ % tiles.size()];
                const int w = std::min(tile.cols, kWidth - x), h = std::min(tile.rows, kHeight - y);
                tile(cv::Rect(0, 0, w, h)).copyTo(out(cv::Rect(x, y, w, h)));
                x += w;
                rowHeight = std::max(rowHeight, h);
            }
            y += rowHeight;
        }
        cv::Mat noise(out.size(), CV_16SC3);
        cv::RNG rng(20261227);
        rng.fill(noise, cv::RNG::NORMAL, 0, 4);
        cv::Mat wide;
        out.convertTo(wide, CV_16SC3);
        wide += noise;
        wide.convertTo(out, CV_8UC3); // saturates to 0 .. 255
        return out;
    }();
    return canvas;
}

// The grey mosaic (OpenCV's luminance of the colour one).
inline const cv::Mat& Grey()
{
    static const cv::Mat grey = [] {
        cv::Mat g;
        cv::cvtColor(Colour(), g, cv::COLOR_BGR2GRAY);
        return g;
    }();
    return grey;
}

// The colour mosaic as a JPEG of quality 90, as a camera writes it.
inline const std::vector<unsigned char>& Jpeg()
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> out;
        cv::imencode(".jpg", Colour(), out, {cv::IMWRITE_JPEG_QUALITY, 90});
        return out;
    }();
    return bytes;
}

} // namespace mosaic
