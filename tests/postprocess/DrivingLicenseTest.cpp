// Driving-licence fields: the published licence classes, a name whose middle character the segmenter split, the
// stray 一 strokes, and bright empty boxes after the name (grey statistics against OpenCV's meanStdDev).
#include "CharsFixture.h"
#include "postprocess/DrivingLicenseProcessor.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <random>

using fixture::Char;
using fixture::Text;

namespace {

// Builds a character at a given box, by default 40 high from 10 to 50. The second and third
// distances are set far up, so a test wanting a weak reading has to lower them itself.
OCR_RESULT Box(const std::wstring& cands, int left, int right, int top = 10, int bottom = 50)
{
    OCR_RESULT c = Char(cands, 0, 100);
    c.left = left;
    c.right = right;
    c.top = top;
    c.bottom = bottom;
    c.wDistance[1] = 400;
    c.wDistance[2] = 500;
    return c;
}

// Wraps the characters as one field with one unit, the shape the processor's methods take together
// with a field index of 0.
std::vector<COutPutResult> Fields(const std::vector<OCR_RESULT>& chars)
{
    COutPutResult f;
    f.vecRecogUnit.push_back(fixture::UnitAtBoxes(chars));
    return {f};
}

std::wstring FieldText(const std::vector<COutPutResult>& f)
{
    return Text(f[0].vecRecogUnit[0].recogInfo.vecResult);
}

// Replaces the engine with a fixed answer and notes each box it is asked to read, so a test can
// tell whether a second reading happened and where.
class UnionReader : public CCharReader
{
public:
    std::vector<tagRECT> boxes;
    int GetCharQuelby(CRecogInfo& info, int box, libIDCardQuelby::QUELBYINDEX& index, OCR_RESULT& result) override
    {
        // The box number indexes vecCharRect, so the joined rectangle must already be in that list
        // when the reader is called. A copy is kept because the list may change afterwards.
        boxes.push_back(info.locateInfo.vecCharRect[static_cast<size_t>(box)]);
        result = Char(L"明", 0, 100);
        // 5 lies outside the indexes of the four characters in the join test, so finding it later
        // proves that the entry came from this reader.
        index.nQuelbyIndex = 5;
        index.nConfidence = 90;
        return 0;
    }
};

} // namespace

TEST(DrivingLicense, Classes)
{
    struct Case
    {
        std::wstring read;
        // What remains after the check: C1D7 keeps C1D, while A4 and a lone A leave nothing. The
        // space in D E goes and both classes stay.
        std::wstring expect;
    } cases[] = {
        {L"C1", L"C1"}, {L"C1D7", L"C1D"}, {L"A4", L""},     {L"A1A2", L"A1A2"}, {L"B2", L"B2"}, {L"B3", L""},
        {L"C6", L"C6"}, {L"M", L"M"},      {L"N", L"N"},     {L"P", L"P"},       {L"C5", L"C5"}, {L"D E", L"DE"},
        {L"1C", L""},   {L"A", L""},       {L"A3F", L"A3F"}, {L"C7", L""},
    };
    CIDCardTemplate t;
    for (const Case& c : cases) {
        std::vector<COutPutResult> f = Fields(fixture::Chars(c.read));
        CDrivingLicenseProcessor().ProcessClass(t, f, 0);
        EXPECT_EQ(FieldText(f), c.expect) << c.read;
        // The index list must shrink with the text: C1D7 has to end with three entries, not four.
        EXPECT_EQ(fixture::Origins(f[0].vecRecogUnit[0]).size(), c.expect.size()) << c.read;
    }
    // A character takes the first allowed candidate of its first five.
    std::vector<OCR_RESULT> chars = {Char(L"GOC"), Char(L"l1")};
    std::vector<COutPutResult> f = Fields(chars);
    CDrivingLicenseProcessor().ProcessClass(t, f, 0);
    EXPECT_EQ(FieldText(f), L"C1");
    // A field without units is left alone.
    std::vector<COutPutResult> empty(1);
    CDrivingLicenseProcessor().ProcessClass(t, empty, 0);
    CDrivingLicenseProcessor().ProcessName(t, empty, 0);
    EXPECT_TRUE(empty[0].vecRecogUnit.empty());
}

TEST(DrivingLicense, SplitMiddleCharacterIsJoinedAndReadAgain)
{
    // 张 明 华 with 明 segmented as 日 and 月.
    std::vector<OCR_RESULT> chars = {Box(L"张", 0, 30), Box(L"日", 40, 52), Box(L"月", 54, 70), Box(L"华", 80, 110)};
    std::vector<COutPutResult> f = Fields(chars);
    // A reference into f, so the checks after the call look at the joined unit itself.
    CRecogInfo& info = f[0].vecRecogUnit[0].recogInfo;
    // A document position is the image position plus this origin, so the left edge 40 becomes 540.
    // The two systems differ on purpose, so that mixing them up would show.
    info.lineRect.left = 500;
    info.lineRect.top = 300;
    // Character boxes in the document, rectangles in the unit's image.
    for (OCR_RESULT& c : info.vecResult) {
        c.left += 500;
        c.right += 500;
        c.top += 300;
        c.bottom += 300;
    }
    UnionReader reader;
    CIDCardTemplate t;
    CDrivingLicenseProcessor(reader).mergeOversegment(t, f, 0);
    EXPECT_EQ(FieldText(f), L"张明华");
    ASSERT_EQ(reader.boxes.size(), 1u);
    EXPECT_EQ(reader.boxes[0].left, 40); // the union read in the unit's image
    EXPECT_EQ(reader.boxes[0].right, 70);
    ASSERT_EQ(info.vecResult.size(), 3u);
    // The joined character is placed in the document, at 40 + 500 and 70 + 500, although it was
    // read at 40 to 70.
    EXPECT_EQ(info.vecResult[1].left, 540);
    EXPECT_EQ(info.vecResult[1].right, 570);
    ASSERT_EQ(info.vecQuelbyIndex.size(), 3u);
    EXPECT_EQ(info.vecQuelbyIndex[1].nQuelbyIndex, 5);
    // 华 moves from position 3 to 2 and takes its engine index 3 along.
    EXPECT_EQ(info.vecQuelbyIndex[2].nQuelbyIndex, 3);
    ASSERT_EQ(info.locateInfo.vecCharRect.size(), 3u);
    EXPECT_EQ(info.locateInfo.vecCharRect[1].left, 40);
}

TEST(DrivingLicense, StrayStrokes)
{
    // The other characters span 10 to 50. A 一 at 26 to 32 lies near their middle and stays, one at
    // 0 to 6 ends above them and goes, and one at 5 to 55 is 50 high against their 40 and goes.
    struct Case
    {
        const char* what;
        std::vector<OCR_RESULT> chars;
        std::wstring expect;
    } cases[] = {
        {"a flat 一 on the line stays",
         {Box(L"王", 0, 30), Box(L"一", 40, 70, 26, 32), Box(L"丁", 80, 110)},
         L"王一丁"},
        {"a 一 above the line goes", {Box(L"王", 0, 30), Box(L"一", 40, 70, 0, 6), Box(L"丁", 80, 110)}, L"王丁"},
        {"a 一 taller than the characters before it goes",
         {Box(L"王", 0, 30), Box(L"一", 40, 70, 5, 55), Box(L"丁", 80, 110)},
         L"王丁"},
        {"a first 一 is measured against the next",
         {Box(L"一", 0, 30, 0, 6), Box(L"王", 40, 70), Box(L"丁", 80, 110)},
         L"王丁"},
    };
    CIDCardTemplate t;
    for (const Case& c : cases) {
        std::vector<COutPutResult> f = Fields(c.chars);
        // An unwanted join would put the reader's 明 into the text and fail the comparison.
        UnionReader reader;
        CDrivingLicenseProcessor(reader).mergeOversegment(t, f, 0);
        EXPECT_EQ(FieldText(f), c.expect) << c.what;
        EXPECT_EQ(fixture::Origins(f[0].vecRecogUnit[0]).size(), c.expect.size()) << c.what;
    }
}

TEST(DrivingLicense, BrightEmptyBoxesAreRemoved)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> ink(0, 90), paper(200, 255), shade(150, 250);
    int removed = 0;
    for (int round = 0; round < 20; ++round) {
        const int n = 5;
        cv::Mat grey(60, 40 * n + 10, CV_8U, cv::Scalar(230));
        std::vector<OCR_RESULT> chars;
        for (int i = 0; i < n; ++i) {
            const int x = 5 + 40 * i;
            // Characters are dark strokes on paper; some boxes are left empty and of random brightness.
            const bool empty = i >= 2 && (rng() % 2 == 0);
            // Empty boxes get values from 175 to 225, bright and even. The others alternate in
            // cells of 4 by 5 between 0 to 90 and 200 to 255, which gives a darker mean and a far
            // larger variance.
            for (int y = 10; y < 50; ++y)
                for (int xx = x; xx < x + 30; ++xx)
                    grey.at<uint8_t>(y, xx) = static_cast<uint8_t>(
                        empty ? shade(rng) / 2 + 100 : (((xx - x) / 4 + (y - 10) / 5) % 2 ? ink(rng) : paper(rng)));
            OCR_RESULT c = Box(L"王", x, x + 30);
            c.wDistance[2] = static_cast<uint16_t>(105); // a weak reading throughout
            chars.push_back(c);
        }
        std::vector<COutPutResult> f = Fields(chars);
        CRecogInfo& info = f[0].vecRecogUnit[0].recogInfo;
        ASSERT_EQ(info.firstImage.Init(grey.cols, grey.rows, 8, 300), 1);
        // Copied row by row, so the two images need not store their rows with the same stride.
        for (int y = 0; y < grey.rows; ++y)
            std::copy(grey.ptr<uint8_t>(y), grey.ptr<uint8_t>(y) + grey.cols, info.firstImage.Row(y));
        // The expected decision from OpenCV's statistics of each box.
        std::vector<double> m(n), v(n);
        double sm = 0, sv = 0;
        for (int i = 0; i < n; ++i) {
            cv::Scalar mean, sd;
            cv::meanStdDev(grey(cv::Rect(chars[static_cast<size_t>(i)].left, 10, 30, 40)), mean, sd);
            m[static_cast<size_t>(i)] = mean[0];
            // OpenCV returns the standard deviation; the threshold applies to the variance, hence
            // the square.
            v[static_cast<size_t>(i)] = sd[0] * sd[0];
            sm += mean[0];
            sv += sd[0] * sd[0];
        }
        std::vector<int> expect;
        for (int i = 0; i < n; ++i) {
            // dm is how far a box is brighter than the average box, dv its share of the average
            // variance. A mean of 200 against 160 gives 0.25 and a variance of 200 against 5000
            // gives 0.04, so that box goes.
            const double dm = (m[static_cast<size_t>(i)] - sm / n) / (sm / n),
                         dv = v[static_cast<size_t>(i)] / (sv / n);
            // Decisions within rounding of a threshold are not a fault of either side.
            if (std::abs(dm - 0.05) < 1e-4 || std::abs(dv - 0.55) < 1e-4)
                continue;
            // Removal needs both signs, brighter than average and low in variance; one alone keeps
            // the box.
            if (i < 2 || dm <= 0.05 || dv >= 0.55)
                expect.push_back(i);
        }
        CIDCardTemplate t;
        CDrivingLicenseProcessor().postprocessName(t, f, 0);
        std::vector<int> kept;
        // The engine indexes serve as names for the surviving characters, so the comparison shows
        // which boxes went and not just how many.
        for (const libIDCardQuelby::QUELBYINDEX& q : info.vecQuelbyIndex)
            kept.push_back(q.nQuelbyIndex);
        EXPECT_EQ(kept, expect) << "round " << round;
        removed += n - static_cast<int>(kept.size());
        EXPECT_EQ(info.locateInfo.vecCharRect.size(), info.vecResult.size());
    }
    // Without a single removal in twenty rounds, the comparisons above would say nothing about
    // removing.
    EXPECT_GT(removed, 0);
}
