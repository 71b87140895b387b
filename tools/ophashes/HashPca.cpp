// Cases of the PCA page filter: on each photo in grey, the sample zoomed to the model's size, the feature vector
// and the filter's decision (answer, kept templates in order, projected sample and ranked classes) under the
// engine's element and under one of a lower threshold that sorts its output; in colour the filter's answer and
// the image it leaves. Synthetic pages of odd sizes (below 3 x 3, around the model's size, odd widths, a whole
// 12-megapixel page) and an empty image go through the same steps. The model is the engine's
// IDCLASSIFIERPCA.model beside the binary (build/engine for build/bin/ophashes).
#include "OpHashes.h"

#include "base/CommanfuncIDCard.h"
#include "classify/FilterPCA.h"
#include "classify/PreProcess.h"
#include "classify/Training.h"
#include "templates/Markup.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The engine's element, and one with a lower threshold whose output keeps the other templates in place (the
// engine's model carries no MQDF, so its ClustType 1 fails Init).
const char* const kElements[] = {
    "<Filter TypeID=\"0x8\" Order=\"6\" Lib=\"IDCLASSIFIERPCA.model\" ClustType=\"0\" OutputType=\"0\" "
    "FilterThresh=\"0.75\"/>",
    "<Filter TypeID=\"0x8\" Order=\"6\" Lib=\"IDCLASSIFIERPCA.model\" ClustType=\"0\" OutputType=\"1\" "
    "FilterThresh=\"0.3\"/>",
};

// One template per model class, one naming every class, one naming none of them and one without PCA
// information.
struct Templates
{
    explicit Templates(int classes)
    {
        auto add = [this](std::vector<int32_t> ids) {
            auto t = std::make_unique<CTemplate>();
            if (!ids.empty()) {
                auto info = std::make_unique<CClsPcaInfo>();
                info->typeId = 8;
                info->index = 6;
                info->vecPcaIds = std::move(ids);
                t->infos.push_back(std::move(info));
            }
            list.push_back(t.get());
            owned.push_back(std::move(t));
        };
        std::vector<int32_t> all;
        for (int c = 0; c < classes; ++c) {
            add({c});
            all.push_back(c);
        }
        add(all);
        add({999});
        add({});
    }
    int IndexOf(const CTemplate* t) const
    {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == t)
                return static_cast<int>(i);
        return -1;
    }
    std::vector<std::unique_ptr<CTemplate>> owned;
    std::vector<CTemplate*> list;
};

void HashMatrix(ophashes::Hasher& h, const CMatrix& m)
{
    h.Value(m.Rows());
    h.Value(m.Cols());
    for (int r = 0; r < m.Rows(); ++r)
        for (int c = 0; c < m.Cols(); ++c)
            h.Value(m(r, c));
}

// Filter's answer on the image under each element, what it keeps and ranks, and the image it leaves.
void HashDecision(ophashes::Hasher& h, CRawImage& image)
{
    for (const char* element : kElements) {
        CFilterPCA filter;
        CMarkup xml;
        xml.SetDoc(std::string(element));
        xml.FindElem();
        const bool ready = filter.Init(&xml, CCommanfuncIDCard::s2ws(ophashes::EngineDir()).c_str());
        h.Value(ready);
        if (!ready)
            continue;
        Templates templates(filter.m_nClassCount);
        h.Value(filter.Filter(image, 300, 300, templates.list));
        for (const CTemplate* t : filter.m_vecValidTpls)
            h.Value(templates.IndexOf(t));
        HashMatrix(h, filter.m_matSample);
        CLS_RESULT result;
        filter.GetResult(&result);
        for (const CLS_RESULT::Entry& e : result.entries) {
            h.Value(e.nClassId);
            h.Value(e.nDist);
            h.Value(e.nIndex);
            h.Add(e.szName, sizeof(e.szName));
        }
    }
    h.Image(image);
}

// A model of ten drawn classes (bands whose period and slant the class sets, moved by the sample) on a 37 x 23
// sample: its nine projected dimensions take the four-at-a-time sums and their tail, and it carries MQDF.
const std::string& TrainedDir()
{
    static const std::string dir = [] {
        const std::filesystem::path d = std::filesystem::temp_directory_path() / "ophashes_pca";
        std::filesystem::create_directories(d);
        constexpr int kClasses = 10, kSamples = 10, kWidth = 37, kHeight = 23;
        CTraining t;
        t.m_nWidth = kWidth;
        t.m_nHeight = kHeight;
        t.SetPcaThres(0.99);
        for (int c = 0; c < kClasses; ++c) {
            CClassifierID cls;
            cls.m_nClassId = 0x40 + c;
            cls.m_strName = L"drawn";
            cls.m_nFirst = c * kSamples;
            cls.m_nLast = c * kSamples + kSamples - 1;
            cls.m_nSampleCount = kSamples;
            t.AddOneIdClass(cls);
            for (int s = 0; s < kSamples; ++s) {
                CImgData page;
                page.Create(2 * kWidth + 5, 2 * kHeight + 3);
                uint32_t noise = 2654435761u * static_cast<uint32_t>(c * kSamples + s + 1);
                for (int y = 0; y < page.Height(); ++y)
                    for (int x = 0; x < page.Width(); ++x) {
                        noise = noise * 1664525u + 1013904223u;
                        const int phase = x * (c % 3) + y * (1 + c / 3) + 3 * s;
                        const bool dark = (phase / (3 + c)) % 2 == 0;
                        *page(y, x) = static_cast<unsigned char>((dark ? 50 : 190) + static_cast<int>(noise >> 27));
                    }
                t.AddImgSample(page);
            }
        }
        t.Train();
        t.SaveDataToFile(CCommanfuncIDCard::s2ws((d / "drawn.model").string()).c_str());
        return d.string() + "/";
    }();
    return dir;
}

// Filter's answer on a grey image under the drawn model, Euclidean and MQDF.
uint64_t HashTrained(CRawImage& image)
{
    ophashes::Hasher h;
    for (const char* clust : {"0", "1"}) {
        CFilterPCA filter;
        CMarkup xml;
        xml.SetDoc(std::string("<Filter TypeID=\"0x8\" Order=\"6\" Lib=\"drawn.model\" OutputType=\"0\" "
                               "FilterThresh=\"0.2\" ClustType=\"") +
                   clust + "\"/>");
        xml.FindElem();
        const bool ready = filter.Init(&xml, CCommanfuncIDCard::s2ws(TrainedDir()).c_str());
        h.Value(ready);
        if (!ready)
            continue;
        Templates templates(filter.m_nClassCount);
        h.Value(filter.Filter(image, 300, 300, templates.list));
        for (const CTemplate* t : filter.m_vecValidTpls)
            h.Value(templates.IndexOf(t));
        HashMatrix(h, filter.m_matSample);
        h.Value(filter.IDCFilter());
        CLS_RESULT result;
        filter.GetResult(&result);
        for (const CLS_RESULT::Entry& e : result.entries) {
            h.Value(e.nClassId);
            h.Value(e.nDist);
            h.Value(e.nIndex);
        }
    }
    return h.Result();
}

// The zoomed sample and the feature vector of a grey image, then the decision.
uint64_t HashGrey(CRawImage& image)
{
    ophashes::Hasher h;
    CFilterPCA filter;
    CMarkup xml;
    xml.SetDoc(std::string(kElements[0]));
    xml.FindElem();
    if (filter.Init(&xml, CCommanfuncIDCard::s2ws(ophashes::EngineDir()).c_str()) && image.m_nBitCount == 8) {
        CImgData page(image.Rows(), image.m_nWidth, image.m_nHeight);
        CImgData zoomed;
        CPreProcess pre;
        h.Value(pre.Zoom(page, zoomed, filter.m_nSampleWidth, filter.m_nSampleHeight));
        h.Value(zoomed.Width());
        h.Value(zoomed.Height());
        for (int y = 0; y < zoomed.Height(); ++y)
            h.Add(zoomed(y, 0), static_cast<size_t>(zoomed.Width()));
        HashMatrix(h, PcaFeatureVector(page, filter.m_nSampleWidth, filter.m_nSampleHeight));
    }
    HashDecision(h, image);
    return h.Result();
}

const ophashes::Registrar kPca([](const std::vector<ophashes::Source>& sources, std::vector<ophashes::Case>& cases) {
    for (const ophashes::Source& source : sources) {
        cases.push_back({source.name + " pca colour", [&source] {
                             CRawImage colour;
                             ophashes::CopyOf(source, colour);
                             ophashes::Hasher h;
                             HashDecision(h, colour);
                             return h.Result();
                         }});
        cases.push_back({source.name + " pca grey", [&source] {
                             CRawImage colour, grey;
                             ophashes::CopyOf(source, colour);
                             colour.TrueColorToGray(&grey, 0);
                             return HashGrey(grey);
                         }});
        cases.push_back({source.name + " pca drawn model grey", [&source] {
                             CRawImage colour, grey;
                             ophashes::CopyOf(source, colour);
                             colour.TrueColorToGray(&grey, 0);
                             return HashTrained(grey);
                         }});
    }
    // Below the smoothing's 3 x 3, around the model's 128 x 96 sample, odd widths and a whole page.
    const int sizes[][3] = {{1, 1, 8},      {2, 2, 8},     {3, 3, 8},       {3, 7, 8},       {5, 3, 8},
                            {127, 95, 8},   {128, 96, 8},  {129, 97, 8},    {256, 192, 8},   {1001, 37, 8},
                            {37, 1001, 8},  {333, 221, 8}, {4000, 3000, 8}, {4001, 2999, 8}, {128, 96, 24},
                            {333, 221, 24}, {64, 64, 1}};
    for (const auto& s : sizes)
        cases.push_back(
            {"synthetic " + std::to_string(s[0]) + "x" + std::to_string(s[1]) + "x" + std::to_string(s[2]) + " pca",
             [s] {
                 CRawImage image;
                 ophashes::Synthetic(image, s[0], s[1], s[2]);
                 return HashGrey(image);
             }});
    for (const auto& s : {std::make_pair(37, 23), std::make_pair(75, 49), std::make_pair(1001, 37)})
        cases.push_back(
            {"synthetic " + std::to_string(s.first) + "x" + std::to_string(s.second) + "x8 pca drawn model", [s] {
                 CRawImage image;
                 ophashes::Synthetic(image, s.first, s.second, 8);
                 return HashTrained(image);
             }});
    cases.push_back({"empty pca", [] {
                         CRawImage image;
                         return HashGrey(image);
                     }});
});

} // namespace
