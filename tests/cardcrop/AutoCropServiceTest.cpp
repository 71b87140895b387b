// The service's auto-crop export with the text-based cropper bound in: a drawn card photo through the flat
// functions, regions back in the caller's pixels.
#include "AutoCropFixtures.h"
#include "service/IPExports.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

using namespace croptest;

// Crops one drawn card upright and then half-turned; the regions are read back by index from state
// the exports keep between calls.
TEST(AutoCropService, IdentityCardPhotoThroughTheExport)
{
    IPResetInit();
    for (bool turned : {false, true}) {
        cv::Mat grey(900, 1200, CV_8UC1, cv::Scalar(255));
        DrawFront(grey, 170, 180);
        cv::Rect truth(170, 180, 856, 540);
        if (turned) {
            cv::rotate(grey, grey, cv::ROTATE_180);
            // A half turn swaps opposite corners: right edge 1026 gives left 1200 - 1026 = 174,
            // bottom 720 gives top 180.
            truth = cv::Rect(1200 - truth.br().x, 900 - truth.br().y, truth.width, truth.height);
        }
        // The pointers alias grey's pixels, so grey must outlive the crop call.
        std::vector<unsigned char*> rows(static_cast<size_t>(grey.rows));
        for (int y = 0; y < grey.rows; ++y)
            rows[static_cast<size_t>(y)] = grey.ptr(y);
        int count = 0;
        bool flag = false;
        EXPECT_EQ(IPAutoCropImage(rows.data(), grey.cols, grey.rows, 8, 0, count, flag), 1);
        ASSERT_EQ(count, 1);
        EXPECT_TRUE(flag);
        int l = 0, t = 0, r = 0, b = 0, code = 0;
        // Starts away from zero so the near-zero check below fails if the export leaves it
        // unwritten.
        float angle = 1.0f;
        ASSERT_EQ(IPGetCropRegion(0, l, t, r, b, code, angle), 0);
        EXPECT_GT(IoU(tagRECT{l, t, r, b}, truth), 0.9) << turned;
        EXPECT_EQ(code, turned ? 3 : 1);
        EXPECT_NEAR(angle, 0.0f, 0.01f);
        // With one region counted, index 1 is the first past the end.
        EXPECT_EQ(IPGetCropRegion(1, l, t, r, b, code, angle), -1);
    }
    IPResetInit();
}

} // namespace
