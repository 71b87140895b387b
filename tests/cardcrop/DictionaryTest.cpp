#include "cardcrop/ExclusiveCard.h"
#include "cardcrop/IPRotateImage.h"
#include "ipservice/DetectDirectNew.h"
#include "service/ImageProcess.h"

#include "BuildDictionaries.h"
#include "CardFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The side check and the orientation judge with the engine's own dictionaries (sub types 18 and 12), read from
// the engine directory the build assembles.
class WithDictionaries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testdata::UseBuildDictionaries())
            GTEST_SKIP() << "no engine directory in the build";
    }
    void TearDown() override { CIPRecog::m_bInit = false; }

    static CRawImage Canvas(cardgen::CardKind kind, bool turned)
    {
        CRawImage image = matimage::FromMat(cardgen::RenderCard({kind, false, 1}).canvas);
        if (turned)
            image.Rotate(nullptr, 2, 0.0);
        return image;
    }
};

TEST_F(WithDictionaries, SideCheckOnRenderedCards)
{
    struct Case
    {
        cardgen::CardKind kind;
        bool turned;
        int side;
        bool confirmed;
    };
    const Case cases[] = {
        {cardgen::CardKind::kIDFront, false, 4, true},
        {cardgen::CardKind::kIDBack, false, 5, true},
        {cardgen::CardKind::kIDFront, true, 4, false},
        {cardgen::CardKind::kIDBack, false, 4, false},
    };
    for (const Case& c : cases) {
        ExclusiveCard check(nullptr);
        const int r = check.RTprocess(Canvas(c.kind, c.turned), c.side);
        EXPECT_EQ(r >= 1, c.confirmed) << static_cast<int>(c.kind) << " turned " << c.turned << " gave " << r;
    }
}

// The service's 2017 judge with the bound orientation judge tells a half turn of the Chinese cards with both
// general dictionaries; it reads digits and Chinese characters only.
TEST_F(WithDictionaries, CheckDirect2017TellsHalfTurnsOfChineseCards)
{
    const CIPFinders finders = CImageProcess::BoundFinders();
    ASSERT_TRUE(finders.rotateJudges);
    for (const cardgen::CardKind kind :
         {cardgen::CardKind::kIDFront, cardgen::CardKind::kIDBack, cardgen::CardKind::kLicence})
        for (const int subType : {12, 7})
            for (const bool turned : {false, true}) {
                CRawImage grey = Canvas(kind, turned), binary;
                grey.GrayToBinary(&binary, 6);
                CDetectDirectNew judge(finders.rotateJudges);
                EXPECT_EQ(judge.CheckDirect2017(grey, binary, false, subType), turned ? 2 : 0)
                    << "kind " << static_cast<int>(kind) << " sub type " << subType << " turned " << turned;
            }
}

} // namespace
