// dictgen: trains a character dictionary of the engine from rendered fonts and writes it in the engine's
// dictionary format.
//
//   dictgen --set mrz|latin --out FILE [--variations N] [--seed S] [--templates K] [--components M]
//           [--memberships J]
//
// Samples: every character of the set is rendered with FreeType at pixel sizes 16, 18, ... 64 ("mrz": OCR-B, the
// characters 0-9, A-Z and "<"; "latin": DejaVu Sans, Sans Bold, Sans Mono and Serif, letters, digits and common
// punctuation), degraded N times each (contrast, rotation up to 3 degrees, blur, noise, JPEG round trips,
// binarisation jitter) and cut at its ink box, tight or up to one pixel loose per side; characters that others resemble
// (0 O 8 B 5 S 1 I 2 Z D Q) get three times the samples and templates. Odd sizes and other seeds are left for
// evaluation.
//
// Model: the features are the engine's own (feature type 513, 392 values); K templates per class (16, three times
// that for the look-alikes), at most M = 64 projected components (fewer when the set has fewer classes). The projection
// is linear discriminant analysis (Eigen) inside the subspace orthogonal to the mean feature vector, so that projected
// components are centred on 0 without a bias term; it is scaled so that 99.5 % of the training components fit -120 ..
// 120 and quantised to the 16-bit matrix, with the extra projection shift (info word 5) chosen to use the 16-bit range.
// Templates are k-means centres of each class's projected samples; clusters are k-means centres of the templates,
// and each template belongs to its nearest cluster (--memberships: to that many nearest ones). Six clusters are
// searched, which finds the nearest template as often as two memberships do, at less work per character.
//
// Format choices shared with the recogniser (engine/DictFormat.h): projection (feature . row) >> 8 >> (8 + s);
// distance table min((d - 128)^2, 900); class bits 1 digit, 2 capital, 4 small letter, 8 punctuation; layout
// number 1100 (64-byte gap before the templates); penalties 0.
#include "DictWriter.h"
#include "GlyphRender.h"

#include "engine/CharFeature.h"
#include "engine/DictFormat.h"
#include "engine/TemplateSearch.h"

#include <Eigen/Dense>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace dictgen;
using namespace libIDCardQuelby;

namespace {

struct CharClass
{
    uint32_t code;
    uint16_t bits;
};

uint16_t ClassBitsOf(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return kClassDigit;
    if (c >= 'A' && c <= 'Z')
        return kClassCapital;
    if (c >= 'a' && c <= 'z')
        return kClassSmall;
    return kClassPunct;
}

std::vector<CharClass> CharSet(const std::string& set)
{
    std::string chars;
    if (set == "mrz")
        chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<";
    else
        chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,-/:'()&+?!";
    std::vector<CharClass> out;
    for (char c : chars)
        out.push_back({static_cast<uint32_t>(static_cast<unsigned char>(c)), ClassBitsOf(c)});
    return out;
}

// Characters that other characters resemble get more samples and so more templates.
int Weight(uint32_t c)
{
    static const char kConfusable[] = "0O8B5S1I2ZDQ";
    for (const char* p = kConfusable; *p; ++p)
        if (static_cast<unsigned char>(*p) == c)
            return 3;
    return 1;
}

struct Sample
{
    int label;
    std::vector<int16_t> feature;
};

// k-means with k-means++ seeding on rows of X (n x dim); returns k centres.
Eigen::MatrixXd KMeans(const Eigen::MatrixXd& X, int k, std::mt19937& rng, int iterations = 15)
{
    const int n = static_cast<int>(X.rows());
    k = std::min(k, n);
    Eigen::MatrixXd centres(k, X.cols());
    std::uniform_int_distribution<int> pick(0, n - 1);
    centres.row(0) = X.row(pick(rng));
    std::vector<double> d2(n, 1e300);
    for (int c = 1; c < k; ++c) {
        double total = 0;
        for (int i = 0; i < n; ++i) {
            d2[i] = std::min(d2[i], (X.row(i) - centres.row(c - 1)).squaredNorm());
            total += d2[i];
        }
        std::uniform_real_distribution<double> u(0, total);
        double r = u(rng);
        int chosen = n - 1;
        for (int i = 0; i < n; ++i) {
            r -= d2[i];
            if (r <= 0) {
                chosen = i;
                break;
            }
        }
        centres.row(c) = X.row(chosen);
    }
    std::vector<int> assign(n, 0);
    for (int it = 0; it < iterations; ++it) {
        for (int i = 0; i < n; ++i) {
            double best = 1e300;
            for (int c = 0; c < k; ++c) {
                const double d = (X.row(i) - centres.row(c)).squaredNorm();
                if (d < best) {
                    best = d;
                    assign[i] = c;
                }
            }
        }
        Eigen::MatrixXd sum = Eigen::MatrixXd::Zero(k, X.cols());
        std::vector<int> count(k, 0);
        for (int i = 0; i < n; ++i) {
            sum.row(assign[i]) += X.row(i);
            ++count[assign[i]];
        }
        for (int c = 0; c < k; ++c)
            if (count[c] > 0)
                centres.row(c) = sum.row(c) / count[c];
    }
    return centres;
}

int8_t ToByte(double v)
{
    return static_cast<int8_t>(std::clamp<long>(std::lround(v), -127, 127));
}

} // namespace

int main(int argc, char** argv)
{
    std::string set = "mrz", out;
    int variations = 10;
    int templatesPerClass = 16;
    int components = kDictTrainerMaxComponents;
    int memberships = 1;
    unsigned seed = 12345;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--set")
            set = argv[i + 1];
        else if (a == "--out")
            out = argv[i + 1];
        else if (a == "--variations")
            variations = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--templates")
            templatesPerClass = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--components")
            components = std::clamp(std::atoi(argv[i + 1]), 1, kDictTrainerMaxComponents);
        else if (a == "--memberships")
            memberships = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--seed")
            seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    }
    if (out.empty() || (set != "mrz" && set != "latin")) {
        std::fprintf(stderr, "usage: dictgen --set mrz|latin --out FILE [--variations N] [--seed S] [--templates K] "
                             "[--components M] [--memberships J]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<CharClass> classes = CharSet(set);
    std::vector<std::string> fonts;
    if (set == "mrz")
        fonts.push_back(OcrBFont());
    else
        fonts = DejaVuFonts();
    if (fonts.empty() || fonts[0].empty()) {
        std::fprintf(stderr, "dictgen: font files not found under /usr/share/fonts\n");
        return 1;
    }

    // 1. Samples and their features.
    std::mt19937 rng(seed);
    std::vector<Sample> samples;
    for (const std::string& fontPath : fonts) {
        GlyphRenderer renderer(fontPath);
        if (!renderer.ok()) {
            std::fprintf(stderr, "dictgen: cannot load %s\n", fontPath.c_str());
            return 1;
        }
        for (int label = 0; label < static_cast<int>(classes.size()); ++label)
            for (int size = 16; size <= 64; size += 2)
                for (int v = 0; v < variations * Weight(classes[label].code); ++v) {
                    GreyImage s;
                    if (!MakeSample(renderer, classes[label].code, size, rng, s) || s.width > 255 || s.height > 255)
                        continue;
                    Sample smp;
                    smp.label = label;
                    if (ComputeCharFeature(s.pixels.data(), s.height, s.width, s.width, kFeatureGrid39, smp.feature))
                        samples.push_back(std::move(smp));
                }
    }
    const int n = static_cast<int>(samples.size());
    std::printf("samples %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const int L = 392, K = static_cast<int>(classes.size());
    Eigen::MatrixXd X(n, L);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < L; ++k)
            X(i, k) = samples[i].feature[k];

    // 2. Discriminant analysis orthogonal to the mean feature vector.
    const Eigen::RowVectorXd mu = X.colwise().mean();
    const Eigen::VectorXd u = mu.transpose() / mu.norm();
    const Eigen::MatrixXd P = Eigen::MatrixXd::Identity(L, L) - u * u.transpose();
    Eigen::MatrixXd means = Eigen::MatrixXd::Zero(K, L);
    std::vector<int> count(K, 0);
    for (int i = 0; i < n; ++i) {
        means.row(samples[i].label) += X.row(i);
        ++count[samples[i].label];
    }
    for (int c = 0; c < K; ++c)
        if (count[c])
            means.row(c) /= count[c];
    Eigen::MatrixXd centred = X;
    for (int i = 0; i < n; ++i)
        centred.row(i) -= means.row(samples[i].label);
    Eigen::MatrixXd Sw = Eigen::MatrixXd::Zero(L, L);
    Sw.selfadjointView<Eigen::Lower>().rankUpdate(centred.transpose(), 1.0 / n);
    Sw = P * Sw.selfadjointView<Eigen::Lower>() * P;
    const Eigen::RowVectorXd gm = mu;
    Eigen::MatrixXd Sb = Eigen::MatrixXd::Zero(L, L);
    for (int c = 0; c < K; ++c) {
        const Eigen::RowVectorXd d = means.row(c) - gm;
        Sb += (static_cast<double>(count[c]) / n) * d.transpose() * d;
    }
    Sb = P * Sb * P;
    Sw += Eigen::MatrixXd::Identity(L, L) * (1e-3 * Sw.trace() / L + 1e-6);
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> solver(Sb, Sw);
    const int M = std::min(K - 1, components);
    Eigen::MatrixXd Wd(L, M); // eigenvalues ascend: take the last M
    for (int j = 0; j < M; ++j) {
        Eigen::VectorXd w = solver.eigenvectors().col(L - 1 - j);
        w -= u * u.dot(w);
        Wd.col(j) = w;
    }

    std::printf("lda %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // 3. Scale and quantise.
    Eigen::MatrixXd Z = X * Wd;
    std::vector<double> absz(Z.data(), Z.data() + Z.size());
    for (double& v : absz)
        v = std::fabs(v);
    std::nth_element(absz.begin(), absz.begin() + static_cast<long>(absz.size() * 0.995), absz.end());
    const double q995 = absz[static_cast<size_t>(absz.size() * 0.995)];
    const double S = 120.0 / std::max(q995, 1e-9);
    const double maxEntry = (Wd * S).cwiseAbs().maxCoeff();
    int s = static_cast<int>(std::floor(std::log2(32767.0 / (maxEntry * 65536.0))));
    s = std::clamp(s, -8, kDictMaxShift - 2 * kDictBaseShift);
    const double scale = S * std::ldexp(1.0, 16 + s);
    DictModel model;
    model.rawDimension = L;
    model.projDimension = M;
    model.extraShift = s;
    model.featureType = kFeatureGrid39;
    model.matrix.resize(static_cast<size_t>(M) * L);
    std::vector<uint8_t> matrixLE(static_cast<size_t>(M) * L * 2);
    for (int j = 0; j < M; ++j)
        for (int k = 0; k < L; ++k) {
            const int16_t v = static_cast<int16_t>(std::clamp<long>(std::lround(Wd(k, j) * scale), -32767, 32767));
            model.matrix[static_cast<size_t>(j) * L + k] = v;
            matrixLE[2 * (static_cast<size_t>(j) * L + k)] = static_cast<uint8_t>(v & 0xFF);
            matrixLE[2 * (static_cast<size_t>(j) * L + k) + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        }
    // Project every sample with the engine's own projection.
    ClassifierContext proj;
    proj.rawDimension = static_cast<int16_t>(L);
    proj.projDimension = static_cast<int16_t>(M);
    proj.projectionShift = kDictBaseShift + s;
    proj.matrix = matrixLE.data();
    Eigen::MatrixXd Q(n, M);
    std::vector<uint8_t> q(M);
    for (int i = 0; i < n; ++i) {
        ProjectFeature(proj, samples[i].feature.data(), q.data());
        for (int j = 0; j < M; ++j)
            Q(i, j) = static_cast<int>(q[j]) - 128;
    }

    // 4. Templates: k-means per class.
    const int perClass = templatesPerClass;
    for (int c = 0; c < K; ++c) {
        std::vector<int> idx;
        for (int i = 0; i < n; ++i)
            if (samples[i].label == c)
                idx.push_back(i);
        if (idx.empty())
            continue;
        Eigen::MatrixXd Xc(idx.size(), M);
        for (size_t r = 0; r < idx.size(); ++r)
            Xc.row(r) = Q.row(idx[r]);
        const Eigen::MatrixXd centres = KMeans(Xc, perClass * Weight(classes[c].code), rng);
        for (int r = 0; r < centres.rows(); ++r) {
            for (int j = 0; j < M; ++j)
                model.templates.push_back(ToByte(centres(r, j)));
            model.codes.push_back(static_cast<uint16_t>(classes[c].code));
            model.penalties.push_back(0);
            model.classBits.push_back(classes[c].bits);
        }
    }
    const int T = static_cast<int>(model.codes.size());
    std::printf("templates %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

    // 5. Clusters of templates; each template joins its nearest clusters.
    Eigen::MatrixXd Tm(T, M);
    for (int t = 0; t < T; ++t)
        for (int j = 0; j < M; ++j)
            Tm(t, j) = model.templates[static_cast<size_t>(t) * M + j];
    const int C = std::max(1, T / 8);
    const Eigen::MatrixXd cc = KMeans(Tm, C, rng);
    model.members.assign(cc.rows(), {});
    for (int c = 0; c < cc.rows(); ++c)
        for (int j = 0; j < M; ++j)
            model.centres.push_back(ToByte(cc(c, j)));
    for (int t = 0; t < T; ++t) {
        std::vector<std::pair<double, int>> d;
        for (int c = 0; c < cc.rows(); ++c)
            d.push_back({(Tm.row(t) - cc.row(c)).squaredNorm(), c});
        std::sort(d.begin(), d.end());
        for (size_t k = 0; k < std::min<size_t>(memberships, d.size()); ++k)
            model.members[d[k].second].push_back(static_cast<uint16_t>(t));
    }

    // 6. Write, then read back with the engine's decoder and measure the training accuracy.
    const std::vector<uint8_t> bytes = BuildDictionary(model);
    ClassifierContext ctx;
    const int err = DecodeDictionary(bytes.data(), bytes.size(), ctx);
    if (err != 0) {
        std::fprintf(stderr, "dictgen: the written dictionary does not decode (error %d)\n", err);
        return 1;
    }
    SetClassMask(ctx, 65535);
    int correct = 0, exhaustive = 0;
    for (int i = 0; i < n; ++i) {
        ProjectFeature(ctx, samples[i].feature.data(), q.data());
        uint16_t cd[6];
        int cl[6];
        const int used = SearchClusters(ctx, q.data(), cd, cl);
        uint16_t codes[10], dist[10];
        SearchTemplates(ctx, q.data(), cl, used, codes, dist);
        correct += codes[0] == classes[samples[i].label].code ? 1 : 0;
        // Exhaustive nearest template, to see what the two-stage search loses.
        int bestD = 1 << 30, bestT = 0;
        for (int t = 0; t < T; ++t) {
            int D = 0;
            for (int j = 0; j < M; ++j)
                D += DictDistanceCost(q[j] - model.templates[static_cast<size_t>(t) * M + j]);
            if (D < bestD) {
                bestD = D;
                bestT = t;
            }
        }
        exhaustive += model.codes[bestT] == classes[samples[i].label].code ? 1 : 0;
    }
    std::printf("exhaustive top-1 %.2f%%\n", 100.0 * exhaustive / std::max(n, 1));
    if (!WriteFile(out, bytes)) {
        std::fprintf(stderr, "dictgen: cannot write %s\n", out.c_str());
        return 1;
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("dictgen %s: %d samples, %d classes, M=%d shift=%d scale=%.2f, %d templates, %d clusters, "
                "training top-1 %.2f%%, %zu bytes, %.1f s\n",
                set.c_str(), n, K, M, s, S, T, static_cast<int>(cc.rows()), 100.0 * correct / std::max(n, 1),
                bytes.size(), secs);
    return 0;
}
