// The recognition driver's codes over the fixture templates, the MRZ check digits, and the MRZ recognisers end to
// end on the shared document photos (turned and scaled by the test) against mrz.tsv.
#include "MatImage.h"
#include "ProcessFixture.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path Scratch(const std::string& name)
{
    fs::path dir = fs::path(testdata::ScratchDir()) / "recog" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::wstring Wide(const fs::path& p)
{
    return p.wstring() + L"/";
}

fs::path WriteGrey(const fs::path& dir, const std::string& name, int width, int height)
{
    CRawImage image;
    image.Init(width, height, 8, 300);
    for (int y = 0; y < height; ++y)
        std::fill(image.Row(y), image.Row(y) + image.m_nLineLength, 200);
    fs::path file = dir / name;
    image.Save(file.wstring().c_str(), 2);
    return file;
}

} // namespace

TEST(ProcessRecog, DriverCodes)
{
    fs::path dir = Scratch("engine");
    processfixture::WriteEngineDirectory(dir);
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, Wide(dir).c_str()));
    EXPECT_EQ(-5, engine.RecogIDCard()); // empty request list, before looking at images
    int sub[] = {0};
    ASSERT_EQ(0, engine.SetIDCardID(2, sub, 1));
    EXPECT_EQ(-4, engine.RecogIDCard()); // no image
    const fs::path page = WriteGrey(dir, "page.png", 200, 120);
    ASSERT_EQ(0, engine.LoadImageToMemory(page.wstring().c_str(), 1));
    EXPECT_EQ(2, engine.RecogIDCard());
    EXPECT_EQ(2, engine.RecogIDCard()); // again on the same images
    EXPECT_EQ(-101, engine.RecogIDCardEX(0, 0));
    EXPECT_EQ(-101, engine.RecogIDCardEX(987, 0));
    EXPECT_EQ(5, engine.RecogIDCardEX(5, 2));
    EXPECT_EQ(2, engine.RecognizeSpecifiedIDCard(2, 0));
    EXPECT_EQ(2, engine.Recog(0x2)); // main id 2 is bit 1
    EXPECT_EQ(-5, engine.Recog(0));
    EXPECT_EQ(1 << 19, CProcess::MainIdBit(1003));
    EXPECT_EQ(-5, CProcess::MainIdBit(1016 + 16)); // no bit beyond 31: no shift by 32
    EXPECT_EQ(-5, CProcess::MainIdBit(40));
    EXPECT_EQ(1 << 4, engine.RecogEX() == 2 ? 1 << 4 : 0); // the request list asks for 2: bit 1
}

TEST(ProcessRecog, RejectSettingsAndTheOneOffDisable)
{
    fs::path dir = Scratch("reject");
    processfixture::WriteEngineDirectory(dir);
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, Wide(dir).c_str()));
    int sub[] = {0};
    ASSERT_EQ(0, engine.SetIDCardID(2, sub, 1));
    const fs::path page = WriteGrey(dir, "page.png", 200, 120);
    ASSERT_EQ(0, engine.LoadImageToMemory(page.wstring().c_str(), 1));
    EXPECT_EQ(0, engine.SetIDCardRejectType(2, false));
    EXPECT_EQ(2, engine.RecogIDCard()); // an entry without its flag does not test
    EXPECT_EQ(0, engine.SetIDCardRejectType(2, true));
    const int rejected = engine.RecogIDCard();
    // The fixture template has no fields, so the credibility test decides either way; what must hold is that
    // the one-off disable lets exactly one recognition through.
    engine.DisableRejectionFunction();
    EXPECT_EQ(2, engine.RecogIDCard());
    EXPECT_EQ(rejected, engine.RecogIDCard());
    // The stricter recognition shares the one-off disable.
    engine.DisableRejectionFunction();
    EXPECT_EQ(2, engine.RecogActualHighConfidence(engine.Requests()));
    EXPECT_EQ(rejected, engine.RecogIDCard());
}

TEST(ProcessRecog, RegionTypes)
{
    CProcess engine;
    EXPECT_EQ(0, engine.SetCurrentRegionType(1));
    EXPECT_EQ((std::vector<int>{1, 0, 2, 3}), engine.RegionTypes());
    EXPECT_EQ(-101, engine.SetCurrentRegionType(2));
    EXPECT_EQ(1, engine.IsHitRegionType(3));
    EXPECT_EQ(0, engine.IsHitRegionType(4));
    EXPECT_EQ(0, engine.SetCurrentRegionType(-1));
    EXPECT_TRUE(engine.RegionTypes().empty());
}

TEST(ProcessRecog, CheckDigitsOfTheSecondLine)
{
    const std::wstring specimen = L"L898902C36UTO7408122F1204159ZE184226B<<<<<10";
    EXPECT_EQ(0, CProcess::CheckMRZ(specimen.c_str()));
    struct Case
    {
        int position;
        wchar_t c;
        int expected;
    } cases[] = {{0, L'M', 1},  {9, L'7', 1},  {14, L'5', 2}, {19, L'3', 2}, {22, L'3', 3},
                 {27, L'0', 3}, {30, L'F', 4}, {42, L'7', 4}, {43, L'1', 5}, {43, L'<', 5}};
    for (const auto& c : cases) {
        std::wstring line = specimen;
        line[static_cast<size_t>(c.position)] = c.c;
        EXPECT_EQ(c.expected, CProcess::CheckMRZ(line.c_str())) << c.position;
    }
    EXPECT_EQ(-1, CProcess::CheckMRZ(specimen.substr(0, 43).c_str()));
    EXPECT_EQ(-1, CProcess::CheckMRZ(nullptr));
    std::wstring letterCheck = specimen;
    letterCheck[9] = L'<'; // a check digit must be a digit
    EXPECT_EQ(1, CProcess::CheckMRZ(letterCheck.c_str()));
}

namespace {

struct Expected
{
    std::string file;
    std::string format;
    std::vector<std::string> lines;
};

std::vector<Expected> ReadTable()
{
    std::vector<Expected> table;
    std::ifstream in(testdata::DocumentsDir() + "/mrz.tsv");
    std::string row;
    std::getline(in, row);
    while (std::getline(in, row)) {
        std::stringstream cells(row);
        Expected e;
        std::string line1, line2, line3;
        std::getline(cells, e.file, '\t');
        std::getline(cells, e.format, '\t');
        std::getline(cells, line1, '\t');
        std::getline(cells, line2, '\t');
        std::getline(cells, line3, '\t');
        e.lines = {line1, line2};
        if (!line3.empty())
            e.lines.push_back(line3);
        table.push_back(e);
    }
    return table;
}

std::string Narrow(const wchar_t* text)
{
    return CCommanfuncIDCard::ws2s(text);
}

} // namespace

// Every shared photo goes through the recogniser of its format, upright and turned by a half turn; the zone search
// finds the zone in part of them (the rest answer -10), and whatever the answer, the loaded page is whole again
// afterwards. The figures (lines and documents read exactly) are printed for the closing note.
TEST(ProcessRecog, MrzOfTheSharedPhotos)
{
    if (testdata::Document("mrz.tsv").empty())
        GTEST_SKIP() << "shared photos not present";
    const fs::path engineDir = fs::path(IDCARD_BINARY_DIR) / "engine";
    const fs::path scratch = Scratch("photos");
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, Wide(engineDir).c_str()));
    int lines = 0, exactLines = 0, exactDocs = 0, found = 0, documents = 0;
    for (const Expected& e : ReadTable()) {
        const std::string path = testdata::Document(e.file);
        ASSERT_FALSE(path.empty()) << e.file;
        cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
        ASSERT_FALSE(photo.empty()) << e.file;
        for (int turn : {-1, static_cast<int>(cv::ROTATE_180)}) {
            cv::Mat input = photo;
            if (turn >= 0)
                cv::rotate(photo, input, turn);
            const fs::path file = scratch / (std::to_string(turn) + "-" + e.file + ".png");
            cv::imwrite(file.string(), input);
            ASSERT_EQ(0, engine.LoadImageToMemory(file.wstring().c_str(), 1)) << e.file;
            const int r = e.format == "TD1"   ? engine.RecogThreeLinesMRZ()
                          : e.format == "TD2" ? engine.RecogTwoLines36MRZ()
                                              : engine.RecogMRZEx();
            ++documents;
            found += r != -10 ? 1 : 0;
            // The page is whole again: the recognisers cut a copy.
            ASSERT_EQ(1u, engine.Images().size());
            EXPECT_EQ(input.cols, engine.Images()[0].srcImage.m_nWidth) << e.file;
            EXPECT_EQ(input.rows, engine.Images()[0].srcImage.m_nHeight) << e.file;
            std::vector<std::string> got;
            for (int i = 0; i < 12; ++i) {
                wchar_t buf[128] = {};
                if (engine.GetRecogResult(i, buf, 128) == 0)
                    got.push_back(Narrow(buf));
            }
            bool all = r > 0;
            for (const auto& line : e.lines) {
                const bool hit = std::find(got.begin(), got.end(), line) != got.end();
                ++lines;
                exactLines += hit ? 1 : 0;
                all = all && hit;
            }
            exactDocs += all ? 1 : 0;
        }
    }
    std::printf("MRZ of the shared photos: zone found in %d of %d, %d of %d lines and %d documents read exactly\n",
                found, documents, exactLines, lines, exactDocs);
    EXPECT_GT(found, 0);
    EXPECT_GE(exactDocs, 3); // at least the two ICAO specimen zones and one more, upright
}

namespace {

// Dark pixels of the first recognition image's processed copy.
int DarkPixels(const CProcess& engine)
{
    if (engine.RecogImages().empty())
        return -1;
    const CRawImage& image = engine.RecogImages()[0].dstImage;
    int dark = 0;
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x)
            dark += image.Row(y)[x] < 100 ? 1 : 0;
    return dark;
}

} // namespace

// A global unit inverting the top-left quarter and a template that turns and crops: a second recognition of the
// same image and a recognition of the next image give the preprocessing of the first.
TEST(ProcessRecog, PreprocessingIsTheSameOnEveryRecognition)
{
    fs::path dir = Scratch("units");
    processfixture::WriteEngineDirectory(dir);
    processfixture::WriteFile(
        dir / "IDCARDS.xml",
        processfixture::TemplateFile("<vecProcessImage><CProcessImage processType=\"13\"><CInvertImage><RECT "
                                     "Left=\"0\" Top=\"0\" Right=\"5000\" Bottom=\"5000\"/></CInvertImage>"
                                     "</CProcessImage></vecProcessImage><TemplatePath>40.xml</TemplatePath>"));
    processfixture::WriteFile(
        dir / "40.xml",
        processfixture::TemplateFile(
            "<CIDCardTemplate nMainDocumentID=\"40\" chDocumentName=\"d\" engDocumentName=\"d\"><vecProcessImage>"
            "<CProcessImage processType=\"12\"><CRotateEx nRotateType=\"1\"/></CProcessImage>"
            "<CProcessImage processType=\"9\"><CCropImage nMinSrcWidth=\"100\" nMinSrcHeight=\"100\"><RECT "
            "Left=\"1000\" Top=\"1000\" Right=\"9000\" Bottom=\"9000\"/></CCropImage></CProcessImage>"
            "</vecProcessImage></CIDCardTemplate>"));
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, Wide(dir).c_str()));
    int sub[] = {0};
    ASSERT_EQ(0, engine.SetIDCardID(40, sub, 1));
    std::vector<unsigned char> white(200 * 120, 255);
    ASSERT_EQ(0, engine.LoadImageData(white.data(), 200, 120, 8, 1, 300, 300, 0));
    ASSERT_EQ(40, engine.RecogIDCard());
    const int width = engine.RecogImages()[0].dstImage.m_nWidth;
    const int height = engine.RecogImages()[0].dstImage.m_nHeight;
    const int dark = DarkPixels(engine);
    EXPECT_GT(dark, 0);
    EXPECT_EQ(100, width); // turned a quarter to 120 x 200, then cropped to (20, 12, 180, 108) inside it
    EXPECT_EQ(96, height);
    ASSERT_EQ(40, engine.RecogIDCard());
    EXPECT_EQ(width, engine.RecogImages()[0].dstImage.m_nWidth);
    EXPECT_EQ(height, engine.RecogImages()[0].dstImage.m_nHeight);
    EXPECT_EQ(dark, DarkPixels(engine));
    ASSERT_EQ(0, engine.ResetImageData());
    ASSERT_EQ(0, engine.LoadImageData(white.data(), 200, 120, 8, 1, 300, 300, 0));
    ASSERT_EQ(40, engine.RecogIDCard());
    EXPECT_EQ(width, engine.RecogImages()[0].dstImage.m_nWidth);
    EXPECT_EQ(height, engine.RecogImages()[0].dstImage.m_nHeight);
    EXPECT_EQ(dark, DarkPixels(engine));
}

// The ICAO specimen page through the passport template: request 13, load, recognise, read the fields; the card is
// saved when asked.
TEST(ProcessRecog, PassportTemplateReadsTheSpecimenPage)
{
    const std::string path = testdata::Document("passport-td3.jpg");
    if (path.empty())
        GTEST_SKIP() << "shared photos not present";
    const fs::path engineDir = fs::path(IDCARD_BINARY_DIR) / "engine";
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, Wide(engineDir).c_str()));
    int sub[] = {0};
    ASSERT_EQ(0, engine.SetIDCardID(13, sub, 1));
    ASSERT_EQ(0, engine.LoadImageToMemory(CCommanfuncIDCard::s2ws(path).c_str(), 1));
    ASSERT_EQ(13, engine.RecogIDCard());
    const struct
    {
        int index;
        const wchar_t* text;
    } fields[] = {{1, L"L898902C3"}, {2, L"ERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"}, {4, L"740812"}, {6, L"UTO"}};
    for (const auto& f : fields) {
        wchar_t buf[128] = {};
        ASSERT_EQ(0, engine.GetRecogResult(f.index, buf, 128)) << f.index;
        EXPECT_EQ(std::wstring(f.text), buf) << f.index;
        EXPECT_GT(engine.GetFieldConf(f.index), 0) << f.index;
    }
    const fs::path card = Scratch("passport") / "card.jpg";
    EXPECT_EQ(0, engine.SaveImage(card.wstring().c_str()));
    EXPECT_GT(fs::file_size(card), 1000u);
    // The next image takes the passport's results away with it: no field of it is read as the new page's.
    const fs::path blank = WriteGrey(Scratch("passport-next"), "blank.png", 400, 300);
    ASSERT_EQ(0, engine.LoadImageToMemory(blank.wstring().c_str(), 1));
    wchar_t buf[128] = {};
    EXPECT_EQ(3, engine.GetRecogResult(1, buf, 128));
    EXPECT_TRUE(engine.RecogImages().empty());
    EXPECT_EQ(-10, engine.RecogMRZEx());
    EXPECT_EQ(3, engine.GetRecogResult(1, buf, 128));
}
