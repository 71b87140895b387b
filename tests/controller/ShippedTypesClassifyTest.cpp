// Classification among every shipped document type: a photographed document of each type that idcard-render draws
// and the engine classifies automatically, and the shared passport photos, are given the right main id by the three
// routes a host has (a recognition's classification, ClassifyIDCard and GetClassifyResult) with all those types
// requested at once.
#include "IdCardFixtures.h"
#include "RenderTypes.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using idcardtest::Classified;
using idcardtest::EngineDir;

// The main ids of the template list whose card description is marked for automatic classification.
std::vector<int> AutomaticTypes(CProcess& engine)
{
    std::vector<int> types;
    int mainId = 0, region = 0, size = 0;
    bool automatic = false;
    wchar_t name[256] = {}, regionName[256] = {};
    const int paths = engine.GetCardInfo(-1, name, 256, regionName, 256, mainId, region, automatic, size);
    for (int i = 0; i < paths; ++i) {
        automatic = false;
        mainId = 0;
        engine.GetCardInfo(i, name, 256, regionName, 256, mainId, region, automatic, size);
        if (automatic && mainId > 0)
            types.push_back(mainId);
    }
    return types;
}

class ShippedTypes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, m_engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
        m_types = AutomaticTypes(m_engine);
        ASSERT_GE(m_types.size(), 3u);
    }

    CProcess m_engine;
    std::vector<int> m_types;
};

} // namespace

// Three photos of each drawn type: every route answers the type on at least two of them. The identity card's
// sides are photographed in scenes (the card is found in the photo before it is classified), the other types shot
// filling the frame; the types below are at least among those classified.
TEST_F(ShippedTypes, EachRenderedTypeIsClassifiedAsItself)
{
    const int expected[] = {2, 3, 13, 31, 31002, 14, 25, 1031, 5, 28, 6, 30};
    idcardrender::Renderers renderers(EngineDir());
    ASSERT_TRUE(renderers.ok());
    const fs::path dir = idcardtest::Scratch("classify", "shipped");
    std::vector<int> classified;
    for (const idcardrender::DocumentType& type : idcardrender::Types()) {
        if (std::find(m_types.begin(), m_types.end(), type.mainId) == m_types.end())
            continue; // read by its own route, not classified
        classified.push_back(type.mainId);
        std::mt19937 rng(7000 + static_cast<unsigned>(type.mainId));
        std::vector<int> right(3, 0);
        for (int n = 0; n < 3; ++n) {
            const idcardrender::RenderedDocument d = type.draw(renderers, rng);
            const fs::path photo = idcardrender::SavePhoto(d, (dir / std::to_string(type.mainId)).string());
            ASSERT_FALSE(photo.empty());
            const std::vector<int> answers = Classified(m_engine, m_types, photo);
            ASSERT_EQ(3u, answers.size());
            for (size_t k = 0; k < answers.size(); ++k)
                right[k] += answers[k] == type.mainId ? 1 : 0;
        }
        for (size_t k = 0; k < right.size(); ++k)
            EXPECT_GE(right[k], 2) << type.what << ", route " << k;
    }
    for (int mainId : expected)
        EXPECT_NE(std::find(classified.begin(), classified.end(), mainId), classified.end()) << mainId;
}

// Requests naming only some of the types: the set a vehicle host names (the identity card, both licences, the
// passport) and the licences with their second pages, where each page is chosen among its pair. Three photos of
// each type of a set, every route right on at least two of them.
TEST_F(ShippedTypes, RenderedTypesAreClassifiedAmongRequestedSets)
{
    const std::vector<std::vector<int>> sets = {{2, 5, 6, 13}, {5, 28, 6, 30}, {3, 28, 30, 31002}};
    idcardrender::Renderers renderers(EngineDir());
    ASSERT_TRUE(renderers.ok());
    const fs::path dir = idcardtest::Scratch("classify", "sets");
    for (const std::vector<int>& requested : sets) {
        for (int mainId : requested) {
            const idcardrender::DocumentType* type = idcardrender::FindType(mainId);
            ASSERT_NE(type, nullptr) << mainId;
            std::mt19937 rng(7100 + static_cast<unsigned>(mainId));
            std::vector<int> right(3, 0);
            for (int n = 0; n < 3; ++n) {
                const idcardrender::RenderedDocument d = type->draw(renderers, rng);
                const fs::path photo = idcardrender::SavePhoto(d, (dir / std::to_string(mainId)).string());
                ASSERT_FALSE(photo.empty());
                const std::vector<int> answers = Classified(m_engine, requested, photo);
                ASSERT_EQ(3u, answers.size());
                for (size_t k = 0; k < answers.size(); ++k)
                    right[k] += answers[k] == mainId ? 1 : 0;
            }
            for (size_t k = 0; k < right.size(); ++k)
                EXPECT_GE(right[k], 2) << type->what << " among " << requested.size() << " types, route " << k;
        }
    }
}

// Every field of the current reading: name and text, in the template's order.
std::vector<std::pair<std::wstring, std::wstring>> Fields(CProcess& engine)
{
    std::vector<std::pair<std::wstring, std::wstring>> fields;
    for (int i = 0; i < 64; ++i) {
        wchar_t name[256] = {}, value[512] = {};
        if (engine.GetFieldName(i, name, 256) != 0)
            break;
        engine.GetRecogResult(i, value, 512);
        fields.emplace_back(name, value);
    }
    return fields;
}

// A document photographed in a scene and classified among every shipped type is read as when the host asks for its
// type alone in the still-photo mode: the classified document is cut out of the scene by its own template before
// its fields are read, not read over the whole photo.
TEST_F(ShippedTypes, ClassifiedScenePhotoReadsAsItsTypeAlone)
{
    constexpr int kStillPhotoMode = 3;
    idcardrender::Renderers renderers(EngineDir());
    ASSERT_TRUE(renderers.ok());
    if (renderers.Scene() == nullptr)
        GTEST_SKIP() << "no scene photos in this build";
    const fs::path dir = idcardtest::Scratch("classify", "scene-read");
    int any[] = {0};
    for (int mainId : {2, 1031, 31}) {
        const idcardrender::DocumentType* type = idcardrender::FindType(mainId);
        ASSERT_NE(type, nullptr) << mainId;
        std::mt19937 rng(7200 + static_cast<unsigned>(mainId));
        int compared = 0;
        for (int n = 0; n < 2; ++n) {
            const idcardrender::RenderedDocument d = type->draw(renderers, rng);
            const fs::path photo = idcardrender::SavePhoto(d, (dir / std::to_string(mainId)).string());
            ASSERT_FALSE(photo.empty());
            m_engine.SetParameter(kStillPhotoMode, mainId);
            m_engine.SetIDCardID(mainId, any, 1);
            ASSERT_EQ(0, m_engine.LoadImageToMemory(photo.wstring().c_str(), 1));
            const int alone = m_engine.RecogIDCard();
            const auto expected = Fields(m_engine);
            m_engine.SetParameter(-1, 0);
            m_engine.SetIDCardID(m_types[0], any, 1);
            for (size_t i = 1; i < m_types.size(); ++i)
                m_engine.AddIDCardID(m_types[i], any, 1);
            ASSERT_EQ(0, m_engine.LoadImageToMemory(photo.wstring().c_str(), 1));
            const int among = m_engine.RecogIDCard();
            if (m_engine.ClassifiedMainId() != mainId)
                continue; // a misclassification is the tests above's to count
            ++compared;
            EXPECT_EQ(alone, among) << photo;
            EXPECT_EQ(expected, Fields(m_engine)) << photo;
        }
        EXPECT_GT(compared, 0) << type->what;
    }
}

// The shared passport photos (foreign passports, not drawn by us) are passports among every shipped type, never a
// card side.
TEST_F(ShippedTypes, SharedPassportPhotosArePassports)
{
    int seen = 0;
    for (const char* name : idcardtest::kSharedPassports) {
        const std::string path = testdata::Document(name);
        if (path.empty())
            continue;
        ++seen;
        EXPECT_EQ(Classified(m_engine, m_types, path), (std::vector<int>{13, 13, 13})) << name;
    }
    if (seen == 0)
        GTEST_SKIP() << "shared photos not present";
}
