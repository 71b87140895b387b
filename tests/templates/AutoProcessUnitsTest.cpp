// The auto-processing units and the template auto-cropper: their settings as read from template XML, the service
// calls they make over a recording service, and the perspective rectification against OpenCV on a drawn card.
#include "templates/units/AutoProcessUnits.h"
#include "MatImage.h"
#include "TemplateTestSupport.h"
#include "templates/ProcessImage.h"
#include "templates/units/AutoProcessService.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

using matimage::FromMat;
using matimage::ToMat;

namespace {

// Finds a card at rect in every image (when found is set) and records what it was asked.
class RecordingService : public IAutoProcessService
{
public:
    bool found = true;
    tagRECT rect = {10, 20, 210, 170};
    int direction = 0;
    float angle = 0.0f;
    bool flag = false;
    int judged = 0;                 // the direction the text judge reports
    std::vector<int> cropTypes;     // crop type of each AutoCropImage call
    std::vector<int> judgeModes;    // mode of each JudgeTextDirect call
    int cornerAnswer = 1;           // PTFindFourCorners' count or code
    std::vector<std::wstring> dirs; // model directories handed to the learned finder

    int AutoCropImage(unsigned char** rows, int, int, int, int cropType, int& count, bool& f) override
    {
        EXPECT_NE(rows, nullptr);
        EXPECT_EQ(count, -1);
        cropTypes.push_back(cropType);
        count = found ? 1 : 0;
        f = flag;
        return found ? 1 : 0;
    }
    int GetCropRegion(int index, int& l, int& t, int& r, int& b, int& d, float& a) override
    {
        EXPECT_EQ(index, 0);
        l = rect.left;
        t = rect.top;
        r = rect.right;
        b = rect.bottom;
        d = direction;
        a = angle;
        return 0;
    }
    int JudgeTextDirect(unsigned char*, int, int, int, int mode, int& d) override
    {
        judgeModes.push_back(mode);
        d = judged;
        return 1;
    }
    int PTFindFourCorners(std::vector<CRawImage>& results, CRawImage*, int, int width, int height) override
    {
        if (cornerAnswer > 0)
            results.push_back(FromMat(cv::Mat(height, width, CV_8UC1, cv::Scalar(77))));
        return cornerAnswer;
    }
    int PTFindFourCornersDL(const wchar_t* dir, std::vector<CRawImage>& results, CRawImage* image, int type, int width,
                            int height) override
    {
        dirs.emplace_back(dir);
        return PTFindFourCorners(results, image, type, width, height);
    }
};

// The unit of the first step of one auto-processing mode written inline.
template <typename Unit> std::unique_ptr<Unit> ReadUnit(int code, const std::string& element)
{
    CMarkup xml;
    templatetest::Load(xml,
                       "<CAutoProcess processType=\"" + std::to_string(code) + "\">" + element + "</CAutoProcess>");
    CAutoProcess step;
    EXPECT_EQ(step.ReadAutoProcess(xml), 1);
    auto* unit = dynamic_cast<Unit*>(step.m_pProcess.get());
    EXPECT_NE(unit, nullptr) << element;
    return unit != nullptr ? std::unique_ptr<Unit>(static_cast<Unit*>(unit->Clone().release())) : nullptr;
}

CRawImage Ramp(int width, int height)
{
    cv::Mat m(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m.at<unsigned char>(y, x) = static_cast<unsigned char>((x + 3 * y) % 251);
    return FromMat(m);
}

} // namespace

TEST(AutoProcessUnits, SettingsAsRead)
{
    auto perspective = ReadUnit<PerspectiveTransformIDCard>(
        24, "<PerspectiveTransform nWidth=\"1004\" nHeight=\"638\" nType=\"3\" bIs180Rotate=\"1\"/>");
    ASSERT_TRUE(perspective);
    const int32_t dst[8] = {0, 0, 1003, 0, 0, 637, 1003, 637};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(perspective->m_nDst[i], dst[i]) << i;
    int type = 0, w = 0, h = 0;
    bool a = false, b = true;
    perspective->GetAutoProcessInfo(type, a, b);
    perspective->GetAutoProcessScaleInfo(w, h);
    EXPECT_EQ(type, 3);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(w, 1004);
    EXPECT_EQ(h, 638);

    // Offsets move the destination corners; missing sizes read as 0.
    auto offset = ReadUnit<PerspectiveTransformIDCard>(
        24, "<PerspectiveTransform nWidth=\"100\" nHeight=\"50\" nOffsetLeft=\"5\" nOffsetRight=\"-5\" "
            "nOffsetTop=\"2\" nOffsetBottom=\"3\"/>");
    const int32_t moved[8] = {5, 2, 94, 2, 5, 52, 94, 52};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(offset->m_nDst[i], moved[i]) << i;
    auto bare = ReadUnit<PerspectiveTransformIDCard>(24, "<PerspectiveTransform/>");
    EXPECT_EQ(bare->nWidth, 0);
    EXPECT_EQ(bare->nHeight, 0);

    // The flagged unit keeps its nominal size unless given one; other missing settings read as 0.
    auto ex = ReadUnit<CIDCardAutoProcessEx>(22, "<CIDCardAutoProcessEx bResize=\"1\" nMinAngle=\"0.02\"/>");
    EXPECT_EQ(ex->nWidth, 1280);
    EXPECT_EQ(ex->nHeight, 960);
    EXPECT_EQ(ex->nRotateType, 0);
    EXPECT_FALSE(ex->bSameSize);
    EXPECT_TRUE(ex->bResize);
    EXPECT_DOUBLE_EQ(ex->nMinAngle, 0.02);
    EXPECT_DOUBLE_EQ(ex->nMaxAngle, 0.0);

    auto finder = ReadUnit<CPerspectiveTransformExIDCard>(25, "<PerspectiveTransformEx nHeight=\"1036.7\" "
                                                              "nWidth=\"1472\"/>");
    EXPECT_EQ(finder->nHeight, 1036);
    EXPECT_EQ(finder->nWidth, 1472);

    auto ex2 = ReadUnit<CIDCardAutoProcessEx2>(23, "<CIDCardAutoProcessEx2 nCropType=\"5\" bIsValid=\"1\"/>");
    ex2->GetAutoProcessInfo(type, a, b);
    EXPECT_EQ(type, 5);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);

    // Code 21 builds the same unit in both kinds of list, and code 10 the template auto-cropper.
    auto steps = templatetest::ReadSteps("<CProcessImage processType=\"21\"><CIDCardAutoProcess nCropType=\"5\"/>"
                                         "</CProcessImage><CProcessImage processType=\"10\"><CAutoCropInTemplate "
                                         "nCropType=\"1031\"/></CProcessImage>");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(templatetest::UnitOf<CIDCardAutoProcess>(steps[0])->nCropType, 5);
    EXPECT_EQ(templatetest::UnitOf<CAutoCropInTemplate>(steps[1])->nCropType, 1031);
    for (int code : {21, 23, 24, 25, 26})
        EXPECT_NE(CAutoProcess::CreateObject(static_cast<AUTOPROCESSTYPE>(code)), nullptr) << code;
}

TEST(AutoProcessUnits, ProcessTypeMask)
{
    CIDCardAutoProcessEx unit;
    unit.bRotate = true;
    struct Step
    {
        int mask, on;
        bool crop, rotate, tilt;
    };
    const Step steps[] = {
        {5, 1, true, false, true},   {5, 0, false, false, false}, {2, 1, false, true, false},
        {5, 0, false, true, false},  {9, 1, false, true, false},  {7, 1, true, true, true},
        {0, 1, false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.mask) + "," + std::to_string(s.on));
        unit.SetProcessType(s.mask, s.on);
        EXPECT_EQ(unit.bCrop, s.crop);
        EXPECT_EQ(unit.bRotate, s.rotate);
        EXPECT_EQ(unit.bTilt, s.tilt);
    }
}

// The template auto-cropper's crop types, and the card cut out only where the service finds one.
TEST(AutoProcessUnits, TemplateAutoCropTypes)
{
    RecordingService service;
    CAutoProcessServiceRegistrar registrar(service);
    const std::pair<int, int> types[] = {{2, 0}, {3, 0}, {1031, 1}, {1032, 1}, {1030, 2}, {5, 3}, {6, 4}};
    for (auto [type, cropType] : types) {
        SCOPED_TRACE(type);
        service.cropTypes.clear();
        CAutoCropInTemplate unit;
        unit.nCropType = type;
        CRawImage image = Ramp(300, 200);
        EXPECT_EQ(unit.Process(image), 0);
        EXPECT_EQ(service.cropTypes, std::vector<int>{cropType});
        EXPECT_EQ(image.m_nWidth, 200);
        EXPECT_EQ(image.m_nHeight, 150);
        EXPECT_EQ(image.Row(0)[0], (10 + 3 * 20) % 251);
    }
    for (int type : {1, 4, 13}) {
        service.cropTypes.clear();
        CAutoCropInTemplate unit;
        unit.nCropType = type;
        CRawImage image = Ramp(300, 200);
        EXPECT_EQ(unit.Process(image), 0);
        EXPECT_TRUE(service.cropTypes.empty()) << type;
        EXPECT_EQ(image.m_nWidth, 300);
    }
    service.found = false;
    CAutoCropInTemplate unit;
    unit.nCropType = 2;
    CRawImage image = Ramp(300, 200);
    unit.Process(image);
    EXPECT_EQ(image.m_nWidth, 300);
}

// The card unit: crop, resize towards 1280 x 960, direction and skew; the text judge's mode is adjusted for the
// call alone, so the unit's own setting is what the next image starts from.
TEST(AutoProcessUnits, CardUnitCropsResizesAndTurns)
{
    RecordingService service;
    CAutoProcessServiceRegistrar registrar(service);
    CIDCardAutoProcess unit;
    unit.nCropType = 13;
    unit.nRotateType = 3;
    service.rect = tagRECT{0, 0, 640, 480};
    CRawImage image = Ramp(700, 500);
    EXPECT_EQ(unit.Process(image), 0);
    EXPECT_EQ(service.cropTypes, std::vector<int>{5});
    EXPECT_EQ(image.m_nWidth, 1280);
    EXPECT_EQ(image.m_nHeight, 960);
    service.flag = true;
    image = Ramp(700, 500);
    unit.Process(image);
    EXPECT_EQ(service.judgeModes, (std::vector<int>{1, 2}));
    EXPECT_EQ(unit.nRotateType, 3);

    // The cropper's own direction codes, and the judge's answer, turn the card.
    const std::pair<int, bool> turns[] = {{1, false}, {2, true}, {3, false}, {4, true}};
    for (auto [direction, quarter] : turns) {
        SCOPED_TRACE(direction);
        service.direction = direction;
        image = Ramp(700, 500);
        unit.Process(image);
        EXPECT_EQ(image.m_nWidth, quarter ? 960 : 1280);
    }
    service.direction = 0;
    service.judged = 1;
    image = Ramp(700, 500);
    unit.Process(image);
    EXPECT_EQ(image.m_nWidth, 960);

    for (int type : {1, 4}) {
        CIDCardAutoProcess idle;
        idle.nCropType = type;
        service.cropTypes.clear();
        image = Ramp(700, 500);
        idle.Process(image);
        EXPECT_TRUE(service.cropTypes.empty());
        EXPECT_EQ(image.m_nWidth, 700);
    }
}

TEST(AutoProcessUnits, FlaggedUnitRunsOnlyItsSteps)
{
    RecordingService service;
    CAutoProcessServiceRegistrar registrar(service);
    CIDCardAutoProcessEx unit;
    CRawImage image = Ramp(640, 480);
    unit.Process(image);
    EXPECT_EQ(image.m_nWidth, 640);
    EXPECT_TRUE(service.cropTypes.empty());
    unit.bResize = true;
    unit.Process(image);
    EXPECT_EQ(image.m_nWidth, 1280);
    EXPECT_EQ(image.m_nHeight, 960);

    // With bCrop the crop type goes to the service unchanged; no card leaves the image.
    unit.bResize = false;
    unit.bCrop = true;
    unit.nCropType = 1031;
    service.found = false;
    image = Ramp(640, 480);
    unit.Process(image);
    EXPECT_EQ(service.cropTypes, std::vector<int>{1031});
    EXPECT_EQ(image.m_nWidth, 640);
    service.found = true;
    unit.Process(image);
    EXPECT_EQ(image.m_nWidth, 200);
}

// The confirmed-region unit: a rectangle outside the image is refused whole; inside, the crop is levelled by the
// stored angle only within its range and turned when the card lay upside down.
TEST(AutoProcessUnits, ConfirmedRegionUnit)
{
    CIDCardAutoProcessEx2 unit;
    const CRawImage source = Ramp(300, 200);
    const tagRECT refused[] = {{0, 0, 301, 100}, {0, 0, 100, 201}, {-1, 0, 100, 100}, {50, 0, 50, 100}};
    for (const tagRECT& r : refused) {
        unit.SetCropInfo(r, false, 0.0f);
        CRawImage image = source;
        EXPECT_EQ(unit.Process(image), -1);
        EXPECT_EQ(image.m_nWidth, 300);
    }
    unit.SetCropInfo(tagRECT{10, 20, 110, 80}, false, 0.01f);
    CRawImage plain = source;
    EXPECT_EQ(unit.Process(plain), 0);
    EXPECT_EQ(plain.m_nWidth, 100);
    EXPECT_EQ(plain.m_nHeight, 60);
    EXPECT_EQ(plain.Row(0)[0], (10 + 60) % 251);

    unit.SetCropInfo(tagRECT{10, 20, 110, 80}, true, 0.01f);
    CRawImage turned = source;
    unit.Process(turned);
    EXPECT_EQ(turned.Row(59)[99], plain.Row(0)[0]);

    unit.SetCropInfo(tagRECT{10, 20, 110, 80}, false, 0.1f);
    CRawImage levelled = source;
    unit.Process(levelled);
    EXPECT_GT(cv::norm(ToMat(levelled), ToMat(plain), cv::NORM_L1), 0.0);
}

// The stored corners of a card drawn into a scene by a known homography rectify it as OpenCV does.
TEST(AutoProcessUnits, PerspectiveMatchesOpenCv)
{
    cv::Mat card(320, 504, CV_8UC1, cv::Scalar(230));
    cv::rectangle(card, cv::Rect(20, 20, 120, 150), cv::Scalar(40), cv::FILLED);
    cv::putText(card, "ID 4528 KQ73", cv::Point(170, 120), cv::FONT_HERSHEY_SIMPLEX, 1.2, cv::Scalar(20), 3);
    const std::vector<cv::Point2f> cardCorners = {{0, 0}, {503, 0}, {0, 319}, {503, 319}};
    const std::vector<cv::Point2f> scene = {{90, 60}, {560, 95}, {70, 380}, {575, 420}};
    cv::Mat scenePicture;
    cv::warpPerspective(card, scenePicture, cv::getPerspectiveTransform(cardCorners, scene), cv::Size(680, 480),
                        cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(120));

    PerspectiveTransformIDCard unit;
    unit.nWidth = 504;
    unit.nHeight = 320;
    unit.CalculateDestImageCrossCorners();
    unit.SetFourConers(90, 60, 560, 95, 70, 380, 575, 420);
    CRawImage image = FromMat(scenePicture);
    ASSERT_EQ(unit.Process(image), 0);
    ASSERT_EQ(image.m_nWidth, 504);
    ASSERT_EQ(image.m_nHeight, 320);
    cv::Mat reference;
    cv::warpPerspective(scenePicture, reference, cv::getPerspectiveTransform(scene, cardCorners), cv::Size(504, 320));
    cv::Mat diff;
    cv::absdiff(ToMat(image), reference, diff);
    EXPECT_LT(cv::mean(diff)[0], 3.0);

    // No output size, or corners that enclose nothing: the image stays.
    CRawImage kept = FromMat(scenePicture);
    PerspectiveTransformIDCard empty;
    empty.SetFourConers(90, 60, 560, 95, 70, 380, 575, 420);
    empty.nWidth = 0;
    EXPECT_EQ(empty.Process(kept), -1);
    PerspectiveTransformIDCard unset;
    EXPECT_EQ(unset.Process(kept), -1);
    PerspectiveTransformIDCard flat;
    flat.SetFourConers(0, 0, 100, 0, 200, 0, 300, 0);
    EXPECT_EQ(flat.Process(kept), -1);
    EXPECT_EQ(kept.m_nWidth, 680);
}

// The corner finders: the first result replaces the image; a failure is returned and stops the other images.
TEST(AutoProcessUnits, CornerFindersTakeTheFirstResult)
{
    RecordingService service;
    CAutoProcessServiceRegistrar registrar(service);
    CPerspectiveTransformExIDCard finder;
    finder.nWidth = 90;
    finder.nHeight = 60;
    CRawImage image = Ramp(300, 200);
    EXPECT_EQ(finder.Process(image), 0);
    EXPECT_EQ(image.m_nWidth, 90);
    EXPECT_EQ(image.Row(0)[0], 77);

    service.cornerAnswer = -140;
    std::vector<CRawImagePlus> images(2);
    images[0].srcImage = Ramp(300, 200);
    images[1].srcImage = Ramp(310, 200);
    EXPECT_EQ(finder.ProcessImageALL(images, 0), -140);
    EXPECT_EQ(images[0].srcImage.m_nWidth, 300);
    EXPECT_EQ(finder.m_vecProcessed.size(), 1u); // the second image is not tried

    service.cornerAnswer = 1;
    CPerspectiveDLModel learned;
    learned.nWidth = 40;
    learned.nHeight = 30;
    image = Ramp(300, 200);
    EXPECT_EQ(learned.Process(image), 0);
    EXPECT_EQ(image.m_nWidth, 40);
    ASSERT_EQ(service.dirs.size(), 1u);
    EXPECT_EQ(service.dirs[0].back(), L'/');
}
