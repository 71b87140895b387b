// The shared specimen photos as the line-detector tests take them: grey, at most 800 pixels on the long side.
#pragma once

#include "TestData.h"
#include "image/RawImage.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <string>

namespace sharedphotos {

// False when the photo is missing or cannot be read.
inline bool Grey(const char* name, cv::Mat& mat)
{
    const std::string path = testdata::Document(name);
    if (path.empty())
        return false;
    CRawImage photo, grey;
    if (photo.Load(path.c_str()) != 0)
        return false;
    if (photo.m_nBitCount == 8)
        grey = photo;
    else if (photo.TrueColorToGray(&grey, 0) != 1)
        return false;
    mat.create(grey.m_nHeight, grey.m_nWidth, CV_8UC1);
    for (int y = 0; y < grey.m_nHeight; ++y)
        std::copy_n(grey.Rows()[y], grey.m_nWidth, mat.ptr<unsigned char>(y));
    const double scale = std::min(1.0, 800.0 / std::max(mat.cols, mat.rows));
    if (scale < 1.0)
        cv::resize(mat, mat, cv::Size(), scale, scale, cv::INTER_AREA);
    return true;
}

} // namespace sharedphotos
