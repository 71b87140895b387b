// The Canny kit the fibre check runs, against cv::Canny (aperture 3, L1 and L2 norms) on the shared document
// photos, at the thresholds of both fibre parameter sets and a wide pair: the edge maps are equal pixel for pixel
// (both take the Sobel derivatives with replicated borders).
#include "ipservice/CannyPLV.h"

#include "MatImage.h"
#include "TestData.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>

TEST(CannyDocuments, MatchesOpenCvOnSharedPhotos)
{
    namespace fs = std::filesystem;
    if (!fs::exists(testdata::DocumentsDir()))
        GTEST_SKIP() << "shared test photos missing";
    int photos = 0;
    for (const auto& entry : fs::directory_iterator(testdata::DocumentsDir())) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".jpg" && ext != ".png")
            continue;
        cv::Mat grey = cv::imread(entry.path().string(), cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(grey.empty()) << entry.path();
        ++photos;
        CRawImage source = matimage::FromMat(grey);
        for (bool l2 : {false, true})
            for (const auto& [low, high] : {std::pair{30.0, 90.0}, std::pair{62.0, 78.0}, std::pair{160.0, 200.0}}) {
                SCOPED_TRACE(testing::Message()
                             << entry.path().filename() << (l2 ? " L2 " : " L1 ") << low << "/" << high);
                Canny_PLV canny(low, high, 3, l2);
                CRawImage target;
                ASSERT_EQ(canny.Process(&source, target), 1);
                const cv::Mat ours = matimage::ToMat(target);
                cv::Mat reference;
                cv::Canny(grey, reference, low, high, 3, l2);
                EXPECT_EQ(cv::countNonZero(ours != reference), 0);
            }
    }
    EXPECT_GT(photos, 0);
}
