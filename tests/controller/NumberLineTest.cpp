// The identity-number line recogniser: the number line of a card found in a photograph and read with the
// engine's template 1102, on photographed number lines and on photographed card fronts.
#include "RenderTypes.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string EngineDir()
{
    return (fs::path(IDCARD_BINARY_DIR) / "engine").string() + "/";
}

// The answer of RecogIDNumber on a photo, and the number it gives.
int ReadNumber(CProcess& engine, const dictgen::GreyImage& photo, std::wstring& number)
{
    const fs::path dir = fs::path(testdata::ScratchDir()) / "numberline";
    fs::create_directories(dir);
    const fs::path file = dir / "photo.png";
    number.clear();
    if (!docpages::SavePng(photo, file.string()) || engine.LoadImageToMemory(file.wstring().c_str(), 1) != 0)
        return -1000;
    const int read = engine.RecogIDNumber();
    wchar_t buf[64] = {};
    if (read > 0 && engine.GetRecogResult(0, buf, 64) == 0)
        number = buf;
    return read;
}

} // namespace

// A number line photographed alone, and the whole front of a card, each with the measure's shifts, tilts, light,
// blur, noise and JPEG: the recogniser answers 1102 with the card's number.
TEST(NumberLine, RecogIDNumberReadsTheNumber)
{
    idcardrender::Renderers renderers(EngineDir());
    ASSERT_TRUE(renderers.ok()) << "font, ProvName.txt or SidIssueAuthority.txt missing";
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    std::mt19937 rng(5107);
    for (bool front : {false, true}) {
        for (int n = 0; n < 4; ++n) {
            const idcardgen::CardText card = renderers.Card().Draw(rng);
            const dictgen::GreyImage page = front ? renderers.Card().Front(card) : renderers.NumberLine(card.number);
            std::wstring number;
            EXPECT_EQ(1102, ReadNumber(engine, idcardgen::Shoot(page, false, rng), number))
                << (front ? "front " : "line ") << n;
            EXPECT_EQ(card.number, number) << (front ? "front " : "line ") << n;
        }
    }
}
