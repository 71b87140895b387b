// The frame-line detector and the direction-line erasure on synthetic fields.
#include "locate/FrameLine.h"

#include "FieldFixture.h"
#include "MatImage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(FrameLineSmoke, FindsUnderline)
{
    cv::Mat page(120, 600, CV_8UC1, cv::Scalar(255));
    ASSERT_GT(fieldfixture::DrawText(page, fieldfixture::DejaVu(), "Name Surname 1234", 40, 20, 70), 0);
    fieldfixture::DrawBand(page, {10, 90}, {590, 90}, 3);
    fieldfixture::DrawBand(page, {10, 20}, {590, 20 + 580 * std::tan(2.0 * CV_PI / 180)}, 2);
    CRawImage image = matimage::BinaryFromMat(page < 128);
    CFrameLine detector;
    ASSERT_EQ(detector.DetectFrame(&image, tagRECT{1, 1, 598, 118}), 0);
    for (const FormLineStruct& l : detector.HorLines())
        printf("H (%d,%d)-(%d,%d) a=%.4f t=%.2f q=%.3f\n", l.ptStart.x, l.ptStart.y, l.ptEnd.x, l.ptEnd.y,
               l.dAngle * 180 / CV_PI, l.dThick, l.dQuality);
    for (const FormLineStruct& l : detector.VerLines())
        printf("V (%d,%d)-(%d,%d) a=%.4f t=%.2f q=%.3f\n", l.ptStart.x, l.ptStart.y, l.ptEnd.x, l.ptEnd.y,
               l.dAngle * 180 / CV_PI, l.dThick, l.dQuality);
    printf("skew %.4f deg A=%d B=%d\n", detector.Skew() * 180 / CV_PI, detector.Horizontal().CharSizeA(),
           detector.Horizontal().CharSizeB());
}

} // namespace
