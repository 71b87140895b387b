// Helpers of the binarisation tests: grey images built in code or read from the shared photos, and 1-bit reads.
#pragma once

#include "image/RawImage.h"

#include <opencv2/core.hpp>

#include <cstring>
#include <functional>
#include <string>

namespace binarize_test {

// An 8-bit image whose pixel (x, y) is value(x, y).
inline CRawImage MakeGrey(int width, int height, const std::function<int(int, int)>& value)
{
    CRawImage img;
    img.Init(width, height, 8, 300);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.Row(y)[x] = static_cast<unsigned char>(value(x, y));
    return img;
}

inline CRawImage FromMat(const cv::Mat& grey)
{
    CRawImage img;
    img.Init(grey.cols, grey.rows, 8, 300);
    for (int y = 0; y < grey.rows; ++y)
        std::memcpy(img.Row(y), grey.ptr<unsigned char>(y), static_cast<size_t>(grey.cols));
    return img;
}

inline bool Black(const CRawImage& img, int x, int y)
{
    return (img.Row(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
}

inline long CountBlack(const CRawImage& img)
{
    long n = 0;
    for (int y = 0; y < img.m_nHeight; ++y)
        for (int x = 0; x < img.m_nWidth; ++x)
            n += Black(img, x, y) ? 1 : 0;
    return n;
}

} // namespace binarize_test
