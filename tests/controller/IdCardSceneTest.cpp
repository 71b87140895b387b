// Coloured identity cards photographed in scenes (desk, table, cloth, hand; perspective, turn, shadow, blur, JPEG)
// through the recognition driver: the templates' still-photo mode finds the card in the photo and rectifies it
// before the fields are read from their labels.
#include "IdCardScene.h"
#include "IdCardFixtures.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using idcardtest::EngineDir;

// The templates' auto-processing mode for a still photo of the card in a scene.
constexpr int kStillPhotoMode = 3;

std::wstring Field(CProcess& engine, int index)
{
    wchar_t buf[256] = {};
    return engine.GetRecogResult(index, buf, 256) == 0 ? std::wstring(buf) : std::wstring();
}

// Writes the photo, loads it and reads it as mainId, through the still-photo mode when asked: RecogIDCard's
// answer, or -1000 when the photo is not written or loaded.
int ReadPhoto(CProcess& engine, const std::vector<uint8_t>& jpeg, int mainId, bool stillMode, const fs::path& file)
{
    {
        std::ofstream out(file, std::ios::binary);
        if (!out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size())))
            return -1000;
    }
    int sub[] = {0};
    engine.SetParameter(stillMode ? kStillPhotoMode : -1, stillMode ? mainId : 0);
    if (engine.SetIDCardID(mainId, sub, 1) != 0 || engine.LoadImageToMemory(file.wstring().c_str(), 1) != 0)
        return -1000;
    return engine.RecogIDCard();
}

struct SceneReads
{
    int fronts = 0, sexes = 0, nations = 0, numbers = 0;
    int backs = 0, authorities = 0, periods = 0;
};

// Cards drawn and photographed from seed under a view, read front and back.
SceneReads ReadScenes(CProcess& engine, unsigned seed, int cards, const idcardgen::SceneView& view, bool stillMode)
{
    idcardgen::CardRenderer texts(EngineDir());
    idcardgen::SceneCardRenderer scene;
    SceneReads r;
    if (!texts.ok() || !scene.ok())
        return r;
    std::mt19937 rng(seed);
    const fs::path dir = idcardtest::Scratch("idcard", "scene");
    for (int n = 0; n < cards; ++n) {
        const idcardgen::CardText card = texts.Draw(rng);
        const std::vector<uint8_t> front = idcardgen::PhotographInScene(scene.Front(card, rng), rng, nullptr, view);
        if (ReadPhoto(engine, front, 2, stillMode, dir / "front.jpg") == 2) {
            ++r.fronts;
            r.sexes += Field(engine, 1) == card.sex ? 1 : 0;
            r.nations += Field(engine, 2) == card.nation ? 1 : 0;
            r.numbers += Field(engine, 5) == card.number ? 1 : 0;
        }
        const std::vector<uint8_t> back = idcardgen::PhotographInScene(scene.Back(card, rng), rng, nullptr, view);
        if (ReadPhoto(engine, back, 3, stillMode, dir / "back.jpg") == 3) {
            ++r.backs;
            r.authorities += Field(engine, 0) == card.authority ? 1 : 0;
            r.periods += Field(engine, 1) == card.validity ? 1 : 0;
        }
    }
    return r;
}

} // namespace

// Per view, eight cards (each in a scene of its own, in faces drawn per card): every photo is read as its side, half
// the sexes and nations and a quarter of the authorities at least; over the views, some numbers and validity periods
// are read exactly.
TEST(IdCardScene, CardsInScenesAreRead)
{
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    ASSERT_TRUE(idcardgen::SceneCardRenderer().ok()) << "the scene card's faces are missing";
    const struct
    {
        const char* what;
        unsigned seed;
        idcardgen::SceneView view;
    } cases[] = {
        {"nearly level", 4501, {3.0, 2.0}},
        {"perspective to 20 degrees", 4502, {20.0, 2.0}},
        {"turned by up to 10 degrees", 4503, {5.0, 10.0}},
    };
    const int cards = 8;
    int numbers = 0, periods = 0;
    for (const auto& c : cases) {
        const SceneReads r = ReadScenes(engine, c.seed, cards, c.view, true);
        EXPECT_EQ(cards, r.fronts) << c.what;
        EXPECT_EQ(cards, r.backs) << c.what;
        EXPECT_GE(r.sexes, cards / 2) << c.what;
        EXPECT_GE(r.nations, cards / 2) << c.what;
        EXPECT_GE(r.authorities, cards / 4) << c.what;
        numbers += r.numbers;
        periods += r.periods;
    }
    EXPECT_GE(numbers, 2);
    EXPECT_GE(periods, 4);
}

// Without the still-photo mode the scene stays around the card and the fields' places miss their text: the mode is
// what cuts the card out.
TEST(IdCardScene, StillPhotoModeCutsTheCardOut)
{
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    const idcardgen::SceneView view;
    const SceneReads plain = ReadScenes(engine, 4511, 6, view, false);
    const SceneReads still = ReadScenes(engine, 4511, 6, view, true);
    EXPECT_GT(still.sexes + still.nations + still.numbers, plain.sexes + plain.nations + plain.numbers + 6);
    EXPECT_GT(still.authorities + still.periods, plain.authorities + plain.periods);
}

// An address wraps before the portrait onto a line that may hold one to three characters ("号", "2号", "路8号"):
// that line is read into the address, which then ends with its 号, and the name beside the portrait is read whole.
// Each address is printed on a few cards (faces, scenes and views drawn per card); two in three addresses read keep
// their last line.
TEST(IdCardScene, WrappedAddressKeepsItsLastLine)
{
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    idcardgen::CardRenderer texts(EngineDir());
    idcardgen::SceneCardRenderer scene;
    ASSERT_TRUE(texts.ok() && scene.ok()) << "the scene card's faces are missing";
    const wchar_t* const addresses[] = {L"北京市东城区和平路12号", L"江苏省南京市玄武区中山路8号",
                                        L"河南省郑州市金水区人民路3号"};
    const idcardgen::SceneView view{8.0, 4.0};
    std::mt19937 rng(4621);
    const fs::path dir = idcardtest::Scratch("idcard", "wrapped");
    const int cards = 5;
    int names = 0, kept = 0;
    for (const wchar_t* address : addresses)
        for (int n = 0; n < cards; ++n) {
            idcardgen::CardText card = texts.Draw(rng);
            card.address = address;
            const std::vector<uint8_t> front = idcardgen::PhotographInScene(scene.Front(card, rng), rng, nullptr, view);
            ASSERT_EQ(2, ReadPhoto(engine, front, 2, true, dir / "front.jpg"));
            const std::wstring read = Field(engine, 4);
            kept += !read.empty() && read.back() == L'号' ? 1 : 0;
            names += Field(engine, 0) == card.name ? 1 : 0;
        }
    const int total = cards * static_cast<int>(std::size(addresses));
    EXPECT_GE(3 * kept, 2 * total) << kept << " of " << total;
    EXPECT_GT(2 * names, total) << names << " of " << total;
}

// The address wraps before the portrait, whose neck and shoulders stand beside its lines: the portrait's dark parts
// are never read as characters after a line's end. Long addresses, whose first two lines run up to the portrait, on
// cards of every face and scene: at most one reading in ten holds more characters than were printed, and most are
// read exactly.
TEST(IdCardScene, AddressBesideThePortraitIsReadAlone)
{
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    idcardgen::CardRenderer texts(EngineDir());
    idcardgen::SceneCardRenderer scene;
    ASSERT_TRUE(texts.ok() && scene.ok()) << "the scene card's faces are missing";
    const wchar_t* const addresses[] = {L"湖北省武汉市汉南区建设街84号", L"内蒙古自治区赤峰市巴林左旗建设街32号",
                                        L"江苏省南京市玄武区中山路118号", L"四川省成都市武侯区人民路56号"};
    const idcardgen::SceneView view{5.0, 3.0};
    std::mt19937 rng(4631);
    const fs::path dir = idcardtest::Scratch("idcard", "portrait");
    const int cards = 5;
    int longer = 0, exact = 0;
    for (const wchar_t* address : addresses)
        for (int n = 0; n < cards; ++n) {
            idcardgen::CardText card = texts.Draw(rng);
            card.address = address;
            const std::vector<uint8_t> front = idcardgen::PhotographInScene(scene.Front(card, rng), rng, nullptr, view);
            ASSERT_EQ(2, ReadPhoto(engine, front, 2, true, dir / "front.jpg"));
            const std::wstring read = Field(engine, 4);
            longer += read.size() > card.address.size() ? 1 : 0;
            exact += read == card.address ? 1 : 0;
        }
    const int total = cards * static_cast<int>(std::size(addresses));
    EXPECT_LE(10 * longer, total) << longer << " of " << total;
    EXPECT_GT(2 * exact, total) << exact << " of " << total;
}
