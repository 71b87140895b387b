// The service's still-frame corner search with the card cropper's video-stream search bound in: generated frames
// with the host's region of interest, searched through the flat functions.
#include "service/IPExports.h"
#include "service/ImageProcess.h"

#include "GlyphFixtures.h"
#include "VideoStreamFixtures.h"

#include <gtest/gtest.h>

namespace {

class VideoStreamService : public cardtest::GlobalServiceTest
{
protected:
    // One search of an 8-bit frame by the global service: the code and the four corners as returned.
    static int Search(const CRawImage& frame, const tagRECT& roi, std::vector<tagPOINT>& corners)
    {
        std::vector<uint8_t> packed(static_cast<size_t>(frame.m_nWidth) * frame.m_nHeight);
        for (int y = 0; y < frame.m_nHeight; ++y)
            std::memcpy(packed.data() + static_cast<size_t>(y) * frame.m_nWidth, frame.Row(y),
                        static_cast<size_t>(frame.m_nWidth));
        EXPECT_EQ(IPLoadImageData(packed.data(), frame.m_nWidth, frame.m_nHeight, 8), 1);
        IPSetROI(roi.left, roi.top, roi.right, roi.bottom);
        int x[4] = {}, y[4] = {};
        const int code = IPGetFourCorners(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
        corners.clear();
        for (int i = 0; i < 4; ++i)
            corners.push_back({x[i], y[i]});
        return code;
    }
};

TEST_F(VideoStreamService, CardCodesAndCornersInTheCardsOrder)
{
    struct Case
    {
        cardgen::CardKind card;
        int kind;
        int idSide; // IPSetIDCardType: 1 front, 2 back, 0 either
        int turns;
        int code;
    };
    const Case cases[] = {
        {cardgen::CardKind::kIDFront, 0, 1, 0, 2},    {cardgen::CardKind::kIDFront, 0, 0, 2, 2},
        {cardgen::CardKind::kIDBack, 0, 2, 0, 3},     {cardgen::CardKind::kBusinessCard, 2, 0, 0, 1010},
        {cardgen::CardKind::kLatinCard, 1, 0, 0, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " turns " << c.turns);
        IPResetInit();
        ASSERT_EQ(IPSetVideoStreamDetectSideLineMethod(c.kind), 0);
        IPSetIDCardType(c.idSide);
        const cardtest::RoiFrame f = cardtest::MakeRoiFrame(c.card, c.turns, 2);
        std::vector<tagPOINT> corners;
        EXPECT_EQ(Search(f.frame, f.roi, corners), c.code);
        // The corners come in the card's own order: a half-turned card's image bottom-right first.
        if (c.turns == 2)
            std::reverse(corners.begin(), corners.end());
        EXPECT_LT(cardtest::CornerError(corners, f.truth.corners, f.size), 0.015);
    }
}

// The service's counter chooses the detector: a frame without a card fails frame after frame, the count running
// 1, 2, 3, 0 in the global service; a start-up resets it, and a private service keeps its own.
TEST_F(VideoStreamService, DetectorCounterLivesInTheSearchingService)
{
    CRawImage blank;
    blank.Init(1280, 720, 8, 300);
    std::fill(blank.Bits(), blank.Bits() + blank.BlockSize(), 128);
    ASSERT_EQ(IPSetVideoStreamDetectSideLineMethod(0), 0);
    std::vector<tagPOINT> corners;
    for (int expected : {1, 2, 3, 0, 1}) {
        EXPECT_EQ(Search(blank, {300, 150, 980, 570}, corners), -104);
        EXPECT_EQ(m_gImageProcess.m_nVsDetectLineCount, expected);
    }
    CImageProcess local;
    local.SetVideoStreamDetectSideLineMethod(0);
    std::vector<uint8_t> packed(1280 * 720, 128);
    local.LoadImageData(packed.data(), 1280, 720, 8);
    local.SetROI(300, 150, 980, 570);
    int v[8] = {};
    EXPECT_EQ(local.FindIDCardCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -104);
    EXPECT_EQ(local.m_nVsDetectLineCount, 1);
    EXPECT_EQ(m_gImageProcess.m_nVsDetectLineCount, 1);
    IPResetInit();
    EXPECT_EQ(m_gImageProcess.m_nVsDetectLineCount, 0);
}

} // namespace
