#include "ipservice/EvaluateBinary.h"

#include "GlyphRender.h"
#include "MatImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

// A grey page of text lines in OCR-B at 20 pixels, with specks of debris on each line right of its words.
cv::Mat TextPage(int lines, int specksPerLine)
{
    static dictgen::GlyphRenderer renderer(dictgen::OcrBFont());
    cv::Mat page(60 + lines * 50, 900, CV_8UC1, cv::Scalar(230));
    for (int i = 0; i < lines; ++i) {
        dictgen::GreyImage line;
        std::vector<dictgen::Box> boxes;
        const std::string text = "THE QUICK BROWN FOX JUMPS 0123";
        renderer.RenderLine(std::u32string(text.begin(), text.end()), 20, line, boxes);
        cv::Mat l(line.height, line.width, CV_8UC1, line.pixels.data());
        const int y = 30 + i * 50;
        cv::Mat target = page(cv::Rect(20, y, l.cols, l.rows));
        cv::min(target, l, target);
        for (int k = 0; k < specksPerLine; ++k)
            cv::rectangle(page, cv::Rect(420 + 5 * k, y + 20 + (k % 3) * 2, 2, 2), cv::Scalar(0), cv::FILLED);
    }
    return page;
}

} // namespace

TEST(EvaluateBinary, CleanTextScoresOneAndHeavyDebrisZero)
{
    CEvaluateBinary evaluate;
    const struct
    {
        int lines, specks, score;
    } cases[] = {{4, 0, 1}, {4, 9, 1}, {4, 20, 1}, {4, 90, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        cv::Mat page = TextPage(c.lines, c.specks);
        CRawImage image = matimage::FromMat(page);
        EXPECT_EQ(evaluate.Evaluelate(image, 6), c.score) << c.lines << " lines, " << c.specks << " specks";
    }
    EXPECT_FALSE(evaluate.m_vecMergedBoxes.empty());
    // 24-bit and 1-bit inputs are measured on their grey form.
    cv::Mat page = TextPage(3, 0), colour;
    cv::cvtColor(page, colour, cv::COLOR_GRAY2BGR);
    CRawImage c24 = matimage::FromMat(colour);
    EXPECT_EQ(evaluate.Evaluelate(c24, 6), 1);
    cv::Mat mask = page < 128;
    CRawImage bin = matimage::BinaryFromMat(mask);
    EXPECT_EQ(evaluate.Evaluelate(bin, 6), 1);
}

TEST(EvaluateBinary, ComponentsAndRows)
{
    // Characters: 5 < h <= 40 and 3 < w <= 50; debris: h < 6 or w <= 3.
    cv::Mat mask(200, 300, CV_8UC1, cv::Scalar(0));
    cv::rectangle(mask, cv::Rect(10, 10, 10, 20), 255, cv::FILLED); // character
    cv::rectangle(mask, cv::Rect(40, 10, 3, 20), 255, cv::FILLED);  // thin: debris
    cv::rectangle(mask, cv::Rect(60, 10, 10, 5), 255, cv::FILLED);  // flat: debris
    cv::rectangle(mask, cv::Rect(80, 10, 60, 60), 255, cv::FILLED); // large: neither
    cv::rectangle(mask, cv::Rect(160, 10, 4, 6), 255, cv::FILLED);  // smallest character
    CRawImage bin = matimage::BinaryFromMat(mask);
    CEvaluateBinary evaluate;
    std::vector<tagRECT> chars, debris;
    EXPECT_EQ(evaluate.CalConnectedComponents(bin, chars, debris), 1);
    EXPECT_EQ(chars.size(), 2u);
    EXPECT_EQ(debris.size(), 2u);

    // The triangular profile of a box of height 20 exceeds 0.5 from its sixth row and falls below it after its
    // sixteenth (exactly 0.5 there).
    std::vector<tagRECT> rows;
    std::vector<tagRECT> one = {tagRECT{0, 40, 10, 60}};
    CEvaluateBinary::CalWordLinePos(bin, one, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].left, 0);
    EXPECT_EQ(rows[0].right, 299);
    EXPECT_EQ(rows[0].top, 46);
    EXPECT_EQ(rows[0].bottom, 56);

    // A run reaching the last row produces no row.
    double profile[7] = {0, 1, 1, 0, 0, 1, 1};
    rows.clear();
    CEvaluateBinary::CalWordLinePos(profile, 7, 50, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].top, 1);
    EXPECT_EQ(rows[0].bottom, 3);
}

TEST(EvaluateBinary, RowVerdicts)
{
    CEvaluateBinary evaluate;
    // Rows of height 9 or 41 are not judged.
    std::vector<tagRECT> chars = {tagRECT{0, 0, 10, 9}}, debris;
    std::vector<tagRECT> rows = {tagRECT{0, 0, 100, 9}, tagRECT{0, 50, 100, 91}};
    EXPECT_EQ(evaluate.EvaluateLine(rows, chars, debris), 0);
    rows.clear();
    EXPECT_EQ(evaluate.EvaluateLine(rows, chars, debris), 0);

    // Few debris boxes: 1 whatever the verdicts.
    rows = {tagRECT{0, 0, 300, 20}};
    chars = {tagRECT{0, 2, 10, 6}}; // a badly placed character
    debris.assign(9, tagRECT{50, 5, 52, 7});
    EXPECT_EQ(evaluate.EvaluateLine(rows, chars, debris), 1);
    debris.assign(10, tagRECT{50, 5, 52, 7});
    EXPECT_EQ(evaluate.EvaluateLine(rows, chars, debris), 0);

    int count = 0;
    chars = {tagRECT{0, 0, 10, 20}, tagRECT{10, 0, 20, 20}, tagRECT{30, 1, 40, 19}};
    debris.clear();
    EXPECT_EQ(evaluate.EvaluateLine(tagRECT{0, 0, 300, 20}, chars, debris, count), 1);
    EXPECT_EQ(count, 0);

    // Touching columns merge.
    std::vector<tagRECT> boxes = {tagRECT{0, 0, 10, 20}, tagRECT{10, 5, 20, 25}, tagRECT{25, 0, 30, 20}};
    CEvaluateBinary::MergeRegion(boxes);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].right, 20);
    EXPECT_EQ(boxes[0].bottom, 25);
}

TEST(EvaluateBinary, ComparisonAndStatistics)
{
    cv::Mat page = TextPage(3, 0);
    CRawImage image = matimage::FromMat(page);
    CEvaluateBinary evaluate;
    // Method 6 against itself: equal gradients and counts answer the second.
    EXPECT_EQ(evaluate.Evaluelate(image, 6, 6), 6);
    const int better = evaluate.Evaluelate(image, 6, 0);
    EXPECT_TRUE(better == 6 || better == 0);

    std::vector<tagRECT> a = {tagRECT{0, 0, 10, 10}, tagRECT{50, 50, 60, 60}}, b = {tagRECT{5, 5, 30, 30}};
    std::vector<tagRECT> out, outA, outB;
    EXPECT_EQ(CEvaluateBinary::CalSameComponents(a, b, out), 2);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].right, 30); // the larger box
    CEvaluateBinary::CalSameComponents(a, b, outA, outB);
    EXPECT_EQ(outA.size(), 1u);
    EXPECT_EQ(outB.size(), 1u);
    EXPECT_TRUE(CEvaluateBinary::IsOverlabRegion(tagRECT{0, 0, 10, 10}, tagRECT{10, 10, 20, 20}));
    EXPECT_FALSE(CEvaluateBinary::IsOverlabRegion(tagRECT{0, 0, 10, 10}, tagRECT{11, 0, 20, 10}));
    EXPECT_EQ(CEvaluateBinary::mid(7, 1, 4), 4);

    cv::Mat grey(20, 20, CV_8UC1, cv::Scalar(200));
    grey(cv::Rect(0, 0, 10, 20)).setTo(40);
    CRawImage g = matimage::FromMat(grey);
    cv::Mat mask = grey < 128;
    CRawImage bin = matimage::BinaryFromMat(mask);
    // Columns 8 and 9 are visited: the black pixels of column 9 see a step of 160 across (160 / 2), those of
    // column 8 none; the mean 40 times 100.
    const int edge = CEvaluateBinary::CalRegionGradient(g, bin, tagRECT{9, 0, 11, 20});
    EXPECT_EQ(edge, 4000);
    EXPECT_EQ(CEvaluateBinary::CalRegionGradient(g, bin, tagRECT{-5, -5, 4, 30}), 0); // stays inside the image
    long long sum = 0, mean = 0;
    EXPECT_EQ(CEvaluateBinary::CalOneRegionAver(g, tagRECT{0, 0, 20, 20}, sum, mean), 1);
    EXPECT_EQ(sum, 200LL * 40 + 200LL * 200);
    EXPECT_EQ(mean, sum * 1000 / 400);
    double blackVar = -1, whiteVar = -1, between = -1;
    EXPECT_EQ(CEvaluateBinary::CalOneRegionUnformity(g, bin, tagRECT{0, 0, 20, 20}, blackVar, whiteVar, between), 1);
    EXPECT_DOUBLE_EQ(blackVar, 0);
    EXPECT_DOUBLE_EQ(whiteVar, 0);
    EXPECT_DOUBLE_EQ(between, 80.0 * 80.0);
    EXPECT_DOUBLE_EQ(CEvaluateBinary::CalOneRegionUnformity(g, tagRECT{0, 0, 10, 1}, 30.0), 1000.0);
    std::vector<tagRECT> none;
    std::vector<double> means;
    EXPECT_EQ(CEvaluateBinary::CalInUniformity(g, none, means), -1);
    const struct
    {
        double a, b, contrast;
    } pairs[] = {{3, 1, 0.5}, {0, 0, 0}, {5, 5, 0}};
    for (const auto& c : pairs)
        EXPECT_DOUBLE_EQ(CEvaluateBinary::CalOnePairContrast(c.a, c.b), c.contrast);
    std::vector<double> values = {3, 1, 1};
    EXPECT_DOUBLE_EQ(CEvaluateBinary::CalContrast(values, 3), (0.5 + 0.5 + 0) / 3);
}
