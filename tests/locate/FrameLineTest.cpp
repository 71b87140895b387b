// The direction-line detector and the frame-line detector on synthetic fields: lines found where they were drawn,
// the page skew, joining, and erasure that keeps the strokes crossing a line.
#include "locate/FrameLine.h"

#include "FieldFixture.h"
#include "MatImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Turns the degrees of the test cases into the radians that the detector reports.
constexpr double kPi = 3.14159265358979;

// End points are in page pixels with y pointing down. Point a must be the left end, because Found
// compares it with ptStart and b with ptEnd.
struct DrawnLine
{
    cv::Point2d a;
    cv::Point2d b;
    int thickness;
};

// The detected horizontal line matching a drawn one: end points within 2 pixels, angle within 0.5 degree.
bool Found(const std::vector<FormLineStruct>& lines, const DrawnLine& d)
{
    // Image y grows downwards, so the difference is negated to make a line that rises to the right
    // positive, matching dAngle. A line from y = 40 to y = 28.5 over 660 columns gives about
    // +0.0174, or 1 degree.
    const double drawnAngle = std::atan2(-(d.b.y - d.a.y), d.b.x - d.a.x);
    for (const FormLineStruct& l : lines) {
        const bool ends = std::hypot(l.ptStart.x - d.a.x, l.ptStart.y - d.a.y) <= 2.0 + d.thickness / 2.0 &&
                          std::hypot(l.ptEnd.x - d.b.x, l.ptEnd.y - d.b.y) <= 2.0 + d.thickness / 2.0;
        if (ends && std::fabs(l.dAngle - drawnAngle) <= 0.5 * kPi / 180)
            return true;
    }
    return false;
}

// A field of text with a ruled line above it and an underline below it, both tilted by the same angle.
TEST(FrameLine, FindsRuledLinesAndUnderlinesWithSkew)
{
    const struct
    {
        const char* font;
        int thickness;
        double tilt; // degrees, positive rising to the right
    } cases[] = {
        {fieldfixture::DejaVu(), 1, 0.0}, {fieldfixture::DejaVu(), 2, 1.0},  {fieldfixture::OcrB(), 3, -2.0},
        {fieldfixture::OcrB(), 4, 3.0},   {fieldfixture::DejaVu(), 3, -3.0}, {fieldfixture::OcrB(), 1, 2.5},
    };
    for (const auto& c : cases) {
        cv::Mat page(160, 700, CV_8UC1, cv::Scalar(255));
        // DrawText returns -1 when the font can't be read. Stopping here names the font instead of
        // failing later on a page without text.
        ASSERT_GT(fieldfixture::DrawText(page, c.font, "Surname 1970 AB", 36, 60, 95), 0) << c.font;
        // A positive tilt rises, so y must fall with x. At 3 degrees the right end moves up by
        // about 35 pixels, from 40 to 5, and at -3 degrees the lower line goes from 115 to 150, so
        // both stay on the page of 160 rows.
        const double slope = -std::tan(c.tilt * kPi / 180);
        const DrawnLine lines[] = {{{20, 40}, {680, 40 + 660 * slope}, c.thickness},
                                   {{20, 115}, {680, 115 + 660 * slope}, c.thickness}};
        for (const DrawnLine& d : lines)
            fieldfixture::DrawBand(page, d.a, d.b, d.thickness);
        // The comparison yields 255 where the page is dark, so ink becomes the set pixels of the
        // binary image.
        CRawImage image = matimage::BinaryFromMat(page < 128);
        const CRawImage before = image;
        CFrameLine detector;
        // The search area is inclusive and leaves out a border of one pixel on each side.
        ASSERT_EQ(detector.DetectFrame(&image, tagRECT{1, 1, page.cols - 2, page.rows - 2}), 0);
        const std::string what =
            std::string(c.font) + " t=" + std::to_string(c.thickness) + " tilt=" + std::to_string(c.tilt);
        for (const DrawnLine& d : lines)
            EXPECT_TRUE(Found(detector.HorLines(), d)) << what;
        // Together with the two matches above, the exact count rules out that strokes of the text
        // are reported as lines or that a line is found in pieces.
        EXPECT_EQ(detector.HorLines().size(), 2u) << what;
        // Both lines share one tilt, so the page skew must equal it in radians with the same sign.
        // The limit of 0.2 degree is tighter than the 0.5 allowed for a single line.
        EXPECT_NEAR(detector.Skew(), c.tilt * kPi / 180, 0.2 * kPi / 180) << what;
        EXPECT_EQ(cv::countNonZero(matimage::ToMat(image) != matimage::ToMat(before)), 0)
            << "detection leaves the image as it was";
    }
}

// After segment-wise erasure the characters keep their pixels and the line tagged to stay is still there.
TEST(FrameLine, ErasureKeepsCharactersAndKeptLines)
{
    // The text is kept on a page of its own, so that character pixels can still be told from line
    // pixels after the lines are drawn over them.
    cv::Mat text(140, 700, CV_8UC1, cv::Scalar(255));
    ASSERT_GT(fieldfixture::DrawText(text, fieldfixture::DejaVu(), "Jyg Qpq 4711 jjj", 40, 40, 80), 0);
    cv::Mat page = text.clone();
    fieldfixture::DrawBand(page, {10, 88}, {690, 88}, 3);   // underline through the descenders
    fieldfixture::DrawBand(page, {10, 20}, {690, 24}, 2);   // ruled line above
    fieldfixture::DrawBand(page, {10, 125}, {690, 125}, 2); // line to keep
    CRawImage image = matimage::BinaryFromMat(page < 128);
    CFrameLine detector;
    ASSERT_EQ(detector.DetectFrame(&image, tagRECT{1, 1, page.cols - 2, page.rows - 2}), 0);
    ASSERT_EQ(detector.HorLines().size(), 3u);
    // Of the three lines, just the one at y = 125 starts below 115. Tag 5 marks it to stay, and it
    // has to be set between detection and erasure.
    for (FormLineStruct& l : detector.HorLines())
        if (l.ptStart.y > 115)
            l.nEraseTag = 5;
    EXPECT_EQ(detector.EraseLine(3), 0);
    const cv::Mat after = matimage::ToMat(image);
    const cv::Mat ink = text < 128;
    // The share is taken over the character pixels drawn before the lines, so those lying under
    // the underline count too. At most 1 percent of them may be lost.
    const double kept = cv::countNonZero(after & ink) / static_cast<double>(cv::countNonZero(ink));
    EXPECT_GE(kept, 0.99);
    // Columns 10 to 689 in rows 124 and 125 must still be solid: 680 x 2 = 1360 pixels.
    EXPECT_EQ(cv::countNonZero(after(cv::Rect(10, 124, 680, 2))), 680 * 2) << "the kept line stays";
    // The ruled line falls from y = 20 to y = 24, so rows 19 to 25 take in its slope and
    // thickness. A few specks are tolerated, but fewer than 20.
    EXPECT_LT(cv::countNonZero(after(cv::Rect(10, 19, 680, 7))), 20) << "the ruled line is gone";
    // What is left of the underline lies where a descender crosses it.
    const cv::Rect band(0, 80, page.cols, 20);
    // Underline pixels that belong to no character, within rows 80 to 99. What survives of them is
    // checked below.
    const cv::Mat underline = (page(band) < 128) & ~ink(band);
    cv::Mat inkColumns;
    // Collapses the band to one row that is nonzero wherever a character has ink in that column.
    // The widening by a 5-pixel kernel then allows remains up to two columns beside a descender.
    cv::reduce(ink(band), inkColumns, 0, cv::REDUCE_MAX);
    cv::dilate(inkColumns, inkColumns, cv::Mat::ones(1, 5, CV_8UC1));
    std::vector<cv::Point> left;
    cv::findNonZero(after(band) & underline, left);
    for (const cv::Point& p : left)
        EXPECT_NE(inkColumns.at<unsigned char>(0, p.x), 0) << "underline left at x = " << p.x;

    // A second segment-wise erasure by the same object changes nothing.
    const cv::Mat once = matimage::ToMat(image);
    // After an erasure has been done, the direct call reports -1, while EraseLine(3) still returns
    // 0. In both cases the image must stay as it is.
    EXPECT_EQ(detector.EraseLineWithCharBlock(), -1);
    EXPECT_EQ(detector.EraseLine(3), 0);
    EXPECT_EQ(cv::countNonZero(matimage::ToMat(image) != once), 0);
}

// A 3-pixel line crossed by a 12-pixel stroke loses its own runs and keeps every pixel of the stroke.
TEST(FrameLine, ErasureKeepsThickStrokeAcrossLine)
{
    cv::Mat page(100, 320, CV_8UC1, cv::Scalar(255));
    page(cv::Rect(10, 50, 300, 3)).setTo(0);
    // The stroke takes columns 150 to 161 and rows 20 to 79, so it shares 12 x 3 = 36 pixels with
    // the line in rows 50 to 52.
    page(cv::Rect(150, 20, 12, 60)).setTo(0);
    CRawImage image = matimage::BinaryFromMat(page < 128);
    CFrameLine detector;
    ASSERT_EQ(detector.DetectFrame(&image, tagRECT{1, 1, 318, 98}), 0);
    ASSERT_EQ(detector.HorLines().size(), 1u);
    detector.EraseLine(3);
    const cv::Mat after = matimage::ToMat(image);
    // The full 720 pixels are expected, including the 36 shared with the line: erasure must not
    // cut a notch into the stroke.
    EXPECT_EQ(cv::countNonZero(after(cv::Rect(150, 20, 12, 60))), 12 * 60);
    // Rows 49 to 53 include one row on each side of the line. The checked columns end at 139 and
    // start again at 170, which leaves a margin around the stroke where remains are not judged.
    EXPECT_EQ(cv::countNonZero(after(cv::Rect(20, 49, 120, 5))), 0);
    EXPECT_EQ(cv::countNonZero(after(cv::Rect(170, 49, 130, 5))), 0);
}

// A vertical line tagged to stay stops the erasure of a horizontal segment at the crossing; the part beyond it is
// erased as its own segment.
TEST(FrameLine, TaggedVerticalLineStopsSegment)
{
    cv::Mat page(200, 400, CV_8UC1, cv::Scalar(255));
    page(cv::Rect(20, 100, 360, 2)).setTo(0);
    page(cv::Rect(200, 20, 2, 160)).setTo(0);
    CRawImage image = matimage::BinaryFromMat(page < 128);
    CFrameLine detector;
    ASSERT_EQ(detector.DetectFrame(&image, tagRECT{1, 1, 398, 198}), 0);
    ASSERT_EQ(detector.HorLines().size(), 1u);
    ASSERT_EQ(detector.VerLines().size(), 1u);
    // The tag sits on the vertical line, yet it affects the erasure of the horizontal one, so
    // EraseLine has to consider both directions together.
    detector.VerLines()[0].nEraseTag = 5;
    detector.EraseLine(3);
    const cv::Mat after = matimage::ToMat(image);
    // Rows 20 to 89 lie above the crossing at rows 100 and 101, giving 2 x 70 = 140 pixels that
    // must remain.
    EXPECT_EQ(cv::countNonZero(after(cv::Rect(200, 20, 2, 70))), 140) << "the kept vertical line";
    // This part lies left of the crossing and the next check covers the part to its right. Both
    // must be empty, so erasure may not end for good at the kept line.
    EXPECT_EQ(cv::countNonZero(after(cv::Rect(40, 98, 140, 6))), 0);
    EXPECT_EQ(cv::countNonZero(after(cv::Rect(220, 98, 140, 6))), 0);
}

// Two collinear pieces with a gap of 30 are joined when two vertical lines cross the gap, not when three do.
TEST(FrameLine, CollinearPiecesJoinUnlessCrossedThreeTimes)
{
    for (int verticals : {2, 3}) {
        cv::Mat page(140, 460, CV_8UC1, cv::Scalar(255));
        // The pieces cover columns 20 to 199 and 230 to 429, which leaves the 30 empty columns 200
        // to 229 between them.
        page(cv::Rect(20, 70, 180, 2)).setTo(0);
        page(cv::Rect(230, 70, 200, 2)).setTo(0);
        // The verticals start at columns 205, 214 and 223 and are 2 wide, so even the third,
        // ending at 224, stands inside the gap without touching a piece.
        for (int v = 0; v < verticals; ++v)
            page(cv::Rect(205 + 9 * v, 20, 2, 100)).setTo(0);
        CRawImage image = matimage::BinaryFromMat(page < 128);
        CFrameLine detector;
        ASSERT_EQ(detector.DetectFrame(&image, tagRECT{1, 1, 458, 138}), 0);
        // The verticals must be detected themselves, otherwise the number of crossings would not
        // be what decides the next check.
        EXPECT_EQ(detector.VerLines().size(), static_cast<size_t>(verticals));
        EXPECT_EQ(detector.HorLines().size(), verticals == 2 ? 1u : 2u) << verticals << " verticals";
    }
}

// Pure geometry on lines filled in by hand. No detection has run, so the angle has to be set to
// agree with the end points: 0 for the horizontal line and minus half pi for the vertical one.
TEST(FrameLine, CrossPointsAndDistances)
{
    CFrameLine detector;
    FormLineStruct h;
    h.ptStart = {0, 50};
    h.ptEnd = {100, 50};
    h.dAngle = 0.0;
    FormLineStruct v;
    v.ptStart = {40, 0};
    v.ptEnd = {40, 100};
    v.dAngle = -kDirLineHalfPi;
    tagPOINT p;
    EXPECT_EQ(detector.GetCrossPoint(h, v, p, 5), 0);
    EXPECT_EQ(p.x, 40);
    EXPECT_EQ(p.y, 50);
    EXPECT_EQ(detector.GetCrossPoint(h, h, p, 5), -1) << "parallel";
    FormLineStruct shortV = v;
    // The shortened line ends at y = 30, while the crossing lies at y = 50. A tolerance of 5 gives
    // -2, but one of exactly 20 is accepted, so the limit is inclusive.
    shortV.ptStart = {40, 0};
    shortV.ptEnd = {40, 30};
    EXPECT_EQ(detector.GetCrossPoint(h, shortV, p, 5), -2) << "20 pixels beyond the end";
    EXPECT_EQ(detector.GetCrossPoint(h, shortV, p, 20), 0);
    // This overload takes bare points and has no return code, so parallel lines are reported by
    // the point (-1, -1).
    const tagPOINT q = CFrameLine::GetCrossPoint({0, 0}, {10, 0}, {0, 5}, {10, 5});
    EXPECT_EQ(q.x, -1);
    EXPECT_EQ(q.y, -1);
    EXPECT_EQ(CFrameLine::GetDistance(tagPOINT{0, 0}, tagPOINT{3, 4}), 5);
    // The array and the count agree on one element, so the refusal is not due to a lack of room.
    FormLineStruct none[1];
    int count = 1;
    EXPECT_EQ(detector.GetLines(none, count), -1) << "before detection";
}

TEST(FrameLine, LineCountersStayInsideTheImage)
{
    // Each pixel is nonzero and becomes ink, so a count shows how far the walk went and not what
    // the picture holds.
    cv::Mat black(60, 200, CV_8UC1, cv::Scalar(255));
    CRawImage image = matimage::BinaryFromMat(black);
    // The width must be at least five times the height. Here 110 - 10 = 100 is less than 5 x 25 =
    // 125, while the next call has a height of 20 and meets the limit exactly with 100.
    EXPECT_EQ(CFrameLine::ExHorLine(image, 10, 30, 110, 55, 1), -1) << "100 < 5 x 25";
    EXPECT_EQ(CFrameLine::ExHorLine(image, 10, 20, 110, 40, 1), 100) << "20 steps of 5 columns";
    EXPECT_EQ(CFrameLine::ExHorLine(image, 10, 20, 110, 40, 0), 100);
    // Both ends are in the same row, so there is no height to divide the walk into, and the call
    // is refused.
    EXPECT_EQ(CFrameLine::ExHorLine(image, 10, 1, 110, 1, 1), -1);
    // Rows 5 to 55 inclusive make 51 pixels. Column 199 is the last one of the image, so the walk
    // must reach it without stepping beyond.
    EXPECT_EQ(CFrameLine::ExVerLine(image, 196, 5, 199, 55, 0), 51) << "walks to the last column";
    EXPECT_EQ(CFrameLine::ExVerLine(image, 197, 5, 199, 55, 0), -1);
    // The second x may be smaller than the first: this walk runs left from column 2 to column 0
    // over the 60 rows.
    EXPECT_EQ(CFrameLine::ExVerLine(image, 2, 0, 0, 59, 0), 60) << "walks to the first column";
    EXPECT_EQ(CFrameLine::ExVerLine(image, 50, 10, 50, 10, 1), -1);
}

// Refusals are reported as -1 for a null image, an empty one, one with a single row or column, and
// a rectangle that reaches outside.
TEST(FrameLine, TinyAndEmptyImagesAreRefused)
{
    CFrameLine detector;
    CRawImage empty;
    EXPECT_EQ(detector.DetectFrame(&empty, tagRECT{0, 0, 0, 0}), -1);
    EXPECT_EQ(detector.DetectFrame(nullptr, tagRECT{0, 0, 0, 0}), -1);
    CRawImage row;
    row.Init(50, 1, 1, 300);
    EXPECT_EQ(detector.DetectFrame(&row, tagRECT{0, 0, 49, 0}), -1);
    CRawImage column;
    column.Init(1, 50, 1, 300);
    EXPECT_EQ(detector.DetectFrame(&column, tagRECT{0, 0, 0, 49}), -1);
    // The image has column 0 and no other, so a right edge of 5 is out of range.
    EXPECT_EQ(detector.DetectFrame(&column, tagRECT{0, 0, 5, 49}), -1) << "rectangle outside the image";
    EXPECT_EQ(detector.EraseLine(7), -1);
}

// The cases sit on both sides of the steps: 1.9 gives 3 and 2.0 gives 4, 3.9 gives 4 and 4.0 gives
// 5. At 5.0 the threshold jumps from 5 to 7, so 6 does not occur among these cases.
TEST(DirLine, EraseThresholdTable)
{
    const struct
    {
        double thickness;
        int threshold;
    } cases[] = {{0.5, 2}, {1.0, 3}, {1.9, 3}, {2.0, 4}, {3.9, 4}, {4.0, 5}, {4.9, 5}, {5.0, 7}, {6.0, 8}, {10.0, 13}};
    for (const auto& c : cases)
        EXPECT_EQ(CDirLine::SetEraseThreshold(c.thickness), c.threshold) << c.thickness;
}

// Along the top edge of a dark block the overlap type is 0; a line clear of other ink is type 3.
TEST(DirLine, OverlapTypes)
{
    cv::Mat page(120, 300, CV_8UC1, cv::Scalar(255));
    // The block fills rows 50 to 79 and the tested line runs along row 50. Both counts include
    // that row, hence 1 above and 30 below.
    page(cv::Rect(0, 50, 300, 30)).setTo(0);
    CRawImage image = matimage::BinaryFromMat(page < 128);
    int above = 0;
    int below = 0;
    EXPECT_EQ(CDirLine::GetHorLineOverLapType(image, {10, 50}, {290, 50}, 3, above, below), 0);
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 30);
    cv::Mat clear(120, 300, CV_8UC1, cv::Scalar(255));
    clear(cv::Rect(0, 50, 300, 3)).setTo(0);
    CRawImage clearImage = matimage::BinaryFromMat(clear < 128);
    // The ends are given on row 51, the middle of the three rows, and the block is replaced by a
    // line with nothing but background around it.
    EXPECT_EQ(CDirLine::GetHorLineOverLapType(clearImage, {10, 51}, {290, 51}, 3, above, below), 3);
}

// Grey and colour images: lines are found as dark valleys; erased runs take their background in 8-bit images
// and white in 24-bit images.
TEST(DirLine, GreyAndColourImages)
{
    cv::Mat grey(100, 300, CV_8UC1, cv::Scalar(200));
    grey(cv::Rect(10, 49, 280, 2)).setTo(40);
    grey.row(52).setTo(198); // the profile turns down again below the line, which closes its valley
    for (int bits : {8, 24}) {
        cv::Mat source = grey;
        // The three channels get equal values, so the profile across the line is the same as in
        // the 8-bit image and just the pixel format differs.
        if (bits == 24)
            cv::cvtColor(grey, source, cv::COLOR_GRAY2BGR);
        CRawImage image = matimage::FromMat(source);
        CFrameLine detector;
        ASSERT_EQ(detector.DetectFrame(&image, tagRECT{1, 1, 298, 98}), 0) << bits;
        ASSERT_EQ(detector.HorLines().size(), 1u) << bits;
        EXPECT_NEAR(detector.HorLines()[0].ptStart.y, 49, 1) << bits;
        // Erasure goes straight to the horizontal detector here, without the steps that CFrameLine
        // adds around it.
        detector.Horizontal().EraseLine(image, 0);
        const cv::Mat after = matimage::ToMat(image);
        cv::Mat first;
        // Channel 0 exists in both formats, which lets one check read the 8-bit and the 24-bit
        // result.
        cv::extractChannel(after, first, 0);
        if (bits == 8)
            EXPECT_EQ(first.at<unsigned char>(50, 150), 200) << "the run's own background";
        else
            EXPECT_EQ(first.at<unsigned char>(50, 150), 255);
    }
}

// Checks how the search area is cut into overlapping strips, and how the character sizes are
// chosen. A blank image is enough, since neither depends on lines being found.
TEST(DirLine, StripsAndRefusedImages)
{
    CRawImage blank;
    blank.Init(100, 600, 1, 300);
    CDirLine line;
    ParameterStruct params;
    line.SetDetectParams(1, params);
    // The rectangle is inclusive, so a bottom of 400 still fits in one strip, and one more row
    // starts a second.
    ASSERT_EQ(line.Detect(blank, tagRECT{0, 0, 99, 400}), 0);
    EXPECT_EQ(line.StripCount(), 1);
    ASSERT_EQ(line.Detect(blank, tagRECT{0, 0, 99, 401}), 0);
    ASSERT_EQ(line.StripCount(), 2);
    // Strip 0 would run to row 420 but is cut at the bottom of the rectangle, here 401. With the
    // taller rectangle below it reaches 420 while strip 1 starts at 400, so 21 rows belong to
    // both.
    EXPECT_EQ(line.Tree(0)->Strip().bottom, 401);
    EXPECT_EQ(line.Tree(1)->Strip().top, 400);
    ASSERT_EQ(line.Detect(blank, tagRECT{0, 0, 99, 599}), 0);
    EXPECT_EQ(line.Tree(0)->Strip().bottom, 420);
    EXPECT_EQ(line.Tree(1)->Strip().top, 400);
    EXPECT_EQ(line.CharSizeA(), 50) << "fixed sizes of the defaults";
    CDirLine estimating;
    // Sizes of 0 ask the detector to estimate them. A blank page has nothing to measure, so the
    // fallback values 40 and 20 are expected.
    params.nCharSizeA = params.nCharSizeB = 0;
    estimating.SetDetectParams(1, params);
    ASSERT_EQ(estimating.Detect(blank, tagRECT{0, 0, 99, 599}), 0);
    EXPECT_EQ(estimating.CharSizeA(), 40);
    EXPECT_EQ(estimating.CharSizeB(), 20);
    CRawImage yuy2;
    yuy2.InitYUY2(20, 20, 16);
    EXPECT_EQ(line.Detect(yuy2, tagRECT{0, 0, 19, 19}), -1);
    EXPECT_EQ(line.Detect(blank, tagRECT{0, 0, 99, 0}), -1) << "no strip";
}

TEST(DirLine, RunSmoothingAndValleys)
{
    const struct
    {
        // At a distance of 5, runs of length 21 are joined and runs of length 20 are not. At a
        // distance of 3 even a length of 2 is enough, and at 7 a length of 30 does not help.
        int firstEnd, secondStart, length;
        int expected;
    } smoothing[] = {{30, 35, 21, 1}, {30, 35, 20, 2}, {30, 33, 2, 1}, {30, 37, 30, 2}};
    for (const auto& c : smoothing) {
        // For the first case the runs are 9 to 30 and 35 to 56. Inner and outer limits are set
        // equal, so the result can't depend on which of them is used.
        LineValleyStruct runs[2];
        runs[0].nOuterStart = runs[0].nInnerStart = c.firstEnd - c.length;
        runs[0].nOuterEnd = runs[0].nInnerEnd = c.firstEnd;
        runs[1].nOuterStart = runs[1].nInnerStart = c.secondStart;
        runs[1].nOuterEnd = runs[1].nInnerEnd = c.secondStart + c.length;
        // The return value is the number of runs left after smoothing: 1 means that the two were
        // joined.
        EXPECT_EQ(CDirLine::RowRunLenSmooth(runs, 2), c.expected) << c.secondStart - c.firstEnd << " " << c.length;
    }
    // The dip must be deeper than the 30 passed to ValleyDetect: a fall from 255 to 225 finds
    // nothing, and one to 224 gives a valley.
    for (int depth : {30, 31}) {
        unsigned char profile[12] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        profile[5] = profile[6] = static_cast<unsigned char>(255 - depth);
        LineValleyStruct runs[12];
        // The work buffer is two bytes longer than the profile of 12 pixels. Keep that margin if
        // the profile is made longer.
        unsigned char work[14];
        EXPECT_EQ(CDirLine::ValleyDetect(profile, 0, 11, runs, work, 30, 15), depth == 31 ? 1 : 0) << depth;
    }
}

// The frame detector's maximum gap: a break of 4 columns is bridged, one of 5 is not.
TEST(DirLine, ChainGapsUpToTheMaximumAreJoined)
{
    for (int gap : {4, 5}) {
        cv::Mat page(100, 400, CV_8UC1, cv::Scalar(255));
        page(cv::Rect(20, 50, 170, 2)).setTo(0);
        // The first piece ends at column 189, so a gap of 4 leaves columns 190 to 193 empty and
        // the second piece starts at 194.
        page(cv::Rect(190 + gap, 50, 170, 2)).setTo(0);
        CRawImage image = matimage::BinaryFromMat(page < 128);
        CDirLine line;
        // The values are matched to the fields by position, so a change in the order of the fields
        // in ParameterStruct would alter this test without an error.
        ParameterStruct params{30, 0, 0, 14, 0, 1, 1, 5};
        line.SetDetectParams(1, params);
        ASSERT_EQ(line.Detect(image, tagRECT{1, 1, 398, 98}), 0);
        EXPECT_EQ(line.Lines().size(), gap == 4 ? 1u : 2u) << gap;
    }
}

// Lines tagged to stay are never erased by the whole-line routines.
TEST(DirLine, KeptLinesAreNotErasable)
{
    cv::Mat page(100, 400, CV_8UC1, cv::Scalar(255));
    page(cv::Rect(20, 50, 360, 2)).setTo(0);
    CRawImage image = matimage::BinaryFromMat(page < 128);
    CFrameLine detector;
    ASSERT_EQ(detector.DetectFrame(&image, tagRECT{1, 1, 398, 98}), 0);
    ASSERT_EQ(detector.HorLines().size(), 1u);
    // With tag 5 both whole-line routines must leave the 360 x 2 = 720 pixels alone.
    detector.HorLines()[0].nEraseTag = 5;
    detector.Horizontal().EraseLine(image, tagRECT{0, 0, 0, 0});
    detector.Horizontal().EraseCompleteLine(image, tagRECT{0, 0, 0, 0});
    EXPECT_EQ(cv::countNonZero(matimage::ToMat(image)), 720);
    // The same call with tag 1 does erase the line. This proves that the tag protected it before,
    // and not the rectangle of zeros.
    detector.HorLines()[0].nEraseTag = 1;
    detector.Horizontal().EraseLine(image, tagRECT{0, 0, 0, 0});
    EXPECT_LT(cv::countNonZero(matimage::ToMat(image)), 20);
}

} // namespace

namespace {

// Builds a chain with one run in each column, so Chain(0, 9, ...) has 10 runs, all of them used in
// the fit. The last two arguments are the indices of the linked chains, with -1 for none.
ChainStruct Chain(int first, int last, int left, int right)
{
    ChainStruct c;
    c.nFirstCol = first;
    c.nLastCol = last;
    c.nRuns = last - first + 1;
    c.nFitRuns = c.nRuns;
    c.nLeft = left;
    c.nRight = right;
    c.dStraight = 1.0;
    c.dThick = 0.1;
    return c;
}

// Scores of degenerate merged lines stay finite, and damaged or looping links never make a walk run forever.
TEST(DirLine, DegenerateLinesAndLoopsAreSafe)
{
    CDirLine line;
    // The links agree with each other: chain 0 names 1 as its right neighbour and chain 1 names 0
    // as its left.
    line.Chains() = {Chain(0, 9, -1, 1), Chain(100, 109, 0, -1)};
    ChainsStruct merged;
    line.InitChains(merged, line.Chains()[0], 0);
    // The line is extended by hand and made inconsistent on purpose: its last column is 20,
    // although chain 1 covers columns 100 to 109. The break of 90 columns is then longer than the
    // whole line, which must not push the score below 0.
    merged.nRightChain = 1;
    merged.nLastCol = 20; // a break far longer than the line
    const double q = line.ChainsQuality(merged);
    EXPECT_TRUE(std::isfinite(q));
    EXPECT_GE(q, 0.0);

    line.Chains()[1].nRight = 0; // a loop 0 -> 1 -> 0
    // Two chains exist, so a walk to the right that waits for index 7 would circle between 0 and 1
    // unless it has another way to stop.
    merged.nRightChain = 7;      // and an end that is never reached
    EXPECT_TRUE(std::isfinite(line.ChainsQuality(merged)));
    EXPECT_GT(line.ChainDistance(merged, merged, 1e100), 1e300) << "a line overlaps itself";

    // Joining a line onto one that already holds its chain is refused.
    line.Chains() = {Chain(0, 9, -1, -1), Chain(20, 29, -1, -1)};
    ChainsStruct a;
    ChainsStruct b;
    line.InitChains(a, line.Chains()[0], 0);
    line.InitChains(b, line.Chains()[1], 1);
    // The first merge succeeds, and line a then holds chains 0 and 1. Repeating the same merge
    // must fail.
    ASSERT_EQ(line.MergeChains(a, b), 0);
    EXPECT_EQ(line.MergeChains(a, b), -1);
    ChainsStruct again;
    line.InitChains(again, line.Chains()[1], 1);
    // Ending at column 40, this line reaches past chain 1's real end at 29 and so seems to add
    // something new. It is still refused, because its chain is already part of a.
    again.nLastCol = 40;
    EXPECT_EQ(line.MergeChains(a, again), -1) << "would close a loop";
    // There is no chain with index 5, and so no line that could hold it.
    EXPECT_EQ(line.InWhichChains(5), -1);
}

} // namespace
