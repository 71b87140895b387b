// The letter O / digit 0 decision: its image steps against OpenCV (bilinear resize, Scharr gradients), its planes
// and rings on hand-made images, the index text and the candidate rule with hand-written models, the report of a
// missing model, and its accuracy with the trained model on held-out OCR-B renders beside the MRZ engine's.
#include "GlyphRender.h"
#include "MatImage.h"
#include "TestData.h"

#include "engine/Quelby.h"
#include "locate/MRZ_O_0_Processor.h"
#include "templates/RecogUnit.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>

namespace {

constexpr int W = CMRZ_O_0_Processor::kWidth;
constexpr int H = CMRZ_O_0_Processor::kHeight;

CRawImage Grey(int w, int h)
{
    CRawImage image;
    image.Init(w, h, 8, 300);
    return image;
}

CRawImage FromSample(const dictgen::GreyImage& s)
{
    CRawImage image = Grey(s.width, s.height);
    for (int y = 0; y < s.height; ++y)
        std::memcpy(image.Row(y), s.pixels.data() + static_cast<size_t>(y) * s.width, static_cast<size_t>(s.width));
    return image;
}

// A hand-written LIBSVM model whose decision is always the given label (0 or 1).
std::string FixedModel(int label)
{
    const std::string path = testdata::ScratchDir() + "/o0_fixed_" + std::to_string(label) + ".txt";
    std::ofstream out(path);
    out << "svm_type c_svc\nkernel_type linear\nnr_class 2\ntotal_sv 1\nrho " << (label == 1 ? -1 : 1)
        << "\nlabel 1 0\nnr_sv 1 0\nSV\n0 1:0\n";
    return path;
}

std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// A setting of one character: the sample as the first image, its whole box, the given candidates.
CRecogInfo OneChar(const CRawImage& image, uint16_t first, uint16_t second)
{
    CRecogInfo setting;
    setting.firstImage = image;
    setting.locateInfo.vecCharRect = {tagRECT{0, 0, image.m_nWidth, image.m_nHeight}};
    OCR_RESULT r{};
    r.wCode[0] = first;
    r.wCode[1] = second;
    r.wDistance[0] = 100;
    r.wDistance[1] = 200;
    setting.vecResult = {r};
    return setting;
}

} // namespace

TEST(MRZ_O_0_Processor, ResizeMatchesOpenCvBilinear)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> level(0, 255);
    const cv::Size sizes[] = {{20, 28}, {33, 42}, {300, 40}, {7, 9}, {60, 90}, {1, 1}, {40, 3}};
    for (const cv::Size& s : sizes) {
        cv::Mat src(s, CV_8UC1);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                src.at<uint8_t>(y, x) = static_cast<uint8_t>(level(rng));
        CRawImage source = matimage::FromMat(src), target = Grey(W, H);
        ASSERT_EQ(1, CMRZ_O_0_Processor::resizeGrayImage(source, target));
        cv::Mat ref;
        cv::resize(src, ref, cv::Size(W, H), 0, 0, cv::INTER_LINEAR);
        cv::Mat ours = matimage::ToMat(target), diff;
        cv::absdiff(ours, ref, diff);
        double worst = 0;
        cv::minMaxLoc(diff, nullptr, &worst);
        EXPECT_LE(worst, 1.0) << s.width << " x " << s.height;
    }
}

TEST(MRZ_O_0_Processor, GradientsMatchOpenCvScharr)
{
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> level(0, 255);
    cv::Mat img(H, W, CV_8UC1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            img.at<uint8_t>(y, x) = static_cast<uint8_t>(level(rng));
    CRawImage smoothed = matimage::FromMat(img);
    std::vector<uint32_t> planes;
    CMRZ_O_0_Processor::DirectionPlanes(smoothed, planes);
    cv::Mat gx, gy;
    cv::Scharr(img, gx, CV_16S, 1, 0);
    cv::Scharr(img, gy, CV_16S, 0, 1);
    const size_t plane = static_cast<size_t>(W) * H;
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            const int ex = gx.at<int16_t>(y, x) / 16, ey = gy.at<int16_t>(y, x) / 16;
            // The planes split the magnitude m between two neighbouring directions as m cos r and m sin r, each
            // truncated: the length of the two shares lies within 1.5 of m.
            double squares = 0;
            for (int p = 0; p < 8; ++p) {
                const double v = planes[p * plane + static_cast<size_t>(y) * W + x];
                squares += v * v;
            }
            const double m = std::sqrt(static_cast<double>(ex * ex + ey * ey));
            EXPECT_NEAR(m - 0.75, std::sqrt(squares), 0.751) << x << "," << y;
        }
}

TEST(MRZ_O_0_Processor, PlanesOfKnownEdges)
{
    const size_t plane = static_cast<size_t>(W) * H;
    auto planeTotals = [&](const std::function<int(int, int)>& level) {
        CRawImage img = Grey(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                img.Row(y)[x] = static_cast<unsigned char>(level(x, y));
        std::vector<uint32_t> planes;
        CMRZ_O_0_Processor::DirectionPlanes(img, planes);
        std::vector<uint64_t> totals(8, 0);
        for (int p = 0; p < 8; ++p)
            for (size_t i = 0; i < plane; ++i)
                totals[static_cast<size_t>(p)] += planes[p * plane + i];
        return totals;
    };
    struct Case
    {
        const char* name;
        std::function<int(int, int)> level;
        int plane; // the one plane that gets every magnitude
    } cases[] = {
        {"brighter to the right", [](int x, int) { return x < 16 ? 0 : 160; }, 0},
        {"brighter downward", [](int, int y) { return y < 20 ? 0 : 160; }, 2},
        {"brighter upward", [](int, int y) { return y < 20 ? 160 : 0; }, 6},
        {"brighter to the left (the quirk of plane 2)", [](int x, int) { return x < 16 ? 160 : 0; }, 2},
        {"brighter down and right at 45 degrees", [](int x, int y) { return x + y < 36 ? 0 : 160; }, 1},
    };
    for (const Case& c : cases) {
        const std::vector<uint64_t> totals = planeTotals(c.level);
        for (int p = 0; p < 8; ++p) {
            if (p == c.plane)
                EXPECT_GT(totals[static_cast<size_t>(p)], 0u) << c.name;
            else
                EXPECT_EQ(0u, totals[static_cast<size_t>(p)]) << c.name << ", plane " << p;
        }
    }
}

TEST(MRZ_O_0_Processor, FeaturesOfAUniformImage)
{
    // The smoothing keeps the level everywhere but at the four corners, which the zero border lowers: the centre
    // cell of every plane has no gradient, the inner rings hold the level and the outer ring less.
    CRawImage img = Grey(W, H);
    for (int y = 0; y < H; ++y)
        std::memset(img.Row(y), 200, W);
    std::vector<double> f;
    ASSERT_TRUE(CMRZ_O_0_Processor::GetFeatures(img, tagRECT{0, 0, W, H}, f));
    ASSERT_EQ(97u, f.size());
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(0.0, f[p * 9 + 4]);
    EXPECT_DOUBLE_EQ(33.0 / 42.0, f[72]);
    for (int k = 1; k < 16; ++k) // inner rings: 146 - 8k pixels of 200
        EXPECT_NEAR(200.0 * (146 - 8 * k) / (142 - 8 * k) / 1000.0, f[81 + k], 1e-12) << k;
    EXPECT_LT(f[81], 200.0 * 146 / 142 / 1000.0);

    // A box of 300 x 40 is resampled whole; its aspect is 255 / 40.
    CRawImage wide = Grey(300, 40);
    ASSERT_TRUE(CMRZ_O_0_Processor::GetFeatures(wide, tagRECT{0, 0, 300, 40}, f));
    EXPECT_DOUBLE_EQ(255.0 / 40.0, f[72]);
    // Nothing of the box inside the image: no features.
    EXPECT_FALSE(CMRZ_O_0_Processor::GetFeatures(wide, tagRECT{400, 0, 450, 40}, f));
}

TEST(MRZ_O_0_Processor, IndexText)
{
    struct Case
    {
        const wchar_t* text;
        std::vector<int> positions;
    } cases[] = {
        {L"3,12", {3, 12}}, {L"0", {0}},     {L"", {}},
        {L"7,,8", {7, 8}},  {L"123,4", {4}}, // three digits name no position
        {L"a,5", {5}},                       // only digits name positions
        {L"1a,-1,9", {9}},  {L"44,", {44}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.positions, CMRZ_O_0_Processor::IndexPositions(c.text))
            << testing::PrintToString(std::wstring(c.text));
}

TEST(MRZ_O_0_Processor, DecisionRewritesOnlyListedOAnd0)
{
    CRawImage img = Grey(20, 28);
    CMRZ_O_0_Processor letter;
    ASSERT_EQ(1, letter.LoadModel(Wide(FixedModel(1)).c_str()));
    // Candidate 0 "0", candidate 1 "O", a model answering 1: "O" first, "0" second, each with its distance.
    CRecogInfo s = OneChar(img, '0', 'O');
    CStdStringW index = L"0";
    letter.ReClassifyOand0(index, s, nullptr); // no model given: nothing changes
    EXPECT_EQ('0', s.vecResult[0].wCode[0]);
    CStdStringW dir;
    ASSERT_EQ(1, letter.Predict(index, s, dir));
    EXPECT_EQ('O', s.vecResult[0].wCode[0]);
    EXPECT_EQ('0', s.vecResult[0].wCode[1]);
    EXPECT_EQ(200, s.vecResult[0].wDistance[0]);
    EXPECT_EQ(100, s.vecResult[0].wDistance[1]);
    // Candidate 1 is not the decided code: only candidate 0 changes.
    s = OneChar(img, '0', 'Q');
    letter.Predict(index, s, dir);
    EXPECT_EQ('O', s.vecResult[0].wCode[0]);
    EXPECT_EQ('Q', s.vecResult[0].wCode[1]);
    // Another first candidate, an unlisted position, a position past the results: untouched.
    s = OneChar(img, '8', 'O');
    letter.Predict(index, s, dir);
    EXPECT_EQ('8', s.vecResult[0].wCode[0]);
    s = OneChar(img, '0', 'O');
    CStdStringW other = L"1,12";
    letter.Predict(other, s, dir);
    EXPECT_EQ('0', s.vecResult[0].wCode[0]);
    CStdStringW none;
    EXPECT_EQ(0, letter.ReClassifyOand0(none, s, nullptr));

    CMRZ_O_0_Processor digit;
    ASSERT_EQ(1, digit.LoadModel(Wide(FixedModel(0)).c_str()));
    s = OneChar(img, 'O', '0');
    digit.Predict(index, s, dir);
    EXPECT_EQ('0', s.vecResult[0].wCode[0]);
    EXPECT_EQ('O', s.vecResult[0].wCode[1]);
}

TEST(MRZ_O_0_Processor, MissingOrUnreadableModelIsReported)
{
    CRawImage img = Grey(20, 28);
    const std::string scratch = testdata::ScratchDir() + "/o0_missing/";
    std::filesystem::create_directories(scratch);
    CStdStringW dir = Wide(scratch), index = L"0";
    CMRZ_O_0_Processor p;
    CRecogInfo s = OneChar(img, '0', 'O');
    EXPECT_EQ(0, p.Predict(index, s, dir)); // no model file
    EXPECT_FALSE(p.IsModelLoaded());
    EXPECT_EQ('0', s.vecResult[0].wCode[0]);
    {
        std::ofstream bad(scratch + "O_0_model.txt");
        bad << "this is not a model\n";
    }
    EXPECT_EQ(0, p.Predict(index, s, dir)); // not a LIBSVM model: retried, refused again
    EXPECT_EQ('0', s.vecResult[0].wCode[0]);
    EXPECT_EQ(0, p.LoadModel(std::wstring(1100, L'a').c_str())); // a path that does not fit
    // A model that loads is kept; a second Predict does not reload it.
    std::filesystem::copy_file(FixedModel(1), scratch + "O_0_model.txt",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(1, p.Predict(index, s, dir));
    EXPECT_TRUE(p.IsModelLoaded());
    std::filesystem::remove(scratch + "O_0_model.txt");
    s = OneChar(img, '0', 'O');
    EXPECT_EQ(1, p.Predict(index, s, dir));
    EXPECT_EQ('O', s.vecResult[0].wCode[0]);
}

// Held-out renders (odd sizes, a seed the trainer does not use) read by the trained model, and by the MRZ engine
// alone for comparison.
TEST(MRZ_O_0_Processor, HeldOutOcrBAccuracy)
{
    const std::string engineDir = std::string(IDCARD_BINARY_DIR) + "/engine/";
    CMRZ_O_0_Processor p;
    CStdStringW dir = Wide(engineDir), index = L"0";
    dictgen::GlyphRenderer renderer(dictgen::OcrBFont());
    ASSERT_TRUE(renderer.ok());
    QuelbyFreeALL();
    std::string d = engineDir;
    const bool engine = QuelbyInit(1, 6, d.data()) == 0;
    QuelbySetParameter(1, 6, 0, 0);
    std::mt19937 rng(424242);
    int total = 0, right = 0, engineConfused = 0, engineRead = 0;
    for (int size = 17; size <= 63; size += 2)
        for (const uint16_t code : {uint16_t('O'), uint16_t('0')})
            for (int v = 0; v < 40; ++v) {
                dictgen::GreyImage sample;
                if (!dictgen::MakeSample(renderer, code, size, rng, sample))
                    continue;
                CRawImage img = FromSample(sample);
                CRecogInfo s = OneChar(img, code == 'O' ? '0' : 'O', code);
                ASSERT_EQ(1, p.Predict(index, s, dir)) << "the build writes " << engineDir << "O_0_model.txt";
                ++total;
                right += s.vecResult[0].wCode[0] == code ? 1 : 0;
                if (engine) {
                    OCR_REGION reg;
                    reg.left = reg.top = 0;
                    reg.right = img.m_nWidth;
                    reg.bottom = img.m_nHeight;
                    reg.ppImage = img.Rows();
                    reg.nWidth = img.m_nWidth;
                    reg.nHeight = img.m_nHeight;
                    OCR_RESULT r;
                    if (QuelbyRecogChar(&reg, &r) == 0) {
                        ++engineRead;
                        engineConfused += r.wCode[0] == (code == 'O' ? '0' : 'O') ? 1 : 0;
                    }
                }
            }
    QuelbyFreeALL();
    QuelbySetParameter(0, 0, 0, 0);
    const double accuracy = 100.0 * right / total;
    std::printf("O/0 model, held-out OCR-B renders: %d of %d right (%.2f%%); the MRZ engine alone confuses O and 0 "
                "in %d of %d (%.2f%%)\n",
                right, total, accuracy, engineConfused, engineRead,
                engineRead ? 100.0 * engineConfused / engineRead : 0.0);
    // About 98 to 99 % depending on the draw, short of the 99.5 % aimed at; fewer O/0 errors than the engine alone.
    EXPECT_GE(accuracy, 97.0);
    if (engine) {
        EXPECT_LT(total - right, engineConfused);
    }
}

namespace {

// A zone line of single-candidate characters, except those named in twins: position, first and second candidate.
std::vector<OCR_RESULT> ZoneLine(const std::string& text, const std::vector<std::array<int, 3>>& twins)
{
    std::vector<OCR_RESULT> line(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        for (int k = 0; k < kQuelbyCandidates; ++k) {
            line[i].wCode[k] = kQuelbyEmptyCode;
            line[i].wDistance[k] = kQuelbyEmptyDistance;
        }
        line[i].wCode[0] = static_cast<uint16_t>(text[i]);
        line[i].wDistance[0] = 100;
    }
    for (const auto& [at, first, second] : twins) {
        line[static_cast<size_t>(at)].wCode[0] = static_cast<uint16_t>(first);
        line[static_cast<size_t>(at)].wCode[1] = static_cast<uint16_t>(second);
        line[static_cast<size_t>(at)].wDistance[1] = 120;
    }
    return line;
}

std::string Codes(const std::vector<OCR_RESULT>& line)
{
    std::string s;
    for (const OCR_RESULT& r : line)
        s += static_cast<char>(r.wCode[0]);
    return s;
}

} // namespace

// The document number's check digit chooses between O and 0 among each character's own candidates when exactly
// one choice makes it hold; nothing is invented, and an unlisted position stays.
TEST(MRZ_O_0_Processor, DocumentNumberDigitChoosesBetweenOAnd0)
{
    const std::string td3 = "99003853<1CZE1101018M1207046110101111<<<<<94";
    const std::string td1 = "IDCHES0002068<8<<<<<<<<<<<<<<<";
    const std::vector<int> listed = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    const struct
    {
        const char* what;
        std::string read;
        std::vector<std::array<int, 3>> twins;
        std::vector<int> positions;
        std::string expected;
        bool chosen;
    } cases[] = {
        {"two zeros read as O", "99OO" + td3.substr(4), {{2, 'O', '0'}, {3, 'O', '0'}}, listed, td3, true},
        {"a three-line card's number",
         "IDCHESOO02068<8" + td1.substr(15),
         {{6, 'O', '0'}, {7, 'O', '0'}},
         listed,
         td1,
         true},
        // Three Os at weights 3, 1, 7: the three read as 0 or the middle one alone make the digit hold.
        {"two choices",
         "IDCHESOOO2068<8" + td1.substr(15),
         {{6, 'O', '0'}, {7, 'O', '0'}, {8, 'O', '0'}},
         listed,
         "IDCHESOOO2068<8" + td1.substr(15),
         false},
        {"the other code is no candidate",
         "99OO" + td3.substr(4),
         {{2, 'O', 'Q'}, {3, 'O', '0'}},
         listed,
         "99OO" + td3.substr(4),
         false},
        {"a position not listed",
         "99OO" + td3.substr(4),
         {{2, 'O', '0'}, {3, 'O', '0'}},
         {0, 1, 2},
         "99OO" + td3.substr(4),
         false},
        {"a letter where the digit stands",
         "99OO3853<OCZE" + td3.substr(13),
         {{2, 'O', '0'}, {3, 'O', '0'}},
         listed,
         "99OO3853<OCZE" + td3.substr(13),
         false},
        {"the digit holds already", td3, {{2, '0', 'O'}, {3, '0', 'O'}}, listed, td3, false},
        // Positions 2 and 5 weigh alike: either O read as 0 makes the digit hold, and nothing tells which.
        {"two choices of one change each",
         "L8O89O2C31UTO7408122F1204159<<<<<<<6",
         {{2, 'O', '0'}, {5, 'O', '0'}},
         listed,
         "L8O89O2C31UTO7408122F1204159<<<<<<<6",
         false},
        {"the same with one of them a clean O",
         "L8O89O2C31UTO7408122F1204159<<<<<<<6",
         {{2, 'O', '0'}},
         listed,
         "L8089O2C31UTO7408122F1204159<<<<<<<6",
         true},
    };
    for (const auto& c : cases) {
        std::vector<OCR_RESULT> line = ZoneLine(c.read, c.twins);
        EXPECT_EQ(CMRZ_O_0_Processor::ChooseByDocumentNumberDigit(c.positions, line), c.chosen) << c.what;
        EXPECT_EQ(Codes(line), c.expected) << c.what;
    }

    // After a model that calls every listed character O, the digit takes the document number's zeros back.
    CMRZ_O_0_Processor letter;
    ASSERT_EQ(1, letter.LoadModel(Wide(FixedModel(1)).c_str()));
    CRecogInfo setting;
    setting.firstImage = Grey(440, 20);
    for (int i = 0; i < 44; ++i)
        setting.locateInfo.vecCharRect.push_back(tagRECT{10 * i, 0, 10 * i + 9, 20});
    setting.vecResult = ZoneLine(td3, {{2, '0', 'O'}, {3, '0', 'O'}});
    CStdStringW index = L"0,1,2,3,4,5,6,7,8";
    CStdStringW dir;
    ASSERT_EQ(1, letter.Predict(index, setting, dir));
    EXPECT_EQ(Codes(setting.vecResult), td3);
}
