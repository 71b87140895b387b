// Test helpers of the operator tests: copying pixels between CRawImage and cv::Mat, and reading the shared photos
// with OpenCV.
#pragma once

#include "MatImage.h"
#include "TestData.h"
#include "image/RawImage.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <string>

namespace opsmat {

using matimage::FromMat;
using matimage::ToMat;

// A 1-bit image from a grey Mat: pixels below 128 are black (set bits).
inline CRawImage BinaryFromMat(const cv::Mat& grey)
{
    CRawImage image;
    image.Init(grey.cols, grey.rows, 1, 300);
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x)
            if (grey.at<uchar>(y, x) < 128)
                image.Row(y)[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    return image;
}

inline bool Bit(const CRawImage& image, int x, int y)
{
    return matimage::IsBlack(image, x, y);
}

// Pixel bytes of two images equal (padding ignored), with the same geometry.
inline bool SamePixels(const CRawImage& a, const CRawImage& b)
{
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight || a.m_nBitCount != b.m_nBitCount ||
        a.IsEmpty() != b.IsEmpty())
        return false;
    if (a.IsEmpty())
        return true;
    for (int y = 0; y < a.m_nHeight; ++y) {
        if (a.m_nBitCount == 1) {
            for (int x = 0; x < a.m_nWidth; ++x)
                if (Bit(a, x, y) != Bit(b, x, y))
                    return false;
        } else if (std::memcmp(a.Row(y), b.Row(y), static_cast<size_t>(a.m_nWidth) * (a.m_nBitCount / 8)) != 0) {
            return false;
        }
    }
    return true;
}

// A shared photo read by OpenCV, optionally shrunk so that its longer side is at most maxSide; empty when missing.
inline cv::Mat ReadDocument(const std::string& name, int flags = cv::IMREAD_COLOR, int maxSide = 0)
{
    const std::string path = testdata::Document(name);
    if (path.empty())
        return cv::Mat();
    cv::Mat m = cv::imread(path, flags);
    if (!m.empty() && maxSide > 0 && std::max(m.cols, m.rows) > maxSide) {
        const double s = static_cast<double>(maxSide) / std::max(m.cols, m.rows);
        cv::resize(m, m, cv::Size(), s, s, cv::INTER_AREA);
    }
    return m;
}

// A deterministic test pattern: smooth gradients with some texture, 8-bit or 24-bit.
inline cv::Mat Pattern(int width, int height, int channels)
{
    cv::Mat m(height, width, channels == 1 ? CV_8UC1 : CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                m.ptr(y)[x * channels + c] =
                    static_cast<uchar>((x * 7 + y * 3 + c * 50 + ((x / 5 + y / 3) % 2) * 40) % 256);
    return m;
}

} // namespace opsmat
