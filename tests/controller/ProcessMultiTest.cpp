// Several documents in one photo over a recording corner finder: each crop recognised on its own, the results kept
// for the multi-result getters, and the host's request list and auto-processing selection left as they were.
#include "ProcessFixture.h"
#include "TestData.h"
#include "controller/Process.h"
#include "templates/units/AutoProcessService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Finds `crops` documents (grey images of widths 100, 101, ...) or none; records the calls.
class RecordingFinder : public IAutoProcessService
{
public:
    int crops = 2;
    std::vector<std::string> calls;
    int AutoCropImage(unsigned char**, int, int, int, int, int&, bool&) override { return 0; }
    int GetCropRegion(int, int&, int&, int&, int&, int&, float&) override { return -1; }
    int JudgeTextDirect(unsigned char*, int, int, int, int, int&) override { return 0; }
    int PTFindFourCorners(std::vector<CRawImage>& results, CRawImage* image, int type, int w, int h) override
    {
        EXPECT_NE(image, nullptr);
        calls.push_back("corners " + std::to_string(type) + " " + std::to_string(w) + " " + std::to_string(h));
        for (int i = 0; i < crops; ++i) {
            CRawImage crop;
            crop.Init(100 + i, 60, 8, 300);
            results.push_back(crop);
        }
        return crops > 0 ? crops : -140;
    }
    int PTFindFourCornersDL(const wchar_t*, std::vector<CRawImage>&, CRawImage*, int, int, int) override
    {
        calls.push_back("learned");
        return -1;
    }
};

// Template 2 with two named output fields and a first auto-processing mode holding the corner finders.
std::string Template2(const std::string& steps)
{
    return "<CIDCardTemplate nMainDocumentID=\"2\" chDocumentName=\"doc\" engDocumentName=\"doc\"><vecAutoProcess>"
           "<vecProcessMode nMode=\"3\">" +
           steps +
           "</vecProcessMode></vecAutoProcess><vecOutPutResult>"
           "<COutPutResult nIndex=\"0\" cellName=\"Name\" cellNameEng=\"Name\"/>"
           "<COutPutResult nIndex=\"1\" cellName=\"Number\" cellNameEng=\"Number\"/>"
           "</vecOutPutResult></CIDCardTemplate>";
}

const std::string kFinders = "<CAutoProcess processType=\"25\"><PerspectiveTransformEx nWidth=\"856\" "
                             "nHeight=\"540\" nType=\"4\"/></CAutoProcess><CAutoProcess processType=\"26\">"
                             "<PerspectiveDLModel/></CAutoProcess>";

class Multi : public ::testing::Test
{
protected:
    void Start(const std::string& steps)
    {
        fs::path dir = fs::path(testdata::ScratchDir()) / "multi" /
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        processfixture::WriteEngineDirectory(dir);
        processfixture::WriteFile(dir / "2.xml", processfixture::TemplateFile(Template2(steps)));
        ASSERT_EQ(engine.InitIDCard(nullptr, 1, (dir.wstring() + L"/").c_str()), 0);
        const int subs[] = {0};
        ASSERT_EQ(engine.SetIDCardID(2, subs, 1), 0);
    }
    void LoadPhoto()
    {
        std::vector<unsigned char> pixels(400 * 300, 150);
        ASSERT_EQ(engine.LoadImageData(pixels.data(), 400, 300, 8, 1, 300, 300, 0), 0);
    }
    CProcess engine;
    RecordingFinder finder;
    CAutoProcessServiceRegistrar registrar{finder};
};

} // namespace

TEST_F(Multi, EachCropIsRecognisedAndTheSelectionComesBack)
{
    Start(kFinders);
    EXPECT_EQ(engine.RecogIDCardID(), -1); // no image
    LoadPhoto();
    engine.SetParameter(3, 2);
    const int answer = engine.RecogIDCardID();
    EXPECT_EQ(finder.calls, std::vector<std::string>{"corners 4 856 540"});
    // The selection and the host's request list are as before.
    EXPECT_EQ(engine.AutoProcessMode(), 3);
    EXPECT_EQ(engine.AutoProcessMainId(), 2);
    ASSERT_EQ(engine.Requests().size(), 1u);
    EXPECT_EQ(engine.Requests()[0].GetSubID(0), 0);
    EXPECT_EQ(engine.Requests()[0].GetCount(), 1);
    // The last crop is the current image.
    ASSERT_EQ(engine.Images().size(), 1u);
    EXPECT_EQ(engine.Images()[0].srcImage.m_nWidth, 101);
    ASSERT_EQ(answer, 2);
    // Both crops read as main id 2 with the same empty fields: both stay.
    ASSERT_EQ(engine.MultiResults().size(), 2u);
    wchar_t text[16] = {};
    int len = 16;
    EXPECT_EQ(engine.GetIDCardRecogFieldName(2, 1, text, len), 0);
    EXPECT_STREQ(text, L"Number");
    EXPECT_EQ(len, 6);
    len = 6; // no room for the terminator
    EXPECT_EQ(engine.GetIDCardRecogFieldName(2, 1, text, len), 1);
    EXPECT_EQ(len, 6);
    len = 16;
    EXPECT_EQ(engine.GetIDCardRecogFieldName(2, 2, text, len), 3);
    EXPECT_EQ(engine.GetIDCardRecogResult(5, 0, text, len), 3);
    EXPECT_EQ(engine.GetIDCardRecogResult(2, 0, text, len), 0);
    EXPECT_STREQ(text, L"");

    // No document found: the learned finder is asked next, then -2; the selection is back even then.
    finder.crops = 0;
    finder.calls.clear();
    EXPECT_EQ(engine.RecogIDCardID(), -2);
    EXPECT_EQ(finder.calls, (std::vector<std::string>{"corners 4 856 540", "learned"}));
    EXPECT_EQ(engine.AutoProcessMode(), 3);
    EXPECT_EQ(engine.AutoProcessMainId(), 2);
}

// Without a corner finder the whole photo is the one crop, recognised with mode-0 auto-processing.
TEST_F(Multi, WithoutAFinderThePhotoIsTheCrop)
{
    Start("");
    LoadPhoto();
    engine.SetParameter(3, 2);
    engine.RecogIDCardID();
    EXPECT_TRUE(finder.calls.empty());
    EXPECT_EQ(engine.Images()[0].srcImage.m_nWidth, 400);
    EXPECT_EQ(engine.AutoProcessMode(), 3);
    wchar_t text[8] = {};
    int len = 8;
    CProcess idle;
    EXPECT_EQ(idle.GetIDCardRecogResult(2, 0, text, len), -1); // no results
    EXPECT_EQ(idle.RecogIDCardID(), -1);
}

// The two refusals come before anything is looked for or cleared: no usable image first, then an empty request
// list; the earlier results, the images and the selection stay.
TEST_F(Multi, RefusalsLeaveEverythingAsItWas)
{
    Start(kFinders);
    LoadPhoto();
    engine.SetParameter(3, 2);
    ASSERT_EQ(engine.RecogIDCardID(), 2);
    ASSERT_EQ(engine.MultiResults().size(), 2u);
    const struct
    {
        const char* what;
        bool image, requests;
        int answer;
    } cases[] = {
        {"no image, no requests", false, false, -1},
        {"no image", false, true, -1},
        {"no requests", true, false, -4},
    };
    const int subs[] = {0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine.ResetImageData();
        if (c.image)
            LoadPhoto();
        ASSERT_EQ(engine.SetIDCardID(c.requests ? 2 : 0, subs, 1), 0);
        ASSERT_EQ(engine.Requests().empty(), !c.requests);
        finder.calls.clear();
        EXPECT_EQ(engine.RecogIDCardID(), c.answer);
        EXPECT_TRUE(finder.calls.empty());
        EXPECT_EQ(engine.MultiResults().size(), 2u);
        EXPECT_EQ(engine.Images().size(), c.image ? 1u : 0u);
        if (c.image) {
            EXPECT_EQ(engine.Images()[0].srcImage.m_nWidth, 400);
        }
        EXPECT_EQ(engine.AutoProcessMode(), 3);
        EXPECT_EQ(engine.AutoProcessMainId(), 2);
    }
}

// The address split reaches the post-processor: "|" after province, city and county by the patterns when the
// engine directory holds no place names, 1 when the output has no room for the terminator, 1 for a missing buffer.
TEST_F(Multi, AddressSplitIsThePostProcessors)
{
    Start("");
    const std::wstring address = L"某某省某某市某某区某路";
    const std::wstring split = L"某某省|某某市|某某区|某路";
    wchar_t out[32] = {};
    ASSERT_EQ(engine.SplitAdress(address.c_str(), out, 32), 0);
    EXPECT_EQ(std::wstring(out), split);
    EXPECT_EQ(engine.SplitAdress(address.c_str(), out, static_cast<int>(split.size())), 1);
    EXPECT_EQ(engine.SplitAdress(address.c_str(), out, static_cast<int>(split.size()) + 1), 0);
    EXPECT_EQ(std::wstring(out), split);
    EXPECT_EQ(engine.SplitAdress(nullptr, out, 32), 1);
    EXPECT_EQ(engine.SplitAdress(address.c_str(), nullptr, 32), 1);
}
