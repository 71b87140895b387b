// Results, portrait and image saving of the engine object: the getters over a filled template, the portrait
// buffer rules and every saver with its files read back.
#include "ProcessFixture.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"
#include "templates/units/GeometryUnits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Clears the directory before creating it, so files left by an earlier run can't satisfy the
// checks on saved images. Each name gets its own directory below "results", and a second call with
// the same name wipes what the first one wrote.
fs::path Scratch(const std::string& name)
{
    fs::path dir = fs::path(testdata::ScratchDir()) / "results" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Puts the same text into both name members, so a name getter gives the same answer whichever of
// the two it reads. The output flag is left at its default, and a test that needs a suppressed
// field clears it afterwards.
COutPutResult Field(int index, const wchar_t* name, const wchar_t* text, int confidence, tagRECT rect)
{
    COutPutResult f;
    f.nIndex = index;
    f.cellName = name;
    f.cellNameEng = name;
    f.strResult = text;
    f.nConfidence = confidence;
    f.rect = rect;
    return f;
}

// The index x counts bytes, not pixels, and the pattern changes by 1 from row to row, so a copy
// that slips by a byte or a row shows up. Byte 5 of row 39, for example, is (5 * 7 + 39) % 256 =
// 74.
CRawImage Colour(int width, int height)
{
    CRawImage image;
    image.Init(width, height, 24, 300);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            image.Row(y)[x] = static_cast<unsigned char>((x * 7 + y) % 256);
    return image;
}

// Source and destination get the same picture, so the saver tests don't depend on which of the two
// a saver reads.
CRawImagePlus Light(int light, const CRawImage& image)
{
    CRawImagePlus plus;
    plus.lightType = static_cast<LIGHTTYPE>(light);
    plus.srcImage = image;
    plus.dstImage = image;
    return plus;
}

// The first bytes of a file: JPEG starts FF D8, PNG 89 'P'.
std::string Magic(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes(2, '\0');
    in.read(bytes.data(), 2);
    // A missing file or one shorter than two bytes fails the read and gives an empty string, which
    // matches neither signature, instead of the two zero bytes prepared above.
    return in ? bytes : std::string();
}

class ProcessResults : public ::testing::Test
{
protected:
    // Start-up has to succeed before the test body runs, because the loaders refuse an engine that
    // isn't initialised. Saved images go to a directory of their own, apart from the engine's
    // files.
    void SetUp() override
    {
        dir = Scratch("engine");
        processfixture::WriteEngineDirectory(dir);
        ASSERT_EQ(engine.InitIDCard(nullptr, 1, (dir.wstring() + L"/").c_str()), 0);
        out = Scratch("out");
    }
    fs::path dir, out;
    CProcess engine;
};

} // namespace

TEST_F(ProcessResults, FieldGettersReadTheCurrentTemplate)
{
    auto& fields = engine.CurrentTemplate().vecOutPutResult;
    fields = {Field(0, L"Name", L"ERIKSSON", 91, {10, 20, 110, 40}),
              Field(1, L"Number", L"L898902C3", 77, {5, 5, 5, 9})};
    fields[1].bOutput = false;
    wchar_t buf[32] = {};
    // The answer tells the cases apart: 0 copied, 1 buffer too short, 2 field present but not
    // marked for output, 3 index outside the list. Index 1 is valid and still gives 2, while index
    // 7 in a list of two gives 3.
    EXPECT_EQ(0, engine.GetRecogResult(0, buf, 32));
    EXPECT_EQ(std::wstring(L"ERIKSSON"), buf);
    EXPECT_EQ(1, engine.GetRecogResult(0, buf, 8)); // exactly the text's length: no room for the terminator
    EXPECT_EQ(2, engine.GetRecogResult(1, buf, 32));
    EXPECT_EQ(3, engine.GetRecogResult(7, buf, 32));
    EXPECT_EQ(0, engine.GetFieldName(1, buf, 32)); // names are given also for fields not output
    EXPECT_EQ(std::wstring(L"Number"), buf);
    EXPECT_EQ(91, engine.GetFieldConf(0));
    EXPECT_EQ(1, engine.GetFieldAttribute(0));
    int l = 0, t = 0, r = 0, b = 0;
    EXPECT_EQ(0, engine.GetRecogFieldPos(0, l, t, r, b)); // no units: the rectangle unchanged
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ((std::vector<int>{10, 20, 110, 40}), (std::vector<int>{l, t, r, b}));
}

TEST_F(ProcessResults, RectanglesGoBackThroughTheUnitsLastToFirst)
{
    // Two units: the first shifted points by (+100, 0), the second doubled them, so (x, y) became
    // (2 (x + 100), 2 y). The way back halves first and then shifts.
    class Shift : public CProcessUnit<Shift>
    {
    public:
        Shift(int dx, int scale) : m_dx(dx), m_scale(scale) {}
        int Read(CMarkup&) override { return 0; }
        int Save(CMarkup&) override { return 1; }
        int Process(CRawImage&) override { return 0; }
        int ProcessImageALL(std::vector<CRawImagePlus>&, int) override { return 0; }
        int InverseMappingPoint(std::vector<CRawImagePlus>&, tagPOINT& p) override
        {
            // Divides before subtracting, as the inverse of "shift, then scale" within one unit.
            // With the two units below, x = 220 becomes 220 / 2 - 0 = 110 in the second and 110 /
            // 1 - 100 = 10 in the first.
            p.x = p.x / m_scale - m_dx;
            p.y = p.y / m_scale;
            return 1;
        }
        int m_dx, m_scale;
    };
    tagRECT back{};
    engine.InverseMappingRect(tagRECT{3, 4, 30, 40}, back); // no units: unchanged
    EXPECT_EQ(3, back.left);
    EXPECT_EQ(40, back.bottom);
    // Resizing creates the two slots and the next lines give each its unit. The position in the
    // list is the forward order, so the shift must stay at index 0 and the doubling at index 1.
    engine.TemplateUnits().resize(2);
    engine.TemplateUnits()[0].m_pProcess = std::make_unique<Shift>(100, 1);
    engine.TemplateUnits()[1].m_pProcess = std::make_unique<Shift>(0, 2);
    // (10, 20) became (220, 40): the walk from the last unit gives (10, 20) back, list order would give (60, 20).
    engine.InverseMappingRect(tagRECT{220, 40, 240, 80}, back);
    // The right-bottom corner takes the same way: (240, 80) is halved to (120, 40) and then
    // shifted to (20, 40).
    EXPECT_EQ((std::vector<int>{10, 20, 20, 40}), (std::vector<int>{back.left, back.top, back.right, back.bottom}));
    auto& fields = engine.CurrentTemplate().vecOutPutResult;
    fields = {Field(0, L"Name", L"X", 91, {220, 40, 240, 80})};
    int l = 0, t = 0, r = 0, b = 0;
    // The field getter has to apply the same inverse mapping as InverseMappingRect: the stored
    // rectangle is in processed coordinates, the returned one in those of the loaded image.
    EXPECT_EQ(0, engine.GetRecogFieldPos(0, l, t, r, b));
    EXPECT_EQ(10, l);
    EXPECT_EQ(40, b);
}

TEST_F(ProcessResults, PortraitBufferAndFile)
{
    int l = 0, t = 0, r = 0, b = 0;
    // This getter answers 0 without a portrait and 1 with one, while the buffer getter and the
    // saver use 0 for success.
    EXPECT_EQ(0, engine.GetHeadImagePos(l, t, r, b));
    EXPECT_EQ(2, engine.SaveHeadImage((out / "head.jpg").wstring().c_str())); // no recognition, no portrait
    CRawImage portrait = Colour(30, 40);
    engine.SetHeadImage(portrait);
    // The line length is taken from the portrait itself, because image rows may be padded and 30 *
    // 3 bytes need not be the distance between two rows.
    int w = 29, h = 40, bits = 24, line = portrait.m_nLineLength;
    // The portrait's first byte is 0, so the filler 0xAB would visibly change if the refused call
    // below copied anything.
    std::vector<unsigned char> buf(static_cast<size_t>(40 * line), 0xAB);
    EXPECT_EQ(2, engine.GetHeadImageData(buf.data(), w, h, bits, line)); // a width one below: nothing written
    EXPECT_EQ(0xAB, buf[0]);
    EXPECT_EQ(29, w);
    w = 100;
    // Width goes in as the room available and comes out as the real size: 100 becomes 30 here,
    // while the refused call left 29 as it was.
    EXPECT_EQ(0, engine.GetHeadImageData(buf.data(), w, h, bits, line));
    EXPECT_EQ(30, w);
    // Checks a byte of the last row, which is right only if rows are written one line length apart
    // and in the order Row() counts them.
    EXPECT_EQ(portrait.Row(39)[5], buf[static_cast<size_t>(39 * line + 5)]);
    EXPECT_EQ(2, engine.GetHeadImageData(nullptr, w, h, bits, line));
    EXPECT_EQ(1, engine.GetHeadImagePos(l, t, r, b));
    EXPECT_EQ(0, engine.SaveHeadImage((out / "head.png").wstring().c_str()));
    EXPECT_EQ(std::string("\x89P"), Magic(out / "head.png"));
    CRawImage back;
    ASSERT_EQ(0, back.Load((out / "head.png").wstring().c_str()));
    EXPECT_EQ(30, back.m_nWidth);
    // A portrait is set at this point, so the failure comes from writing into a directory that
    // doesn't exist; the saver doesn't create it.
    EXPECT_EQ(CProcess::kSaveFailed, engine.SaveHeadImage((out / "missing" / "head.jpg").wstring().c_str()));
}

TEST_F(ProcessResults, SaversWriteTheirImagesUnderTheLightNames)
{
    // With no recognition image set both savers answer 1, which is a different case from a write
    // that fails.
    EXPECT_EQ(1, engine.SaveRecogImage((out / "none.jpg").wstring().c_str()));
    EXPECT_EQ(1, engine.SaveRecogGrayImage((out / "none.jpg").wstring().c_str()));
    engine.SetRecogImagePlus({Light(1, Colour(40, 30)), Light(2, Colour(40, 30)), Light(4, Colour(40, 30))});
    // The dot in the directory name is deliberate: a search for the last dot of the whole path
    // would put the infix into "v1.2" when the file name has no extension.
    const fs::path recog = out / "v1.2" / "recog.jpg";
    fs::create_directories(recog.parent_path());
    EXPECT_EQ(0, engine.SaveRecogImage(recog.wstring().c_str()));
    EXPECT_EQ(std::string("\xFF\xD8"), Magic(recog));
    EXPECT_EQ(std::string("\xFF\xD8"), Magic(out / "v1.2" / "recogIR.jpg"));
    EXPECT_EQ(std::string("\xFF\xD8"), Magic(out / "v1.2" / "recogUV.jpg"));
    // A name without an extension gets the infix at its end, not in the directory's dot.
    const fs::path bare = out / "v1.2" / "bare";
    EXPECT_EQ(0, engine.SaveRecogGrayImage(bare.wstring().c_str()));
    CRawImage grey;
    // The colour image for light 2 is read back from "bareIR", which shows both the infix at the
    // end and the conversion to 8 bits per pixel.
    ASSERT_EQ(0, grey.Load((out / "v1.2" / "bareIR").wstring().c_str()));
    EXPECT_EQ(8, grey.m_nBitCount);
    EXPECT_EQ(CProcess::kSaveFailed, engine.SaveRecogImage((out / "missing" / "r.jpg").wstring().c_str()));
    // With one image the path is used unchanged, whatever its light.
    engine.SetRecogImagePlus({Light(2, Colour(40, 30))});
    const fs::path single = out / "single.jpg";
    EXPECT_EQ(0, engine.SaveRecogImage(single.wstring().c_str()));
    EXPECT_TRUE(fs::exists(single));
    EXPECT_FALSE(fs::exists(out / "singleIR.jpg"));
}

TEST_F(ProcessResults, LoadedImagesAreWrittenAsLoadedAndStayInColour)
{
    const fs::path sample = out / "loaded.png";
    CRawImage colour = Colour(64, 48);
    // Save answers 1 on success but Load answers 0, so the two assertions expect different values.
    ASSERT_EQ(1, colour.Save(sample.wstring().c_str(), 2));
    EXPECT_EQ(0, engine.SaveImage((out / "device.jpg").wstring().c_str())); // nothing loaded: the null device
    ASSERT_EQ(0, engine.LoadImageToMemory(sample.wstring().c_str(), 1));
    const fs::path saved = out / "saved.png";
    EXPECT_EQ(0, engine.SaveImage(saved.wstring().c_str()));
    CRawImage back;
    ASSERT_EQ(0, back.Load(saved.wstring().c_str()));
    EXPECT_EQ(64, back.m_nWidth); // the loaded image, not an empty crop of an unset region
    EXPECT_EQ(24, back.m_nBitCount);
    EXPECT_EQ(0, engine.SaveGrayImage((out / "grey.png").wstring().c_str()));
    ASSERT_EQ(0, back.Load((out / "grey.png").wstring().c_str()));
    EXPECT_EQ(8, back.m_nBitCount);
    EXPECT_EQ(24, engine.Images()[0].srcImage.m_nBitCount); // the request's image stays in colour
    // Light 1 is the one loaded above, so this succeeds; asking for light 4 further down gives 1
    // because no such image was loaded.
    EXPECT_EQ(0, engine.SaveImage(1, 1, (out / "light.jpg").wstring().c_str()));
    EXPECT_EQ(1, engine.SaveImage(1, 2, (out / "light.jpg").wstring().c_str())); // no grey image loaded
    EXPECT_EQ(1, engine.SaveImage(4, 1, (out / "light.jpg").wstring().c_str()));
    EXPECT_EQ(CProcess::kSaveFailed, engine.SaveImage((out / "missing" / "s.jpg").wstring().c_str()));
}

TEST(ProcessResultNames, InfixBeforeTheExtensionOfTheFileName)
{
    // An infix is expected only for lights 2 and 4 and only when several images are saved. The
    // remaining rows cover a dot in a directory name, a name without extension or directory, and
    // backslashes as separators.
    struct Case
    {
        const wchar_t* path;
        int light;
        bool several;
        const wchar_t* expected;
    } cases[] = {{L"/a/b.jpg", 2, true, L"/a/bIR.jpg"},
                 {L"/a/b.jpg", 4, true, L"/a/bUV.jpg"},
                 {L"/a/b.jpg", 1, true, L"/a/b.jpg"},
                 {L"/a/b.jpg", 2, false, L"/a/b.jpg"},
                 {L"/a.d/b", 2, true, L"/a.d/bIR"},
                 {L"x", 4, true, L"xUV"},
                 {L"c:\\d.e\\f.jpeg", 2, true, L"c:\\d.e\\fIR.jpeg"}};
    for (const auto& c : cases)
        EXPECT_EQ(CStdStringW(c.expected), CProcess::LightFileName(c.path, c.light, c.several)) << c.path;
}
