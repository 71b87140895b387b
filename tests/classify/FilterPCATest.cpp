// The PCA filter over a model trained from three drawn document classes: held-out samples kept for their own
// template and dropped elsewhere, the ranked result block, the template bookkeeping and the element's failures.
#include "classify/FilterPCA.h"
#include "base/CommanfuncIDCard.h"
#include "classify/Training.h"
#include "image/RawImage.h"
#include "templates/Markup.h"

#include "TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kClasses = 3;

// A 120 x 80 grey page of class c (0 wide horizontal bands, 1 wide vertical bands, 2 a dark disc), shifted, scaled and
// lit by the seed.
CImgData DrawPage(int c, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-1.0, 1.0);
    const double dx = 6.0 * jitter(rng), dy = 4.0 * jitter(rng), scale = 1.0 + 0.08 * jitter(rng);
    const int light = static_cast<int>(20.0 * jitter(rng));
    std::normal_distribution<double> noise(0.0, 6.0);
    CImgData page;
    page.Create(120, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            const double u = (x - 60 - dx) / scale, v = (y - 40 - dy) / scale;
            bool dark = false;
            if (c == 0)
                dark = std::fmod(v + 400.0, 40.0) < 14.0;
            else if (c == 1)
                dark = std::fmod(u + 400.0, 48.0) < 16.0;
            else
                dark = u * u + v * v < 26.0 * 26.0;
            const double value = (dark ? 60.0 : 200.0) + light + noise(rng);
            *page(y, x) = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
        }
    return page;
}

CRawImage ToImage(CImgData& page)
{
    CRawImage image;
    image.Init(page.Width(), page.Height(), 8, 300);
    for (int y = 0; y < page.Height(); ++y)
        std::copy(page(y, 0), page(y, 0) + page.Width(), image.Row(y));
    return image;
}

std::string TrainModel(int samples)
{
    const std::string path = testdata::ScratchDir() + "/three.model";
    CTraining t;
    t.m_nWidth = t.m_nHeight = 32;
    t.SetPcaThres(0.9);
    for (int c = 0; c < kClasses; ++c) {
        CClassifierID cls;
        cls.m_nClassId = 0x100 + c;
        cls.m_strName = c == 0 ? L"bands" : c == 1 ? L"columns" : L"disc";
        cls.m_nFirst = c * samples;
        cls.m_nLast = c * samples + samples - 1;
        cls.m_nSampleCount = samples;
        t.AddOneIdClass(cls);
        for (int s = 0; s < samples; ++s)
            EXPECT_EQ(t.AddImgSample(DrawPage(c, static_cast<unsigned>(1000 * c + s))), 1);
    }
    EXPECT_EQ(t.Train(), 1);
    EXPECT_GT(t.m_dDistScale, 0.0);
    EXPECT_EQ(t.SaveDataToFile(CCommanfuncIDCard::s2ws(path).c_str()), 1);
    return path;
}

const std::string& Model()
{
    static const std::string path = TrainModel(12);
    return path;
}

std::unique_ptr<CTemplate> PcaTemplate(std::vector<int32_t> ids, int order = 3)
{
    auto t = std::make_unique<CTemplate>();
    auto info = std::make_unique<CClsPcaInfo>();
    info->typeId = 0x8;
    info->index = order;
    info->vecPcaIds = std::move(ids);
    t->infos.push_back(std::move(info));
    return t;
}

bool InitFilter(CFilterPCA& filter, const std::string& element)
{
    CMarkup xml;
    if (!xml.SetDoc(element) || !xml.FindElem())
        return false;
    return filter.Init(&xml, CCommanfuncIDCard::s2ws(testdata::ScratchDir() + "/").c_str());
}

} // namespace

TEST(FilterPCA, HeldOutPagesKeepTheirTemplateAndDropTheOthers)
{
    ASSERT_FALSE(Model().empty());
    CFilterPCA filter;
    ASSERT_TRUE(InitFilter(filter, "<Filter TypeID=\"0x8\" Order=\"3\" Lib=\"three.model\" FilterThresh=\"0.6\" "
                                   "OutputType=\"1\"/>"));
    std::vector<std::unique_ptr<CTemplate>> owned;
    std::vector<CTemplate*> templates;
    for (int c = 0; c < kClasses; ++c) {
        owned.push_back(PcaTemplate({c}));
        templates.push_back(owned.back().get());
    }
    int right = 0, total = 0;
    for (int c = 0; c < kClasses; ++c)
        for (unsigned s = 0; s < 10; ++s) {
            CImgData page = DrawPage(c, 50000 + 100 * c + s);
            CRawImage image = ToImage(page);
            ASSERT_EQ(filter.Filter(image, 300, 300, templates), 1);
            ++total;
            if (filter.m_vecValidTpls.size() == 1 && filter.m_vecValidTpls.front() == templates[static_cast<size_t>(c)])
                ++right;
            ASSERT_EQ(filter.IDCFilter(), 1);
            EXPECT_EQ(filter.m_Result.entries[0].nIndex, c);
            EXPECT_EQ(filter.m_Result.entries[0].nClassId, 0x100 + c);
        }
    EXPECT_EQ(right, total);
}

// A page of an odd width (its rows padded) is read where it lies: the projected sample is the model's projection
// of the page's feature vector less the mean, to the bit; a page with a missing row is refused.
TEST(FilterPCA, FilterProjectsThePageReadInPlace)
{
    ASSERT_FALSE(Model().empty());
    CFilterPCA filter;
    ASSERT_TRUE(InitFilter(filter, "<Filter TypeID=\"0x8\" Order=\"3\" Lib=\"three.model\" FilterThresh=\"0.6\"/>"));
    auto owned = PcaTemplate({0, 1, 2});
    const std::vector<CTemplate*> templates = {owned.get()};
    for (int c = 0; c < kClasses; ++c) {
        CImgData drawn = DrawPage(c, 777 + static_cast<unsigned>(c));
        CRawImage image;
        ASSERT_TRUE(image.Init(drawn.Width() + 3, drawn.Height(), 8, 300));
        for (int y = 0; y < drawn.Height(); ++y) {
            std::copy(drawn(y, 0), drawn(y, 0) + drawn.Width(), image.Row(y));
            std::fill(image.Row(y) + drawn.Width(), image.Row(y) + drawn.Width() + 3, static_cast<unsigned char>(y));
        }
        ASSERT_EQ(filter.Filter(image, 300, 300, templates), 1);
        CMatrix x = PcaFeatureVector(CImgData(image.Rows(), image.m_nWidth, image.m_nHeight), filter.m_nSampleWidth,
                                     filter.m_nSampleHeight);
        ASSERT_EQ(x.SubtractOneVector(filter.m_matMean, false), 1);
        const CMatrix expected = filter.m_matProjT * x;
        ASSERT_EQ(filter.m_matSample.Rows(), expected.Rows());
        ASSERT_EQ(filter.m_matSample.Cols(), 1);
        for (int r = 0; r < expected.Rows(); ++r)
            EXPECT_EQ(filter.m_matSample(r, 0), expected(r, 0)) << c << " " << r;
    }
    std::vector<unsigned char> row(40, 128);
    const unsigned char* rows[] = {row.data(), nullptr, row.data()};
    EXPECT_EQ(filter.Map(rows, 40, 3), 0);
}

TEST(FilterPCA, ResultBlockAndTemplateBookkeeping)
{
    ASSERT_FALSE(Model().empty());
    CFilterPCA filter;
    ASSERT_TRUE(InitFilter(filter, "<Filter TypeID=\"0x8\" Order=\"3\" Lib=\"three.model\" FilterThresh=\"0.6\"/>"));
    EXPECT_EQ(filter.m_nClassCount, 3);
    EXPECT_STREQ(filter.m_pClass[1].szName, L"columns");
    auto t0 = PcaTemplate({0}), t1 = PcaTemplate({1}), none = std::make_unique<CTemplate>();
    auto invalid = PcaTemplate({99}), other = PcaTemplate({0}, 5);
    CImgData page = DrawPage(1, 777);
    CRawImage image = ToImage(page);

    // A three-class model fills three entries; the other two keep what they held.
    filter.m_Result.entries[3].nClassId = 4242;
    filter.m_Result.entries[4].nDist = 17;
    ASSERT_EQ(filter.Map(page), 1);
    ASSERT_EQ(filter.EuclideanProcess(), 1);
    EXPECT_EQ(filter.m_Result.entries[0].nIndex, 1);
    EXPECT_LE(filter.m_Result.entries[0].nDist, filter.m_Result.entries[1].nDist);
    EXPECT_LE(filter.m_Result.entries[1].nDist, filter.m_Result.entries[2].nDist);
    EXPECT_EQ(filter.m_Result.entries[3].nClassId, 4242);
    EXPECT_EQ(filter.m_Result.entries[4].nDist, 17);

    // Output type 0: the matched templates, or the whole list when none passes.
    std::vector<CTemplate*> list = {t0.get(), none.get(), t1.get(), invalid.get(), other.get()};
    ASSERT_EQ(filter.Filter(image, 0, 0, list), 1);
    EXPECT_EQ(filter.m_vecValidTpls, std::vector<CTemplate*>({t1.get()}));
    filter.m_fThresh = 1.0f;
    ASSERT_EQ(filter.Filter(image, 0, 0, list), 1);
    EXPECT_EQ(filter.m_vecValidTpls, list);

    // Output type 1: templates without PCA information, or without a valid class, keep their places.
    filter.m_fThresh = 0.6f;
    filter.m_nOutputType = 1;
    ASSERT_EQ(filter.Filter(image, 0, 0, list), 1);
    EXPECT_EQ(filter.m_vecValidTpls, std::vector<CTemplate*>({none.get(), t1.get(), invalid.get(), other.get()}));

    // Only PCA templates of another Order: all pass through.
    const std::vector<CTemplate*> foreign = {none.get(), other.get()};
    ASSERT_EQ(filter.Filter(image, 0, 0, foreign), 1);
    EXPECT_EQ(filter.m_vecValidTpls, foreign);

    // A colour image or no templates: 0 and the valid list untouched.
    CRawImage colour;
    colour.Init(40, 30, 24, 300);
    filter.m_vecValidTpls = {t0.get()};
    EXPECT_EQ(filter.Filter(colour, 0, 0, list), 0);
    EXPECT_EQ(filter.Filter(image, 0, 0, {}), 0);
    EXPECT_EQ(filter.m_vecValidTpls, std::vector<CTemplate*>({t0.get()}));
}

TEST(FilterPCA, ElementsThatFailInit)
{
    ASSERT_FALSE(Model().empty());
    struct
    {
        const char* what;
        const char* element;
        bool ok;
    } cases[] = {
        {"complete",
         "<Filter TypeID=\"0x8\" Order=\"1\" Lib=\"three.model\"><NOTRAIN DefaultThresh=\"0.5\"/>"
         "<Dictionary PCAName=\"bands\" PCAID=\"0x100\"/></Filter>",
         true},
        {"no type", "<Filter Order=\"1\" Lib=\"three.model\"/>", false},
        {"no order", "<Filter TypeID=\"0x8\" Lib=\"three.model\"/>", false},
        {"no lib", "<Filter TypeID=\"0x8\" Order=\"1\"/>", false},
        {"dictionary without id",
         "<Filter TypeID=\"0x8\" Order=\"1\" Lib=\"three.model\"><Dictionary "
         "PCAName=\"x\"/></Filter>",
         false},
        {"missing model", "<Filter TypeID=\"0x8\" Order=\"1\" Lib=\"none.model\"/>", false},
        {"parent directory", "<Filter TypeID=\"0x8\" Order=\"1\" Lib=\"../three.model\"/>", false},
        {"inner parent", "<Filter TypeID=\"0x8\" Order=\"1\" Lib=\"a/../three.model\"/>", false},
        {"absolute", "<Filter TypeID=\"0x8\" Order=\"1\" Lib=\"/tmp/three.model\"/>", false},
        {"MQDF on three classes", "<Filter TypeID=\"0x8\" Order=\"1\" Lib=\"three.model\" ClustType=\"1\"/>", false},
    };
    for (const auto& c : cases) {
        CFilterPCA filter;
        EXPECT_EQ(InitFilter(filter, c.element), c.ok) << c.what;
    }
    CFilterPCA filter;
    ASSERT_TRUE(InitFilter(filter, cases[0].element));
    EXPECT_FLOAT_EQ(filter.m_fDefaultThresh, 0.5f);
    ASSERT_EQ(filter.m_vecDict.size(), 1u);
    EXPECT_EQ(filter.m_vecDict[0].nID, 0x100);
    EXPECT_FLOAT_EQ(filter.m_fThresh, 0.0f);
    EXPECT_NE(CreateFilterOfType(0x8), nullptr);
}

// MQDF distances of a model whose eigenvector holds one entry of 1e50: the class's value is far below zero and is
// scaled to 0, within the 0 to 10000 of the filter, before any conversion to int (the float-cast check of the
// sanitizer build stops the test otherwise). The plain model of the same shape keeps a distance inside the range.
TEST(FilterPCA, MqdfOfAHugeEigenvectorStaysInRange)
{
    const struct
    {
        double entry;
        bool zero;
    } cases[] = {{1e50, true}, {1e150, true}, {0.5, false}};
    for (const auto& c : cases) {
        CFilterPCA filter;
        filter.m_nClustType = 1;
        filter.m_dDistScale = 1000.0;
        filter.m_matCenter = CMatrix(8, 1, 0.0);
        filter.m_matSample = CMatrix(8, 1, 0.0);
        filter.m_matSample(0, 0) = 1.0;
        CMatrix values(1, 8, 10.0);
        values(0, 7) = 1.0; // the class's delta
        CMatrix vectors(8, 7, 0.0);
        vectors(0, 0) = c.entry;
        filter.m_vecEigenValue.assign(1, values);
        filter.m_vecEigenVector.assign(1, vectors);
        const float distance = filter.CalculDist({0});
        EXPECT_GE(distance, 0.0f) << c.entry;
        EXPECT_LE(distance, 10000.0f) << c.entry;
        if (c.zero)
            EXPECT_EQ(distance, 0.0f) << c.entry;
        else
            EXPECT_GT(distance, 0.0f) << c.entry;
    }
}
