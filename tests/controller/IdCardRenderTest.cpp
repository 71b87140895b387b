// Specimen identity cards through the recognition driver: a drawn front and back, photographed, are read by the
// templates 2 and 3 of the build's engine directory.
#include "IdCardGen.h"
#include "TestData.h"
#include "controller/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string EngineDir()
{
    return (fs::path(IDCARD_BINARY_DIR) / "engine").string() + "/";
}

fs::path Scratch(const std::string& name)
{
    fs::path dir = fs::path(testdata::ScratchDir()) / "idcard" / name;
    fs::create_directories(dir);
    return dir;
}

// Loads a page into the engine and recognises it as mainId; the answer of RecogIDCard.
int Recognise(CProcess& engine, const dictgen::GreyImage& page, int mainId, const fs::path& file)
{
    if (!docpages::SavePng(page, file.string()))
        return -1000;
    int sub[] = {0};
    if (engine.SetIDCardID(mainId, sub, 1) != 0 || engine.LoadImageToMemory(file.wstring().c_str(), 1) != 0)
        return -1001;
    return engine.RecogIDCard();
}

std::wstring Field(CProcess& engine, int index)
{
    wchar_t buf[256] = {};
    return engine.GetRecogResult(index, buf, 256) == 0 ? std::wstring(buf) : std::wstring(L"<none>");
}

} // namespace

TEST(IdCardRender, CheckCharacterOfTheNumber)
{
    // Published specimen numbers and their check characters.
    EXPECT_EQ(L'X', idcardgen::CheckCharacter(L"11010519491231002"));
    EXPECT_EQ(L'1', idcardgen::CheckCharacter(L"44052418800101001"));
}

TEST(IdCardRender, FrontAndBackAreRead)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok()) << "font or ProvName.txt missing";
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    std::mt19937 rng(21);
    const fs::path dir = Scratch("read");
    for (int n = 0; n < 3; ++n) {
        const idcardgen::CardText card = renderer.Draw(rng);
        ASSERT_EQ(2, Recognise(engine, idcardgen::Shoot(renderer.Front(card), true, rng), 2, dir / "front.png"));
        const std::vector<std::wstring> front = {card.name, card.sex, card.nation, card.birth, card.address,
                                                 card.number};
        for (size_t i = 0; i < front.size(); ++i)
            EXPECT_EQ(front[i], Field(engine, static_cast<int>(i))) << n << " field " << i;
        ASSERT_EQ(3, Recognise(engine, idcardgen::Shoot(renderer.Back(card), true, rng), 3, dir / "back.png"));
        EXPECT_EQ(card.authority, Field(engine, 0)) << n;
        EXPECT_EQ(card.validity, Field(engine, 1)) << n;
    }
}
