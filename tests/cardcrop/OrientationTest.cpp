#include "cardcrop/IPRotateImage.h"
#include "ipservice/DetectDirectNew.h"

#include "BuildDictionaries.h"
#include "CardFixtures.h"
#include "GlyphFixtures.h"
#include "StillPhoto.h"
#include "TestData.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

class Orientation : public cardtest::GlyphTest
{
};

CRawImage Card(cardgen::CardKind kind, bool turned)
{
    CRawImage image = matimage::FromMat(cardgen::RenderCard({kind, false, 1}).canvas);
    if (turned)
        image.Rotate(nullptr, 2, 0.0);
    return image;
}

class FixedLayout : public ILayModeJudge
{
public:
    explicit FixedLayout(int answer) : m_answer(answer) {}
    int JudgeLayMode(const CRawImage&) override { return m_answer; }

private:
    int m_answer;
};

TEST_F(Orientation, HalfTurnJudgesOnRenderedCards)
{
    struct Case
    {
        cardgen::CardKind kind;
        bool turned;
    };
    const Case cases[] = {{cardgen::CardKind::kLatinCard, false},    {cardgen::CardKind::kLatinCard, true},
                          {cardgen::CardKind::kBusinessCard, false}, {cardgen::CardKind::kBusinessCard, true},
                          {cardgen::CardKind::kIDBack, false},       {cardgen::CardKind::kIDBack, true}};
    for (const Case& c : cases) {
        CRawImage image = Card(c.kind, c.turned);
        CIPRotateImage judge;
        CRawImage grey, greyTurned, binary;
        CIPRotateImage::InitImage(image, grey, greyTurned, binary);
        EXPECT_EQ(judge.Auto180Judge(image, grey, greyTurned, binary), c.turned) << static_cast<int>(c.kind);
        CIPRotateImage judge2017;
        EXPECT_EQ(judge2017.Auto180Judge2017(image, grey, greyTurned, binary, 12), c.turned)
            << static_cast<int>(c.kind);
    }
}

TEST_F(Orientation, JudgeCodes)
{
    CRawImage empty;
    CIPRotateImage judge;
    EXPECT_EQ(judge.AutoRotate(empty, 2), -1);
    EXPECT_EQ(judge.JudgeDirect(empty, 1), 0);

    // Type 2: upright text stays, upside-down text is turned upright.
    CRawImage upright = Card(cardgen::CardKind::kLatinCard, false);
    const cv::Mat before = matimage::ToMat(upright).clone();
    EXPECT_EQ(judge.AutoRotate(upright, 2), 0);
    EXPECT_EQ(cv::norm(before, matimage::ToMat(upright), cv::NORM_INF), 0);
    CRawImage down = Card(cardgen::CardKind::kLatinCard, true);
    EXPECT_EQ(judge.AutoRotate(down, 2), 2);
    cv::Mat diff;
    cv::absdiff(before, matimage::ToMat(down), diff);
    EXPECT_EQ(cv::norm(diff, cv::NORM_INF), 0);

    // The layout judge: failure gives -1; without one the judge counts as failed.
    CRawImage other = Card(cardgen::CardKind::kLatinCard, false);
    EXPECT_EQ(judge.AutoRotate(other, 3), -1);
    FixedLayout failing(-1), horizontal(0);
    judge.SetLayModeJudge(&failing);
    EXPECT_EQ(judge.AutoRotate(other, 3), -1);
    judge.SetLayModeJudge(&horizontal);
    EXPECT_EQ(judge.AutoRotate(other, 1), 0);

    // JudgeDirectBc: request 1 on upright text reports 1 without turning; request 2 on upside-down text 2.
    CRawImage bc = Card(cardgen::CardKind::kBusinessCard, false);
    const cv::Mat bcBefore = matimage::ToMat(bc).clone();
    EXPECT_EQ(judge.JudgeDirectBc(bc, 1), 1);
    EXPECT_EQ(cv::norm(bcBefore, matimage::ToMat(bc), cv::NORM_INF), 0);
    CRawImage bcDown = Card(cardgen::CardKind::kBusinessCard, true);
    EXPECT_EQ(judge.JudgeDirectBc(bcDown, 2), 2);
    // Request 3 turns a card lying on its side (top to the left) a quarter clockwise first.
    CRawImage side = Card(cardgen::CardKind::kBusinessCard, false);
    side.Rotate(nullptr, 3, 0.0);
    EXPECT_EQ(judge.JudgeDirectBc(side, 3), 1);
    EXPECT_EQ(side.m_nWidth, 856);
    EXPECT_EQ(judge.JudgeDirect(side, 0), 0);
}

TEST_F(Orientation, VotingRules)
{
    const auto result = [](uint16_t code, uint16_t d0, uint16_t d1) {
        OCR_RESULT r{};
        r.wCode[0] = code;
        r.wDistance[0] = d0;
        r.wDistance[1] = d1;
        return r;
    };
    struct Case
    {
        int upVotes, downVotes;
        bool decided, flag;
    };
    const Case cases[] = {{1, 4, false, false}, {1, 5, true, true}, {5, 1, true, false}, {2, 2, false, false}};
    for (const Case& c : cases) {
        std::vector<OCR_RESULT> up, down;
        for (int i = 0; i < c.upVotes; ++i) {
            up.push_back(result('A', 100, 1000));
            down.push_back(result('B', 900, 1000));
        }
        for (int i = 0; i < c.downVotes; ++i) {
            up.push_back(result('A', 900, 1000));
            down.push_back(result('B', 100, 1000));
        }
        CIPRotateImage judge;
        bool flag = false;
        EXPECT_EQ(judge.EvaluateOrientationBySingleLine(up, down, flag), c.decided) << c.upVotes << c.downVotes;
        if (c.decided) {
            EXPECT_EQ(flag, c.flag);
        }
    }
    // Characters that survive a half turn are no evidence.
    std::vector<OCR_RESULT> up(6, result('0', 100, 1000)), down(6, result('8', 900, 1000));
    CIPRotateImage judge;
    bool flag = false;
    EXPECT_FALSE(judge.EvaluateOrientationBySingleLine(up, down, flag));
    int U = 0, D = 0;
    // A second distance of 0 gives quality 0: the pair adds nothing.
    EXPECT_EQ(CIPRotateImage::Quality(result('A', 0, 0)), 0.0);
    judge.CaculateOrientationWeight({result('A', 100, 0)}, {result('B', 50, 0)}, U, D);
    EXPECT_EQ(U + D, 0);
    // The 2017 weighting: CJK weighs 2, angle brackets count.
    U = D = 0;
    EXPECT_EQ(judge.CaculateOrientationWeight2017(result(0x4E2D, 900, 1000), result(0x4E2D, 100, 1000), U, D), 1);
    EXPECT_EQ(D, 2);
    EXPECT_EQ(judge.CaculateOrientationWeight2017(result('<', 100, 1000), result('>', 900, 1000), U, D), 1);
    EXPECT_EQ(U, 1);
    EXPECT_EQ(judge.CaculateOrientationWeight2017(result('A', 100, 0), result('B', 100, 1000), U, D), 0);
}

TEST_F(Orientation, SegmentationAndLines)
{
    // Boxes that only share an edge stay apart; one pixel of overlap each way merges them.
    std::vector<tagRECT> boxes = {{0, 0, 10, 10}, {10, 0, 20, 10}};
    CIPRotateImage::MergeCharVertical(boxes);
    EXPECT_EQ(boxes.size(), 2u);
    boxes = {{0, 0, 10, 10}, {9, 9, 20, 20}, {30, 0, 31, 0}};
    CIPRotateImage::MergeCharVertical(boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].right, 20);

    // A band that reaches the bottom row is dropped.
    std::vector<double> profile = {0, 0, 2, 2, 2, 0, 0, 3, 3, 3};
    std::vector<tagRECT> bands;
    CIPRotateImage::CalWordLinePos(profile.data(), static_cast<int>(profile.size()), 50, bands);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].top, 2);
    EXPECT_EQ(bands[0].bottom, 5);

    // Lines of a rendered card: the longest line first, boxes left to right.
    CRawImage card = Card(cardgen::CardKind::kLatinCard, false);
    CRawImage grey, turned, binary;
    CIPRotateImage::InitImage(card, grey, turned, binary);
    std::vector<tagRECT> ccn;
    CIPRotateImage::CalculateCCN(binary, ccn);
    CIPRotateImage::MergeCharVertical(ccn);
    std::vector<std::vector<tagRECT>> lines;
    CIPRotateImage::GenerateTextLines(binary, ccn, lines);
    ASSERT_GE(lines.size(), 3u);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_GE(lines[i - 1].size(), lines[i].size());
    for (size_t i = 1; i < lines[0].size(); ++i)
        EXPECT_LE(lines[0][i - 1].left, lines[0][i].left);

    // The component erase leaves an overlapping neighbour alone.
    cv::Mat m(60, 60, CV_8UC1, cv::Scalar(0));
    cv::rectangle(m, cv::Rect(5, 5, 30, 30), cv::Scalar(255), 2);
    const cv::Rect ring = cv::boundingRect(m);
    cv::rectangle(m, cv::Rect(15, 15, 10, 10), cv::Scalar(255), cv::FILLED);
    CRawImage bin = matimage::BinaryFromMat(m);
    CIPRotateImage::EraseBlackRect(bin, {ring.x, ring.y, ring.x + ring.width, ring.y + ring.height});
    const cv::Mat after = matimage::ToMat(bin);
    EXPECT_EQ(after.at<uint8_t>(5, 5), 0);
    EXPECT_EQ(after.at<uint8_t>(20, 20), 255);

    // ResizeImg factors by pixel count.
    CRawImage big;
    big.Init(2000, 1000, 8, 300); // s = 200: factor 0.8
    EXPECT_EQ(CIPRotateImage::ResizeImg(big), 1);
    EXPECT_EQ(big.m_nWidth, 1600);
    CRawImage none;
    EXPECT_EQ(CIPRotateImage::ResizeImg(none), 0);
    EXPECT_EQ(CIPRotateImage::mid(3, 9, 5), 5);
}

} // namespace

namespace {

// The judges with the engine's own dictionaries, read from the engine directory the build assembles, on the
// general platform (sub type 7 reads digits and Chinese characters with the judges' filter).
class OrientationWithDictionaries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testdata::UseBuildDictionaries())
            GTEST_SKIP() << "no engine directory in the build";
        m_subType = CIPRecog::m_nQuelbySubType;
        CIPRecog::m_nQuelbySubType = 7;
    }
    void TearDown() override
    {
        CIPRecog::m_nQuelbySubType = m_subType;
        CIPRecog::m_bInit = false;
    }

    // The verdicts of every judge on a page: Auto180Judge by lines and by components only, the 2017 weighting and
    // the service's older check through the bound judges; each true for upside down.
    static std::vector<bool> Verdicts(const CRawImage& page)
    {
        CRawImage image = page, grey, greyTurned, binary;
        CIPRotateImage::InitImage(image, grey, greyTurned, binary);
        std::vector<bool> out;
        CIPRotateImage byLines;
        out.push_back(byLines.Auto180Judge(image, grey, greyTurned, binary));
        CIPRotateImage byComponents;
        byComponents.m_bOnlyCCN = true;
        out.push_back(byComponents.Auto180Judge(image, grey, greyTurned, binary));
        CIPRotateImage weighting2017;
        out.push_back(weighting2017.Auto180Judge2017(image, grey, greyTurned, binary, 7));
        CDetectDirectNew direct(MakeRotateJudges<CIPRotateImage>());
        out.push_back(direct.CheckDirectNew(grey, binary, true) == 2);
        return out;
    }

    static CRawImage Turned(const CRawImage& page)
    {
        CRawImage turned = page;
        turned.Rotate(nullptr, 2, 0.0);
        return turned;
    }

private:
    int m_subType = -1;
};

// A passport page as a small soft photo shows it: its letters are read by the platform recogniser as digits and
// Chinese characters, which decides nothing; the Latin and zone readings decide.
CRawImage SoftPassport(uint32_t seed, double scale)
{
    cv::Mat page = cardgen::RenderStillDocument(cardgen::StillKind::kPassport, seed), small, grey;
    cv::resize(page, small, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::GaussianBlur(small, small, cv::Size(3, 3), 0.8);
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    return matimage::FromMat(grey);
}

TEST_F(OrientationWithDictionaries, LatinPagesUprightAndHalfTurned)
{
    struct Page
    {
        std::string name;
        CRawImage image;
    };
    std::vector<Page> pages = {
        {"passport page", matimage::FromMat(cardgen::RenderStillDocument(cardgen::StillKind::kPassport, 1))},
        {"small soft passport page", SoftPassport(2, 0.4)},
        {"Latin card", matimage::FromMat(cardgen::RenderCard({cardgen::CardKind::kLatinCard, false, 1}).canvas)},
    };
    // The shared photos of the zone table. pass-gbr (272 x 185 and blurred) is left out: its readings lead either
    // way by too little, and its half turn is judged right or wrong by a vote or two.
    for (const char* name : {"pass-chn.jpg", "pass-cze.jpg", "pass-egy.jpg", "pass-ltu.jpg", "pass-fin.png",
                             "pass-pol.png", "passport-td2.jpg", "passport-td3.jpg", "visa-usa.jpg", "card-cmw.png",
                             "id-esp.png", "id-che.jpg", "id-d.jpg"}) {
        const std::string path = testdata::Document(name);
        if (path.empty())
            continue;
        CRawImage photo;
        if (photo.Load(std::wstring(path.begin(), path.end()).c_str()) == 0)
            pages.push_back({name, photo});
    }
    for (const Page& page : pages)
        for (const bool turned : {false, true}) {
            const std::vector<bool> verdicts = Verdicts(turned ? Turned(page.image) : page.image);
            for (size_t judge = 0; judge < verdicts.size(); ++judge)
                EXPECT_EQ(verdicts[judge], turned)
                    << page.name << (turned ? " turned" : " upright") << ", judge " << judge;
        }
}

TEST_F(OrientationWithDictionaries, ChineseCardsUprightAndHalfTurned)
{
    for (const cardgen::CardKind kind :
         {cardgen::CardKind::kIDFront, cardgen::CardKind::kIDBack, cardgen::CardKind::kLicence})
        for (const uint32_t seed : {1u, 2u})
            for (const int subType : {7, 18}) {
                CIPRecog::m_nQuelbySubType = subType;
                const CRawImage card = matimage::FromMat(cardgen::RenderCard({kind, false, seed}).canvas);
                for (const bool turned : {false, true}) {
                    const std::vector<bool> verdicts = Verdicts(turned ? Turned(card) : card);
                    for (size_t judge = 0; judge < verdicts.size(); ++judge)
                        EXPECT_EQ(verdicts[judge], turned)
                            << "kind " << static_cast<int>(kind) << " seed " << seed << " sub type " << subType
                            << " turned " << turned << ", judge " << judge;
                }
            }
}

TEST_F(OrientationWithDictionaries, LatinReadingAndItsVoters)
{
    // On Chinese cards the Latin and zone engines read the digits and Latin letters only (Chinese characters give
    // them no confident reading): where they lead, they lead the right way; on the back, all Chinese but for its
    // dates, they do not decide.
    for (const cardgen::CardKind kind :
         {cardgen::CardKind::kIDFront, cardgen::CardKind::kIDBack, cardgen::CardKind::kLicence})
        for (const bool turned : {false, true}) {
            const CRawImage card = matimage::FromMat(cardgen::RenderCard({kind, false, 1}).canvas);
            CRawImage image = turned ? Turned(card) : card, grey, greyTurned, binary;
            CIPRotateImage::InitImage(image, grey, greyTurned, binary);
            std::vector<tagRECT> boxes, winners;
            CIPRotateImage::CalculateCCN(binary, boxes);
            CIPRotateImage::MergeCharVertical(boxes);
            bool flag = !turned;
            const bool decided = CIPRotateImage::JudgeByLatinReading(grey, greyTurned, binary, boxes, flag, winners);
            if (kind == cardgen::CardKind::kIDBack) {
                EXPECT_FALSE(decided) << "turned " << turned;
            } else if (decided) {
                EXPECT_EQ(flag, turned) << "kind " << static_cast<int>(kind) << " turned " << turned;
            }
        }
    // On a Latin page the side the judgement chose holds character boxes (callers take the text region from
    // them), in the coordinates of the image that side reads, also for a small page read enlarged.
    for (const bool turned : {false, true})
        for (const CRawImage& page : {matimage::FromMat(cardgen::RenderStillDocument(cardgen::StillKind::kPassport, 3)),
                                      SoftPassport(3, 0.3)}) {
            CRawImage image = turned ? Turned(page) : page, grey, greyTurned, binary;
            CIPRotateImage::InitImage(image, grey, greyTurned, binary);
            CIPRotateImage judge;
            ASSERT_EQ(judge.Auto180Judge(image, grey, greyTurned, binary), turned) << page.m_nWidth;
            std::vector<tagRECT> up, down;
            judge.GetRecogUpDownRect(up, down);
            const std::vector<tagRECT>& chosen = turned ? down : up;
            EXPECT_GE(chosen.size(), 6u) << page.m_nWidth << " turned " << turned;
            for (const tagRECT& r : chosen) {
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= page.m_nWidth && r.bottom <= page.m_nHeight &&
                            r.left < r.right && r.top < r.bottom)
                    << r.left << "," << r.top << " " << r.right << "," << r.bottom;
            }
        }
}

} // namespace
