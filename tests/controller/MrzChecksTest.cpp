// The zone recognisers judge a read by its check digits: a zone drawn in OCR-B whose digits hold is answered with
// the template's id, one whose digits fail as not credible with its fields still readable, and either way the
// loaded page is whole again for the next route. The whole-zone check itself over each format's digits.
#include "DocPages.h"
#include "GlyphRender.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "base/ResultCodes.h"
#include "controller/Process.h"
#include "postprocess/MRZ.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A pale page 1000 pixels wide with the zone's lines drawn across most of its width near the bottom, a line pitch
// apart of 4.23 mm for a character's 2.54 mm, as the zone is printed.
dictgen::GreyImage ZonePage(dictgen::GlyphRenderer& ocrb, const std::vector<std::string>& lines)
{
    const double width = 920, pitch = 4.23 / 2.54 * width / static_cast<double>(lines.front().size());
    dictgen::GreyImage page;
    page.width = 1000;
    page.height = static_cast<int>(pitch * static_cast<double>(lines.size())) + 200;
    page.pixels.assign(static_cast<size_t>(page.width) * page.height, docpages::kPaper);
    const double top = page.height - 40 - pitch * static_cast<double>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        docpages::PageRenderer::DrawText(page, ocrb, lines[i], 40, top + pitch * static_cast<double>(i), width, true);
    return page;
}

std::vector<std::wstring> Wide(const std::vector<std::string>& lines)
{
    std::vector<std::wstring> out;
    for (const std::string& l : lines)
        out.emplace_back(l.begin(), l.end());
    return out;
}

} // namespace

TEST(MrzChecks, ZoneCheckOfEachFormat)
{
    using namespace idcard;
    const std::string td3a = "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
    const std::string td3b = "L898902C36UTO7408122F1204159ZE184226B<<<<<10";
    const std::string td2a = "I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<";
    const std::string td2b = "D231458907UTO7408122F1204159<<<<<<<6";
    const std::string td1a = "I<UTOD231458907<<<<<<<<<<<<<<<", td1b = "7408122F1204159UTO<<<<<<<<<<<6",
                      td1c = "ERIKSSON<<ANNA<MARIA<<<<<<<<<<";
    const struct
    {
        const char* what;
        std::vector<std::string> lines;
        int answer;
    } cases[] = {
        {"passport", {td3a, td3b}, kOk},
        {"passport, document number digit",
         {td3a, "L898902C37UTO7408122F1204159ZE184226B<<<<<10"},
         kMrzDocumentNumberDigit},
        {"passport, expiry digit", {td3a, "L898902C36UTO7408122F1204158ZE184226B<<<<<10"}, kMrzExpiryDateDigit},
        {"passport, composite digit", {td3a, "L898902C36UTO7408122F1204159ZE184226B<<<<<11"}, kMrzCompositeDigit},
        {"passport without a personal number, a filler for its digit",
         {td3a, "L898902C36UTO7408122F1204159<<<<<<<<<<<<<<<8"},
         kOk},
        {"visa of two lines of 44, optional data unchecked",
         {"VIUSATRAVELER<<HAPPYPERSON<<<<<<<<<<<<<<<<<<", "555123ABC6GBR6502056F0412236IFLND00AMS803085"},
         kOk},
        {"card of two lines of 36", {td2a, td2b}, kOk},
        {"card of two lines of 36, composite digit",
         {td2a, "D231458907UTO7408122F1204159<<<<<<<5"},
         kMrzCompositeDigit},
        {"visa of two lines of 36 has no composite",
         {"V<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<", "L8988901C4XXX4009078F9612109<<<<<<<<"},
         kOk},
        {"card of three lines", {td1a, td1b, td1c}, kOk},
        // The composite covers the optional data of line 1, which no other digit does.
        {"card of three lines, optional data misread",
         {"I<UTOD231458907<<<<<<<<<B<<<<<", td1b, td1c},
         kMrzCompositeDigit},
        {"card of three lines, birth digit", {td1a, "7408123F1204159UTO<<<<<<<<<<<6", td1c}, kMrzBirthDateDigit},
        {"card of three lines with a long document number",
         {"I<UTOD23145890<7349<<<<<<<<<<<", "3407127M9507122UTO<<<<<<<<<<<2", "STEVENSON<<PETER<JOHN<<<<<<<<<"},
         kOk},
        {"a line missing", {td1a, td1b}, kMrzNotALine},
        {"lines of unequal length", {td3a, td2b}, kMrzNotALine},
        {"no lines", {}, kMrzNotALine},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMRZ::CheckZone(Wide(c.lines)), c.answer) << c.what;
}

TEST(MrzChecks, ZoneWhoseDigitsFailIsNotCredibleAndReadable)
{
    dictgen::GlyphRenderer ocrb(dictgen::OcrBFont());
    if (!ocrb.ok())
        GTEST_SKIP() << "the OCR-B font is not installed";
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, ((fs::path(IDCARD_BINARY_DIR) / "engine").wstring() + L"/").c_str()));
    const struct
    {
        const char* what;
        std::vector<std::string> lines;
        int (CProcess::*recognise)();
        int answer;
    } cases[] = {
        {"card of two lines of 36",
         {"I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<", "D231458907UTO7408122F1204159<<<<<<<6"},
         &CProcess::RecogTwoLines36MRZ,
         1036},
        {"card of two lines of 36 printed with a wrong composite digit",
         {"I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<", "D231458907UTO7408122F1204159<<<<<<<5"},
         &CProcess::RecogTwoLines36MRZ,
         idcard::kRecogNotCredible},
        {"passport",
         {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<10"},
         &CProcess::RecogMRZEx,
         1034},
        // No repair mends the document number's digit, and the composite is not reached.
        {"passport printed with a wrong document number digit",
         {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C37UTO7408122F1204159ZE184226B<<<<<10"},
         &CProcess::RecogMRZEx,
         idcard::kRecogNotCredible},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const dictgen::GreyImage page = ZonePage(ocrb, c.lines);
        engine.ResetImageData();
        ASSERT_EQ(0, engine.LoadImageData(const_cast<uint8_t*>(page.pixels.data()), page.width, page.height, 8, 1, 300,
                                          300, 0));
        EXPECT_EQ((engine.*c.recognise)(), c.answer);
        // The fields of the read stay readable, the failing digit as it is printed.
        for (size_t i = 0; i < c.lines.size(); ++i) {
            wchar_t buf[128] = {};
            EXPECT_EQ(0, engine.GetRecogResult(static_cast<int>(i), buf, 128)) << "line " << i + 1;
            EXPECT_EQ(c.lines[i], CCommanfuncIDCard::ws2s(buf)) << "line " << i + 1;
        }
        // The page is whole again: the next route starts from what was loaded.
        ASSERT_EQ(1u, engine.Images().size());
        EXPECT_EQ(page.width, engine.Images()[0].srcImage.m_nWidth);
        EXPECT_EQ(page.height, engine.Images()[0].srcImage.m_nHeight);
    }
}
