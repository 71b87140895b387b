// Test helpers: copying pixels between OpenCV matrices and CRawImage, and small 1-bit fixtures drawn as text.
#pragma once

#include "image/RawImage.h"

#include <opencv2/core.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace matimage {

// An 8-bit grey or 24-bit BGR matrix copied into a new image of the same format.
inline CRawImage FromMat(const cv::Mat& mat)
{
    CRawImage image;
    const int bits = mat.type() == CV_8UC3 ? 24 : 8;
    image.Init(mat.cols, mat.rows, bits, 300);
    const size_t rowBytes = static_cast<size_t>(mat.cols) * (bits / 8);
    for (int y = 0; y < mat.rows; ++y)
        std::memcpy(image.Row(y), mat.ptr(y), rowBytes);
    return image;
}

// A 1-bit image whose black pixels are the non-zero pixels of an 8-bit matrix.
inline CRawImage BinaryFromMat(const cv::Mat& mask)
{
    CRawImage image;
    image.Init(mask.cols, mask.rows, 1, 300);
    for (int y = 0; y < mask.rows; ++y) {
        const unsigned char* src = mask.ptr(y);
        unsigned char* dst = image.Row(y);
        for (int x = 0; x < mask.cols; ++x)
            if (src[x])
                dst[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
    return image;
}

// The 8-bit or 24-bit pixels of an image as a matrix; a 1-bit image gives 255 for black and 0 for white.
inline cv::Mat ToMat(const CRawImage& image)
{
    if (image.m_nBitCount == 1) {
        cv::Mat mask(image.m_nHeight, image.m_nWidth, CV_8UC1);
        for (int y = 0; y < image.m_nHeight; ++y)
            for (int x = 0; x < image.m_nWidth; ++x)
                mask.at<unsigned char>(y, x) = (image.Row(y)[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        return mask;
    }
    const int type = image.m_nBitCount == 24 ? CV_8UC3 : CV_8UC1;
    cv::Mat mat(image.m_nHeight, image.m_nWidth, type);
    const size_t rowBytes = static_cast<size_t>(image.m_nWidth) * (image.m_nBitCount / 8);
    for (int y = 0; y < image.m_nHeight; ++y)
        std::memcpy(mat.ptr(y), image.Row(y), rowBytes);
    return mat;
}

// A 1-bit image drawn as text rows of equal length: '#' black, anything else white.
inline CRawImage BinaryFromText(const std::vector<std::string>& rows)
{
    CRawImage image;
    image.Init(static_cast<int>(rows.at(0).size()), static_cast<int>(rows.size()), 1, 300);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#')
                image.Setpointcolor(static_cast<int>(y), static_cast<int>(x), true);
    return image;
}

inline bool IsBlack(const CRawImage& image, int x, int y)
{
    return (image.Row(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
}

} // namespace matimage
