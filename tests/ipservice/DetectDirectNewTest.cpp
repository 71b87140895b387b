#include "ipservice/DetectDirectNew.h"
#include "image/BitRow.h"
#include "ipservice/AutoLayout.h"
#include "ipservice/IPJudgeLayMode.h"

#include "FakeFinders.h"
#include "GlyphRender.h"
#include "LayoutPages.h"
#include "MatImage.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

libIPLayout::TextLineInfo Line(int w, int h, int chars)
{
    libIPLayout::TextLineInfo line;
    line.rect = tagRECT{10, 10, 10 + w, 10 + h};
    line.chars.assign(static_cast<size_t>(chars), tagRECT{10, 10, 12, 12});
    return line;
}

std::string Sans()
{
    for (const std::string& f : dictgen::DejaVuFonts())
        if (f.find("DejaVuSans.ttf") != std::string::npos)
            return f;
    return {};
}

// A grey page of text rows drawn with a real font; quarter is the cv::rotate code applied after drawing (-1 none).
cv::Mat TextPage(int width, int height, int rows, int quarter)
{
    layoutpages::PageBuilder page(width, height);
    dictgen::GlyphRenderer renderer(Sans());
    std::mt19937 rng(5);
    int y = 20;
    for (int r = 0; r < rows; ++r)
        y += page.AddText(renderer, layoutpages::RandomWords(rng, 1, false, 18), 30, 20, y) + 14;
    cv::Mat grey = page.grey;
    if (quarter >= 0)
        cv::rotate(page.grey, grey, quarter);
    return grey;
}

struct ImagePair
{
    CRawImage grey, binary;
};

ImagePair PairOf(const cv::Mat& grey)
{
    return ImagePair{matimage::FromMat(grey), matimage::BinaryFromMat(grey < 128)};
}

// The card cropper's component routine as the layout judge needs it: the components of a 1-bit image that pass
// the character-size rules, the others erased; no merging, no text lines.
class ComponentJudge : public fakes::FakeRotateJudge
{
public:
    explicit ComponentJudge(fakes::RotateScript& s) : FakeRotateJudge(s) {}
    void CalculateCCNEx(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT& extent) override
    {
        cv::Mat ink(binary.m_nHeight, binary.m_nWidth, CV_8U, cv::Scalar(0));
        for (int y = 0; y < binary.m_nHeight; ++y)
            for (int x = 0; x < binary.m_nWidth; ++x)
                ink.at<uint8_t>(y, x) = matimage::IsBlack(binary, x, y) ? 255 : 0;
        cv::Mat labels, stats, centroids;
        const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
        const int W = binary.m_nWidth, H = binary.m_nHeight;
        for (int i = 1; i < n; ++i) {
            const int l = stats.at<int>(i, cv::CC_STAT_LEFT), t = stats.at<int>(i, cv::CC_STAT_TOP);
            const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
            const bool keep = t + h <= H * 49 / 50 && t >= H / 50 && l + w <= W * 49 / 50 && l >= W / 50 &&
                              2 * w <= W && 2 * h <= H && w < 2 * h && h / w <= 3 && w * h <= 15000;
            if (keep) {
                boxes.push_back(tagRECT{l, t, l + w, t + h});
                extent.left = std::min(extent.left, l);
                extent.top = std::min(extent.top, t);
                extent.right = std::max(extent.right, l + w);
                extent.bottom = std::max(extent.bottom, t + h);
            } else {
                for (int y = t; y < t + h; ++y)
                    for (int x = l; x < l + w; ++x)
                        if (labels.at<int>(y, x) == i)
                            bitrow::SetWhite(binary.Row(y), x);
            }
        }
    }
};

} // namespace

TEST(OrientationJudges, HorizontalOrVerticalByLineShapes)
{
    using libIPLayout::TextLineInfo;
    const struct
    {
        std::vector<TextLineInfo> lines;
        int vertical;
    } cases[] = {
        {{Line(100, 20, 6)}, 0},                   // five heights wide: 2 horizontal
        {{Line(20, 100, 6)}, 1},                   // five widths high: 2 vertical
        {{Line(20, 100, 3)}, 0},                   // three characters take no part
        {{Line(60, 20, 4), Line(20, 100, 4)}, 1},  // 1 horizontal against 2 vertical
        {{Line(100, 20, 4), Line(20, 100, 4)}, 0}, // a tie stays horizontal
        {{Line(20, 60, 4)}, 1},                    // three to five widths high: 1 vertical
        {{Line(40, 20, 4)}, 0},                    // neither shape counts
        {{Line(20, 40, 4)}, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        libIPLayout::CAutoLayout layout;
        layout.m_vecLines = cases[i].lines;
        EXPECT_EQ(CDetectDirectNew::JudgetCardHorOrVer(layout), cases[i].vertical) << i;
    }
}

// Rendered text, upright and after a quarter turn, over a 180-degree judge that answers from a script: the
// direction is the Rotate option that rights the page, and the judge sees the page turned level.
TEST(OrientationJudges, CheckDirect2017OverAFakeHalfTurnJudge)
{
    fakes::RotateScript script;
    CDetectDirectNew judge(fakes::RotateJudges(script));
    const ImagePair level = PairOf(TextPage(760, 220, 3, -1));
    // Both arguments must have their depth: nothing is judged otherwise.
    EXPECT_EQ(judge.CheckDirect2017(level.grey, level.grey, true, 12), 0);
    EXPECT_EQ(script.subType, -1);

    const ImagePair vertical = PairOf(TextPage(760, 220, 3, cv::ROTATE_90_CLOCKWISE));
    const struct
    {
        const ImagePair* page;
        bool upsideDown, flag;
        int direction;
    } cases[] = {
        {&level, false, true, 0}, {&level, true, false, 2}, {&vertical, false, false, 1}, {&vertical, true, true, 3}};
    for (const auto& c : cases) {
        script.upsideDown = c.upsideDown;
        EXPECT_EQ(judge.CheckDirect2017(c.page->grey, c.page->binary, c.flag, 7), c.direction);
        EXPECT_EQ(script.subType, 7);
        EXPECT_EQ(script.greyWidth, 760); // a vertical page is turned a quarter clockwise first
        EXPECT_EQ(script.greyHeight, 220);
        EXPECT_TRUE(script.turnedIsHalfTurn);
        EXPECT_EQ(script.countAngleBracket, c.flag); // the caller's flag is the bracket switch here
        EXPECT_FALSE(script.onlyCCN);
    }
    // Without a judge nothing is upside down.
    CDetectDirectNew blind(IPRotateJudgeMaker{});
    EXPECT_EQ(blind.CheckDirect2017(vertical.grey, vertical.binary, false, 7), 1);
}

TEST(OrientationJudges, CheckDirectNewKeepsTheBoxesOfBothReadings)
{
    fakes::RotateScript script;
    script.up = {tagRECT{1, 2, 3, 4}};
    script.down = {tagRECT{5, 6, 7, 8}, tagRECT{9, 9, 10, 10}};
    CDetectDirectNew judge(fakes::RotateJudges(script));
    CRawImage smallGrey, smallBinary;
    smallGrey.Init(200, 40, 8, 300);
    smallBinary.Init(200, 40, 1, 300);
    EXPECT_EQ(judge.CheckDirectNew(smallGrey, smallBinary, true), 0); // under 50 pixels high
    EXPECT_EQ(script.greyWidth, 0);

    const ImagePair vertical = PairOf(TextPage(760, 220, 3, cv::ROTATE_90_COUNTERCLOCKWISE));
    script.upsideDown = true;
    EXPECT_EQ(judge.CheckDirectNew(vertical.grey, vertical.binary, true), 3);
    EXPECT_TRUE(script.onlyCCN); // the caller's flag is the component switch here
    std::vector<tagRECT> up(3), down;
    judge.GetRecogUpDownRectEx(up, down);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].right, 3);
    EXPECT_EQ(down.size(), 2u);

    // JudgeDirect turns the caller's images with mode 3; mode 1 counts as a quarter turn without turning.
    ImagePair copy = vertical;
    script.upsideDown = false;
    EXPECT_EQ(judge.JudgeDirect(copy.grey, copy.binary, 3, false), 1);
    EXPECT_EQ(copy.grey.m_nWidth, 760);
    EXPECT_EQ(copy.binary.m_nWidth, 760);
    EXPECT_EQ(judge.JudgeDirect(copy.grey, copy.binary, 1, false), 1);
    EXPECT_EQ(copy.grey.m_nWidth, 760);
    CRawImage empty;
    EXPECT_EQ(judge.JudgetCardUpOrDown(empty, copy.binary, 0, false), -1);
    EXPECT_EQ(judge.JudgetCardUpOrDown(copy.grey, copy.binary, 4, false), 4);
    EXPECT_EQ(judge.JudgeDirect2017(empty, copy.binary, 2, false, 7), 0);
    EXPECT_EQ(CDetectDirectNew::CheckIsHorNew(copy.grey), 0); // not 1-bit
}

// Rendered pages and their cv::rotate quarter turns, with a component routine over OpenCV's components.
TEST(OrientationJudges, JudgeLayModeOnRenderedPages)
{
    fakes::RotateScript script;
    CIPJudgeLayMode judge(
        [&script]() -> std::unique_ptr<IIPRotateJudge> { return std::make_unique<ComponentJudge>(script); });
    const struct
    {
        int quarter; // cv::rotate code, -1 none
        int height;
        int vertical;
    } cases[] = {{-1, 280, 0},
                 {cv::ROTATE_90_CLOCKWISE, 280, 1},
                 {cv::ROTATE_90_COUNTERCLOCKWISE, 280, 1},
                 {cv::ROTATE_180, 280, 0},
                 {-1, 640, 0},
                 {cv::ROTATE_90_CLOCKWISE, 640, 1}};
    for (const auto& c : cases) {
        const cv::Mat grey = TextPage(900, c.height, c.height / 60, c.quarter);
        EXPECT_EQ(judge.JudgeLayMode(matimage::FromMat(grey)), c.vertical) << c.quarter << " " << c.height;
        cv::Mat colour;
        cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
        EXPECT_EQ(judge.JudgeLayMode(matimage::FromMat(colour)), c.vertical) << "colour " << c.quarter;
    }
}

// A filled bar has row counts of its width and column counts of its height: a difference of 20 decides under
// the reduced threshold (at most 40 / 4 = 10) but not under the fixed 40, where the text lines decide.
TEST(OrientationJudges, JudgeLayModeThresholdAndLineFallback)
{
    auto bar = [](int w, int h, int bw, int bh) {
        cv::Mat ink(h, w, CV_8U, cv::Scalar(0));
        ink(cv::Rect(w / 4, h / 4, bw, bh)).setTo(255);
        return matimage::BinaryFromMat(ink);
    };
    fakes::RotateScript script;
    CIPJudgeLayMode judge(fakes::RotateJudges(script));
    const CRawImage low = bar(400, 280, 60, 40);
    script.components = {{tagRECT{100, 70, 160, 110}}, {tagRECT{70, 100, 110, 160}}};
    script.lineCounts = {0, 1};
    EXPECT_EQ(judge.JudgeLayMode(low), 1); // undecided projections; the turned image has more lines
    EXPECT_EQ(script.ccnWidth, 280);       // the second collection ran on the quarter turn
    ASSERT_EQ(script.extentsIn.size(), 2u);
    EXPECT_EQ(script.extentsIn[0].left, 399); // from the inverted whole-image rectangle
    EXPECT_EQ(script.extentsIn[0].top, 279);
    EXPECT_EQ(script.extentsIn[1].left, 100); // then from the bounds found upright
    EXPECT_EQ(script.extentsIn[1].bottom, 110);

    script = fakes::RotateScript{};
    script.components = {{tagRECT{100, 70, 160, 110}}};
    script.lineCounts = {5};
    EXPECT_EQ(judge.JudgeLayMode(low), 0); // five upright lines decide without a turn
    EXPECT_EQ(script.ccnCalls, 1);

    script = fakes::RotateScript{};
    const CRawImage high = bar(1600, 1200, 240, 160);
    script.components = {{tagRECT{100, 75, 160, 115}}};
    EXPECT_EQ(judge.JudgeLayMode(high), 0);
    EXPECT_EQ(script.ccnHeight, 300); // reduced by 1200 / 300
    EXPECT_EQ(script.lineCalls, 0);   // decided by the projections

    CIPJudgeLayMode blind(IPRotateJudgeMaker{});
    EXPECT_EQ(blind.JudgeLayMode(low), -1);
    EXPECT_EQ(judge.JudgeLayMode(CRawImage()), -1);
}

TEST(OrientationJudges, SortedMeanOfPositiveCounts)
{
    using P = CIPJudgeLayMode::KV_PROJINFO;
    const P proj[] = {{3, 0, 0}, {0, 0, 0}, {9, 0, 0}, {6, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(CIPJudgeLayMode::GetSortResult(proj, 0, 4, 0, 4), 6); // (9 + 6 + 3) / 3
    EXPECT_EQ(CIPJudgeLayMode::GetSortResult(proj, 0, 4, 0, 1), 7); // the two largest
    EXPECT_EQ(CIPJudgeLayMode::GetSortResult(proj, 0, 4, 3, 4), 0); // only zeros there
    EXPECT_EQ(CIPJudgeLayMode::GetSortResult(proj, 1, 1, 0, 0), 0);
    EXPECT_TRUE(CIPJudgeLayMode::CompareProjInfo(P{5, 0, 0}, P{4, 0, 0}));
    EXPECT_FALSE(CIPJudgeLayMode::CompareProjInfo(P{4, 0, 0}, P{4, 0, 0}));
}
