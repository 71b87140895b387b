// The service's straight-border entries with the auto-cropper bound in, through the flat functions: product type,
// detection from caller rows with padded strides, and the direction getter that keeps the last detection.
#include "service/IPExports.h"

#include "CardFixtures.h"
#include "GlyphFixtures.h"
#include "StraightFrames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class StraightService : public cardtest::GlobalServiceTest
{
protected:
    struct Result
    {
        int code = 0;
        bool quad = false, special = false;
        int v[8] = {};
    };
    // One detection of a grey frame whose rows sit in a buffer of stride bytes, the padding filled with garbage.
    static Result Detect(const cv::Mat& grey, int stride)
    {
        std::vector<unsigned char> buffer(static_cast<size_t>(stride) * grey.rows, 0xA5);
        std::vector<unsigned char*> rows;
        for (int y = 0; y < grey.rows; ++y) {
            unsigned char* row = buffer.data() + static_cast<size_t>(y) * stride;
            std::copy(grey.ptr(y), grey.ptr(y) + grey.cols, row);
            rows.push_back(row);
        }
        Result r;
        r.code = IPDetectCardBorderEx(rows.data(), grey.cols, grey.rows, 8, r.quad, r.special, r.v[0], r.v[1], r.v[2],
                                      r.v[3], r.v[4], r.v[5], r.v[6], r.v[7], false, 1.0f, false);
        return r;
    }
};

} // namespace

TEST_F(StraightService, DetectsThroughTheFlatFunctions)
{
    straighttest::FrameCase c;
    c.name = "upside down";
    c.quarterTurns = 2;
    c.seed = 21;
    const straighttest::TruthFrame f = straighttest::MakeCardFrame(c);
    IPSetExpandCardType(0, 0, 0);
    const Result packed = Detect(f.grey, f.grey.cols);
    ASSERT_EQ(packed.code, 1);
    EXPECT_LT(straighttest::CornerError(packed.v, f.corners, f.grey.size()), 0.015);
    int direction = -1;
    float angle = 1;
    EXPECT_EQ(IPGetProdDirectAngle(direction, angle), 0);
    EXPECT_EQ(direction, 2);

    // Rows in a padded buffer give the same detection: only the bytes the pixels fill are read.
    const Result padded = Detect(f.grey, f.grey.cols + 37);
    ASSERT_EQ(padded.code, 1);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(padded.v[k], packed.v[k]);

    // A frame too small for the path even when enlarged fourfold leaves the last direction standing.
    cv::Mat small(140, 190, CV_8UC1, cv::Scalar(200));
    EXPECT_EQ(Detect(small, small.cols).code, 0);
    EXPECT_EQ(IPGetProdDirectAngle(direction, angle), 0);
    EXPECT_EQ(direction, 2);

    // A household register through the stored product type: the whole page, card-specific.
    IPSetExpandCardType(3, 900, 600);
    const Result page = Detect(f.grey, f.grey.cols);
    ASSERT_EQ(page.code, 1);
    EXPECT_TRUE(page.special);
    EXPECT_EQ(page.v[0], 1);
    EXPECT_EQ(page.v[7], f.grey.rows - 1);
    IPSetExpandCardType(0, 0, 0);
}
