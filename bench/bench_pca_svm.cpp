// The PCA filter and the SVM image classifier on a 12-megapixel grey page, one thread: ours beside the same steps
// through OpenCV (bilinear resize, smoothing, stretch and a matrix product for the PCA sample; the SVM features'
// resize, stretch, smoothing, gradients and cell sums).
#include "MatImage.h"
#include "SvmTrain.h"

#include "base/CommanfuncIDCard.h"
#include "classify/FeatureExtract.h"
#include "classify/FilterPCA.h"
#include "classify/Training.h"
#include "templates/Markup.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string& Dir()
{
    static const std::string dir = [] {
        const std::string d = (std::filesystem::temp_directory_path() / "bench_pca_svm").string();
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// A grey page with a portrait block and text rows, moved by the seed.
cv::Mat Page(int width, int height, unsigned seed, int kind)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> jitter(-width / 40, width / 40);
    cv::Mat page(height, width, CV_8UC1, cv::Scalar(220));
    const int dx = jitter(rng), dy = jitter(rng);
    if (kind != 1)
        cv::rectangle(page, cv::Rect(width / 20 + dx, height / 5 + dy, width / 4, height / 2), cv::Scalar(90), -1);
    for (int r = 0; r < 8; ++r)
        if (kind != 2 || r % 2 == 0)
            cv::rectangle(page, cv::Rect(width * 2 / 5 + dx, height / 8 + r * height / 10 + dy, width / 2, height / 30),
                          cv::Scalar(40), -1);
    return page;
}

const cv::Mat& BigPage()
{
    static const cv::Mat page = Page(4000, 3000, 99, 0);
    return page;
}

std::string PcaModel()
{
    CTraining t;
    for (int c = 0; c < 3; ++c) {
        CClassifierID cls;
        cls.m_nClassId = c;
        cls.m_nFirst = 8 * c;
        cls.m_nLast = 8 * c + 7;
        cls.m_nSampleCount = 8;
        t.AddOneIdClass(cls);
        for (unsigned s = 0; s < 8; ++s) {
            cv::Mat p = Page(400, 300, 10 * c + s, c);
            std::vector<unsigned char*> rows;
            for (int y = 0; y < p.rows; ++y)
                rows.push_back(p.ptr<unsigned char>(y));
            t.AddImgSample(CImgData(rows.data(), p.cols, p.rows));
        }
    }
    t.SetPcaThres(0.9);
    t.Train();
    const std::string path = Dir() + "/pca.model";
    t.SaveDataToFile(CCommanfuncIDCard::s2ws(path).c_str());
    return path;
}

void BM_PcaFilter_Ours(benchmark::State& state)
{
    PcaModel();
    CFilterPCA filter;
    CMarkup xml;
    xml.SetDoc(std::string("<Filter TypeID=\"0x8\" Order=\"1\" Lib=\"pca.model\" FilterThresh=\"0.5\"/>"));
    xml.FindElem();
    if (!filter.Init(&xml, CCommanfuncIDCard::s2ws(Dir() + "/").c_str())) {
        state.SkipWithError("model");
        return;
    }
    std::vector<std::unique_ptr<CTemplate>> owned;
    std::vector<CTemplate*> templates;
    for (int c = 0; c < 3; ++c) {
        auto t = std::make_unique<CTemplate>();
        auto info = std::make_unique<CClsPcaInfo>();
        info->typeId = 8;
        info->index = 1;
        info->vecPcaIds = {c};
        t->infos.push_back(std::move(info));
        templates.push_back(t.get());
        owned.push_back(std::move(t));
    }
    CRawImage image = matimage::FromMat(BigPage());
    for (auto _ : state)
        benchmark::DoNotOptimize(filter.Filter(image, 300, 300, templates));
}

// The same steps through OpenCV: a bilinear reduction to 128 x 128 (four pixels a sample, as ours reads them; an
// area reduction would read all twelve million), a 3 x 3 smoothing, the stretch to 0..1 and the projection.
void BM_PcaFilter_OpenCV(benchmark::State& state)
{
    cv::Mat projection(2, 128 * 128, CV_64F, cv::Scalar(0.001)), mean(128 * 128, 1, CV_64F, cv::Scalar(0.0));
    for (auto _ : state) {
        cv::Mat small, x;
        cv::resize(BigPage(), small, cv::Size(128, 128), 0, 0, cv::INTER_LINEAR);
        cv::blur(small, small, cv::Size(3, 3));
        small.reshape(1, 128 * 128).convertTo(x, CV_64F);
        cv::normalize(x, x, 0.0, 1.0, cv::NORM_MINMAX);
        benchmark::DoNotOptimize(cv::Mat(projection * (x - mean)));
    }
}

void BM_SvmFeatures_Ours(benchmark::State& state)
{
    const std::string model = Dir() + "/svm.model", range = Dir() + "/svmnormal.txt";
    libIDCardQuelby::CFeatureExtract extract;
    std::vector<svmmodel::Features> samples;
    std::vector<int> labels;
    for (unsigned s = 0; s < 20; ++s) {
        cv::Mat p = Page(400, 300, s, static_cast<int>(s % 2));
        std::vector<unsigned char*> rows;
        for (int y = 0; y < p.rows; ++y)
            rows.push_back(p.ptr<unsigned char>(y));
        svmmodel::Features f(libIDCardQuelby::kSvmFeatures);
        extract.extract_feat(rows.data(), p.cols, p.rows, f.data());
        samples.push_back(f);
        labels.push_back(static_cast<int>(s % 2));
    }
    svmmodel::Train(samples, labels, model, range);
    CStdStr<wchar_t> m(CCommanfuncIDCard::s2ws(model).c_str()), r(CCommanfuncIDCard::s2ws(range).c_str());
    libIDCardQuelby::CFeatureExtract svm;
    CRawImage image = matimage::FromMat(BigPage());
    if (svm.Predict(image, m, r) < 0) {
        state.SkipWithError("model");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(svm.Predict(image, m, r));
}

// The same steps through OpenCV: nearest resize to 192 x 192, inversion, the 5 % contrast stretch (histogram and
// table), the directional smoothing (the largest of four 3-tap sums), Scharr gradients, |gx| + |gy| summed per
// direction octant over 16 x 16 cells, the 4 x 4 weighted subsampling to 6 x 6 and the 0.4 power. Ours adds the
// model's decision over the 288 values (a few dozen kernel products), which OpenCV's core has no call for.
void BM_SvmFeatures_OpenCV(benchmark::State& state)
{
    const cv::Mat smoothing[4] = {(cv::Mat_<float>(1, 3) << 1, 2, 1), (cv::Mat_<float>(3, 1) << 1, 2, 1),
                                  (cv::Mat_<float>(3, 3) << 1, 0, 0, 0, 2, 0, 0, 0, 1),
                                  (cv::Mat_<float>(3, 3) << 0, 0, 1, 0, 2, 0, 1, 0, 0)};
    const cv::Mat sub =
        (cv::Mat_<float>(4, 4) << 122, 420, 420, 122, 420, 1443, 1443, 420, 420, 1443, 1443, 420, 122, 420, 420, 122);
    const int histSize[] = {256}, channels[] = {0};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    for (auto _ : state) {
        cv::Mat small, picture, hist, sum, best, dx, dy, magnitude, angle, mask, cells, weighted, values;
        cv::resize(BigPage(), small, cv::Size(192, 192), 0, 0, cv::INTER_NEAREST);
        cv::bitwise_not(small, picture);
        cv::calcHist(&picture, 1, channels, cv::Mat(), hist, 1, histSize, ranges);
        const float cut = 192 * 192 * 0.05f;
        int lo = 0, hi = 255;
        for (float c = 0; lo < 255 && (c += hist.at<float>(lo)) <= cut;)
            ++lo;
        for (float c = 0; hi > 0 && (c += hist.at<float>(hi)) <= cut;)
            --hi;
        cv::Mat table(1, 256, CV_8U);
        for (int v = 0; v < 256; ++v)
            table.at<uchar>(v) = cv::saturate_cast<uchar>(hi > lo ? 255.0f * (v - lo) / (hi - lo) : v);
        cv::LUT(picture, table, picture);
        for (int k = 0; k < 4; ++k) {
            cv::filter2D(picture, sum, CV_32F, smoothing[k], cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
            best = k == 0 ? sum.clone() : cv::max(best, sum);
        }
        best.convertTo(picture, CV_8U, 0.25);
        cv::Scharr(picture, dx, CV_32F, 1, 0);
        cv::Scharr(picture, dy, CV_32F, 0, 1);
        magnitude = cv::abs(dx) + cv::abs(dy);
        cv::phase(dx, dy, angle, true);
        double total = 0;
        for (int octant = 0; octant < 8; ++octant) {
            cv::inRange(angle, 45.0 * octant, 45.0 * octant + 44.999, mask);
            cv::Mat map = cv::Mat::zeros(magnitude.size(), CV_32F);
            magnitude.copyTo(map, mask);
            cv::resize(map, cells, cv::Size(12, 12), 0, 0, cv::INTER_AREA);
            cv::filter2D(cells, weighted, -1, sub, cv::Point(1, 1), 0, cv::BORDER_CONSTANT);
            cv::resize(weighted, values, cv::Size(6, 6), 0, 0, cv::INTER_NEAREST);
            cv::pow(values, 0.4, values);
            total += cv::sum(values)[0];
        }
        benchmark::DoNotOptimize(total);
    }
}

const bool kOneThread = [] {
    cv::setNumThreads(1);
    return true;
}();

} // namespace

BENCHMARK(BM_PcaFilter_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PcaFilter_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvmFeatures_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvmFeatures_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
