// The classifier models the build trains into the engine directory, on photographs rendered with other seeds,
// resolutions and jitter than their training samples: the page-class filter of our classifier configuration keeps
// exactly the templates of a page's class, and the completeness model tells documents whole in their frame from
// documents cut at a side.
#include "DocPages.h"
#include "TestData.h"

#include "classify/Classifier.h"
#include "classify/FeatureExtract.h"
#include "classify/FilterPCA.h"
#include "base/CommanfuncIDCard.h"
#include "engine/Quelby.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

std::string EngineFile(const std::string& name)
{
    return std::string(IDCARD_BINARY_DIR) + "/engine/" + name;
}

CRawImage ToImage(const dictgen::GreyImage& grey)
{
    CRawImage image;
    image.Init(grey.width, grey.height, 8, 300);
    for (int y = 0; y < grey.height; ++y)
        std::copy_n(&grey.pixels[static_cast<size_t>(y) * static_cast<size_t>(grey.width)],
                    static_cast<size_t>(grey.width), image.Row(y));
    return image;
}

// The page class of a kind in the PCA model: the MAP of its templates.
int PageClass(docpages::Kind kind)
{
    switch (kind) {
    case docpages::Kind::Passport:
    case docpages::Kind::Visa:
        return 0;
    case docpages::Kind::TD2:
        return 1;
    case docpages::Kind::TD1:
        return 2;
    default:
        return 3;
    }
}

// Main ids that share a kind's page class.
std::set<int> ClassMainIds(docpages::Kind kind)
{
    std::set<int> ids;
    for (docpages::Kind k : docpages::kAllKinds)
        if (PageClass(k) == PageClass(kind))
            ids.insert(docpages::ExpectedMainId(k));
    return ids;
}

struct PcaTally
{
    int pages = 0;
    int top1 = 0;             // the page's class ranked first
    int exact = 0;            // the filter kept the templates of the page's class and no other
    int rightDropped = 0;     // a template of the page's class left out
    int noneNear = 0;         // no class near enough: every template stays
    int farthestRight = 0;    // largest scaled distance of a page to its own class
    int nearestWrong = 10000; // smallest scaled distance of a page to another class
};

// The scaled distance of the last mapped page to a class, from the ranked result.
int ClassDistance(const CFilterPCA& filter, int cls)
{
    for (int i = 0; i < std::min(filter.m_nClassCount, 5); ++i)
        if (filter.m_Result.entries[i].nIndex == cls)
            return filter.m_Result.entries[i].nDist;
    return 10000;
}

// Photographs `perKind` pages of every kind at 200 to 400 dpi through the page-class filter of the configuration.
PcaTally MeasurePages(CFilterPCA& filter, const std::vector<CTemplate*>& templates, int perKind, unsigned seed)
{
    docpages::PageRenderer renderer;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dpi(200, 400);
    PcaTally t;
    for (int n = 0; n < perKind; ++n)
        for (docpages::Kind kind : docpages::kAllKinds) {
            const dictgen::GreyImage page = renderer.Render(kind, dpi(rng), rng);
            CRawImage image = ToImage(docpages::Photograph(page, docpages::RandomShot(rng), rng));
            if (filter.Filter(image, 300, 300, templates) != 1)
                continue;
            ++t.pages;
            // The filter maps the page; ranking its classes is the Euclidean pass over that projection.
            if (filter.EuclideanProcess() != 1)
                continue;
            t.top1 += filter.m_Result.entries[0].nIndex == PageClass(kind) ? 1 : 0;
            for (int c = 0; c < filter.m_nClassCount; ++c)
                if (c == PageClass(kind))
                    t.farthestRight = std::max(t.farthestRight, ClassDistance(filter, c));
                else
                    t.nearestWrong = std::min(t.nearestWrong, ClassDistance(filter, c));
            std::set<int> kept;
            for (const CTemplate* k : filter.m_vecValidTpls)
                kept.insert(k->mainId);
            const std::set<int> right = ClassMainIds(kind);
            t.exact += kept == right ? 1 : 0;
            t.rightDropped += std::includes(kept.begin(), kept.end(), right.begin(), right.end()) ? 0 : 1;
            t.noneNear += filter.m_vecValidTpls.size() == templates.size() ? 1 : 0;
        }
    return t;
}

class ClassifierModels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(docpages::PageRenderer().ok()) << "fonts-ocr-b and fonts-dejavu";
        const std::string config = EngineFile("IDCLASSIFIERANDROID.xml");
        ASSERT_EQ(classifier.Init(CCommanfuncIDCard::s2ws(config).c_str()), 0);
        for (auto& f : classifier.m_vecFilters)
            if (auto* pca = dynamic_cast<CFilterPCA*>(f.get()))
                filter = pca;
        ASSERT_NE(filter, nullptr);
    }
    void TearDown() override { QuelbyFreeALL(); }

    CClassifier classifier;
    CFilterPCA* filter = nullptr;
};

} // namespace

TEST_F(ClassifierModels, ConfigurationLoadsThePageClasses)
{
    EXPECT_EQ(filter->m_nClassCount, 4);
    EXPECT_EQ(filter->m_nSampleWidth, 128);
    EXPECT_EQ(filter->m_nSampleHeight, 96);
    EXPECT_EQ(filter->m_nClustType, 0);
    EXPECT_STREQ(filter->m_pClass[0].szName, L"TD3 data page");
    // Every template of the configuration names its page class under the filter's Order.
    for (CTemplate* t : classifier.m_vecValidTpls) {
        std::vector<int> classes;
        EXPECT_TRUE(filter->IsNeed(t) && filter->FindTpl(t, classes)) << t->mainId;
        EXPECT_EQ(classes.size(), 1u) << t->mainId;
    }
}

TEST_F(ClassifierModels, HeldOutPhotographsKeepExactlyTheirClass)
{
    const PcaTally t = MeasurePages(*filter, classifier.m_vecValidTpls, 3, 2027);
    EXPECT_EQ(t.pages, 15);
    EXPECT_EQ(t.top1, t.pages);
    EXPECT_EQ(t.exact, t.pages);
    EXPECT_EQ(t.rightDropped, 0);
}

TEST_F(ClassifierModels, ClassifierDecidesHeldOutPhotographs)
{
    docpages::PageRenderer renderer;
    std::mt19937 rng(4049);
    for (docpages::Kind kind : docpages::kAllKinds) {
        const dictgen::GreyImage page = renderer.Render(kind, 300, rng);
        CRawImage image = ToImage(docpages::Photograph(page, docpages::RandomShot(rng), rng));
        ASSERT_EQ(classifier.Classify(image, 300, 300), 1) << docpages::Name(kind);
        ASSERT_NE(classifier.GetResult(), nullptr) << docpages::Name(kind);
        EXPECT_EQ(classifier.GetResult()->mainId, docpages::ExpectedMainId(kind)) << docpages::Name(kind);
    }
}

// Photographs of real documents are not among the renders the model knows: the page-class filter may keep every
// template for them, but must never narrow a photo to other classes than its own.
TEST_F(ClassifierModels, SpecimenPhotosKeepTheirTemplate)
{
    const struct
    {
        const char* photo;
        int mainId;
    } cases[] = {
        {"pass-cze.jpg", 13},   {"pass-fin.png", 13},       {"pass-gbr.jpg", 13}, {"pass-ltu.jpg", 13},
        {"pass-pol.png", 13},   {"pass-chn.jpg", 13},       {"pass-egy.jpg", 13}, {"passport-td3.jpg", 13},
        {"visa-usa.jpg", 1034}, {"passport-td2.jpg", 1036}, {"id-che.jpg", 1033}, {"id-d.jpg", 1033},
        {"id-esp.png", 1033},   {"card-cmw.png", 1033},
    };
    for (const auto& c : cases) {
        REQUIRE_DOCUMENT(path, c.photo);
        CRawImage photo, work;
        ASSERT_EQ(photo.Load(CCommanfuncIDCard::s2ws(path).c_str()), 0) << c.photo;
        ASSERT_TRUE(classifier.PreprocessImage(photo, work)) << c.photo;
        ASSERT_EQ(filter->Filter(work, 300, 300, classifier.m_vecValidTpls), 1) << c.photo;
        const auto& kept = filter->m_vecValidTpls;
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const CTemplate* t) { return t->mainId == c.mainId; }))
            << c.photo;
    }
}

namespace {

struct CompleteTally
{
    int whole = 0, wholeRight = 0, cut = 0, cutRight = 0;
};

// `perKind` documents of every kind whole and cut at a side, 200 to 400 dpi, through the completeness model.
CompleteTally MeasureCompleteness(int perKind, unsigned seed)
{
    docpages::PageRenderer renderer;
    libIDCardQuelby::CFeatureExtract predictor;
    CStdStr<wchar_t> model(CCommanfuncIDCard::s2ws(EngineFile("CompleteDetect.model")).c_str());
    CStdStr<wchar_t> range(CCommanfuncIDCard::s2ws(EngineFile("CompleteDetectnormal.txt")).c_str());
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dpi(200, 400);
    CompleteTally t;
    for (int n = 0; n < perKind; ++n)
        for (docpages::Kind kind : docpages::kAllKinds)
            for (bool whole : {true, false}) {
                const dictgen::GreyImage page = renderer.Render(kind, dpi(rng), rng);
                docpages::Shot shot = docpages::RandomShot(rng);
                shot.dx = shot.dy = 0;
                shot.scale = 1;
                const dictgen::GreyImage framed = whole ? docpages::Framed(page, shot.background, rng)
                                                        : docpages::CutAtSide(page, shot.background, rng);
                CRawImage image = ToImage(docpages::Photograph(framed, shot, rng));
                const int label = predictor.Predict(image, model, range);
                (whole ? t.whole : t.cut)++;
                if (label == (whole ? 1 : 0))
                    (whole ? t.wholeRight : t.cutRight)++;
            }
    return t;
}

} // namespace

TEST(CompletenessModel, HeldOutDocumentsWholeAndCut)
{
    ASSERT_TRUE(docpages::PageRenderer().ok()) << "fonts-ocr-b and fonts-dejavu";
    const CompleteTally t = MeasureCompleteness(2, 2027);
    EXPECT_EQ(t.whole, 10);
    EXPECT_EQ(t.wholeRight, t.whole);
    EXPECT_EQ(t.cutRight, t.cut);
}

// The measured sets (run by hand): 40 photographs of each kind for the page classes, 40 whole and 40 cut
// documents of each kind for completeness; and the shared document photos through the page-class filter.
TEST_F(ClassifierModels, DISABLED_MeasureHeldOutSets)
{
    const PcaTally p = MeasurePages(*filter, classifier.m_vecValidTpls, 40, 20261227);
    std::printf("page classes: %d pages, top-1 %d (%.1f%%), exactly their class kept %d (%.1f%%), right dropped %d, "
                "none near %d; scaled distance to the own class at most %d, to another at least %d\n",
                p.pages, p.top1, 100.0 * p.top1 / p.pages, p.exact, 100.0 * p.exact / p.pages, p.rightDropped,
                p.noneNear, p.farthestRight, p.nearestWrong);
    const CompleteTally c = MeasureCompleteness(40, 20261227);
    std::printf("completeness: whole %d of %d, cut %d of %d (%.1f%% right)\n", c.wholeRight, c.whole, c.cutRight, c.cut,
                100.0 * (c.wholeRight + c.cutRight) / (c.whole + c.cut));
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(testdata::DocumentsDir(), ec)) {
        if (entry.path().extension() == ".tsv")
            continue;
        CRawImage photo;
        if (photo.Load(CCommanfuncIDCard::s2ws(entry.path().string()).c_str()) != 0)
            continue;
        CRawImage work;
        if (!classifier.PreprocessImage(photo, work) ||
            filter->Filter(work, 300, 300, classifier.m_vecValidTpls) != 1 || filter->EuclideanProcess() != 1)
            continue;
        std::string kept;
        for (const CTemplate* k : filter->m_vecValidTpls)
            kept += " " + std::to_string(k->mainId);
        std::printf("  %s: classes 0 to 3 at %d %d %d %d, kept%s\n", entry.path().filename().string().c_str(),
                    ClassDistance(*filter, 0), ClassDistance(*filter, 1), ClassDistance(*filter, 2),
                    ClassDistance(*filter, 3), kept.c_str());
    }
}
