// Identity-card rectangles: the ID-number line, one card or two, the completed second card, and the side check
// that keeps one front and one back.
#include "multidoc/CloudGeneral.h"

#include "MatImage.h"
#include "MultiDocFakes.h"
#include "MultiDocFixtures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

using libIPLayout::TextLineInfo;

// A text line of n character boxes of w x h with gap g from (x, y); overlaps of the first k pairs when the gap is
// negative for them.
TextLineInfo Line(int x, int y, int n, int w, int h, int g, int overlapping = 0)
{
    // The box list must not stay empty, because the line's right edge is read from the last box,
    // so n has to be at least 1.
    TextLineInfo line;
    int left = x;
    for (int i = 0; i < n; ++i) {
        line.chars.push_back(tagRECT{left, y, left + w, y + h});
        // A step of w - 2 starts the next box 2 pixels inside the current one: with w 10 and x 10
        // the second box begins at 18, while the first ends at 20.
        left += w + (i < overlapping ? -2 : g);
    }
    line.rect = tagRECT{x, y, line.chars.back().right, y + h};
    return line;
}

// An accepted line yields one key rectangle for itself plus one for each character, so 18
// characters give 19. Overlapping pairs reduce only the count used for acceptance: 18 - 3 = 15
// passes with all 19 rectangles kept, 18 - 4 = 14 is refused. Between candidates the distance from
// 18 decides: 17 is off by 1 and beats 20, which is off by 2, hence 18 keys.
TEST(IDNumberLine, TableOfLines)
{
    struct Case
    {
        const char* what;
        std::vector<TextLineInfo> lines;
        int keys; // key rectangles expected: the line and its characters, 0 when refused
    };
    const Case cases[] = {
        {"18 clean characters", {Line(10, 100, 18, 10, 16, 2)}, 19},
        {"too few characters", {Line(10, 100, 10, 10, 16, 2)}, 0},
        {"too many characters", {Line(10, 100, 23, 10, 16, 2)}, 0},
        {"characters too narrow", {Line(10, 100, 18, 5, 16, 2)}, 0},
        {"characters too low", {Line(10, 100, 18, 10, 7, 2)}, 0},
        {"three overlaps still leave 15", {Line(10, 100, 18, 10, 16, 2, 3)}, 19},
        {"four overlaps leave 14", {Line(10, 100, 18, 10, 16, 2, 4)}, 0},
        {"the line nearer 18 wins", {Line(10, 40, 20, 10, 16, 2), Line(10, 100, 17, 10, 16, 2)}, 18},
        {"a farther later line does not replace", {Line(10, 40, 18, 10, 16, 2), Line(10, 100, 20, 10, 16, 2)}, 19},
    };
    CRawImage binary;
    binary.Init(600, 200, 1, 300);
    for (const Case& c : cases) {
        // The key rectangles stay in the cropper after the call, so each case gets a new one and a
        // refused line can be recognised by an empty list.
        CCloudGeneral cg;
        std::vector<TextLineInfo> lines = c.lines;
        cg.GetIDRect(lines, binary);
        EXPECT_EQ(static_cast<int>(cg.m_vecKeyRects.size()), c.keys) << c.what;
    }
}

TEST(IDNumberLine, MergedBoxesCountByTheirComponents)
{
    // 13 merged boxes over a line whose ink holds 18 (or only 13) separate digits.
    for (int digits : {18, 13}) {
        cv::Mat ink(100, 400, CV_8UC1, cv::Scalar(0));
        for (int i = 0; i < digits; ++i) {
            // Digits are 9 wide at a pitch of 14, which leaves 5 blank columns between neighbours
            // and keeps each one a separate component.
            cv::rectangle(ink, cv::Rect(20 + i * 14, 40, 9, 16), cv::Scalar(255), cv::FILLED);
        }
        CRawImage binary = matimage::BinaryFromMat(ink);
        TextLineInfo line = Line(20, 40, 13, 18, 16, 1);
        // The rectangle is set by hand to enclose the ink of all 18 digits: the last one covers x
        // 258 to 266, inside the right edge of 272.
        line.rect = tagRECT{18, 38, 20 + 18 * 14, 58};
        std::vector<TextLineInfo> lines{line};
        CCloudGeneral cg;
        cg.GetIDRect(lines, binary);
        // Acceptance follows the digits found in the ink, but the keys remain the boxes: 13 merged
        // boxes and the line make 14, not 19.
        EXPECT_EQ(cg.m_vecKeyRects.size(), digits == 18 ? 14u : 0u) << digits;
    }
}

TEST(IDCardLayout, OneCardOrTwo)
{
    auto lines = [](int n, auto place) {
        std::vector<TextLineInfo> v;
        for (int i = 0; i < n; ++i) {
            v.push_back(place(i));
        }
        return v;
    };
    // Tops run from 10 to 550 in steps of 60, so the middle of a block 600 high, at 300, has five
    // lines on either side.
    auto stackedLines = lines(10, [](int i) { return Line(10, 10 + i * 60, 5, 10, 16, 2); });
    auto besideLines = lines(10, [](int i) { return Line(i < 5 ? 10 : 900, 10 + (i % 5) * 40, 5, 10, 16, 2); });
    // Three lines start at 10, 30 and 50 and seven between 460 and 580, which gives three against
    // seven around the middle of a block 700 high.
    auto lopsided = lines(10, [](int i) { return Line(10, i < 3 ? 10 + i * 20 : 400 + i * 20, 5, 10, 16, 2); });
    struct Case
    {
        const char* what;
        tagRECT block;
        std::vector<TextLineInfo> lines;
        bool single;
        bool stacked;
    };
    const Case cases[] = {
        {"nine lines",
         {0, 0, 100, 600},
         std::vector<TextLineInfo>(stackedLines.begin(), stackedLines.end() - 1),
         true,
         true},
        {"tall block, five above and five below", {0, 0, 100, 600}, stackedLines, false, true},
        {"wide block, five left and five right", {0, 0, 1000, 200}, besideLines, false, false},
        {"tall block split three to seven", {0, 0, 100, 700}, lopsided, true, true},
        {"tall block is not tried side by side", {0, 0, 100, 600}, besideLines, true, true},
        {"square block", {0, 0, 600, 600}, besideLines, true, true},
    };
    for (const Case& c : cases) {
        CCloudGeneral cg;
        // The flag starts as true, so the wide block passes only if the call itself sets it to
        // false.
        bool stacked = true;
        EXPECT_EQ(cg.CheckIsSingle(c.block, c.lines, stacked), c.single) << c.what;
        EXPECT_EQ(stacked, c.stacked) << c.what;
    }
}

// The completed card takes the size and the vertical position of the found one and is centred on
// the lines across. Lines from 700 to 770 have their centre at 735, and half of the width 400 to
// each side gives 535 to 935.
TEST(IDCardLayout, SecondCardFromAtLeastFourLinesBeside)
{
    const tagRECT found{100, 100, 500, 350};
    auto beside = [](int n, int x) {
        std::vector<TextLineInfo> v;
        for (int i = 0; i < n; ++i) {
            v.push_back(Line(x, 120 + i * 50, 6, 10, 16, 2));
        }
        return v;
    };
    struct Case
    {
        const char* what;
        std::vector<TextLineInfo> lines;
        bool stacked;
        bool completed;
        tagRECT rect;
    };
    const Case cases[] = {
        {"no line beside", {}, false, false, {}},
        {"three lines are not a card", beside(3, 700), false, false, {}},
        {"four lines beside", beside(4, 700), false, true, {535, 100, 935, 350}},
        {"clipped by the photo's edge", beside(4, 1150), false, false, {}},
        {"lines beside do not count when stacked", beside(4, 700), true, false, {}},
    };
    for (const Case& c : cases) {
        CCloudGeneral cg;
        // The work image's width sets the limit for the clipped case: lines from 1150 to 1220
        // would put the card at 985 to 1385, beyond 1300.
        mdtest::SetWork(cg, 1300, 900);
        tagRECT n{};
        EXPECT_EQ(cg.CompleteCard(c.lines, found, c.stacked, n), c.completed) << c.what;
        // The rectangle is compared only after success; its content after a refusal is left open.
        if (c.completed) {
            EXPECT_EQ(n.left, c.rect.left) << c.what;
            EXPECT_EQ(n.top, c.rect.top) << c.what;
            EXPECT_EQ(n.right, c.rect.right) << c.what;
            EXPECT_EQ(n.bottom, c.rect.bottom) << c.what;
        }
    }
}

// An 8-bit image whose first pixel names what the fake side check confirms: 1 front, 2 back, 3 both, 0 neither.
CRawImage Marked(int mark)
{
    CRawImage image;
    image.Init(20, 10, 8, 300);
    std::memset(image.Bits(), 0, image.BlockSize());
    image.Row(0)[0] = static_cast<unsigned char>(mark);
    return image;
}

TEST(IDCardSideCheck, KeepsOneFrontAndOneBackFrontFirst)
{
    struct Case
    {
        const char* what;
        int type;
        std::vector<int> marks;
        int result;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {"nothing", 0, {}, -6, {}},
        {"front and back", 0, {1, 2}, 0, {1, 2}},
        {"back before front", 0, {2, 1}, 0, {1, 2}},
        {"two fronts keep the first", 0, {1, 1}, 0, {1}},
        {"the second that passes both is the back", 0, {3, 3}, 0, {3, 3}},
        {"neither", 0, {0, 0}, -6, {}},
        {"an empty image is skipped", 0, {-1, 2}, 0, {2}},
        {"type 2 takes fronts only", 2, {2, 1}, 0, {1}},
        {"type 3 takes backs only", 3, {1, 2}, 0, {2}},
    };
    for (const Case& c : cases) {
        // The cropper keeps only a pointer to the services, so they are declared first and outlive
        // it.
        mdtest::FakeServices services;
        services.sideCheck = [](const CRawImage& image, int side) {
            const int mark = image.Row(0)[0];
            // Side 4 asks for the front and tests bit 1 of the mark, side 5 asks for the back and
            // tests bit 2. A mark of 3 confirms both, so with two such images the first fills the
            // front and the second is left for the back.
            return ((side == 4 && (mark & 1)) || (side == 5 && (mark & 2))) ? 1 : 0;
        };
        CCloudGeneral cg;
        cg.m_pServices = &services;
        std::vector<CRawImage> images;
        for (int m : c.marks) {
            // A negative mark stands for an image without pixels, which has no first pixel for the
            // fake check to read.
            images.push_back(m < 0 ? CRawImage() : Marked(m));
        }
        EXPECT_EQ(cg.IDCardExcluDst(images, c.type), c.result) << c.what;
        // A wrong count ends the test here, before the loop could index past the expected marks.
        ASSERT_EQ(images.size(), c.kept.size()) << c.what;
        for (size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(images[i].Row(0)[0], c.kept[i]) << c.what;
        }
    }
}

} // namespace
