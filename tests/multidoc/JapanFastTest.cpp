// The Japanese licence's recognition-based variant: the card around its date words, cut from the source image by
// the first card rectangle only, and the boundary-line choice of the fallback that weighs the text inside more.
#include "LicenceFixtures.h"

#include <gtest/gtest.h>

using namespace mdtest;

namespace {

// Ten rows of twelve 30 x 30 characters (pitch 40) from (300, 200), 50 apart, on a white 1400 x 900 photo; in
// the fourth row (top 350) the third, sixth and ninth characters are 31, 32 and 33 wide and read as 年 月 日.
CRawImage DateWordsPhoto()
{
    std::vector<tagRECT> boxes;
    for (int k = 0; k < 10; ++k) {
        const auto row = BoxRow(300, 200 + 50 * k, 12, 30, 30, 40);
        boxes.insert(boxes.end(), row.begin(), row.end());
    }
    boxes[3 * 12 + 2].right += 1;
    boxes[3 * 12 + 5].right += 2;
    boxes[3 * 12 + 8].right += 3;
    return GreyWithBoxes(1400, 900, boxes);
}

TEST(JapanFast, CardCutAroundItsDateWords)
{
    ScriptedReaderScope reader;
    ScriptedReader::byWidth[31] = 0x5E74;
    ScriptedReader::byWidth[32] = 0x6708;
    ScriptedReader::byWidth[33] = 0x65E5;
    CCloudGeneral cg;
    CRawImage photo = DateWordsPhoto();
    std::vector<CRawImage> out;
    ASSERT_EQ(cg.ProcessJPDLCardFast(out, photo, 2051, 540, 856), 2051);
    // F = 年 at 380 (position 0), L = 日 ending at 653 (position 2): m = 32, p = 41; the word line runs from
    // 380 - 4 p = 216 to 653 + 12 p = 1145. Mean height 30, mean bottom 380: rows 380 - 165 to 380 + 240.
    // No frame line: the card comes out as the upright cut of that rectangle.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].m_nWidth, 1145 - 216);
    EXPECT_EQ(out[0].m_nHeight, 620 - 215);
    EXPECT_EQ(cg.m_vecKeyRects.size(), 4u); // the word line and the three words
    // Nothing read: no card rectangle, nothing cut.
    ScriptedReader::byWidth.clear();
    EXPECT_EQ(cg.ProcessJPDLCardFast(out, photo, 2051, 540, 856), -5);
    EXPECT_TRUE(out.empty());
}

TEST(JapanFast, InputLimits)
{
    CCloudGeneral cg;
    std::vector<CRawImage> out;
    CRawImage narrow = WhiteGrey(50, 400);
    EXPECT_EQ(cg.ProcessJPDLCardFast(out, narrow, 2051, 540, 856), -1);
    CRawImage blank = WhiteGrey(800, 600);
    EXPECT_EQ(cg.ProcessJPDLCardFast(out, blank, 2051, 540, 856), -5);
    EXPECT_TRUE(out.empty());
}

// The images of the card rectangles on a 1000 x 1000 work image (scale 1, no frame line), beside the driving
// licence's rule for the same rectangles.
TEST(JapanFast, ImagesOnlyFromTheFirstRectangleAndOnlyWithItsWords)
{
    const std::vector<tagRECT> title{{20, 20, 300, 60}, {30, 20, 60, 60}, {270, 20, 300, 60}};
    const std::vector<tagRECT> two{{10, 10, 400, 300}, {500, 10, 900, 300}};
    struct Case
    {
        const char* name;
        std::vector<tagRECT> rects;
        bool words;
        int japan, japanImages; // code and image count of the Japanese variant
        int driving, drivingImages;
    } cases[] = {
        {"no rectangle", {}, true, -5, 0, -5, 0},
        {"96 % of the work image", {{0, 0, 960, 1000}}, false, 2051, 1, 2051, 1},
        {"95.5 %, words read", {{0, 0, 955, 1000}}, true, 2051, 1, 2051, 1},
        {"95.5 %, no word read", {{0, 0, 955, 1000}}, false, -5, 0, 2051, 1},
        {"95 %", {{0, 0, 950, 1000}}, false, -5, 0, 2051, 1},
        {"two cards with words", two, true, 2051, 1, 2051, 2},
        {"two cards without words", two, false, -5, 0, 2051, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool japan : {true, false}) {
            CCloudGeneral cg;
            SetWork(cg, 1000, 1000);
            cg.m_imgSource = WhiteGrey(1000, 1000);
            cg.m_fScale = 1.0f;
            cg.m_nDstWidth = 856;
            cg.m_nDstHeight = 540;
            if (c.words) {
                cg.m_vecKeyRects = title;
            }
            CRawImage grey = WhiteGrey(1000, 1000);
            std::vector<CRawImage> out;
            const int r = japan ? cg.GetJPDLCardDstRcFast(out, grey, c.rects, 2051)
                                : cg.GetDVCardDstRcFast(out, grey, c.rects, 2051);
            EXPECT_EQ(r, japan ? c.japan : c.driving) << (japan ? "japanese" : "driving");
            EXPECT_EQ(out.size(), static_cast<size_t>(japan ? c.japanImages : c.drivingImages));
        }
    }
    // The first card of two is cut (390 wide) and an empty work image gives -1.
    CCloudGeneral cg;
    SetWork(cg, 1000, 1000);
    cg.m_imgSource = WhiteGrey(1000, 1000);
    cg.m_fScale = 1.0f;
    cg.m_vecKeyRects = title;
    CRawImage grey = WhiteGrey(1000, 1000);
    std::vector<tagRECT> rects = two;
    std::vector<CRawImage> out;
    ASSERT_EQ(cg.GetDstImgJPDLCard(out, grey, rects, 2051), 2051);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].m_nWidth, 390);
    CRawImage empty;
    EXPECT_EQ(cg.GetDstImgJPDLCard(out, empty, rects, 2051), -1);
}

// Two outlines of the same 4 : 3 shape over ten text points: A has its full lines but holds nine points, B holds
// all ten with lines covering 87 % of its outline. The Japanese score (40 k, 55 % of the share) prefers B; the
// general one (45 k, half the share) prefers A, and so do both without an output aspect.
TEST(JapanFast, FallbackScoreWeighsTheTextInsideMore)
{
    std::vector<tagRECT> boxes;
    for (int i = 0; i < 9; ++i) {
        boxes.push_back({170 + 30 * i, 240, 180 + 30 * i, 250});
    }
    boxes.push_back({515, 240, 525, 250});
    auto candidates = [] {
        FOUR_LIINES a = Rect(100, 100, 500, 400);
        FOUR_LIINES b = Rect(150, 100, 550, 400);
        for (LIINE_INFO* l : {&b.lines[0], &b.lines[1], &b.lines[2], &b.lines[3]}) {
            if (l->ptStart.x == l->ptEnd.x) {
                l->ptStart.y += 19;
                l->ptEnd.y -= 19;
            } else {
                l->ptStart.x += 25;
                l->ptEnd.x -= 25;
            }
            l->nLength = l->ptStart.x == l->ptEnd.x ? 262 : 350;
        }
        return std::vector<FOUR_LIINES>{a, b};
    };
    CCloudGeneral cg;
    SetWork(cg, 800, 600, 4.0f / 3.0f);
    std::vector<FOUR_POINTS> out;
    auto chosenLeft = [&](bool japan) {
        std::vector<FOUR_LIINES> c = candidates();
        out.clear();
        const int r = japan ? cg.SelectBestLinesJPDL(c, out, tagRECT{}, boxes, true, 70, 90)
                            : cg.SelectBestLinesNew(c, out, boxes, true, 70, 90);
        EXPECT_EQ(r, 1);
        return out.empty() ? -1 : static_cast<int>(out[0].ptLT.x);
    };
    EXPECT_EQ(chosenLeft(true), 150);
    EXPECT_EQ(chosenLeft(false), 100);
    // Without an output aspect both score 50 k plus half the share: A.
    SetWork(cg, 800, 600);
    EXPECT_EQ(chosenLeft(true), 100);
}

} // namespace
