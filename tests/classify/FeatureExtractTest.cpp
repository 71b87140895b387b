// The SVM image classifier: its gradients against cv::Scharr, its resample against cv::remap, its scaled vector
// against svm-scale -r, labels and probabilities against svm-predict -b 1, and its answer codes.
#include "classify/FeatureExtract.h"
#include "base/CommanfuncIDCard.h"

#include "SvmTrain.h"
#include "TestData.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using libIDCardQuelby::CFeatureExtract;

namespace {

// A card on a dark desk: whole, or cut at one side (the seed picks side, place and light).
CRawImage DrawCard(bool whole, unsigned seed)
{
    // Everything drawn below comes from this one generator in a fixed order, so a seed stands for
    // one picture. The prediction test redraws its cards from the seed and relies on getting the
    // same pixels again.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> jitter(-12, 12);
    CRawImage image;
    image.Init(320, 220, 8, 300);
    const int light = jitter(rng);
    for (int y = 0; y < 220; ++y)
        std::fill(image.Row(y), image.Row(y) + 320, static_cast<unsigned char>(40 + light));
    // With the jitter of -12 to 12 a whole card keeps at least 18 pixels of desk on every side:
    // left is 28 to 52, top 18 to 42, right 268 to 292 and bottom 178 to 202 in a 320 x 220
    // picture.
    int left = 40 + jitter(rng), top = 30 + jitter(rng), right = 280 + jitter(rng), bottom = 190 + jitter(rng);
    if (!whole) {
        // The conditional on the left yields the variable itself, so the assignment moves one edge
        // beyond the picture and no desk shows there. Seed 105 gives side 1: top becomes -50, and
        // the card starts at row 0 with its first 50 rows missing.
        const int side = static_cast<int>(seed % 4);
        (side == 0   ? left
         : side == 1 ? top
         : side == 2 ? right
                     : bottom) = side == 0   ? -60
                                 : side == 1 ? -50
                                 : side == 2 ? 380
                                             : 270;
    }
    std::normal_distribution<double> noise(0.0, 5.0);
    for (int y = std::max(0, top); y < std::min(220, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(320, right); ++x) {
            // Text and photo are placed relative to the card's corner, so they move with it and
            // are cut with it. The loops start at or after that corner, which keeps both
            // remainders from going negative.
            const bool text = (y - top) % 22 < 8 && (x - left) > 90 && (x - left) % 14 < 9;
            const bool photo = (x - left) > 12 && (x - left) < 80 && (y - top) > 20 && (y - top) < 110;
            // The clamp has to come before the cast: noise can push a value outside 0 to 255, and
            // converting such a double to unsigned char is undefined.
            const double v = (text ? 70.0 : photo ? 120.0 : 215.0) + light + noise(rng);
            image.Row(y)[x] = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
        }
    return image;
}

// The samples are kept beside the file names so that a second model can be trained on the same
// features without drawing the cards again. Their labels are not stored: sample i has label 1 when
// i is even.
struct SvmFiles
{
    std::string model, range;
    std::vector<svmmodel::Features> samples;
};

// Trains on the first call and hands the same files to the later callers in the process. The
// checks inside are EXPECT because an ASSERT cannot return from a function with a value; a failed
// training therefore comes back to the caller, who has to test for it.
const SvmFiles& Model()
{
    static const SvmFiles files = [] {
        SvmFiles f;
        const std::string dir = testdata::ScratchDir();
        f.model = dir + "/complete.model";
        f.range = dir + "/completenormal.txt";
        std::vector<int> labels;
        CFeatureExtract extract;
        for (unsigned s = 0; s < 40; ++s) {
            CRawImage card = DrawCard(s % 2 == 0, s);
            svmmodel::Features feat(libIDCardQuelby::kSvmFeatures);
            EXPECT_EQ(extract.extract_feat(card.Rows(), card.m_nWidth, card.m_nHeight, feat.data()), 0);
            f.samples.push_back(feat);
            labels.push_back(s % 2 == 0 ? 1 : 0);
        }
        EXPECT_TRUE(svmmodel::Train(f.samples, labels, f.model, f.range));
        return f;
    }();
    return files;
}

// Draws from OpenCV's global generator, so the caller has to seed it for a repeatable picture. The
// upper bound of cv::randu is exclusive: 256 lets the value 255 occur.
cv::Mat RandomPicture()
{
    cv::Mat m(libIDCardQuelby::kSvmSide, libIDCardQuelby::kSvmSide, CV_8UC1);
    cv::randu(m, cv::Scalar(0), cv::Scalar(256));
    return m;
}

// Reads the command's standard output to its end before pclose. A pipe that cannot be opened gives
// an empty string, which the callers notice by the lines they miss.
std::string RunTool(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

// Writes one line in libsvm's sparse text form, label first and then index:value pairs. Seventeen
// significant digits bring each double back unchanged when the tool reads it.
void WriteSparse(std::ofstream& out, double label, const std::vector<std::pair<int, double>>& values)
{
    out << label;
    char buffer[64];
    for (const auto& v : values) {
        std::snprintf(buffer, sizeof buffer, " %d:%.17g", v.first, v.second);
        out << buffer;
    }
    out << "\n";
}

} // namespace

TEST(FeatureExtract, GradientsAgreeWithScharr)
{
    cv::setRNGSeed(11);
    const cv::Mat m = RandomPicture();
    std::vector<uint8_t> picture(m.datastart, m.dataend);
    cv::Mat dx, dy;
    // The results need 16 bits: the weights 3, 10 and 3 on one side sum to 16, so a gradient
    // reaches 16 * 255 = 4080 either way.
    cv::Scharr(m, dx, CV_16S, 1, 0);
    cv::Scharr(m, dy, CV_16S, 0, 1);
    int mismatches = 0;
    // The outermost pixels are left out, since cv::Scharr has to invent neighbours for them.
    for (int y = 1; y < m.rows - 1; ++y)
        for (int x = 1; x < m.cols - 1; ++x) {
            int gx = 0, gy = 0;
            CFeatureExtract::Gradient(picture, y, x, gx, gy);
            mismatches += gx != dx.at<int16_t>(y, x) || gy != dy.at<int16_t>(y, x);
        }
    EXPECT_EQ(mismatches, 0);

    struct
    {
        // The eight directions are sectors of 45 degrees counted from +x towards +y, each
        // including its lower edge. (3, 10) lies at about 73 degrees and belongs to sector 1,
        // which runs from 45 to 90; rounding to the nearest direction would give 2.
        int gx, gy, map;
    } directions[] = {{0, 5, 2},  {0, -5, 6}, {5, 0, 0},  {-5, 0, 4},  {4, 4, 1},    {-4, -4, 5}, {4, -4, 7},
                      {-4, 4, 3}, {10, 3, 0}, {3, 10, 1}, {-3, 10, 2}, {-10, -3, 4}, {3, -10, 6}, {10, -3, 7}};
    for (const auto& d : directions)
        EXPECT_EQ(CFeatureExtract::DirectionMap(d.gx, d.gy), d.map) << d.gx << "," << d.gy;
    // The large ones take k^5 and v^2 past 64 bits: 7000^5 is the fifth power of 49000000 squared.
    const struct
    {
        uint64_t v;
        // The largest k with k^5 not above v^2. For 31 the square is 961, between 3^5 = 243 and
        // 4^5 = 1024, so 3; for 32 it is exactly 1024, so 4. Neighbours such as 3124 and 3125
        // stand on both sides of a step and expose a rounding error.
        unsigned power;
    } powers[] = {{0, 0},
                  {1, 1},
                  {31, 3},
                  {32, 4},
                  {1024, 16},
                  {3124, 24},
                  {3125, 25},
                  {16807000000000000000ull, 49000000},
                  {16806999999999999999ull, 48999999},
                  {1000000000000000000ull, 15848931},
                  {UINT64_MAX, 50859008}};
    for (const auto& p : powers)
        EXPECT_EQ(CFeatureExtract::FeaturePower(p.v), p.power) << p.v;
}

TEST(FeatureExtract, ResampleAgreesWithRemap)
{
    const int sizes[][2] = {{257, 133}, {100, 300}, {2, 2}, {192, 192}, {4000, 3000}};
    for (const auto& s : sizes) {
        cv::Mat source(s[1], s[0], CV_8UC1);
        cv::randu(source, cv::Scalar(0), cv::Scalar(256));
        std::vector<unsigned char*> rows;
        for (int y = 0; y < source.rows; ++y)
            rows.push_back(source.ptr<unsigned char>(y));
        std::vector<uint8_t> ours;
        CFeatureExtract::normal_image_size(rows.data(), s[0], s[1], ours);
        cv::Mat mapX(192, 192, CV_32FC1), mapY(192, 192, CV_32FC1), theirs;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 192; ++x) {
                // The map uses SourceIndex itself, so the comparison covers how the rows are read
                // and the output is laid out, while the index formula is pinned by the fixed
                // values below. Whole numbers of this size are exact in a float, so the nearest
                // pixel is the intended one.
                mapX.at<float>(y, x) = static_cast<float>(CFeatureExtract::SourceIndex(s[0], x));
                mapY.at<float>(y, x) = static_cast<float>(CFeatureExtract::SourceIndex(s[1], y));
            }
        cv::remap(source, theirs, mapX, mapY, cv::INTER_NEAREST);
        EXPECT_EQ(std::vector<uint8_t>(theirs.datastart, theirs.dataend), ours) << s[0] << "x" << s[1];
    }
    // Source column (int)(width / 192 * (x + 0.5) - 0.5): a 384-wide row takes every second column.
    EXPECT_EQ(CFeatureExtract::SourceIndex(384, 10), 20);
    // The cast cuts towards zero: 96 / 192 * 0.5 - 0.5 is -0.25 and becomes 0, where rounding down
    // would give -1 and read before the row.
    EXPECT_EQ(CFeatureExtract::SourceIndex(96, 0), 0);
}

// The features of an image read in place equal those of the grey page the conversion makes, at sizes that sample
// every column, skip columns or repeat them, with coloured pixels that the ink conversion treats apart (red stamps
// keep their red); the image is left as it was.
TEST(FeatureExtract, FeaturesReadInPlaceEqualThoseOfTheGreyPage)
{
    const int sizes[][2] = {{2, 2}, {3, 7}, {191, 193}, {193, 191}, {1001, 37}, {640, 481}};
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const auto& s : sizes) {
        CRawImage colour;
        ASSERT_EQ(colour.Init(s[0], s[1], 24, 300), 1);
        for (int y = 0; y < s[1]; ++y)
            for (int x = 0; x < s[0]; ++x) {
                unsigned char* p = colour.Row(y) + 3 * x;
                // Blocks of 7 x 5 pixels, every fourth one along a row in a fixed strong red (the
                // bytes are in the order blue, green, red), so that both the stamp colour and
                // arbitrary colours reach the conversion.
                const bool stamp = (x / 7 + y / 5) % 4 == 0;
                p[0] = static_cast<unsigned char>(stamp ? 40 : byte(rng));
                p[1] = static_cast<unsigned char>(stamp ? 50 : byte(rng));
                p[2] = static_cast<unsigned char>(stamp ? 230 : byte(rng));
            }
        const CRawImage before = colour;
        CRawImage grey;
        colour.TrueColorToGray(&grey, 0);
        unsigned short fromGrey[libIDCardQuelby::kSvmFeatures] = {0}, inPlace[libIDCardQuelby::kSvmFeatures] = {0},
                       greyInPlace[libIDCardQuelby::kSvmFeatures] = {0};
        ASSERT_EQ(CFeatureExtract::extract_feat(grey.Rows(), s[0], s[1], fromGrey), 0);
        EXPECT_EQ(CFeatureExtract::ImageFeatures(colour, inPlace), 0);
        EXPECT_EQ(CFeatureExtract::ImageFeatures(grey, greyInPlace), 0);
        const std::vector<unsigned short> expected(fromGrey, fromGrey + libIDCardQuelby::kSvmFeatures);
        EXPECT_EQ(std::vector<unsigned short>(inPlace, inPlace + libIDCardQuelby::kSvmFeatures), expected)
            << s[0] << "x" << s[1];
        EXPECT_EQ(std::vector<unsigned short>(greyInPlace, greyInPlace + libIDCardQuelby::kSvmFeatures), expected)
            << s[0] << "x" << s[1];
        for (int y = 0; y < s[1]; ++y)
            ASSERT_EQ(std::memcmp(colour.Row(y), before.Row(y), 3 * static_cast<size_t>(s[0])), 0);
    }
    // Depths other than 8 and 24 bits, and sizes under 2 x 2, give no features.
    unsigned short features[libIDCardQuelby::kSvmFeatures] = {0};
    CRawImage binary, thin;
    binary.Init(64, 64, 1, 300);
    // One pixel wide but of an accepted depth, so that the size alone can be the reason for the
    // refusal.
    thin.Init(1, 50, 24, 300);
    EXPECT_EQ(CFeatureExtract::ImageFeatures(binary, features), -1);
    EXPECT_EQ(CFeatureExtract::ImageFeatures(CRawImage(), features), -1);
    EXPECT_EQ(CFeatureExtract::ImageFeatures(thin, features), -2);
}

TEST(FeatureExtract, ScaledVectorAndPredictionsAgreeWithLibsvmTools)
{
    const SvmFiles& files = Model();
    // Model() carries on after a failed training, so the test stops here when there is no model to
    // compare with.
    ASSERT_TRUE(std::filesystem::exists(files.model));
    const std::string dir = testdata::ScratchDir();
    const std::string raw = dir + "/features.txt", scaled = dir + "/scaled.txt", ours = dir + "/ours.txt";
    CFeatureExtract svm;
    ASSERT_EQ(svm.svm_init(files.model.c_str(), files.range.c_str()), 1);
    std::vector<svmmodel::Features> held;
    {
        // The streams live in a block of their own: its end closes and flushes both files, and the
        // tools started below would otherwise read incomplete ones.
        std::ofstream rawOut(raw), oursOut(ours);
        // Seeds 100 to 119 lie outside the 0 to 39 used for training. Those divisible by three are
        // cut, which makes 6 cut cards and 14 whole ones.
        for (unsigned s = 100; s < 120; ++s) {
            CRawImage card = DrawCard(s % 3 != 0, s);
            svmmodel::Features feat(libIDCardQuelby::kSvmFeatures);
            ASSERT_EQ(svm.extract_feat(card.Rows(), card.m_nWidth, card.m_nHeight, feat.data()), 0);
            held.push_back(feat);
            std::vector<std::pair<int, double>> all, mine;
            for (int n = 0; n < libIDCardQuelby::kSvmFeatures; ++n)
                all.emplace_back(n + 1, feat[static_cast<size_t>(n)]);
            // The scaled vector ends with libsvm's terminating node of index -1, which must not
            // get into the file. Indices count from 1, as in the raw file, where feature n of the
            // array is written as n + 1.
            for (const svm_node& node : svm.ScaleFeatures(feat.data()))
                if (node.index > 0)
                    mine.emplace_back(node.index, node.value);
            WriteSparse(rawOut, 0, all);
            WriteSparse(oursOut, 0, mine);
        }
    }
    // svm-scale writes six digits, only non-zero values, and leaves constant features out: compare densely.
    std::istringstream theirs(RunTool(std::string(IDCARD_SVM_SCALE) + " -r '" + files.range + "' '" + raw + "'"));
    std::ifstream mine(ours);
    std::string a, b;
    int lines = 0;
    while (std::getline(theirs, a) && std::getline(mine, b)) {
        auto dense = [](const std::string& line) {
            // Slot 0 stays unused because the indices start at 1. An index absent from the line
            // reads as 0, which is what the sparse form means by leaving it out.
            std::vector<double> v(libIDCardQuelby::kSvmFeatures + 1, 0.0);
            std::istringstream in(line);
            std::string token;
            in >> token;
            while (in >> token) {
                const size_t colon = token.find(':');
                v[static_cast<size_t>(std::stoi(token.substr(0, colon)))] = std::stod(token.substr(colon + 1));
            }
            return v;
        };
        const std::vector<double> t = dense(a), o = dense(b);
        // The tolerance follows the rounding to six significant digits: 1.234567 is printed as
        // 1.23457, off by 3e-6, and about 6.2e-6 is allowed. Above 1 it grows with the value, as
        // the last printed digit does.
        for (size_t n = 1; n < t.size(); ++n)
            ASSERT_NEAR(t[n], o[n], 5e-6 * std::max(1.0, std::fabs(t[n]))) << "line " << lines << " feature " << n;
        ++lines;
    }
    // The loop ends as soon as either side runs out of lines, and without this count a tool that
    // printed nothing would pass.
    EXPECT_EQ(lines, 20);

    // svm-predict gets our own scaled file with its full digits, so a difference in the answers
    // comes from the prediction and not from svm-scale's rounding.
    std::istringstream predicted(RunTool(std::string(IDCARD_SVM_PREDICT) + " -b 1 '" + ours + "' '" + files.model +
                                         "' /dev/stdout 2>/dev/null"));
    std::string header;
    ASSERT_TRUE(std::getline(predicted, header));
    ASSERT_EQ(header.rfind("labels", 0), 0u) << header;
    int right = 0;
    for (size_t i = 0; i < held.size(); ++i) {
        std::string line;
        ASSERT_TRUE(std::getline(predicted, line));
        std::istringstream in(line);
        double label = 0, p0 = 0, p1 = 0;
        in >> label >> p0 >> p1;
        CRawImage card = DrawCard((100 + i) % 3 != 0, static_cast<unsigned>(100 + i));
        int ourLabel = -1;
        double probability = 0.0;
        ASSERT_EQ(svm.svm_classify(card.Rows(), card.m_nWidth, card.m_nHeight, ourLabel, probability), 0);
        EXPECT_EQ(ourLabel, static_cast<int>(label)) << i;
        // The header lists the labels in the order of the probability columns. The predicted label
        // is the one with the greater probability, so the maximum serves whatever that order is.
        EXPECT_NEAR(probability, std::max(p0, p1), 1e-5) << i;
        right += ourLabel == ((100 + i) % 3 != 0 ? 1 : 0);
    }
    // Agreement with the tool would also hold for a model that learned nothing. Answering 1 for
    // every card would give 14 right out of 20, well short of 18.
    EXPECT_GE(right, 18);
}

TEST(FeatureExtract, AnswerCodesAndRangeFiles)
{
    const SvmFiles& files = Model();
    const std::string dir = testdata::ScratchDir();
    const std::string later = dir + "/later.model";
    // A copy left by an earlier run would let the first Predict succeed.
    std::filesystem::remove(later);
    CStdStr<wchar_t> model(CCommanfuncIDCard::s2ws(later).c_str()), range(CCommanfuncIDCard::s2ws(files.range).c_str());
    CFeatureExtract svm;
    // Training drew seed 3 as a cut card; drawn whole, it is a picture the model has not seen.
    CRawImage card = DrawCard(true, 3);
    EXPECT_EQ(svm.Predict(card, model, range), -3);
    // The second call shows that a failed load is reported again and not taken for a loaded model.
    // Once the file is in place the same object loads it and answers.
    EXPECT_EQ(svm.Predict(card, model, range), -3);
    std::filesystem::copy_file(files.model, later);
    EXPECT_EQ(svm.Predict(card, model, range), 1);
    CRawImage empty, tiny, colour;
    tiny.Init(1, 1, 8, 300);
    EXPECT_EQ(svm.Predict(empty, model, range), -1);
    EXPECT_EQ(svm.Predict(tiny, model, range), -2);
    colour.Init(card.m_nWidth, card.m_nHeight, 24, 300);
    for (int y = 0; y < card.m_nHeight; ++y)
        for (int x = 0; x < card.m_nWidth; ++x)
            std::fill(colour.Row(y) + 3 * x, colour.Row(y) + 3 * x + 3, card.Row(y)[x]);
    EXPECT_EQ(svm.Predict(colour, model, range), 1);

    // Range files: "x" first, then the bounds; index lines outside 1..288 are passed over; a line without a
    // range, or with equal minimum and maximum, leaves its feature out.
    struct
    {
        // In the first text features 1 and 4 count, 2 has equal bounds and 3 has no line, so two
        // remain. In the fourth, indices 0 and 289 are out of range, 3 counts, and the 5 after
        // "end" is not taken up, so one remains.
        const char* text;
        int ok;
        size_t features;
    } ranges[] = {
        {"x\n-1 1\n1 0 10\n2 5 5\n4 0 3\n", 1, 2},
        {"y\n-1 1\n1 0 10\n", 0, 0},
        {"x\nbad\n", 0, 0},
        {"x\n0 1\n0 1 2\n289 1 2\n3 1 9\nend\n5 0 1\n", 1, 1},
        {"", 0, 0},
    };
    for (const auto& r : ranges) {
        const std::string path = dir + "/range.txt";
        // The temporary stream is destroyed at the end of this statement, so the file is complete
        // before it is loaded. The fresh scaler of each round carries no bounds over from the text
        // before.
        std::ofstream(path) << r.text;
        CFeatureExtract scaler;
        EXPECT_EQ(scaler.svm_load_normpara(path.c_str()), r.ok) << r.text;
        unsigned short features[libIDCardQuelby::kSvmFeatures] = {0};
        // One is taken off for the terminating node, which is there even after a refused file; an
        // empty vector would make the unsigned difference wrap.
        EXPECT_EQ(scaler.ScaleFeatures(features).size() - 1, r.features) << r.text;
    }
    int label = 0;
    double probability = 0.0;
    EXPECT_EQ(svm.svm_classify(nullptr, 10, 10, label, probability), -1);
    // A model without probabilities: its label, and a probability of 0.
    const std::string plain = dir + "/plain.model", plainRange = dir + "/plainnormal.txt";
    std::vector<int> labels;
    // Rebuilds the labels of Model() from the position, which works because sample i was drawn
    // from seed i and even seeds are whole cards.
    for (size_t i = 0; i < files.samples.size(); ++i)
        labels.push_back(i % 2 == 0 ? 1 : 0);
    ASSERT_TRUE(svmmodel::Train(files.samples, labels, plain, plainRange, false));
    CFeatureExtract noProbability;
    ASSERT_EQ(noProbability.svm_init(plain.c_str(), plainRange.c_str()), 1);
    // A value other than 0 beforehand shows that the call itself sets the probability to 0.
    probability = 0.5;
    EXPECT_EQ(noProbability.svm_classify(card.Rows(), card.m_nWidth, card.m_nHeight, label, probability), 0);
    EXPECT_EQ(label, 1);
    EXPECT_EQ(probability, 0.0);
    CStdStr<wchar_t> badRange(L"/nonexistent/range.txt");
    // A new object, since svm already has its files loaded. The model exists here, so -3 also
    // stands for a range file that cannot be read.
    CFeatureExtract other;
    EXPECT_EQ(other.Predict(card, model, badRange), -3);
}
