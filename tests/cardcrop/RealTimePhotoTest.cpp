// The real-time corner search over the frame-line detector on generated phone frames: a document lying on a desk,
// a wooden or dark table or a cloth, tilted and seen in perspective, is found at its corners when it covers enough
// of the frame; a frame without a document finds nothing.
#include "cardcrop/ConfirmIDCardCorners.h"
#include "cardcrop/ServiceSources.h"

#include "CardFixtures.h"
#include "MatImage.h"
#include "PhonePhoto.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <iterator>
#include <random>
#include <string>

namespace {

struct PhotoCase
{
    const char* name;
    const char* scene;
    double minTurn, maxTurn; // in-plane lean without quarter turns, degrees
    double minPerspective, maxPerspective;
    double minShare = 0.22; // of the frame the document covers: room to spare above the search's size test
};

double Lean(double turn)
{
    double t = std::fmod(turn + 45.0 + 3600.0, 90.0) - 45.0;
    return std::fabs(t);
}

double Share(const cardgen::PhoneTruth& d, cv::Size size)
{
    const std::array<cv::Point2d, 4>& c = d.corners; // TL, TR, BL, BR
    const cv::Point2d ring[4] = {c[0], c[1], c[3], c[2]};
    double a = 0;
    for (int i = 0; i < 4; ++i)
        a += ring[i].x * ring[(i + 1) % 4].y - ring[(i + 1) % 4].x * ring[i].y;
    return std::fabs(a) / 2.0 / (static_cast<double>(size.width) * size.height);
}

bool Fits(const PhotoCase& c, const cardgen::PhonePhoto& p)
{
    if (p.scene != c.scene || p.docs.size() != 1 || p.bgr.cols < p.bgr.rows)
        return false;
    const cardgen::PhoneTruth& d = p.docs.front();
    const double lean = Lean(d.turnDegrees);
    return lean >= c.minTurn && lean <= c.maxTurn && d.perspectiveDegrees >= c.minPerspective &&
           d.perspectiveDegrees <= c.maxPerspective && Share(d, p.bgr.size()) >= c.minShare;
}

// Every found corner within 3 % of the document's longer side of the true one, in one of the four turns of the
// order (the search gives the corners as they lie in the frame).
bool Matches(const std::vector<tagPOINT>& found, const cardgen::PhoneTruth& d)
{
    if (found.size() != 4)
        return false;
    std::array<cv::Point2d, 4> t = d.corners;
    const double side = std::max(cv::norm(t[1] - t[0]), cv::norm(t[2] - t[0]));
    for (int turn = 0; turn < 4; ++turn) {
        bool all = true;
        for (int i = 0; i < 4; ++i)
            all = all && cv::norm(cv::Point2d(found[i].x, found[i].y) - t[i]) <= 0.03 * side;
        if (all)
            return true;
        t = {t[2], t[0], t[3], t[1]};
    }
    return false;
}

// Two searches of the same frame with one outline record: the first stores the outline, the second confirms it.
int SearchTwice(const cv::Mat& bgr, int type, std::vector<tagPOINT>& corners)
{
    CQZLineSource lines;
    CLayModeSource layMode;
    COutlineRecord record;
    int r = 0;
    for (int frame = 0; frame < 2; ++frame) {
        CRawImage image = matimage::FromMat(bgr);
        CConfirmIDCardCorners finder;
        finder.SetLineSource(&lines);
        finder.SetLayModeJudge(&layMode);
        finder.SetOutlineRecord(&record);
        r = finder.RTFindCorners(image, type, 0, true);
        finder.GetFourCorners(corners);
    }
    return r;
}

} // namespace

// Textured tables put many text-sized specks around the document; the print on the document must still decide
// which outline is the card.
TEST(RealTimePhoto, DocumentsOnTablesAreFound)
{
    const PhotoCase cases[] = {
        {"wooden table, nearly level", "wood", 0, 6, 0, 20},
        {"wooden table, tilted", "wood", 8, 30, 0, 35},
        {"dark table, tilted in perspective", "dark", 8, 30, 12, 35},
        {"desk, strong perspective", "desk", 0, 30, 18, 35},
        {"cloth", "cloth", 0, 30, 0, 35},
        {"hand", "hand", 0, 30, 0, 35},
        {"wooden table around a large card", "wood", 0, 10, 0, 20, 0.45},
        {"desk around a large card", "desk", 0, 10, 0, 20, 0.35},
    };
    const std::vector<cardgen::PhoneDocument> docs = cardgen::RenderedDocuments(41, 3);
    // One stream of generated frames; each case takes the first frame that fits it.
    cardgen::PhoneRanges ranges;
    ranges.photo = {1280, 960};
    ranges.quarterTurnShare = 0.0;
    ranges.pairShare = 0.0;
    ranges.emptyShare = 0.0;
    std::mt19937 rng(7);
    std::vector<cardgen::PhonePhoto> photos(std::size(cases));
    size_t filled = 0;
    for (int n = 0; n < 600 && filled < std::size(cases); ++n) {
        cardgen::PhonePhoto p = cardgen::MakePhonePhoto(docs, ranges, rng);
        for (size_t k = 0; k < std::size(cases); ++k)
            if (photos[k].docs.empty() && Fits(cases[k], p)) {
                photos[k] = p;
                ++filled;
                break;
            }
    }
    for (size_t k = 0; k < std::size(cases); ++k) {
        const PhotoCase& c = cases[k];
        ASSERT_FALSE(photos[k].docs.empty()) << c.name;
        const cardgen::PhoneTruth& doc = photos[k].docs.front();
        for (int type : {1, 7}) {
            std::vector<tagPOINT> corners;
            const int r = SearchTwice(photos[k].bgr, type, corners);
            EXPECT_EQ(r, type == 1 ? 1 : 7) << c.name << " " << doc.kind << " type " << type;
            EXPECT_TRUE(Matches(corners, doc)) << c.name << " " << doc.kind << " type " << type;
        }
    }
}

TEST(RealTimePhoto, EmptyTablesFindNothing)
{
    const std::vector<cardgen::PhoneDocument> docs = cardgen::RenderedDocuments(41, 3);
    cardgen::PhoneRanges ranges;
    ranges.photo = {1280, 960};
    ranges.emptyShare = 1.0;
    std::mt19937 rng(23);
    for (int n = 0; n < 10; ++n) {
        const cardgen::PhonePhoto photo = cardgen::MakePhonePhoto(docs, ranges, rng);
        for (int type : {1, 7}) {
            std::vector<tagPOINT> corners;
            EXPECT_LT(SearchTwice(photo.bgr, type, corners), 1) << photo.scene << " " << n << " type " << type;
        }
    }
}

// Outline selection over scripted side lines in a 1280 x 960 frame: a card seen in perspective, whose left side
// leans 14 degrees more than its right, is paired and kept; one whose corners open to 120 degrees is not. Text
// specks all round a card (a desk's grain) do not outvote the print inside it, and a bare rectangle among specks
// holds no text.
TEST(RealTimePhoto, OutlineSelectionOverScriptedLines)
{
    using Corners = std::array<tagPOINT, 4>; // TL, TR, BL, BR
    const Corners level{{{400, 300}, {1000, 300}, {400, 700}, {1000, 700}}};
    const Corners lean14{{{400, 300}, {1000, 300}, {300, 700}, {1000, 700}}};
    const Corners lean30{{{400, 300}, {1000, 300}, {169, 700}, {1000, 700}}};
    const auto grid = [](int x0, int y0, int x1, int y1, int step, int size, const Corners* avoid) {
        std::vector<tagRECT> boxes;
        for (int y = y0; y + size <= y1; y += step)
            for (int x = x0; x + size <= x1; x += step) {
                const bool inside = avoid != nullptr && x + size >= (*avoid)[2].x - 20 && x <= (*avoid)[1].x + 20 &&
                                    y + size >= (*avoid)[0].y - 20 && y <= (*avoid)[2].y + 20;
                if (!inside)
                    boxes.push_back({x, y, x + size, y + size});
            }
        return boxes;
    };
    const std::vector<tagRECT> print = grid(460, 360, 940, 640, 60, 20, nullptr);
    const std::vector<tagRECT> specks = grid(10, 10, 1270, 950, 70, 14, &level);
    std::vector<tagRECT> printAndSpecks = print;
    printAndSpecks.insert(printAndSpecks.end(), specks.begin(), specks.end());
    ASSERT_GT(specks.size(), 2 * print.size());
    const struct
    {
        const char* name;
        Corners corners;
        int type;
        const std::vector<tagRECT>* components;
        bool found;
    } cases[] = {
        {"identity card in perspective", lean14, 0, nullptr, true},
        {"corners opening to 120 degrees", lean30, 0, nullptr, false},
        {"other card in perspective with its print", lean14, 1, &print, true},
        {"other card among desk specks", level, 1, &printAndSpecks, true},
        {"bare rectangle among desk specks", level, 1, &specks, false},
    };
    const std::vector<tagRECT> none;
    for (const auto& c : cases) {
        CConfirmIDCardCorners finder;
        finder.m_nImgWidth = 1280;
        finder.m_nImgHeight = 960;
        cardtest::SideLines lines = cardtest::LinesOf(c.corners);
        std::vector<FOUR_POINTS> candidates;
        finder.RTSelectLines(lines.vertical, lines.horizontal, candidates, c.type,
                             c.components != nullptr ? *c.components : none);
        EXPECT_EQ(!candidates.empty(), c.found) << c.name;
        if (candidates.empty() || !c.found)
            continue;
        const FOUR_POINTS& f = candidates.front();
        const tagPOINT got[4] = {f.ptLT, f.ptRT, f.ptLB, f.ptRB};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(got[i].x, c.corners[static_cast<size_t>(i)].x, 2) << c.name << " corner " << i;
            EXPECT_NEAR(got[i].y, c.corners[static_cast<size_t>(i)].y, 2) << c.name << " corner " << i;
        }
    }
}
