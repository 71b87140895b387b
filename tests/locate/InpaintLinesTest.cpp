// Ruled-line and dotted-line removal on synthetic fields, and the repair of the grey image.
#include "locate/FrameLine.h"
#include "locate/Inpaint.h"

#include "FieldFixture.h"
#include "MatImage.h"

#include <gtest/gtest.h>

#include <random>

using libIDCardQuelby::CInpaint_;

namespace {

// Checks that ruled and dotted lines are taken out of a synthetic text field while the characters
// survive. MakeField renders the words alone, a test draws its lines onto the grey copy, and
// Finish then derives from that copy the two images the inpainter takes, so all drawing has to
// come before Finish. The text rendered alone serves afterwards as the map of ink that must
// remain. Other tests build their input by hand to cover what has to be kept or refused.
struct Field
{
    cv::Mat text; // the text rendered alone
    cv::Mat grey; // text and lines
    CRawImage greyImage;
    CRawImage bilevel;
};

Field MakeField(const std::string& words, const char* font, int width, int height, int baseline)
{
    Field f;
    f.text = cv::Mat(height, width, CV_8UC1, cv::Scalar(235));
    fieldfixture::DrawText(f.text, font, words, 36, 30, baseline);
    // The clone gives grey its own pixels; a plain cv::Mat assignment shares them, so lines drawn
    // on grey would also land in text and count as ink.
    f.grey = f.text.clone();
    return f;
}

void Finish(Field& f)
{
    f.greyImage = matimage::FromMat(f.grey);
    // Below 128 is ink, the same cut the tests apply to text, so both masks agree wherever no line
    // was drawn.
    f.bilevel = matimage::BinaryFromMat(f.grey < 128);
}

// An underline under the text is removed from the bilevel image, and the grey image is repaired exactly where the
// bilevel image changed; the inputs stay as they were.
TEST(InpaintLines, UnderlineIsErasedAndGreyRepaired)
{
    Field f = MakeField("Jyg Qpq 4711", fieldfixture::DejaVu(), 600, 120, 70);
    fieldfixture::DrawBand(f.grey, {10, 82}, {590, 84}, 3, 30);
    Finish(f);
    const cv::Mat greyBefore = matimage::ToMat(f.greyImage);
    const cv::Mat bilevelBefore = matimage::ToMat(f.bilevel);
    CInpaint_ inpaint;
    CRawImage outGrey;
    CRawImage outBilevel;
    ASSERT_EQ(inpaint.inpaintGrayImage(f.greyImage, f.bilevel, outGrey, outBilevel, false), 1);
    EXPECT_EQ(cv::countNonZero(matimage::ToMat(f.greyImage) != greyBefore), 0);
    EXPECT_EQ(cv::countNonZero(matimage::ToMat(f.bilevel) != bilevelBefore), 0);
    const cv::Mat removed = bilevelBefore & ~matimage::ToMat(outBilevel);
    const cv::Mat changed = matimage::ToMat(outGrey) != greyBefore;
    EXPECT_GT(cv::countNonZero(removed), 1000);
    EXPECT_EQ(cv::countNonZero(changed & ~removed), 0) << "the grey image changes only under removed pixels";
    // A repaired pixel may come out at its old grey value and then does not count as changed; with
    // 1740 pixels removed, more than 1566 must differ.
    EXPECT_GT(cv::countNonZero(changed), cv::countNonZero(removed) * 9 / 10);
    const cv::Mat ink = f.text < 128;
    EXPECT_GE(cv::countNonZero(matimage::ToMat(outBilevel) & ink), cv::countNonZero(ink) * 99 / 100);
    // The repaired pixels of the line away from the text take the background.
    EXPECT_GT(matimage::ToMat(outGrey).at<unsigned char>(83, 550), 200);
}

// A row of characters whose top strokes line up into a detected line: the line is tagged to stay and nothing of
// the characters is erased.
TEST(InpaintLines, StrokeRowIsKept)
{
    cv::Mat grey(110, 500, CV_8UC1, cv::Scalar(235));
    // Each character is a T with a bar 30 wide, repeated every 34 columns. Only 4 blank columns
    // part the bars (30..59, then 64..93), which is narrow enough for the line finder to bridge.
    for (int i = 0; i < 12; ++i) {
        const int x = 30 + 34 * i;
        grey(cv::Rect(x, 40, 30, 3)).setTo(0);
        grey(cv::Rect(x + 13, 40, 3, 28)).setTo(0);
    }
    CRawImage greyImage = matimage::FromMat(grey);
    CRawImage bilevel = matimage::BinaryFromMat(grey < 128);
    CFrameLine probe;
    // DetectFrame takes a non-const pointer, so it works on a separate object and bilevel stays
    // the reference for the comparison at the end.
    CRawImage copy = bilevel;
    ASSERT_EQ(probe.DetectFrame(&copy, tagRECT{1, 1, 498, 108}), 0);
    ASSERT_EQ(probe.HorLines().size(), 1u) << "the tops of the characters form a line";
    CInpaint_ inpaint;
    std::vector<tagRECT> components, lines;
    std::vector<std::vector<tagRECT>> members;
    ASSERT_EQ(inpaint.getComponent(copy, components), 1);
    // Each T is one component 28 rows high, above the minimum of 20, so the row forms a text line
    // whose members setEraseLine can weigh against the detected line.
    inpaint.getTextLines(copy, components, lines, members, 20);
    EXPECT_FALSE(inpaint.setEraseLine(probe, lines, members)) << "no line is left to erase";
    EXPECT_EQ(probe.HorLines()[0].nEraseTag, 5);
    CRawImage outGrey;
    CRawImage outBilevel;
    // The result 0 means nothing was erased, yet outBilevel is still filled with the unchanged
    // input.
    EXPECT_EQ(inpaint.inpaintGrayImage(greyImage, bilevel, outGrey, outBilevel, false), 0);
    EXPECT_EQ(cv::countNonZero(matimage::ToMat(outBilevel) != matimage::ToMat(bilevel)), 0);
}

// More components than the lists hold: nothing is erased, not even an eligible line.
TEST(InpaintLines, TooManyComponentsEraseNothing)
{
    cv::Mat grey(200, 700, CV_8UC1, cv::Scalar(235));
    // Dots on 20 rows and 232 columns make 4640 components; the two blank pixels between
    // neighbours keep them from touching, even diagonally.
    for (int y = 2; y < 60; y += 3)
        for (int x = 2; x < 698; x += 3)
            grey.at<unsigned char>(y, x) = 0;
    grey(cv::Rect(10, 120, 680, 3)).setTo(20);
    CRawImage greyImage = matimage::FromMat(grey);
    CRawImage bilevel = matimage::BinaryFromMat(grey < 128);
    CInpaint_ inpaint;
    std::vector<tagRECT> components;
    EXPECT_EQ(inpaint.getComponent(bilevel, components), 0);
    EXPECT_TRUE(components.empty());
    CRawImage outGrey;
    CRawImage outBilevel;
    EXPECT_EQ(inpaint.inpaintGrayImage(greyImage, bilevel, outGrey, outBilevel, true), 0);
    EXPECT_EQ(cv::countNonZero(matimage::ToMat(outBilevel) != matimage::ToMat(bilevel)), 0);
    EXPECT_EQ(inpaint.eraseLines(greyImage, bilevel, outGrey, outBilevel, 0, true), 0);
    EXPECT_EQ(cv::countNonZero(matimage::ToMat(outBilevel) != matimage::ToMat(bilevel)), 0);
}

// A dotted leader under the text: its dots go, the characters stay.
TEST(InpaintLines, DottedLeaderIsRemoved)
{
    Field f = MakeField("Name Surname", fieldfixture::DejaVu(), 600, 120, 70);
    // Gives 25 dots, at columns 40 to 232, on rows 90..92. The words have no descenders, so the
    // window checked below holds nothing but dots.
    for (int x = 40; x < 240; x += 8)
        f.grey(cv::Rect(x, 90, 3, 3)).setTo(0);
    Finish(f);
    CInpaint_ inpaint;
    CRawImage outGrey;
    CRawImage outBilevel;
    ASSERT_EQ(inpaint.inpaintGrayImage(f.greyImage, f.bilevel, outGrey, outBilevel, true), 1);
    const cv::Mat out = matimage::ToMat(outBilevel);
    EXPECT_EQ(cv::countNonZero(out(cv::Rect(30, 88, 220, 7))), 0);
    const cv::Mat ink = f.text < 128;
    // No ink may be lost here, unlike with the underline, because the dots do not touch the
    // characters.
    EXPECT_EQ(cv::countNonZero(out & ink), cv::countNonZero(ink));
    CRawImage plainGrey;
    CRawImage plainBilevel;
    EXPECT_EQ(inpaint.inpaintGrayImage(f.greyImage, f.bilevel, plainGrey, plainBilevel, false), 0) << "dots off";
}

TEST(InpaintLines, TextLinesAndHelpers)
{
    CRawImage image;
    image.Init(100, 60, 1, 300);
    CInpaint_ inpaint;
    // The first three boxes are 20 high and overlap vertically, so they join into one line from 10
    // to 50; the last is only 2 high and drops out.
    std::vector<tagRECT> components = {{10, 10, 20, 30}, {25, 12, 35, 32}, {40, 11, 50, 31}, {60, 45, 62, 47}};
    std::vector<tagRECT> lines;
    std::vector<std::vector<tagRECT>> members;
    inpaint.getTextLines(image, components, lines, members, 20);
    ASSERT_EQ(lines.size(), 1u) << "components exactly the minimum height count";
    EXPECT_EQ(members[0].size(), 3u);
    EXPECT_EQ(lines[0].left, 10);
    EXPECT_EQ(lines[0].right, 50);
    // The vectors still hold the previous result, so this also shows that they are cleared and not
    // appended to.
    inpaint.getTextLines(image, components, lines, members, 21);
    EXPECT_TRUE(lines.empty());

    std::vector<int> out;
    CInpaint_::FilterGauss(out, std::vector<int>{0, 0, 100, 0, 0}, 0.4f);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_GT(out[2], 90);
    EXPECT_EQ(out[0], 0);
    float orientation = 0, intercept = 0, slope = 0;
    EXPECT_EQ(CInpaint_::makeLine({{0, 0, 2, 2}, {10, 10, 12, 12}}, orientation, intercept, slope), 1);
    EXPECT_FLOAT_EQ(slope, 1.0f);
    EXPECT_EQ(orientation, 1.0f);
    // Both boxes share the same x, so no finite slope exists: orientation 0 reports that case and
    // slope is not checked. Two identical boxes give no direction at all and fail.
    EXPECT_EQ(CInpaint_::makeLine({{0, 0, 2, 2}, {0, 10, 2, 12}}, orientation, intercept, slope), 1);
    EXPECT_EQ(orientation, 0.0f) << "a vertical row of boxes";
    EXPECT_EQ(CInpaint_::makeLine({{0, 0, 2, 2}, {0, 0, 2, 2}}, orientation, intercept, slope), 0);

    CRawImage other;
    other.Init(50, 60, 8, 300);
    CRawImage outGrey;
    CRawImage outBilevel;
    EXPECT_EQ(inpaint.inpaintGrayImage(other, image, outGrey, outBilevel, true), 0) << "sizes differ";
    EXPECT_EQ(inpaint.eraseLines(other, image, outGrey, outBilevel, 2, true), 0);
}

// Name fields: the longest string of horizontal lines is erased with the minimum length of the field's width.
TEST(InpaintLines, NameFieldModeErasesTheLongestPolyline)
{
    Field f = MakeField("Surname", fieldfixture::DejaVu(), 600, 110, 60);
    fieldfixture::DrawBand(f.grey, {10, 80}, {300, 80}, 2, 0);
    // The second band starts two columns after the first ends and one row lower, so the two pieces
    // have to be followed as one string.
    fieldfixture::DrawBand(f.grey, {302, 81}, {590, 81}, 2, 0);
    Finish(f);
    CInpaint_ inpaint;
    CRawImage outGrey;
    CRawImage outBilevel;
    EXPECT_EQ(inpaint.eraseLines(f.greyImage, f.bilevel, outGrey, outBilevel, 2, false), 1);
    const cv::Mat out = matimage::ToMat(outBilevel);
    EXPECT_LT(cv::countNonZero(out(cv::Rect(0, 76, 600, 9))), 30);
    const cv::Mat ink = f.text < 128;
    EXPECT_GE(cv::countNonZero(out & ink), cv::countNonZero(ink) * 99 / 100);
}

} // namespace
