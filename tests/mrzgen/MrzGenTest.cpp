// The MRZ photo generator: its zones carry valid check digits, a table of hard cases renders the same photo twice
// and the truth quad of each lies on the zone's ink.
#include "MrzGen.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

using mrzgen::Case;
using mrzgen::ZoneKind;

TEST(MrzGenZone, CheckDigitsOfKnownZonesAndCorruptedCopies)
{
    // The check digits of the ICAO specimens, and copies with one character of a checked field changed.
    EXPECT_EQ(mrzgen::CheckDigit("L898902C3"), '6');
    EXPECT_EQ(mrzgen::CheckDigit("740812"), '2');
    EXPECT_EQ(mrzgen::CheckDigit("120415"), '9');
    EXPECT_EQ(mrzgen::CheckDigit("<<<<<<<<<"), '0');
    struct Row
    {
        std::vector<std::string> lines;
        bool holds;
    } rows[] = {
        {{"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<10"}, true},
        {{"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<11"}, false},
        {{"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408132F1204159ZE184226B<<<<<10"}, false},
        {{"I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<", "D231458907UTO7408122F1204159<<<<<<<6"}, true},
        {{"I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<", "D231458907UTO7408122F1204169<<<<<<<6"}, false},
        {{"IDCHES0002068<8<<<<<<<<<<<<<<<", "8102287F1301014CHE<<<<<<<<<<<4", "VADIS<<QUO<<<<<<<<<<<<<<<<<<<<"}, true},
        {{"IDCHES0002O68<8<<<<<<<<<<<<<<<", "8102287F1301014CHE<<<<<<<<<<<4", "VADIS<<QUO<<<<<<<<<<<<<<<<<<<<"}, false},
        {{"IDD<<T220001293<<<<<<<<<<<<<<<", "6408125<2010315D<<<<<<<<<<<<<4", "MUSTERMANN<<ERIKA<<<<<<<<<<<<<"}, true},
        {{"VIUSATRAVELER<<HAPPYPERSON<<<<<<<<<<<<<<<<<<", "555123ABC6GBR6502056F0412236IFLND00AMS803085"}, true},
        {{"VIUSATRAVELER<<HAPPYPERSON<<<<<<<<<<<<<<<<<<", "555123ABC7GBR6502056F0412236IFLND00AMS803085"}, false},
        {{"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<1"}, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(mrzgen::ChecksHold(r.lines), r.holds) << r.lines[1];
}

TEST(MrzGenZone, DrawnZonesHoldTheirChecksAndShape)
{
    const ZoneKind kinds[] = {ZoneKind::TD1, ZoneKind::TD2, ZoneKind::TD3, ZoneKind::VisaA, ZoneKind::VisaB};
    std::mt19937 rng(3);
    for (ZoneKind kind : kinds)
        for (int i = 0; i < 200; ++i) {
            const std::vector<std::string> lines = mrzgen::ZoneLines(kind, mrzgen::RandomHolder(kind, rng));
            ASSERT_EQ(static_cast<int>(lines.size()), mrzgen::Rows(kind));
            for (const std::string& l : lines)
                ASSERT_EQ(static_cast<int>(l.size()), mrzgen::Columns(kind)) << l;
            ASSERT_TRUE(mrzgen::ChecksHold(lines)) << lines[0] << "\n" << lines[1];
            ASSERT_EQ(lines[0][0] == 'V', kind == ZoneKind::VisaA || kind == ZoneKind::VisaB) << lines[0];
            // A birth date's digit changed (second line in every kind) breaks a check.
            std::vector<std::string> broken = lines;
            std::string& dates = broken[1];
            const size_t at = kind == ZoneKind::TD1 ? 3 : 16;
            dates[at] = dates[at] == '9' ? '0' : static_cast<char>(dates[at] + 1);
            ASSERT_FALSE(mrzgen::ChecksHold(broken)) << broken[1];
        }
}

// The hard cases other tests build on, each a small photo.
std::vector<Case> HardCases()
{
    auto make = [](ZoneKind kind, mrzgen::Scene scene, double tilt, double perspective, int turn, int size) {
        Case c;
        c.kind = kind;
        c.scene = scene;
        c.tilt = tilt;
        c.perspective = perspective;
        c.turn = turn;
        c.size = size;
        c.seed = static_cast<uint32_t>(size * 7 + turn * 13 + static_cast<int>(tilt * 10) + 5);
        return c;
    };
    using mrzgen::Scene;
    std::vector<Case> cases = {
        make(ZoneKind::TD3, Scene::Table, 0, 0, 0, 900),     make(ZoneKind::TD3, Scene::Table, 12, 0, 0, 900),
        make(ZoneKind::TD1, Scene::Table, -20, 5, 0, 900),   make(ZoneKind::TD2, Scene::Table, 3, 28, 0, 1000),
        make(ZoneKind::TD1, Scene::Table, 2, 0, 0, 260),     make(ZoneKind::VisaA, Scene::Table, 0, 4, 1, 900),
        make(ZoneKind::VisaB, Scene::Hands, -4, 6, 2, 900),  make(ZoneKind::TD1, Scene::TwoSides, 1, 3, 3, 1400),
        make(ZoneKind::TD3, Scene::Booklet, 2, 10, 0, 1300), make(ZoneKind::TD3, Scene::BookletSide, -2, 5, 0, 1400),
    };
    cases[1].glare = true;
    cases[3].guilloche = true;
    cases[3].tint = mrzgen::Tint::Pink;
    cases[3].wideSpacing = true;
    cases[2].quality = mrzgen::Quality::Worn;
    cases[5].quality = mrzgen::Quality::Faint;
    cases[6].quality = mrzgen::Quality::Bold;
    cases[4].jpeg = 0;
    return cases;
}

// The ink share of a grey strip: pixels darker than the threshold.
double InkShare(const cv::Mat& grey, cv::Rect r, double threshold)
{
    r &= cv::Rect(0, 0, grey.cols, grey.rows);
    if (r.empty())
        return 0;
    return cv::countNonZero(grey(r) < threshold) / static_cast<double>(r.area());
}

TEST(MrzGenPhoto, HardCasesRenderTheSamePhotoTwiceWithTheirTruth)
{
    mrzgen::Generator generator;
    for (const Case& c : HardCases()) {
        SCOPED_TRACE(std::string(mrzgen::Name(c.kind)) + " " + mrzgen::Name(c.scene) + " tilt " +
                     std::to_string(c.tilt) + " size " + std::to_string(c.size));
        const mrzgen::Photo a = generator.Render(c), b = mrzgen::Render(c);
        ASSERT_TRUE(a.ok);
        ASSERT_TRUE(b.ok);
        EXPECT_EQ(a.file, b.file);
        EXPECT_EQ(a.lines, b.lines);
        EXPECT_TRUE(mrzgen::ChecksHold(a.lines));
        EXPECT_EQ(std::max(a.image.cols, a.image.rows), c.size);
        EXPECT_EQ(a.image.type(), CV_8UC3);
        // The file the command writes holds the very photo the tests read.
        const cv::Mat decoded = cv::imdecode(a.file, cv::IMREAD_COLOR);
        ASSERT_EQ(decoded.size(), a.image.size());
        EXPECT_EQ(cv::norm(decoded, a.image, cv::NORM_INF), 0);
        const int expectTurn = c.scene == mrzgen::Scene::BookletSide ? a.turn : c.turn;
        EXPECT_EQ(a.turn, expectTurn);
        if (c.scene == mrzgen::Scene::BookletSide) {
            EXPECT_TRUE(a.turn == 1 || a.turn == 3);
        }
    }
}

TEST(MrzGenPhoto, TruthQuadLiesOnTheZoneInk)
{
    // The quad rectified to a grid of cells: ink in the first and last column of cells and in the top and bottom
    // rows, little ink in the strips just outside its left and right ends.
    for (const Case& c : HardCases()) {
        SCOPED_TRACE(std::string(mrzgen::Name(c.kind)) + " " + mrzgen::Name(c.scene) + " tilt " +
                     std::to_string(c.tilt) + " size " + std::to_string(c.size));
        const mrzgen::Photo p = mrzgen::Render(c);
        ASSERT_TRUE(p.ok);
        const int columns = mrzgen::Columns(c.kind), rows = mrzgen::Rows(c.kind);
        const int cell = 12, lineHeight = 20;
        const int width = columns * cell, height = rows * lineHeight;
        // The rectified picture holds a margin of three cells around the quad.
        const int margin = 3 * cell;
        const std::vector<cv::Point2f> from(p.zone.begin(), p.zone.end());
        const std::vector<cv::Point2f> to = {{static_cast<float>(margin), static_cast<float>(margin)},
                                             {static_cast<float>(margin + width), static_cast<float>(margin)},
                                             {static_cast<float>(margin), static_cast<float>(margin + height)},
                                             {static_cast<float>(margin + width), static_cast<float>(margin + height)}};
        cv::Mat grey, flat;
        cv::cvtColor(p.image, grey, cv::COLOR_BGR2GRAY);
        cv::warpPerspective(grey, flat, cv::getPerspectiveTransform(from, to),
                            cv::Size(width + 2 * margin, height + 2 * margin), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        const cv::Mat inside = flat(cv::Rect(margin, margin, width, height));
        double lo = 0, hi = 0;
        cv::minMaxLoc(inside, &lo, &hi);
        const double threshold = (lo + cv::mean(inside)[0]) / 2;
        const double all = InkShare(flat, cv::Rect(margin, margin, width, height), threshold);
        EXPECT_GT(all, 0.04);
        EXPECT_GT(InkShare(flat, cv::Rect(margin, margin, cell, height), threshold), 0.03);
        EXPECT_GT(InkShare(flat, cv::Rect(margin + width - cell, margin, cell, height), threshold), 0.03);
        EXPECT_GT(InkShare(flat, cv::Rect(margin, margin, width, 3), threshold), 0.02);
        EXPECT_GT(InkShare(flat, cv::Rect(margin, margin + height - 3, width, 3), threshold), 0.02);
        // Between the zone's ends and the page's edges (under two cells on a card) there is paper only.
        EXPECT_LT(InkShare(flat, cv::Rect(margin - cell * 3 / 4, margin, cell / 2, height), threshold), all / 2);
        EXPECT_LT(InkShare(flat, cv::Rect(margin + width + cell / 4, margin, cell / 2, height), threshold), all / 2);
    }
}

} // namespace
