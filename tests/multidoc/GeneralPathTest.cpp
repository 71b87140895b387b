#include "GeneralFakes.h"

#include "ipservice/DetectDirectNew.h"
#include "ipservice/IPRecog.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gentest;
using mdtest::Line;

namespace {

class GeneralPath : public testing::Test
{
protected:
    void SetUp() override
    {
        BoxJudge::Reset(false);
        cg.m_makeJudge = BoxJudges();
        cg.m_pLineSource = &lines;
    }
    void TearDown() override
    {
        BoxJudge::upsideDown = false;
        CIPRecog::m_pEngine = &CIPRecog::kQuelbyEntries;
    }

    CCloudGeneral cg;
    LsdLines lines;
    std::mt19937 rng{121};
};

TEST_F(GeneralPath, CheckRaitoComparesTheSourceAspectWithTheOutput)
{
    struct Case
    {
        int srcW, srcH, dstW, dstH, expected;
    };
    const Case cases[] = {
        {1620, 1000, 850, 535, 1}, // 1.62 against 1.589: within 0.1
        {1700, 1000, 850, 535, 0}, // 1.70: 0.111 off
        {1000, 1000, 850, 0, 0},   // no output height
        {0, 0, 850, 535, 0},       // no source
    };
    for (const Case& c : cases) {
        CCloudGeneral g;
        if (c.srcW > 0)
            g.m_imgSource.Init(c.srcW, c.srcH, 8, 300);
        g.m_nDstWidth = c.dstW;
        g.m_nDstHeight = c.dstH;
        EXPECT_EQ(g.CheckRaito(), c.expected) << c.srcW << "x" << c.srcH;
    }
}

TEST_F(GeneralPath, AlreadyCutNeedsTheAspectAndTextThatFillsThePhoto)
{
    struct Case
    {
        const char* what;
        int type, srcW, srcH;
        tagRECT text;
        size_t boxes;
        int expected;
    };
    // Work image 1000 x 630 (aspect 1.587) against an 850 x 535 output unless the source differs.
    const Case cases[] = {
        {"aspect and text", 0, 1000, 630, {50, 50, 950, 580}, 10, 1},
        {"aspect alone, little text", 0, 1000, 630, {400, 200, 600, 400}, 10, 0},
        {"4 boxes suffice", 99, 1000, 630, {50, 50, 950, 580}, 4, 1},
        {"3 boxes never", 99, 1000, 630, {50, 50, 950, 580}, 3, 0},
        {"text under 10 wide", 0, 1000, 630, {50, 50, 59, 580}, 10, 0},
        {"3:4 page photo", 0, 750, 1000, {40, 40, 710, 960}, 40, 0},
        // The travel permits skip the source aspect but keep the work-image aspect test (0.3).
        {"permit, source off", 14, 1300, 630, {50, 50, 950, 580}, 10, 1},
    };
    for (const Case& c : cases) {
        CCloudGeneral g;
        g.m_imgSource.Init(c.srcW, c.srcH, 8, 300);
        mdtest::SetWork(g, c.srcW == 1300 ? 1000 : c.srcW, c.srcH, 850.0f / 535.0f);
        g.m_nDstWidth = 850;
        g.m_nDstHeight = 535;
        std::vector<tagRECT> boxes(c.boxes, tagRECT{0, 0, 10, 20});
        EXPECT_EQ(g.CheckIsCropedRect(c.text, boxes, c.type), c.expected) << c.what;
    }
}

TEST_F(GeneralPath, SmallOrBinaryPhotosAreRefused)
{
    std::vector<CRawImage> out(2);
    CRawImage narrow, binary, tiny;
    narrow.Init(49, 1000, 8, 300);
    binary.Init(500, 500, 1, 300);
    tiny.Init(50, 50, 8, 300);
    std::memset(tiny.Row(0), 200, static_cast<size_t>(tiny.m_nLineLength) * 50);
    EXPECT_EQ(cg.ProcessGeneral(out, narrow, 2, 535, 850), -1);
    EXPECT_EQ(cg.ProcessGeneral(out, binary, 2, 535, 850), -1);
    // 50 x 50 passes the size test: nothing to find, so the photo itself comes back.
    EXPECT_EQ(cg.ProcessGeneral(out, tiny, 2, 535, 850), 2);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].m_nWidth, 100); // at the work scale (2.0 for a small photo)
}

TEST_F(GeneralPath, AWideTextRectangleGoesToTheRealTimeSearch)
{
    // Four rows of boxes spanning 400 (or 401) x 100 work pixels on a 1000 x 800 photo (scale 1.0) with two
    // crossing line pairs but no document: 400 wide is selectable (4 x the height) and, nothing being selected,
    // comes back whole; 401 is not, so the photo goes to the real-time search, which finds no card: -5.
    cv::Mat plain(800, 1000, CV_8UC3, cv::Scalar(205, 210, 208));
    cv::line(plain, {40, 30}, {300, 30}, cv::Scalar(30, 30, 30), 3);
    cv::line(plain, {40, 90}, {300, 90}, cv::Scalar(30, 30, 30), 3);
    cv::line(plain, {900, 500}, {900, 760}, cv::Scalar(30, 30, 30), 3);
    cv::line(plain, {960, 500}, {960, 760}, cv::Scalar(30, 30, 30), 3);
    for (int right : {500, 501}) {
        std::vector<tagRECT> boxes;
        for (int top : {300, 326, 353, 380})
            for (int i = 0; i < 14; ++i)
                boxes.push_back(tagRECT{100 + 30 * i, top, i == 13 ? right : 120 + 30 * i, top + 20});
        BoxJudge::Reset(false);
        BoxJudge::scripted = boxes;
        CRawImage photo = matimage::FromMat(plain);
        std::vector<CRawImage> out;
        const int result = cg.ProcessGeneral(out, photo, 2, 535, 850);
        EXPECT_EQ(result, right == 500 ? 2 : -5) << right;
        EXPECT_EQ(out.size(), right == 500 ? 1u : 0u) << right;
    }
}

TEST_F(GeneralPath, PtProcessClampsTheCornersAndRightsTheResult)
{
    cv::Mat page = DrawPage(800, 500, false, rng);
    CRawImage image = matimage::FromMat(page);
    mdtest::SetWork(cg, 800, 500);
    cg.m_nDstWidth = 400;
    cg.m_nDstHeight = 250;
    std::vector<FOUR_POINTS> corners(1);
    corners[0].ptLT = {-30, -20};
    corners[0].ptRT = {900, -5};
    corners[0].ptLB = {-1, 600};
    corners[0].ptRB = {850, 510};
    std::vector<CRawImage> out;
    for (bool upsideDown : {false, true}) {
        BoxJudge::Reset(upsideDown, false);
        ASSERT_EQ(cg.PtProcess(out, image, corners, 1.0f), 0);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_TRUE(cg.m_bPointDone);
        EXPECT_EQ(out[0].m_nWidth, 400);
        EXPECT_EQ(out[0].m_nHeight, 250);
        // Clamped to the image, the rectified page is the whole page scaled by one half (turned when judged so).
        cv::Mat half, got = matimage::ToMat(out[0]);
        cv::resize(page, half, {400, 250}, 0, 0, cv::INTER_AREA);
        if (upsideDown)
            cv::rotate(half, half, cv::ROTATE_180);
        EXPECT_LT(cv::norm(got, half, cv::NORM_L1) / (400.0 * 250 * 3), 12.0) << upsideDown;
    }
    std::vector<FOUR_POINTS> none;
    EXPECT_EQ(cg.PtProcess(out, image, none, 1.0f), -5);
    EXPECT_EQ(cg.PtProcess(out, image, corners, 0.0f), -5);
    EXPECT_EQ(cg.PtProcess(out, CRawImage(), corners, 1.0f), -5);
}

// The rectified output matches the drawn page: compare with the page resized to the output size.
double PageError(const CRawImage& out, const cv::Mat& page)
{
    cv::Mat want, got = matimage::ToMat(out);
    cv::resize(page, want, {got.cols, got.rows}, 0, 0, cv::INTER_AREA);
    if (got.channels() != want.channels())
        cv::cvtColor(want, want, cv::COLOR_BGR2GRAY);
    return cv::norm(got, want, cv::NORM_L1) / (double(got.total()) * got.channels());
}

TEST_F(GeneralPath, ADocumentOnABackgroundIsRectifiedToTheOutputSize)
{
    struct Case
    {
        const char* what;
        int pageW, pageH, dstW, dstH, type, turn;
    };
    const Case cases[] = {
        {"card", 856, 540, 856, 540, 2, 0},
        {"A4 page upright", 630, 890, 630, 890, 99, 0},
        {"card turned a quarter", 856, 540, 856, 540, 3, 1},
        {"card upside down", 856, 540, 856, 540, 2, 2},
    };
    for (const Case& c : cases) {
        cv::Mat page = DrawPage(c.pageW, c.pageH, false, rng);
        const float w = float(c.pageW), h = float(c.pageH);
        DocPhoto d = PlacePage(
            page, int(w * 1.45f), int(h * 1.4f),
            {{w * 0.2f, h * 0.18f}, {w * 1.22f, h * 0.2f}, {w * 1.25f, h * 1.2f}, {w * 0.18f, h * 1.22f}}, rng);
        d = TurnPhoto(d, c.turn);
        BoxJudge::Reset(c.turn >= 2);
        CRawImage photo = matimage::FromMat(d.photo);
        std::vector<CRawImage> out;
        ASSERT_EQ(cg.ProcessGeneral(out, photo, c.type, c.dstH, c.dstW), c.type) << c.what;
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(cg.m_nRotate, c.turn) << c.what;
        EXPECT_TRUE(cg.m_bPointDone) << c.what;
        EXPECT_EQ(out[0].m_nWidth, c.dstW) << c.what;
        EXPECT_EQ(out[0].m_nHeight, c.dstH) << c.what;
        EXPECT_LT(PageError(out[0], page), 30.0) << c.what;
    }
}

TEST_F(GeneralPath, APhotoThatIsThePageWithTheOutputAspectComesBackWhole)
{
    // The photo is the page itself, of the output's aspect: returned as it is (then deskewed).
    cv::Mat page = DrawPage(1000, 630, false, rng, 30);
    CRawImage photo = matimage::FromMat(page);
    std::vector<CRawImage> out;
    ASSERT_EQ(cg.ProcessGeneral(out, photo, 2, 535, 850), 2);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(cg.m_bPointDone);
    EXPECT_EQ(out[0].m_nWidth, 1200); // at the work scale of a 630,000-pixel photo (1.2)
    EXPECT_EQ(out[0].m_nHeight, 756);
}

TEST_F(GeneralPath, AThreeByFourPhotoOfAPageIsCutNotReturnedWhole)
{
    // A 3:4 photo with an A4 page on it, output 3:4: the aspect matches, yet the page must be cut out.
    cv::Mat page = DrawPage(600, 850, false, rng);
    DocPhoto d = PlacePage(page, 900, 1200, {{150, 160}, {760, 140}, {780, 1060}, {130, 1080}}, rng);
    CRawImage photo = matimage::FromMat(d.photo);
    std::vector<CRawImage> out;
    ASSERT_EQ(cg.ProcessGeneral(out, photo, 99, 1200, 900), 99);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(cg.m_bPointDone);
    EXPECT_LT(PageError(out[0], page), 30.0);
}

TEST_F(GeneralPath, TheTextRectangleLiesOnTheTextInEveryTurn)
{
    // The judge's boxes serve in the turned work image's frame: after the turn the text rectangle covers the
    // drawn text of the upright document.
    cv::Mat page = DrawPage(856, 540, false, rng);
    for (int turn = 0; turn < 4; ++turn) {
        DocPhoto d = PlacePage(page, 1200, 800, {{170, 130}, {1030, 130}, {1030, 670}, {170, 670}}, rng, 8);
        d = TurnPhoto(d, turn);
        BoxJudge::Reset(turn >= 2);
        CCloudGeneral g;
        g.m_makeJudge = BoxJudges();
        CRawImage photo = matimage::FromMat(d.photo);
        g.m_imgWork = photo;
        g.m_imgSource = photo;
        bool scaled = false;
        float s = 1.0f;
        ASSERT_EQ(g.PreProcess(scaled, s), 0);
        CRawImage grey, binary;
        g.GetGrayBinImg(grey, binary);
        CDetectDirectNew direct(g.m_makeJudge);
        g.m_nRotate = direct.CheckDirectNew(grey, binary, true);
        ASSERT_EQ(g.m_nRotate, turn);
        std::vector<tagRECT> up, down, kept;
        direct.GetRecogUpDownRectEx(up, down);
        if (turn != 0)
            grey.RotateEx(nullptr, static_cast<unsigned long>(turn), 0.0, 0, 1, 0);
        g.m_imgWork = grey;
        g.m_nWorkWidth = grey.m_nWidth;
        g.m_nWorkHeight = grey.m_nHeight;
        tagRECT text{};
        g.GetProximateRect(text, kept, up, down);
        // The text of the upright page spans 10%..90% of its width and 12%..88% of its height.
        const float k = s;
        EXPECT_NEAR(text.left, (170 + 0.1 * 856) * k, 30 * k) << turn;
        EXPECT_NEAR(text.right, (170 + 0.9 * 856) * k, 30 * k) << turn;
        EXPECT_NEAR(text.top, (130 + 0.125 * 540) * k, 30 * k) << turn;
        EXPECT_NEAR(text.bottom, (130 + 0.875 * 540) * k, 40 * k) << turn;
    }
}

TEST_F(GeneralPath, WithoutLinesThePhotoComesBackAndIsDeskewed)
{
    // Text rising to the right by 3 degrees on a page without borders (no line source): the photo comes back,
    // turned level by the measured skew (so larger, as the turn keeps the whole image).
    cg.m_pLineSource = nullptr;
    cv::Mat page = DrawPage(1400, 1000, false, rng);
    cv::Mat tilted;
    const cv::Mat rot = cv::getRotationMatrix2D({700, 500}, 3.0, 1.0);
    cv::warpAffine(page, tilted, rot, page.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(232, 236, 235));
    CRawImage photo = matimage::FromMat(tilted);
    std::vector<CRawImage> out;
    ASSERT_EQ(cg.ProcessGeneral(out, photo, 2, 1000, 1400), 2);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(cg.m_bPointDone);
    EXPECT_NEAR(cg.m_fAngle * 180.0 / 3.141592653589793, 3.0, 1.0);
    EXPECT_GT(out[0].m_nWidth, 1400);
}

TEST_F(GeneralPath, SlantedVariantNeedsLinesAndAnOutline)
{
    std::vector<CRawImage> out;
    CRawImage small;
    small.Init(40, 400, 8, 300);
    EXPECT_EQ(cg.ProcessEx(out, small, 2, 535, 850), -1);
    cv::Mat plain(800, 1000, CV_8UC3, cv::Scalar(200, 200, 200));
    CRawImage blank = matimage::FromMat(plain);
    EXPECT_EQ(cg.ProcessEx(out, blank, 2, 535, 850), -3);
    cv::Mat page = DrawPage(856, 540, false, rng);
    DocPhoto d = PlacePage(page, 1240, 780, {{180, 140}, {1060, 110}, {1080, 660}, {160, 690}}, rng);
    CRawImage photo = matimage::FromMat(d.photo);
    ASSERT_EQ(cg.ProcessEx(out, photo, 2, 540, 856), 2);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].m_nWidth, 856);
    EXPECT_EQ(out[0].m_nBitCount, 8); // rectified from the grey work image
}

TEST_F(GeneralPath, KeywordRegionsNeedEnoughCharacterShapedComponents)
{
    struct Case
    {
        int squares, type;
        bool flag;
        int expected;
    };
    const Case cases[] = {
        {11, 5, false, 1}, {10, 5, false, 0}, {11, 6, true, 1}, {10, 6, true, 0},
        {5, 6, false, 1},  {4, 6, false, 0},  {0, 2, false, 1},
    };
    for (const Case& c : cases) {
        cv::Mat mask = cv::Mat::zeros(120, 1200, CV_8U);
        for (int i = 0; i < c.squares; ++i)
            cv::rectangle(mask, cv::Rect(20 + i * 60, 40, 30, 36), cv::Scalar(255), cv::FILLED);
        // Shapes that never count: too small, too big, too long.
        cv::rectangle(mask, cv::Rect(1000, 40, 8, 8), cv::Scalar(255), cv::FILLED);
        cv::rectangle(mask, cv::Rect(1030, 10, 100, 100), cv::Scalar(255), 2);
        cv::rectangle(mask, cv::Rect(1140, 40, 50, 20), cv::Scalar(255), cv::FILLED);
        CRawImage image = matimage::BinaryFromMat(mask);
        tagRECT region{0, 0, 1200, 120};
        EXPECT_EQ(cg.JudgeKeyWordIsValid(image, region, c.type, c.flag), c.expected)
            << c.squares << " type " << c.type << " flag " << c.flag;
    }
}

// ---- travel permits ------------------------------------------------------------------------------------------

class PermitPrediction : public GeneralPath
{
protected:
    void SetUp() override
    {
        GeneralPath::SetUp();
        ScriptedRecogniser::script.clear();
        CIPRecog::m_pEngine = &ScriptedRecogniser::kEntries;
        mdtest::SetWork(cg, 1600, 1000);
        mask = cv::Mat::zeros(1000, 1600, CV_8U);
    }

    // A line of n boxes from x0 at y, read as the given text (characters beyond it are not read).
    tagRECT AddLine(int x0, int y, int n, const std::u32string& text)
    {
        for (int i = 0; i < n; ++i) {
            const int left = x0 + i * 44;
            cv::rectangle(mask, cv::Rect(left, y, 32, 40), cv::Scalar(255), cv::FILLED);
            if (i < static_cast<int>(text.size()))
                ScriptedRecogniser::script[left] = static_cast<uint16_t>(text[static_cast<size_t>(i)]);
        }
        return tagRECT{x0, y, x0 + (n - 1) * 44 + 32, y + 40};
    }

    int Predict(int type, tagRECT& out)
    {
        CRawImage binary = matimage::BinaryFromMat(mask);
        CRawImage grey = binary;
        grey.BinToGray(nullptr);
        return cg.predCropPos(binary, grey, type, out);
    }

    cv::Mat mask;
};

TEST_F(PermitPrediction, TitleOrNumberLinePredictsTheCard)
{
    struct Case
    {
        const char* what;
        int type;
        std::u32string text;
        int n;
        int expected;
        double l, r, t, b; // rule factors: left and right of w from x1, top of h above y1, bottom of h below y2
    };
    const Case cases[] = {
        {"6 of 11 title characters", 14, U"港澳居民来往", 11, 1, -0.32682926829268294, 1.326829268292683, 1, 11.0},
        {"5 of 11", 14, U"港澳居民来", 11, 0, 0, 0, 0, 0},
        {"H and ten digits", 14, U"H0123456789", 11, 1, -1.9248826291079812, 1.2347417840375587, 1.7826086956521738,
         15.565217391304348},
        {"Taiwan title", 25, U"台湾居民来往大", 11, 1, -0.2736156351791531, 1.3495934959349594, 1, 11.319148936170214},
        {"Taiwan has no number rule", 25, U"H0123456789", 11, 0, 0, 0, 0, 0},
        {"other types never predict", 2, U"港澳居民来往内地通行证", 11, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        const tagRECT line = AddLine(600, 200, c.n, c.text);
        tagRECT out{};
        ASSERT_EQ(Predict(c.type, out), c.expected) << c.what;
        if (c.expected == 0)
            continue;
        const int w = line.right - line.left, h = line.bottom - line.top;
        auto clampX = [](int v) { return std::max(0, std::min(v, 1599)); };
        auto clampY = [](int v) { return std::max(0, std::min(v, 999)); };
        EXPECT_EQ(out.left, clampX(static_cast<int>(line.left + c.l * w))) << c.what;
        EXPECT_EQ(out.right, clampX(static_cast<int>(line.left + c.r * w))) << c.what;
        const int top = c.t == 1 ? line.top - h : static_cast<int>(line.top - c.t * h);
        EXPECT_EQ(out.top, clampY(top)) << c.what;
        EXPECT_EQ(out.bottom, clampY(static_cast<int>(line.bottom + c.b * h))) << c.what;
    }
}

TEST_F(PermitPrediction, ABrokenNumberLineIsReadAgainFromItsComponents)
{
    // Ten boxes read as H and nine digits: ten alphabet characters are too few for the number rule, but the
    // line starts with H, so its components are read again one by one.
    AddLine(600, 200, 10, U"H012345678");
    tagRECT out{};
    ASSERT_EQ(Predict(14, out), 1);
    SetUp();
    AddLine(600, 200, 10, U"X012345678"); // not starting with H or M: no second reading
    EXPECT_EQ(Predict(14, out), 0);
}

// A recogniser that reads every box at least 34 pixels high as the first title character.
struct TallBoxesAsTitle
{
    static int Init(int, int, char*) { return 0; }
    static int SetParameter(int, int, int, int) { return 0; }
    static int Recog(OCR_REGION* region, OCR_RESULT* result)
    {
        if (region->bottom - region->top < 34)
            return 3;
        result->wCode[0] = static_cast<uint16_t>(U'港');
        result->wDistance[0] = 100;
        return 0;
    }
    static inline const CIPRecog::EngineEntries kEntries{&Init, &SetParameter, &Recog};
};

TEST_F(GeneralPath, APermitWithoutBordersIsCutToTheCardItsTitlePredicts)
{
    // A permit photo without detectable borders (no line source) whose text rises by 3 degrees: the photo comes
    // back, is levelled, and is cut to the card rule T14 predicts from the title line (1.65 title widths by 13
    // title heights).
    CIPRecog::m_pEngine = &TallBoxesAsTitle::kEntries;
    cg.m_pLineSource = nullptr;
    cv::Mat photo(1000, 1400, CV_8UC3, cv::Scalar(225, 230, 228));
    const int x1 = 420, y1 = 180, w = 10 * 48 + 36, h = 44; // title: 11 boxes of 36 x 44 at pitch 48
    for (int i = 0; i < 11; ++i)
        cv::rectangle(photo, cv::Rect(x1 + i * 48, y1, 36, h), cv::Scalar(25, 25, 25), cv::FILLED);
    for (int row = 0; row < 6; ++row)
        for (int i = 0; i < 16; ++i)
            cv::rectangle(photo, cv::Rect(330 + i * 30, 320 + row * 60, 20, 26), cv::Scalar(25, 25, 25), cv::FILLED);
    cv::Mat tilted;
    cv::warpAffine(photo, tilted, cv::getRotationMatrix2D({700, 500}, 3.0, 1.0), photo.size(), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar(225, 230, 228));
    CRawImage image = matimage::FromMat(tilted);
    std::vector<CRawImage> out;
    ASSERT_EQ(cg.ProcessGeneral(out, image, 14, 540, 856), 14);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(cg.m_bPointDone);
    EXPECT_NEAR(out[0].m_nWidth, 1.6536585 * w, 0.05 * w);
    EXPECT_NEAR(out[0].m_nHeight, std::min(13.0 * h, 1000.0), 0.05 * 13 * h);
}

} // namespace
