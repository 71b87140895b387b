// SVM classification of the controller: the "CloudClassify" table with and without its models, the half-turn
// decision of the Thai identity card, and the classification among the passport and the identity card's sides.
#include "IdCardFixtures.h"
#include "IdCardGen.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include "ProcessFixture.h"
#include "SvmTrain.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A bright card with text rows on a dark desk, whole or pushed off the left side.
CRawImage Card(bool whole, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> jitter(-8, 8);
    CRawImage image;
    image.Init(300, 200, 8, 300);
    for (int y = 0; y < 200; ++y)
        std::fill(image.Row(y), image.Row(y) + 300, static_cast<unsigned char>(35));
    const int left = whole ? 30 + jitter(rng) : -80, top = 25 + jitter(rng);
    for (int y = top; y < top + 150; ++y)
        for (int x = std::max(0, left); x < std::min(300, left + 240); ++x)
            image.Row(y)[x] = static_cast<unsigned char>((y - top) % 20 < 7 && (x - left) % 12 < 8 ? 80 : 210);
    return image;
}

// Trains the whole-or-cut model (1 whole, 0 cut) into dir under stem.
void WriteModel(const fs::path& dir, const std::string& stem)
{
    fs::create_directories(dir);
    libIDCardQuelby::CFeatureExtract extract;
    std::vector<svmmodel::Features> samples;
    std::vector<int> labels;
    for (unsigned s = 0; s < 24; ++s) {
        CRawImage card = Card(s % 2 == 0, s);
        svmmodel::Features f(libIDCardQuelby::kSvmFeatures);
        ASSERT_EQ(extract.extract_feat(card.Rows(), card.m_nWidth, card.m_nHeight, f.data()), 0);
        samples.push_back(f);
        labels.push_back(s % 2 == 0 ? 1 : 0);
    }
    ASSERT_TRUE(
        svmmodel::Train(samples, labels, (dir / (stem + ".model")).string(), (dir / (stem + "normal.txt")).string()));
}

fs::path EngineDir(const std::string& name)
{
    const fs::path dir = fs::path(testdata::ScratchDir()) / "svm" / name;
    fs::remove_all(dir);
    processfixture::WriteEngineDirectory(dir);
    return dir;
}

std::wstring Wide(const fs::path& p)
{
    return CCommanfuncIDCard::s2ws(p.string() + "/");
}

std::vector<CID> Request(int mainId)
{
    return {CID(mainId, nullptr, 0)};
}

} // namespace

TEST(ProcessClassify, CloudClassifyTableWithAndWithoutModels)
{
    const fs::path dir = EngineDir("cloud");
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(dir).c_str()), 0);
    CRawImage whole = Card(true, 900), cut = Card(false, 901);
    EXPECT_EQ(engine.classifyCurrImagebysvm({}, whole), 1);
    EXPECT_EQ(engine.classifyCurrImagebysvm(Request(99), whole), 0);
    const int mainBefore = engine.ClassifiedMainId(), subBefore = engine.GetSubID();
    // No model: 0 and nothing changed, so the driver takes the first request.
    EXPECT_EQ(engine.classifyCurrImagebysvm(Request(3), whole), 0);
    EXPECT_EQ(engine.ClassifiedMainId(), mainBefore);
    EXPECT_EQ(engine.GetSubID(), subBefore);

    WriteModel(dir / "CloudClassify", "2_3");
    WriteModel(dir / "CloudClassify", "5_28");
    WriteModel(dir / "CloudClassify", "14");
    struct
    {
        int request;
        bool whole;
        int mainId, subId;
    } cases[] = {{3, true, 2, 1},   {2, false, 3, 1},   {28, true, 5, 1},
                 {5, false, 28, 0}, {14, false, 14, 0}, {14, true, 14, 1}};
    for (const auto& c : cases) {
        CRawImage image = c.whole ? whole : cut;
        EXPECT_EQ(engine.classifyCurrImagebysvm(Request(c.request), image), 1) << c.request;
        EXPECT_EQ(engine.ClassifiedMainId(), c.mainId) << c.request;
        EXPECT_EQ(engine.GetSubID(), c.subId) << c.request;
    }
}

TEST(ProcessClassify, ThaiCardTurnsByItsOrientationModel)
{
    const fs::path dir = EngineDir("thai");
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(dir).c_str()), 0);
    CRawImagePlus plus;
    plus.srcImage = Card(true, 5);
    const CRawImage original = plus.srcImage;
    // Without the model nothing turns; the empty processed image becomes a copy of the source.
    EXPECT_FALSE(engine.TurnUprightByOrientationModel(Request(2011), 1, plus));
    EXPECT_FALSE(engine.ImageTurned());
    ASSERT_FALSE(plus.dstImage.IsEmpty());

    WriteModel(dir, "ThaiIDDirect");
    EXPECT_FALSE(engine.TurnUprightByOrientationModel(Request(2011), 0, plus));
    EXPECT_FALSE(engine.TurnUprightByOrientationModel(Request(2), 1, plus));
    // The stricter recognition turns without marking the images turned.
    CRawImagePlus unmarked;
    unmarked.srcImage = original;
    EXPECT_TRUE(engine.TurnUprightByOrientationModel(Request(2011), 1, unmarked, false));
    EXPECT_FALSE(engine.ImageTurned());
    EXPECT_TRUE(engine.TurnUprightByOrientationModel(Request(2011), 1, plus));
    EXPECT_TRUE(engine.ImageTurned());
    const int w = original.m_nWidth, h = original.m_nHeight;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            wrong += plus.srcImage.Row(y)[x] != original.Row(h - 1 - y)[w - 1 - x];
            wrong += plus.dstImage.Row(y)[x] != original.Row(h - 1 - y)[w - 1 - x];
        }
    EXPECT_EQ(wrong, 0);

    CRawImagePlus cutCard;
    cutCard.srcImage = Card(false, 6);
    EXPECT_FALSE(engine.TurnUprightByOrientationModel(Request(2011), 1, cutCard));
}

namespace {

fs::path BuildEngine()
{
    return fs::path(IDCARD_BINARY_DIR) / "engine";
}

// The main id each classification route answers for a photo with the passport and both sides of the identity card
// requested: a recognition's classification, ClassifyIDCard in mode 2 and GetClassifyResult.
std::vector<int> Classified(CProcess& engine, const fs::path& photo)
{
    return idcardtest::Classified(engine, {2, 3, 13}, photo);
}

} // namespace

// A photographed passport is the passport by its zone, whatever its pixel size; a photographed card front or back
// is that side, by the card-side model. The three routes agree.
TEST(ProcessClassify, PassportsAndTheCardsSidesAmongSeveralRequests)
{
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(BuildEngine()).c_str()), 0);
    int seen = 0;
    for (const char* name : idcardtest::kSharedPassports) {
        const std::string path = testdata::Document(name);
        if (path.empty())
            continue;
        ++seen;
        EXPECT_EQ(Classified(engine, path), (std::vector<int>{13, 13, 13})) << name;
    }

    idcardgen::CardRenderer renderer(BuildEngine().string() + "/");
    ASSERT_TRUE(renderer.ok());
    const fs::path dir = fs::path(testdata::ScratchDir()) / "svm" / "sides";
    fs::create_directories(dir);
    std::mt19937 rng(6211); // the card-side model is trained on seed 23
    for (int n = 0; n < 3; ++n) {
        const idcardgen::CardText card = renderer.Draw(rng);
        const fs::path front = dir / "front.png", back = dir / "back.png";
        ASSERT_TRUE(docpages::SavePng(idcardgen::Shoot(renderer.Front(card), false, rng), front.string()));
        ASSERT_TRUE(docpages::SavePng(idcardgen::Shoot(renderer.Back(card), false, rng), back.string()));
        EXPECT_EQ(Classified(engine, front), (std::vector<int>{2, 2, 2})) << n;
        EXPECT_EQ(Classified(engine, back), (std::vector<int>{3, 3, 3})) << n;
    }
    if (seen == 0)
        GTEST_SKIP() << "shared photos not present: only the rendered cards were classified";
}

// Reading the zone to classify leaves nothing behind: a front classified among the passport and the back reads
// the same fields as the front requested alone.
TEST(ProcessClassify, ClassificationByTheZoneLeavesTheRecognitionAsItWas)
{
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(BuildEngine()).c_str()), 0);
    idcardgen::CardRenderer renderer(BuildEngine().string() + "/");
    ASSERT_TRUE(renderer.ok());
    const fs::path photo = fs::path(testdata::ScratchDir()) / "svm" / "alone.png";
    fs::create_directories(photo.parent_path());
    std::mt19937 rng(6212);
    const idcardgen::CardText card = renderer.Draw(rng);
    ASSERT_TRUE(docpages::SavePng(idcardgen::Shoot(renderer.Front(card), false, rng), photo.string()));
    const auto fields = [&engine] {
        std::vector<std::wstring> texts;
        for (int i = 0; i < 6; ++i) {
            wchar_t buf[256] = {};
            engine.GetRecogResult(i, buf, 256);
            texts.emplace_back(buf);
        }
        return texts;
    };
    int any[] = {0};
    ASSERT_EQ(engine.SetIDCardID(2, any, 1), 0);
    ASSERT_EQ(engine.LoadImageToMemory(photo.wstring().c_str(), 1), 0);
    ASSERT_EQ(engine.RecogIDCard(), 2);
    const std::vector<std::wstring> alone = fields();
    ASSERT_EQ(engine.SetIDCardID(13, any, 1), 0);
    ASSERT_EQ(engine.AddIDCardID(3, any, 1), 0);
    ASSERT_EQ(engine.AddIDCardID(2, any, 1), 0);
    ASSERT_EQ(engine.LoadImageToMemory(photo.wstring().c_str(), 1), 0);
    ASSERT_EQ(engine.RecogIDCard(), 2);
    EXPECT_EQ(fields(), alone);
    EXPECT_EQ(engine.RecogIDCard(), 2); // and again on the same images
    EXPECT_EQ(fields(), alone);
}
