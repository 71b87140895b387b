// The classification operations a host calls on their own, over the fixture templates and on the ICAO specimen
// passport: their codes, what they leave in the engine, and the MRZ classification whose reading is carried into
// the whole recognition.
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include "ProcessFixture.h"
#include "TestData.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path FixtureDir(const std::string& name)
{
    const fs::path dir = fs::path(testdata::ScratchDir()) / "classifyops" / name;
    fs::remove_all(dir);
    processfixture::WriteEngineDirectory(dir);
    return dir;
}

std::wstring Wide(const fs::path& p)
{
    return p.wstring() + L"/";
}

// A plain grey image appended as rows padded to 4 bytes, the form LoadImageData takes.
void LoadGrey(CProcess& engine, int lightType, int width = 320, int height = 200)
{
    const size_t stride = (static_cast<size_t>(width) + 3) / 4 * 4;
    std::vector<unsigned char> grey(stride * height, 190);
    ASSERT_EQ(0, engine.LoadImageData(grey.data(), width, height, 8, lightType, 300, 300, 0,
                                      static_cast<int64_t>(grey.size())));
}

} // namespace

// The codes before any classifier runs: no request, no image, an unknown mode; a failed MRZ classification.
TEST(ProcessClassifyOps, CodesOfTheClassificationCalls)
{
    const fs::path dir = FixtureDir("codes");
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, Wide(dir).c_str()));
    int mainId = 0, subId = 0, turn = 7;

    // No request list (mode 3 needs none and fails in the classifier instead).
    EXPECT_EQ(-1, engine.GetClassifyResult());
    EXPECT_EQ(-1, engine.ClassifyIDCardML(2, mainId, subId));
    EXPECT_EQ(-4, engine.ClassifyIDCardML(3, mainId, subId));
    int sub[] = {0};
    ASSERT_EQ(0, engine.SetIDCardID(5, sub, 1));
    // A request, no image.
    EXPECT_EQ(-4, engine.GetClassifyResult());
    EXPECT_EQ(-4, engine.ClassifyIDCardML(2, mainId, subId));
    EXPECT_EQ(-6, engine.ClassifyIDCard(9, mainId, subId, turn));
    LoadGrey(engine, 1);
    struct
    {
        int mode;
        int code;
    } const cases[] = {{0, -6}, {4, -6}, {3, -6}, {1, -6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(c.code, engine.ClassifyIDCardML(c.mode, mainId, subId));
    }
    EXPECT_EQ(-6, engine.ClassifyIDCard(1, mainId, subId, turn)); // blank page: no MRZ read
    EXPECT_EQ(7, turn);
}

// GetClassifyResult classifies a preprocessed copy and falls back to the first request; the engine's images
// keep no processed copy and a later recognition classifies afresh.
TEST(ProcessClassifyOps, ClassifyResultLeavesTheImagesAlone)
{
    const fs::path dir = FixtureDir("result");
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, Wide(dir).c_str()));
    int sub[] = {2};
    ASSERT_EQ(0, engine.SetIDCardID(5, sub, 1));
    LoadGrey(engine, 1);
    EXPECT_EQ(5, engine.GetClassifyResult());
    EXPECT_EQ(2, engine.GetSubID());
    ASSERT_EQ(1u, engine.Images().size());
    EXPECT_TRUE(engine.Images()[0].dstImage.IsEmpty());
}

// ClassifyAllCard drops the processed copies of the white and infrared images, whatever the answer, and keeps
// the ultraviolet one; the next recognition starts every image from its source.
TEST(ProcessClassifyOps, AllCardMakesTheNextRecognitionStartAgain)
{
    const fs::path dir = FixtureDir("allcard");
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, Wide(dir).c_str()));
    int sub[] = {0};
    ASSERT_EQ(0, engine.SetIDCardID(2, sub, 1));
    LoadGrey(engine, 1);
    LoadGrey(engine, 2);
    LoadGrey(engine, 4);
    ASSERT_EQ(3u, engine.Images().size());
    ASSERT_EQ(2, engine.RecogIDCard());
    for (const CRawImagePlus& plus : engine.Images())
        ASSERT_FALSE(plus.dstImage.IsEmpty());
    int mainId = 0, subId = 0, turn = 0;
    engine.ClassifyAllCard(2, mainId, subId, turn);
    EXPECT_TRUE(engine.Images()[0].dstImage.IsEmpty());
    EXPECT_TRUE(engine.Images()[1].dstImage.IsEmpty());
    EXPECT_FALSE(engine.Images()[2].dstImage.IsEmpty());
    ASSERT_EQ(2, engine.RecogIDCard());
    for (const CRawImagePlus& plus : engine.Images())
        EXPECT_FALSE(plus.dstImage.IsEmpty());
}

// The specimen passport's zone classified by its MRZ: with the passport and the bare MRZ template requested, the
// passport is chosen, and the two MRZ lines read during classification stand in the passport's MRZ fields after
// the whole recognition. With the bare MRZ template alone the classifier's answer (the passport) is not
// requested: -6, and the page loses its processed copy.
TEST(ProcessClassifyOps, MrzClassificationCarriesItsReadingIntoThePassport)
{
    const std::string path = testdata::Document("passport-td3.jpg");
    if (path.empty())
        GTEST_SKIP() << "shared photos not present";
    const fs::path engineDir = fs::path(IDCARD_BINARY_DIR) / "engine";
    const fs::path zone = fs::path(testdata::ScratchDir()) / "classifyops" / "zone.png";
    fs::create_directories(zone.parent_path());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, Wide(engineDir).c_str()));
    ASSERT_EQ(0, engine.LoadImageToMemory(CCommanfuncIDCard::s2ws(path).c_str(), 1));
    ASSERT_EQ(1034, engine.RecogMRZEx());
    CRawImage cut(engine.RecogImages().at(0).srcImage);
    cut.Save(zone.wstring().c_str(), 2);
    ASSERT_TRUE(fs::exists(zone));

    const std::wstring line1 = L"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
    const std::wstring line2 = L"L898902C36UTO7408122F1204159ZE184226B<<<<<10";
    auto field = [&engine](const wchar_t* name) {
        for (int i = 0; i < 40; ++i) {
            wchar_t cell[64] = {}, text[128] = {};
            if (engine.GetFieldName(i, cell, 64) == 0 && std::wstring(cell) == name &&
                engine.GetRecogResult(i, text, 128) == 0)
                return std::wstring(text);
        }
        return std::wstring();
    };
    int sub[] = {0};
    int mainId = 0, subId = 0, turn = 0;
    ASSERT_EQ(0, engine.SetIDCardID(13, sub, 1));
    ASSERT_EQ(0, engine.AddIDCardID(1034, sub, 1));
    ASSERT_EQ(0, engine.LoadImageToMemory(zone.wstring().c_str(), 1));
    EXPECT_EQ(0, engine.ClassifyIDCard(1, mainId, subId, turn));
    EXPECT_EQ(13, mainId);
    EXPECT_EQ(13, engine.CurrentTemplate().nMainDocumentID);
    EXPECT_EQ(1034, engine.MRZResultTemplate().nMainDocumentID);
    EXPECT_EQ(line1, field(L"MRZ1"));
    EXPECT_EQ(line2, field(L"MRZ2"));

    ASSERT_EQ(0, engine.SetIDCardID(1034, sub, 1));
    ASSERT_EQ(0, engine.LoadImageToMemory(zone.wstring().c_str(), 1));
    EXPECT_EQ(-6, engine.ClassifyIDCard(1, mainId, subId, turn));
    EXPECT_TRUE(engine.Images().at(0).dstImage.IsEmpty());
}

namespace {

// A white page of dark text lines drawn in a plain font, one string per line from the top.
fs::path TextPage(const std::string& name, const std::vector<std::string>& lines, int width, int height)
{
    cv::Mat page(height, width, CV_8UC1, cv::Scalar(255));
    int y = height / 4;
    for (const std::string& text : lines) {
        cv::putText(page, text, cv::Point(width / 12, y), cv::FONT_HERSHEY_SIMPLEX, width / 900.0, cv::Scalar(0),
                    std::max(1, width / 400), cv::LINE_8);
        y += height / 6;
    }
    const fs::path file = fs::path(testdata::ScratchDir()) / "classifyops" / name;
    fs::create_directories(file.parent_path());
    cv::imwrite(file.string(), page);
    return file;
}

} // namespace

// The number line is the last line of 16 to 19 characters, searched at height / 400: found it is read with the
// number template (1102); not found -10; no image -1.
TEST(ProcessClassifyOps, NumberLineSearch)
{
    const fs::path engineDir = fs::path(IDCARD_BINARY_DIR) / "engine";
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, Wide(engineDir).c_str()));
    EXPECT_EQ(-1, engine.RecogIDNumber());
    const struct
    {
        const char* name;
        std::vector<std::string> lines;
        int width, height;
        int code;
    } cases[] = {
        {"number.png", {"NAME ZHANG", "110101199003077777"}, 900, 700, 1102},
        {"number-large.png", {"110101199003077777", "ADDRESS"}, 2700, 1500, 1102},
        {"number-above.png", {"110101199003077777", "AB12345678901234567890123456"}, 900, 700, 1102},
        {"no-number.png", {"NAME ZHANG", "AB12345678901234567890123456"}, 900, 700, -10},
        {"blank.png", {}, 900, 700, -10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = TextPage(c.name, c.lines, c.width, c.height);
        ASSERT_EQ(0, engine.LoadImageToMemory(file.wstring().c_str(), 1));
        EXPECT_EQ(c.code, engine.RecogIDNumber());
        EXPECT_EQ(c.width, engine.Images().at(0).srcImage.m_nWidth); // the page comes back whole
    }
}

// The general classifier tells the card by its size: a card-sized page among the resident card and the permit is
// the resident card (the judging template reads no number that would make it a permit), whose template becomes
// the current one.
TEST(ProcessClassifyOps, CardSizedPageIsTheResidentCard)
{
    const fs::path dir = FixtureDir("size");
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, Wide(dir).c_str()));
    int sub[] = {0};
    ASSERT_EQ(0, engine.SetIDCardID(31, sub, 1)); // also requests 2
    ASSERT_EQ(2u, engine.Requests().size());
    LoadGrey(engine, 1, 1011, 637);
    int mainId = 0, subId = 0, turn = -1;
    ASSERT_EQ(0, engine.ClassifyIDCard(2, mainId, subId, turn));
    EXPECT_EQ(2, mainId);
    EXPECT_EQ(1, subId);
    EXPECT_EQ(0, turn);
    EXPECT_EQ(2, engine.CurrentTemplate().nMainDocumentID);
    EXPECT_EQ(1, engine.GetSubID());
    EXPECT_TRUE(engine.Images().at(0).dstImage.IsEmpty()); // the white image starts again from its source
    EXPECT_EQ(2, engine.RecogIDCard());                    // and the held classification decides
}
