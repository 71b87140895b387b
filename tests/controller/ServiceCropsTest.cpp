// The crops, auto-processing units, multi-document recognition and border calls of the controller over the
// library's own image-analysis service, on generated photos of a specimen identity card front lying upright on a
// textured scene. The engine runs on a copy of the build's engine directory whose identity-card template gains
// three auto-processing modes in front of its own: 6 (four-corner finder), 4 (card unit) and 5 (cropping unit).
#include "IdCardGen.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"
#include "service/IPExports.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kExtraModes =
    "<vecProcessMode nMode=\"6\"><CAutoProcess processType=\"25\"><PerspectiveTransformEx nWidth=\"1280\" "
    "nHeight=\"808\" nType=\"0\"/></CAutoProcess></vecProcessMode>"
    "<vecProcessMode nMode=\"4\"><CAutoProcess processType=\"21\"><CIDCardAutoProcess nCropType=\"2\" "
    "nRotateType=\"0\" bSameSize=\"1\" nFilledType=\"0\" nMinAngle=\"0.017\" nMaxAngle=\"0.3\"/></CAutoProcess>"
    "</vecProcessMode>"
    "<vecProcessMode nMode=\"5\"><CAutoProcess processType=\"22\"><CIDCardAutoProcessEx nCropType=\"0\" "
    "bCrop=\"1\"/></CAutoProcess></vecProcessMode>";

// The build's engine directory copied once per run, template 2 with the extra modes first.
std::wstring EngineCopy()
{
    static const std::wstring dir = [] {
        const fs::path source = fs::path(IDCARD_BINARY_DIR) / "engine";
        const fs::path copy = fs::path(testdata::ScratchDir()) / "servicecrops" / "engine";
        fs::remove_all(copy);
        fs::create_directories(copy.parent_path());
        fs::copy(source, copy, fs::copy_options::recursive);
        std::ifstream in(copy / "2.xml", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string xml = text.str();
        const std::string anchor = "<vecAutoProcess>";
        const size_t at = xml.find(anchor);
        if (at != std::string::npos)
            xml.insert(at + anchor.size(), kExtraModes);
        std::ofstream(copy / "2.xml", std::ios::binary | std::ios::trunc) << xml;
        return copy.wstring() + L"/";
    }();
    return dir;
}

std::string BuildEngineDir()
{
    return (fs::path(IDCARD_BINARY_DIR) / "engine").string() + "/";
}

// A photo: the grey scene with the card's front pasted upright at card, and the card's texts.
struct Photo
{
    cv::Mat grey;
    cv::Rect card;
    idcardgen::CardText text;
};

// A 1920 x 1080 textured scene with the front (scaled by scale) at (x, y); without a card when card is false.
Photo MakePhoto(idcardgen::CardRenderer& renderer, std::mt19937& rng, int x, int y, double scale = 1.0,
                bool card = true)
{
    Photo p;
    cv::Mat noise(1080 / 8, 1920 / 8, CV_8UC1);
    cv::randu(noise, cv::Scalar(20), cv::Scalar(90));
    cv::resize(noise, p.grey, cv::Size(1920, 1080), 0, 0, cv::INTER_CUBIC);
    if (!card)
        return p;
    p.text = renderer.Draw(rng);
    const dictgen::GreyImage g = renderer.Front(p.text);
    cv::Mat front = cv::Mat(g.height, g.width, CV_8UC1, const_cast<unsigned char*>(g.pixels.data())).clone();
    if (scale != 1.0)
        cv::resize(front, front, cv::Size(), scale, scale, cv::INTER_AREA);
    p.card = cv::Rect(x, y, front.cols, front.rows);
    front.copyTo(p.grey(p.card));
    return p;
}

cv::Mat GreyOf(const CRawImage& image)
{
    cv::Mat out(image.m_nHeight, image.m_nWidth, CV_8UC1);
    for (int y = 0; y < image.m_nHeight; ++y) {
        const unsigned char* row = image.Row(y);
        for (int x = 0; x < image.m_nWidth; ++x)
            out.at<unsigned char>(y, x) = image.m_nBitCount == 24 ? row[3 * x + 1] : row[x];
    }
    return out;
}

// Correlation of the image with the photo's part at rect, both brought to the image's size.
double Likeness(const CRawImage& image, const cv::Mat& photo, const cv::Rect& rect)
{
    const cv::Mat got = GreyOf(image);
    cv::Mat want;
    cv::resize(photo(rect & cv::Rect(0, 0, photo.cols, photo.rows)), want, got.size(), 0, 0, cv::INTER_AREA);
    cv::Mat score;
    cv::matchTemplate(got, want, score, cv::TM_CCOEFF_NORMED);
    return score.at<float>(0, 0);
}

double IoU(const cv::Rect& a, const cv::Rect& b)
{
    return static_cast<double>((a & b).area()) / static_cast<double>((a | b).area());
}

// The card's rectangle as the service's auto-crop (identity-card crop type, tilt correction set) reports it for the
// picture; empty when it finds none.
cv::Rect ServiceCropRegion(const cv::Mat& grey)
{
    cv::Mat copy = grey.clone();
    std::vector<unsigned char*> rows;
    for (int y = 0; y < copy.rows; ++y)
        rows.push_back(copy.ptr(y));
    IPSetTiltCorrectionInfo(0.005f, 0.3f, 1, 1);
    int count = -1;
    bool flag = false;
    IPAutoCropImage(rows.data(), copy.cols, copy.rows, 8, 0, count, flag);
    int l = 0, t = 0, r = 0, b = 0, direction = -1;
    float angle = 0;
    if (count <= 0 || IPGetCropRegion(0, l, t, r, b, direction, angle) < 0)
        return {};
    return cv::Rect(l, t, r - l, b - t);
}

// The first document the service's four-corner finder cuts from the picture (identity card, 1280 x 808).
cv::Mat ServiceCornerCrop(const cv::Mat& grey)
{
    CRawImage image;
    image.Init(grey.cols, grey.rows, 8, 300);
    for (int y = 0; y < grey.rows; ++y)
        std::copy_n(grey.ptr(y), grey.cols, image.Row(y));
    std::vector<CRawImage> crops;
    if (IPPTFindFourCorners(crops, &image, 0, 1280, 808) <= 0 || crops.empty())
        return {};
    return GreyOf(crops.front());
}

bool Same(const CRawImage& image, const cv::Mat& want)
{
    const cv::Mat got = GreyOf(image);
    return got.size() == want.size() && cv::countNonZero(got != want) == 0;
}

class ServiceCrops : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        ASSERT_EQ(engine.InitIDCard(nullptr, 1, EngineCopy().c_str()), 0);
        const int sub[] = {0};
        ASSERT_EQ(engine.SetIDCardID(2, sub, 1), 0);
    }
    void Load(const Photo& p, int lightType, int resolution = 300)
    {
        ASSERT_EQ(engine.LoadImageData(p.grey.data, p.grey.cols, p.grey.rows, 8, lightType, resolution, resolution, 0),
                  0);
    }
    std::wstring MultiField(int mainId, int index)
    {
        wchar_t buf[256] = {};
        int len = 256;
        return engine.GetIDCardRecogResult(mainId, index, buf, len) == 0 ? std::wstring(buf) : L"<none>";
    }
    idcardgen::CardRenderer renderer{BuildEngineDir()};
    std::mt19937 rng{3535};
    CProcess engine;
};

} // namespace

// The auto-crop replaces each picture by the part the service reports for that picture, whatever an earlier
// picture showed; the part found covers the card.
TEST_F(ServiceCrops, AutoCropCutsEveryPictureAtItsOwnCard)
{
    const Photo first = MakePhoto(renderer, rng, 330, 150);
    const Photo second = MakePhoto(renderer, rng, 560, 230, 0.8);
    const cv::Rect found[] = {ServiceCropRegion(first.grey), ServiceCropRegion(second.grey)};
    for (int i = 0; i < 2; ++i) {
        ASSERT_FALSE(found[i].empty()) << i;
        EXPECT_GT(IoU(found[i], (i == 0 ? first : second).card), 0.8) << i;
    }
    Load(first, 1);
    Load(second, 2);
    Load(first, 4);
    ASSERT_EQ(engine.AutoCropImage(2), 1);
    const auto& images = engine.Images();
    ASSERT_EQ(images.size(), 3u);
    EXPECT_TRUE(Same(images[0].srcImage, first.grey(found[0])));
    EXPECT_TRUE(Same(images[1].srcImage, second.grey(found[1])));
    EXPECT_TRUE(Same(images[2].srcImage, first.grey(found[0])));
}

// The auto-processing units that find the card themselves, each selected by its mode: the card unit cuts the
// service's part out of the processed picture and brings a small card towards 1280 x 960 by a whole factor, the
// cropping unit cuts the part out of the picture, the four-corner finder puts the service's first document in
// its place.
TEST_F(ServiceCrops, AutoProcessingUnitsFindTheCard)
{
    const struct
    {
        const char* what;
        int mode;
        double scale;
        int factor; // of the card unit's enlargement
    } cases[] = {
        {"card unit, full-size card", 4, 1.0, 1},
        {"card unit, small card enlarged twice", 4, 0.6, 2},
        {"cropping unit", 5, 1.0, 1},
        {"four-corner finder", 6, 1.0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Photo photo = MakePhoto(renderer, rng, 300, 130, c.scale);
        engine.ResetImageData();
        Load(photo, 1);
        engine.SetParameter(c.mode, 2);
        ASSERT_EQ(engine.AutoProcessImage(), 0);
        const CRawImagePlus& out = engine.Images().front();
        if (c.mode == 6) {
            const cv::Mat want = ServiceCornerCrop(photo.grey);
            ASSERT_FALSE(want.empty());
            EXPECT_TRUE(Same(out.srcImage, want));
            continue;
        }
        const cv::Rect found = ServiceCropRegion(photo.grey);
        ASSERT_FALSE(found.empty());
        EXPECT_GT(IoU(found, photo.card), 0.8);
        if (c.mode == 5) {
            EXPECT_TRUE(Same(out.srcImage, photo.grey(found)));
            continue;
        }
        EXPECT_EQ(out.dstImage.m_nWidth, c.factor * found.width);
        EXPECT_EQ(out.dstImage.m_nHeight, c.factor * found.height);
        EXPECT_GT(Likeness(out.dstImage, photo.grey, found), 0.95);
    }
}

// With a four-corner finder in the template's first mode, the document the finder cuts from the photo is
// recognised as the card; the multi-result list holds the current template's fields, and the selection is back.
TEST_F(ServiceCrops, MultiDocumentRecognitionTakesTheDocumentTheFinderCuts)
{
    const Photo photo = MakePhoto(renderer, rng, 320, 140);
    const cv::Mat want = ServiceCornerCrop(photo.grey);
    ASSERT_FALSE(want.empty());
    Load(photo, 1);
    engine.SetParameter(6, 2);
    ASSERT_EQ(engine.RecogIDCardID(), 2);
    ASSERT_EQ(engine.MultiResults().size(), 1u);
    EXPECT_TRUE(Same(engine.Images().front().srcImage, want));
    for (int i = 0; i < 8; ++i) {
        wchar_t buf[256] = {};
        const std::wstring current = engine.GetRecogResult(i, buf, 256) == 0 ? std::wstring(buf) : L"<none>";
        EXPECT_EQ(MultiField(2, i), current) << i;
    }
    EXPECT_EQ(engine.AutoProcessMode(), 6);
    EXPECT_EQ(engine.AutoProcessMainId(), 2);
}

// The border calls on the photo: the detected corners lie within 1.5 % of the diagonal of the card's, upright;
// the side lines of the picture the corner search held run along the card's sides.
TEST_F(ServiceCrops, BorderAndSideLinesFollowTheCard)
{
    const Photo photo = MakePhoto(renderer, rng, 310, 120);
    cv::Mat grey = photo.grey.clone();
    std::vector<unsigned char*> rows;
    for (int y = 0; y < grey.rows; ++y)
        rows.push_back(grey.ptr(y));
    engine.SetExpandCardType(0, 0, 0);
    bool quad = false, flag2 = false;
    int v[8] = {};
    int direction = -1;
    float angle = 1.0f;
    ASSERT_EQ(engine.DetectCardBorderEx(rows.data(), grey.cols, grey.rows, 8, quad, flag2, v, false, 1.0f, direction,
                                        angle, false),
              1);
    const cv::Rect& c = photo.card;
    const int truth[8] = {c.x, c.y, c.br().x - 1, c.y, c.x, c.br().y - 1, c.br().x - 1, c.br().y - 1};
    const double limit = 0.015 * std::hypot(grey.cols, grey.rows);
    for (int k = 0; k < 4; ++k)
        EXPECT_LT(std::hypot(v[2 * k] - truth[2 * k], v[2 * k + 1] - truth[2 * k + 1]), limit) << k;
    EXPECT_EQ(direction, 0);
    EXPECT_NEAR(angle, 0.0f, 0.017f);

    int lines[16] = {};
    CProcess idle;
    EXPECT_EQ(idle.GetFourSideLines(lines), -1);
    // The corner search hands the service the loaded picture, on which the side lines are then looked for.
    Load(photo, 1);
    engine.SetParameter(1, 2);
    engine.SetROI(c.x - 100, c.y - 100, c.br().x + 100, c.br().y + 100);
    engine.ConfirmSideLineEx(0);
    ASSERT_EQ(engine.GetFourSideLines(lines), 0);
    // Left, top, right, bottom, each from (x1, y1) to (x2, y2).
    const int along[4] = {c.x, c.y, c.br().x, c.br().y};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const bool vertical = s % 2 == 0;
        for (int e = 0; e < 2; ++e)
            EXPECT_NEAR(lines[4 * s + 2 * e + (vertical ? 0 : 1)], along[s], limit);
    }
}

// The passport reader's crop over the service: the border the service finds on the infrared picture, widened by 15
// pixels, cuts both pictures alike; the border covers the card; both take the infrared picture's resolution.
TEST_F(ServiceCrops, PassportReaderCropCutsBothPicturesAtTheInfraredBorder)
{
    const Photo photo = MakePhoto(renderer, rng, 300, 140);
    cv::Mat copy = photo.grey.clone();
    std::vector<unsigned char*> rows;
    for (int y = 0; y < copy.rows; ++y)
        rows.push_back(copy.ptr(y));
    bool quad = true, flag2 = false;
    int v[8] = {};
    IPSetExpandCardType(0, 0, 0);
    ASSERT_EQ(IPDetectCardBorderEx(rows.data(), copy.cols, copy.rows, 8, quad, flag2, v[0], v[1], v[2], v[3], v[4],
                                   v[5], v[6], v[7], true, 0.5f, false),
              1);
    int direction = -1;
    float angle = 1;
    IPGetProdDirectAngle(direction, angle);
    ASSERT_FALSE(quad);
    ASSERT_EQ(direction, 0);
    ASSERT_LE(std::fabs(angle), 0.017f);
    const int left = (std::max(v[0] - 15, 0) + std::max(v[4] - 15, 0)) / 2;
    const int top = (std::max(v[1] - 15, 0) + std::max(v[3] - 15, 0)) / 2;
    const int right = (std::min(v[2] + 15, copy.cols) + std::min(v[6] + 15, copy.cols)) / 2;
    const int bottom = (std::min(v[5] + 15, copy.rows) + std::min(v[7] + 15, copy.rows)) / 2;
    const cv::Rect widened(left, top, right - left, bottom - top);
    EXPECT_GT(IoU(widened, photo.card), 0.9);

    Load(photo, 1, 300);
    Load(photo, 2, 400);
    ASSERT_EQ(engine.CroppingImagePassportReader(), 0);
    for (const CRawImagePlus& plus : engine.Images()) {
        EXPECT_TRUE(Same(plus.srcImage, photo.grey(widened)));
        EXPECT_EQ(plus.nResolutionX, 400);
        EXPECT_EQ(plus.nResolutionY, 400);
    }
}
