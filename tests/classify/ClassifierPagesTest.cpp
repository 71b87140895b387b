// The classifier of engine types 3 and 4 end to end on generated pages: our engine directory's configuration,
// the trained MRZ and Latin engines, pages of every document kind at several resolutions and degradations.
#include "DocumentPages.h"
#include "MatImage.h"

#include "classify/Classifier.h"
#include "classify/FilterKeyWord.h"
#include "classify/FilterMRZ.h"
#include "engine/Quelby.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Widens the path byte by byte, which gives the right characters only while the build directory is
// plain ASCII.
std::wstring ConfigPath()
{
    const std::string path = std::string(IDCARD_BINARY_DIR) + "/engine/IDCLASSIFIERANDROID.xml";
    return std::wstring(path.begin(), path.end());
}

// The main id the configuration decides for a page, -1 when it decides none.
int ClassifyPage(CClassifier& classifier, const cv::Mat& page, int dpi)
{
    CRawImage image = matimage::FromMat(page);
    // Classify returns 1 even when the filters leave no template, so success alone is no decision
    // and GetResult has to be tested for null as well.
    if (classifier.Classify(image, dpi, dpi) != 1 || classifier.GetResult() == nullptr)
        return -1;
    return classifier.GetResult()->mainId;
}

// GoogleTest builds a new fixture object for each test, so a test may change filter settings
// without touching the classifier of the next one.
class ClassifierPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp skips the test body, so the tests can rely on loaded fonts
        // and a read configuration.
        ASSERT_TRUE(renderer.ok()) << "fonts-ocr-b and fonts-dejavu";
        ASSERT_EQ(classifier.Init(ConfigPath().c_str()), 0);
    }
    // Runs before the fixture's members are destroyed: the classifier object still exists while
    // the engines are freed, and nothing may classify afterwards.
    void TearDown() override { QuelbyFreeALL(); }

    pages::PageRenderer renderer;
    CClassifier classifier;
};

} // namespace

TEST_F(ClassifierPages, EveryKindAtThreeHundredDpi)
{
    for (pages::Kind kind :
         {pages::Kind::Passport, pages::Kind::Visa, pages::Kind::TD2, pages::Kind::TD1, pages::Kind::Card}) {
        pages::Options o;
        // The resolution passed here has to agree with the one the default Options render at.
        EXPECT_EQ(ClassifyPage(classifier, renderer.Render(kind, o), 300), pages::ExpectedMainId(kind))
            << pages::Name(kind);
    }
}

namespace {

// The filter of the configuration with that order, and the templates of those main ids in that order.
template <typename Filter> Filter* FilterOfOrder(CClassifier& classifier, int order)
{
    // Order and class must both fit: a filter with this order but of another class is passed over
    // and the answer is null. The classifier keeps ownership of the returned filter.
    for (auto& f : classifier.m_vecFilters) {
        auto* filter = dynamic_cast<Filter*>(f.get());
        if (filter != nullptr && filter->m_nOrder == order)
            return filter;
    }
    return nullptr;
}

std::vector<CTemplate*> Templates(CClassifier& classifier, std::vector<int> mainIds)
{
    // The outer loop runs over the ids, so the result follows the caller's order and not the
    // configuration's. An id with several valid templates adds them all, an unknown id adds none;
    // callers that need an exact number check the size.
    std::vector<CTemplate*> out;
    for (int id : mainIds)
        for (CTemplate* t : classifier.m_vecValidTpls)
            if (t->mainId == id)
                out.push_back(t);
    return out;
}

std::vector<int> MainIds(const std::vector<CTemplate*>& list)
{
    std::vector<int> ids;
    for (const CTemplate* t : list)
        ids.push_back(t->mainId);
    return ids;
}

} // namespace

TEST_F(ClassifierPages, PassportBeatsVisaByItsFlags)
{
    // Order 2 is a number from the engine directory's configuration; renumbering the filters there
    // makes this lookup return null.
    CFilterMRZ* mrz = FilterOfOrder<CFilterMRZ>(classifier, 2);
    ASSERT_NE(mrz, nullptr);
    const std::vector<CTemplate*> candidates = Templates(classifier, {1034, 13});
    ASSERT_EQ(candidates.size(), 2u);
    for (pages::Kind kind : {pages::Kind::Passport, pages::Kind::Visa}) {
        CRawImage page = matimage::FromMat(renderer.Render(kind, pages::Options()));
        CRawImage work;
        // The filter is called directly and not through Classify, so the test has to prepare the
        // working image itself.
        ASSERT_TRUE(classifier.PreprocessImage(page, work));
        ASSERT_EQ(mrz->Filter(work, 300, 300, candidates), 1);
        EXPECT_EQ(MainIds(mrz->m_vecValidTpls), std::vector<int>({pages::ExpectedMainId(kind)})) << pages::Name(kind);
        // Passport and visa zones both have two lines of 44 characters, so line count and length
        // cannot separate them. The first character, P or V, can.
        ASSERT_EQ(mrz->m_vecLineText.size(), 2u);
        EXPECT_EQ(mrz->m_vecLineText[0].size(), 44u);
        EXPECT_EQ(mrz->m_vecLineText[0][0], kind == pages::Kind::Passport ? L'P' : L'V');
    }
}

TEST_F(ClassifierPages, CardWithoutZoneUnderEachOutputType)
{
    CFilterMRZ* mrz = FilterOfOrder<CFilterMRZ>(classifier, 4);
    ASSERT_NE(mrz, nullptr);
    const std::vector<CTemplate*> candidates = Templates(classifier, {1033, 18006});
    CRawImage page = matimage::FromMat(renderer.Render(pages::Kind::Card, pages::Options()));
    CRawImage work;
    ASSERT_TRUE(classifier.PreprocessImage(page, work));
    // The card has no machine-readable zone, so the outcome depends on the output type: 0 drops
    // both candidates, 2 keeps only 18006, 3 keeps both in their order.
    struct Case
    {
        int outputType;
        std::vector<int> valid;
    } const cases[] = {{0, {}}, {2, {18006}}, {3, {1033, 18006}}};
    for (const Case& c : cases) {
        mrz->m_nOutputType = c.outputType;
        // Filter returns 1 here even for output type 0, where the list ends up empty: no candidate
        // left is a result, not a failure.
        ASSERT_EQ(mrz->Filter(work, 300, 300, candidates), 1);
        EXPECT_EQ(MainIds(mrz->m_vecValidTpls), c.valid) << c.outputType;
    }
}

TEST_F(ClassifierPages, TitlesReadByTheLatinEngine)
{
    CFilterKeyWord* keywords = FilterOfOrder<CFilterKeyWord>(classifier, 5);
    ASSERT_NE(keywords, nullptr);
    const std::vector<CTemplate*> candidates = Templates(classifier, {1034, 13});
    for (pages::Kind kind : {pages::Kind::Passport, pages::Kind::Visa}) {
        pages::Options o;
        // The same value goes to the renderer and to Filter below, so the filter is told the
        // page's true resolution.
        o.dpi = 250;
        o.jpegQuality = 85;
        CRawImage page = matimage::FromMat(renderer.Render(kind, o));
        CRawImage work;
        ASSERT_TRUE(classifier.PreprocessImage(page, work));
        ASSERT_EQ(keywords->Filter(work, o.dpi, o.dpi, candidates), 1);
        EXPECT_EQ(MainIds(keywords->m_vecValidTpls), std::vector<int>({pages::ExpectedMainId(kind)}))
            << pages::Name(kind);
    }
}

namespace {

// Classifies `count` pages of every kind with random resolutions (200 to 400 dpi), blur, noise, JPEG and tilts
// up to 2 degrees; prints the share right and the confusions; returns the share.
double ClassifyGeneratedSet(pages::PageRenderer& renderer, CClassifier& classifier, int count, unsigned seed)
{
    // The seed fixes the generator's sequence, but the standard leaves the distributions'
    // algorithms open, so another standard library may produce other pages from the same seed.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dpi(200, 400), quality(55, 95);
    std::uniform_real_distribution<double> tilt(-2.0, 2.0), blur(0.0, 1.2), noise(0.0, 8.0), chance(0.0, 1.0);
    const pages::Kind kinds[] = {pages::Kind::Passport, pages::Kind::Visa, pages::Kind::TD2, pages::Kind::TD1,
                                 pages::Kind::Card};
    std::map<std::string, int> confusions;
    int right = 0, total = 0;
    for (int n = 0; n < count; ++n)
        for (pages::Kind kind : kinds) {
            pages::Options o;
            o.dpi = dpi(rng);
            o.tiltDegrees = tilt(rng);
            // The chance draw is made for each page, the strength only when it is below 0.7, so
            // about 30% of the pages go without this degradation. Adding or reordering a draw
            // changes the pages that follow.
            o.blurSigma = chance(rng) < 0.7 ? blur(rng) : 0.0;
            o.noiseSigma = chance(rng) < 0.7 ? noise(rng) : 0.0;
            o.jpegQuality = chance(rng) < 0.7 ? quality(rng) : 0;
            o.seed = static_cast<unsigned>(rng());
            const int got = ClassifyPage(classifier, renderer.Render(kind, o), o.dpi);
            ++total;
            if (got == pages::ExpectedMainId(kind)) {
                ++right;
                continue;
            }
            // snprintf cuts a longer text to fit. An undecided page appears as "-> -1".
            char what[160];
            std::snprintf(what, sizeof what, "%s -> %d (dpi %d, tilt %.2f, blur %.2f, noise %.1f, jpeg %d)",
                          pages::Name(kind), got, o.dpi, o.tiltDegrees, o.blurSigma, o.noiseSigma, o.jpegQuality);
            ++confusions[what];
        }
    std::printf("generated pages: %d of %d classified to the right main id (%.1f%%)\n", right, total,
                100.0 * right / total);
    for (const auto& [what, times] : confusions)
        std::printf("  %s x%d\n", what.c_str(), times);
    // The cast comes before the division, which would otherwise be an integer one. Count must be
    // at least 1, or total is 0.
    return static_cast<double>(right) / total;
}

} // namespace

TEST_F(ClassifierPages, DegradedPagesOfEveryKind)
{
    // Four rounds of five kinds are 20 pages, so the bound allows one error: 19 / 20 = 0.95.
    EXPECT_GE(ClassifyGeneratedSet(renderer, classifier, 4, 7), 0.95);
}

// The measured set: 60 pages of each of the five kinds (run by hand).
TEST_F(ClassifierPages, DISABLED_MeasureGeneratedSet)
{
    // 60 rounds of five kinds are 300 pages, so at least 297 must be right. The DISABLED_ prefix
    // keeps the test out of normal runs until disabled tests are asked for.
    EXPECT_GE(ClassifyGeneratedSet(renderer, classifier, 60, 20261227), 0.99);
}
