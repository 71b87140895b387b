// The service's real-time corner search with the card cropper's finder and the frame-line detector bound in: frames
// of generated cards placed by a known homography, searched through the flat functions.
#include "service/IPExports.h"
#include "service/ImageProcess.h"

#include "CardFixtures.h"
#include "GlyphFixtures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

class ServiceBinding : public cardtest::GlobalServiceTest
{
protected:
    struct Found
    {
        int code = 0;
        std::array<cv::Point2d, 4> corners;
    };
    // One real-time search of an 8-bit frame by the global service.
    static Found Search(const cv::Mat& grey)
    {
        cv::Mat packed = grey.clone();
        EXPECT_EQ(IPLoadImageData(packed.data, packed.cols, packed.rows, 8), 1);
        int x[4] = {}, y[4] = {};
        Found f;
        f.code = IPGetFourCornersRT(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
        for (int i = 0; i < 4; ++i)
            f.corners[static_cast<size_t>(i)] = cv::Point2d(x[i], y[i]);
        return f;
    }
    // The largest distance from a found corner to the nearest true corner, over the frame's diagonal; every true
    // corner must be matched by one found corner.
    static double CornerError(const std::array<cv::Point2d, 4>& found, const std::array<cv::Point2d, 4>& truth,
                              cv::Size frame)
    {
        double worst = 0.0;
        std::array<bool, 4> used{};
        for (const cv::Point2d& t : truth) {
            double best = 1e18;
            size_t at = 0;
            for (size_t i = 0; i < 4; ++i)
                if (!used[i] && cv::norm(found[i] - t) < best) {
                    best = cv::norm(found[i] - t);
                    at = i;
                }
            used[at] = true;
            worst = std::max(worst, best);
        }
        return worst / std::hypot(frame.width, frame.height);
    }
    static cardgen::Frame MakeFrame(cardgen::CardKind kind, int turns, double angle, uint32_t seed)
    {
        const cardgen::Card card = cardgen::RenderCard({kind, false, 1});
        cardgen::Placement p;
        p.quarterTurns = turns;
        p.cardWidthShare = 0.6;
        p.angleDegrees = angle;
        p.tilt = 0.03;
        cardgen::Degrade d;
        d.noiseSigma = 2.0;
        d.strayEdges = 2;
        std::mt19937 rng(seed);
        return cardgen::MakeFrame(card, p, d, rng);
    }
};

TEST_F(ServiceBinding, StillPairGivesTheCardCodeAndCornersOfTheHomography)
{
    struct Case
    {
        cardgen::CardKind kind;
        int type; // the video-stream card kind
        int idSide;
        int turns;
        int code; // the second frame's answer
    };
    const Case cases[] = {
        {cardgen::CardKind::kIDFront, 0, 1, 0, 2},
        {cardgen::CardKind::kIDBack, 0, 2, 0, 3},
        {cardgen::CardKind::kLicence, 6, 0, 0, 6},
        {cardgen::CardKind::kLatinCard, 1, 0, 2, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        IPResetInit();
        ASSERT_EQ(IPSetVideoStreamDetectSideLineMethod(c.type), 0);
        IPSetIDCardType(c.idSide);
        IPIsDetect180Rotate(true);
        const cardgen::Frame f = MakeFrame(c.kind, c.turns, 3.0, 5);
        EXPECT_EQ(Search(f.grey).code, -202); // the first frame only stores its outline
        const Found second = Search(f.grey);
        EXPECT_EQ(second.code, c.code);
        EXPECT_LT(CornerError(second.corners, f.truth.corners, f.grey.size()), 0.015);
    }
}

// The finder accepts a blurred card; the sharpness gate on the rectified card refuses it.
TEST_F(ServiceBinding, BlurredPairIsRefused)
{
    struct Case
    {
        cardgen::CardKind kind;
        int type;
        double sigma;
    };
    const Case cases[] = {
        {cardgen::CardKind::kIDFront, 0, 2.0},
        {cardgen::CardKind::kLicence, 6, 2.0},
        {cardgen::CardKind::kLatinCard, 1, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        IPResetInit();
        ASSERT_EQ(IPSetVideoStreamDetectSideLineMethod(c.type), 0);
        IPSetIDCardType(1);
        const cardgen::Frame f = MakeFrame(c.kind, 0, 2.0, 7);
        cv::Mat blurred;
        cv::GaussianBlur(f.grey, blurred, cv::Size(0, 0), c.sigma);
        EXPECT_EQ(Search(blurred).code, -202);
        EXPECT_EQ(Search(blurred).code, -143);
    }
}

// The preview's outline belongs to the global service: shutdown drops it, and a private service neither sees it
// nor disturbs it.
TEST_F(ServiceBinding, OutlineRecordOfThePreview)
{
    ASSERT_EQ(IPSetVideoStreamDetectSideLineMethod(6), 0);
    const cardgen::Frame f = MakeFrame(cardgen::CardKind::kLicence, 0, 2.0, 5);
    EXPECT_EQ(Search(f.grey).code, -202);
    IPResetInit();
    ASSERT_EQ(IPSetVideoStreamDetectSideLineMethod(6), 0);
    EXPECT_EQ(Search(f.grey).code, -202);

    CImageProcess other;
    other.SetVideoStreamDetectSideLineMethod(6);
    cv::Mat packed = f.grey.clone();
    ASSERT_EQ(other.LoadImageData(packed.data, packed.cols, packed.rows, 8), 1);
    int x[4] = {}, y[4] = {};
    EXPECT_EQ(other.RTFindFourConers(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]), -202);
    EXPECT_EQ(Search(f.grey).code, 6);
}

// The service's orientation judge carries the layout judge: its quarter-turn decision works through the seam (a
// judge without one answers -1), and a card lying on its side is turned by a quarter.
TEST_F(ServiceBinding, RotateJudgeDecidesQuarterTurns)
{
    const CIPFinders finders = CImageProcess::BoundFinders();
    ASSERT_TRUE(finders.rotateJudges);
    const cv::Mat card = cardgen::RenderCard({cardgen::CardKind::kLatinCard, false, 1}).canvas;
    cv::Mat onSide;
    cv::rotate(card, onSide, cv::ROTATE_90_COUNTERCLOCKWISE);
    CRawImage upright = matimage::FromMat(card), turned = matimage::FromMat(onSide);
    const int level = finders.rotateJudges()->AutoRotate(upright, 3);
    const int quarter = finders.rotateJudges()->AutoRotate(turned, 3);
    ASSERT_NE(level, -1);
    ASSERT_NE(quarter, -1);
    EXPECT_EQ(level & 1, 0);
    EXPECT_EQ(quarter & 1, 1);
}

} // namespace
