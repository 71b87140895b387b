// dictgen: trains a character dictionary of the engine from rendered fonts and writes it in the engine's
// dictionary format.
//
//   dictgen --dict NAME --out FILE [--threads N] [--variations N] [--seed S] [--templates K] [--components M]
//           [--size-step P] [--cluster-size C] [--memberships J] [--gap-rounds R] [--max-scale S]
//           [--small-captures N]
//   dictgen --list
//
// NAME is an entry of the dictionary table (CharSets.cpp), which gives the characters, their class bits, the fonts,
// the sizes, the sample counts and the model sizes; the options override the table. "--set" is the same as "--dict".
//
// Samples: every character of the set is rendered with FreeType from each font of its family (or, where the family's
// faces take turns, from one face after the other) at pixel sizes 16, 16 + step, ... 64, degraded N times each
// (contrast, rotation up to 3 degrees, blur, noise, JPEG round trips, binarisation jitter) and cut at its ink box,
// tight or up to one pixel loose per side; in sets of fewer than 200 classes the characters that others resemble (0 O 8
// B 5 S 1 I 2 Z D Q) get three times the samples and templates. Sets whose plan asks for small captures
// (--small-captures N) also get N samples per character and font (times the same weight) rendered at pixel sizes 7 ..
// 14 with thicker or thinner strokes, blurred and degraded at that size and enlarged 3 to 6 times, as a page template
// enlarges a small photo. Odd sizes and other seeds are left for evaluation. Each character draws from its own
// generator, seeded from the table's seed and the character's place, so the samples and the written bytes do not depend
// on the thread count.
//
// Model: the features are the engine's own (feature type 513, 392 values); K templates per class, at most M
// projected components (fewer when the set has fewer classes). The projection is linear discriminant analysis
// (Eigen) inside the subspace orthogonal to the mean feature vector, so that projected components are centred on 0
// without a bias term; it is scaled so that 99.5 % of the training components fit -120 .. 120, with one unit of
// within-class spread at most 9 steps, and quantised to the 16-bit matrix, with the extra projection shift (info
// word 5) chosen to use the 16-bit range. Templates are k-means centres of each class's projected samples; clusters
// (T / C of them) are k-means centres of the templates, each template belongs to its nearest cluster
// (--memberships: to that many nearest ones), and every template that the engine's coarse search would miss for a
// training sample of its class joins the nearest cluster that search keeps.
//
// Format choices shared with the recogniser (engine/DictFormat.h): projection (feature . row) >> 8 >> (8 + s);
// distance table min((d - 128)^2, min(900, 59999 / M)); layout number 1100 (64-byte gap before the templates);
// penalties 0.
#include "CharSets.h"
#include "DictWriter.h"
#include "GlyphRender.h"
#include "Parallel.h"

#include "engine/CharFeature.h"
#include "engine/DictFormat.h"
#include "engine/TemplateSearch.h"

#include <Eigen/Dense>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace dictgen;
using namespace libIDCardQuelby;

namespace {

constexpr int kRawDimension = 392;  // feature type 513
constexpr int kSmallSet = 200;      // sets below this many classes weight the look-alikes
constexpr int kMaxComponents = 128; // projected dimension at most
// Largest scale of the whitened components: one unit of within-class spread becomes at most this many steps, so
// that the distance table's cap (30 steps with 64 components) lies beyond three units. Sets whose classes lie close
// together would otherwise be scaled up until the cap cuts inside the spread of one class.
constexpr double kMaxScale = 9.0;

// Characters that other characters resemble get more samples and so more templates in the small sets.
int Weight(uint32_t c, size_t classCount)
{
    if (classCount >= kSmallSet)
        return 1;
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

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The nearest centre of every row of X (squared Euclidean), by blocks of one matrix product each.
std::vector<int> Nearest(const Eigen::MatrixXd& X, const Eigen::MatrixXd& centres, int threads)
{
    const int n = static_cast<int>(X.rows()), k = static_cast<int>(centres.rows());
    const Eigen::VectorXd cn = centres.rowwise().squaredNorm();
    std::vector<int> assign(n, 0);
    constexpr int kBlock = 1024;
    const int blocks = (n + kBlock - 1) / kBlock;
    ParallelFor(blocks, threads, [&](int b) {
        const int r0 = b * kBlock, rows = std::min(kBlock, n - r0);
        const Eigen::MatrixXd dot = X.middleRows(r0, rows) * centres.transpose();
        for (int i = 0; i < rows; ++i) {
            double best = 1e300;
            for (int c = 0; c < k; ++c) {
                const double d = cn(c) - 2.0 * dot(i, c);
                if (d < best) {
                    best = d;
                    assign[r0 + i] = c;
                }
            }
        }
    });
    return assign;
}

// k-means on rows of X (n x dim), seeded by k-means++ (or, for many centres, by k distinct rows drawn at random);
// returns k centres.
Eigen::MatrixXd KMeans(const Eigen::MatrixXd& X, int k, std::mt19937& rng, int threads = 1, int iterations = 15)
{
    const int n = static_cast<int>(X.rows());
    k = std::min(k, n);
    Eigen::MatrixXd centres(k, X.cols());
    std::uniform_int_distribution<int> pick(0, n - 1);
    centres.row(0) = X.row(pick(rng));
    std::vector<double> d2(n, 1e300);
    const bool plusPlus = static_cast<double>(n) * k < 4e6;
    if (!plusPlus) {
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        for (int c = 0; c < k; ++c)
            centres.row(c) = X.row(order[c]);
    }
    for (int c = 1; plusPlus && c < k; ++c) {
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
    for (int it = 0; it < iterations; ++it) {
        const std::vector<int> assign = Nearest(X, centres, threads);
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

struct Options
{
    const DictionarySpec* spec = nullptr;
    std::string out;
    int threads = 1;
    int variations = 0;
    int templates = 0;
    int components = 0;
    int clusterSize = 0;
    int gapRounds = 2;
    int sizeStep = 0;
    double maxScale = kMaxScale;
    int memberships = 1;
    int smallCaptures = -1;
    unsigned seed = 0;
};

bool ParseOptions(int argc, char** argv, Options& o)
{
    bool seedGiven = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--dict" || a == "--set")
            o.spec = FindDictionary(argv[i + 1]);
        else if (a == "--out")
            o.out = argv[i + 1];
        else if (a == "--threads")
            o.threads = std::clamp(std::atoi(argv[i + 1]), 1, 64);
        else if (a == "--variations")
            o.variations = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--templates")
            o.templates = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--components")
            o.components = std::clamp(std::atoi(argv[i + 1]), 1, kMaxComponents);
        else if (a == "--max-scale")
            o.maxScale = std::max(1.0, std::atof(argv[i + 1]));
        else if (a == "--size-step")
            o.sizeStep = std::clamp(std::atoi(argv[i + 1]), 1, 48);
        else if (a == "--gap-rounds")
            o.gapRounds = std::clamp(std::atoi(argv[i + 1]), 0, 10);
        else if (a == "--cluster-size")
            o.clusterSize = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--memberships")
            o.memberships = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--small-captures")
            o.smallCaptures = std::max(0, std::atoi(argv[i + 1]));
        else if (a == "--seed") {
            o.seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
            seedGiven = true;
        }
    }
    if (o.spec == nullptr || o.out.empty())
        return false;
    if (o.variations == 0)
        o.variations = o.spec->plan.variations;
    if (o.templates == 0)
        o.templates = o.spec->plan.templates;
    if (o.sizeStep == 0)
        o.sizeStep = o.spec->plan.sizeStep;
    if (o.components == 0)
        o.components = o.spec->plan.components;
    if (o.clusterSize == 0)
        o.clusterSize = o.spec->plan.clusterSize;
    if (o.smallCaptures < 0)
        o.smallCaptures = o.spec->plan.smallCaptures;
    if (!seedGiven)
        o.seed = o.spec->plan.seed;
    return true;
}

// The fonts of every group of a dictionary, loaded once; false when one is missing.
bool LoadFonts(const DictionarySpec& spec, std::vector<std::vector<std::string>>& groupFonts)
{
    for (const GlyphGroup& g : spec.groups) {
        std::vector<std::string> paths;
        for (const char* name : g.fonts) {
            const std::string path = FindFont(name);
            if (path.empty()) {
                std::fprintf(stderr, "dictgen: font %s not found under /usr/share/fonts\n", name);
                return false;
            }
            paths.push_back(path);
        }
        groupFonts.push_back(std::move(paths));
    }
    return true;
}

// Renders and degrades the samples of every class; each class draws from its own generator.
bool MakeSamples(const Options& o, const std::vector<CharClass>& classes, std::vector<Sample>& samples)
{
    const DictionarySpec& spec = *o.spec;
    std::vector<std::vector<std::string>> groupFonts;
    if (!LoadFonts(spec, groupFonts))
        return false;
    std::vector<std::vector<Sample>> perClass(classes.size());
    std::atomic<bool> fontFailed{false};
    const int K = static_cast<int>(classes.size());
    // Each worker keeps its own renderers (FreeType faces are not shared between threads).
    const int chunk = 64;
    ParallelFor((K + chunk - 1) / chunk, o.threads, [&](int b) {
        std::vector<std::vector<std::unique_ptr<GlyphRenderer>>> renderers(spec.groups.size());
        for (int label = b * chunk; label < std::min(K, (b + 1) * chunk); ++label) {
            const CharClass& cls = classes[label];
            const size_t g = static_cast<size_t>(cls.group - spec.groups.data());
            if (renderers[g].empty())
                for (const std::string& path : groupFonts[g]) {
                    renderers[g].push_back(std::make_unique<GlyphRenderer>(path));
                    if (!renderers[g].back()->ok())
                        fontFailed = true;
                }
            std::seed_seq seq{o.seed, static_cast<unsigned>(label), 0x5eedu};
            std::mt19937 rng(seq);
            auto keep = [&](const GreyImage& s) {
                if (s.width > 255 || s.height > 255)
                    return;
                Sample smp;
                smp.label = label;
                if (ComputeCharFeature(s.pixels.data(), s.height, s.width, s.width, kFeatureGrid39, smp.feature))
                    perClass[label].push_back(std::move(smp));
            };
            const int weight = Weight(cls.code, classes.size());
            const std::vector<std::unique_ptr<GlyphRenderer>>& faces = renderers[g];
            const int faceCount = static_cast<int>(faces.size());
            // With faces taking turns, sample k of the character goes to face (k + label) mod faces, or to the next
            // face that gives a sample (one that lacks the glyph gives none).
            auto turn = [&](int k, auto make) {
                for (int f = 0; f < faceCount; ++f) {
                    GreyImage s;
                    if (make(*faces[(k + label + f) % faceCount], s)) {
                        keep(s);
                        return;
                    }
                }
            };
            if (cls.group->faceTurns) {
                int k = 0;
                for (int size = 16; size <= 64; size += o.sizeStep)
                    for (int v = 0; v < o.variations * weight; ++v)
                        turn(k++, [&](GlyphRenderer& r, GreyImage& s) {
                            return MakeSample(r, cls.code, size, rng, s, spec.plan.looseX, spec.plan.looseY);
                        });
                for (int v = 0; v < o.smallCaptures * weight; ++v)
                    turn(k++, [&](GlyphRenderer& r, GreyImage& s) {
                        return MakeSmallCaptureSample(r, cls.code, rng, s, spec.plan.looseX, spec.plan.looseY);
                    });
                continue;
            }
            for (const auto& renderer : faces)
                for (int size = 16; size <= 64; size += o.sizeStep)
                    for (int v = 0; v < o.variations * weight; ++v) {
                        GreyImage s;
                        if (MakeSample(*renderer, cls.code, size, rng, s, spec.plan.looseX, spec.plan.looseY))
                            keep(s);
                    }
            for (const auto& renderer : faces)
                for (int v = 0; v < o.smallCaptures * weight; ++v) {
                    GreyImage s;
                    if (MakeSmallCaptureSample(*renderer, cls.code, rng, s, spec.plan.looseX, spec.plan.looseY))
                        keep(s);
                }
        }
    });
    if (fontFailed) {
        std::fprintf(stderr, "dictgen: a font file does not load\n");
        return false;
    }
    for (int label = 0; label < K; ++label) {
        if (perClass[label].empty())
            std::fprintf(stderr, "dictgen: no glyph for U+%04X in its fonts\n", classes[label].code);
        for (Sample& s : perClass[label])
            samples.push_back(std::move(s));
    }
    return true;
}

// Feature rows [r0, r0 + rows) of the samples as a matrix.
Eigen::MatrixXd FeatureRows(const std::vector<Sample>& samples, int r0, int rows)
{
    Eigen::MatrixXd X(rows, kRawDimension);
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < kRawDimension; ++k)
            X(i, k) = samples[r0 + i].feature[k];
    return X;
}

// Discriminant directions orthogonal to the mean feature vector: L x M, best first.
Eigen::MatrixXd Discriminants(const std::vector<Sample>& samples, int K, int M)
{
    const int n = static_cast<int>(samples.size()), L = kRawDimension;
    constexpr int kBlock = 4096;
    Eigen::RowVectorXd mu = Eigen::RowVectorXd::Zero(L);
    Eigen::MatrixXd means = Eigen::MatrixXd::Zero(K, L);
    std::vector<int> count(K, 0);
    for (const Sample& s : samples) {
        for (int k = 0; k < L; ++k)
            means(s.label, k) += s.feature[k];
        ++count[s.label];
    }
    for (int c = 0; c < K; ++c) {
        mu += means.row(c);
        if (count[c])
            means.row(c) /= count[c];
    }
    mu /= n;
    const Eigen::VectorXd u = mu.transpose() / mu.norm();
    const Eigen::MatrixXd P = Eigen::MatrixXd::Identity(L, L) - u * u.transpose();
    Eigen::MatrixXd Sw = Eigen::MatrixXd::Zero(L, L);
    for (int r0 = 0; r0 < n; r0 += kBlock) {
        const int rows = std::min(kBlock, n - r0);
        Eigen::MatrixXd centred = FeatureRows(samples, r0, rows);
        for (int i = 0; i < rows; ++i)
            centred.row(i) -= means.row(samples[r0 + i].label);
        Sw.selfadjointView<Eigen::Lower>().rankUpdate(centred.transpose(), 1.0 / n);
    }
    Sw = P * Sw.selfadjointView<Eigen::Lower>() * P;
    Eigen::MatrixXd D = means.rowwise() - mu;
    for (int c = 0; c < K; ++c)
        D.row(c) *= std::sqrt(static_cast<double>(count[c]) / n);
    Eigen::MatrixXd Sb = P * (D.transpose() * D) * P;
    Sw += Eigen::MatrixXd::Identity(L, L) * (1e-3 * Sw.trace() / L + 1e-6);
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> solver(Sb, Sw);
    Eigen::MatrixXd Wd(L, M); // eigenvalues ascend: take the last M
    for (int j = 0; j < M; ++j) {
        Eigen::VectorXd w = solver.eigenvectors().col(L - 1 - j);
        w -= u * u.dot(w);
        Wd.col(j) = w;
    }
    return Wd;
}

// The template of [first, last) nearest to the query bytes under the model's distance table; -1 when the range is
// empty.
int NearestTemplate(const DictModel& model, const uint8_t* q, int first, int last)
{
    const int M = model.projDimension;
    int best = -1, bestD = 1 << 30;
    for (int t = first; t < last; ++t) {
        int D = 0;
        const int8_t* tv = &model.templates[static_cast<size_t>(t) * M];
        for (int j = 0; j < M; ++j) {
            const int d = q[j] - 128 - tv[j];
            D += std::min(d * d, model.maxCost);
        }
        if (D < bestD) {
            bestD = D;
            best = t;
        }
    }
    return best;
}

// Adds to the clusters the templates that the engine's search would miss: for every sample whose nearest template
// of its own class belongs to none of the clusters the coarse search keeps for it, that template joins the nearest
// kept cluster. Answers the number of templates added; member lists stay in ascending order.
int FillClusterGaps(DictModel& model, const std::vector<Sample>& samples, const std::vector<int>& firstTemplate,
                    int threads)
{
    const std::vector<uint8_t> bytes = BuildDictionary(model);
    ClassifierContext ctx;
    if (DecodeDictionary(bytes.data(), bytes.size(), ctx) != 0)
        return 0;
    SetClassMask(ctx, 65535);
    std::vector<std::vector<int>> clustersOf(model.codes.size());
    for (size_t c = 0; c < model.members.size(); ++c)
        for (uint16_t t : model.members[c])
            clustersOf[t].push_back(static_cast<int>(c));
    const int n = static_cast<int>(samples.size());
    std::vector<std::pair<int, int>> additions(n, {-1, -1});
    ParallelFor(n, threads, [&](int i) {
        uint8_t q[kDictMaxComponents];
        ProjectFeature(ctx, samples[i].feature.data(), q);
        uint16_t cd[6];
        int cl[6];
        const int used = SearchClusters(ctx, q, cd, cl);
        const int best =
            NearestTemplate(model, q, firstTemplate[samples[i].label], firstTemplate[samples[i].label + 1]);
        if (best < 0 || used == 0)
            return;
        for (int k = 0; k < used; ++k)
            if (std::find(clustersOf[best].begin(), clustersOf[best].end(), cl[k]) != clustersOf[best].end())
                return;
        additions[i] = {cl[0], best};
    });
    std::sort(additions.begin(), additions.end());
    additions.erase(std::unique(additions.begin(), additions.end()), additions.end());
    int added = 0;
    for (const auto& [cluster, t] : additions)
        if (cluster >= 0) {
            model.members[cluster].push_back(static_cast<uint16_t>(t));
            ++added;
        }
    for (auto& list : model.members)
        std::sort(list.begin(), list.end());
    return added;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const DictionarySpec& d : Dictionaries())
            std::printf("%s %d %s\n", d.name, d.subType, d.file);
        return 0;
    }
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: dictgen --dict NAME --out FILE [--threads N] [--variations N] [--seed S] "
                             "[--templates K] [--components M] [--memberships J]; dictgen --list\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<CharClass> classes = ClassesOf(*o.spec);
    const int K = static_cast<int>(classes.size()), L = kRawDimension;

    // 1. Samples and their features.
    std::vector<Sample> samples;
    if (!MakeSamples(o, classes, samples))
        return 1;
    const int n = static_cast<int>(samples.size());
    std::printf("samples %.1f s\n", Seconds(start));

    // 2. Discriminant analysis.
    const int M = std::min(K - 1, o.components);
    const Eigen::MatrixXd Wd = Discriminants(samples, K, M);
    std::printf("lda %.1f s\n", Seconds(start));

    // 3. Scale and quantise.
    std::vector<double> absz;
    absz.reserve(static_cast<size_t>(n) * M);
    for (int r0 = 0; r0 < n; r0 += 4096) {
        const int rows = std::min(4096, n - r0);
        const Eigen::MatrixXd Z = FeatureRows(samples, r0, rows) * Wd;
        for (Eigen::Index i = 0; i < Z.size(); ++i)
            absz.push_back(std::fabs(Z.data()[i]));
    }
    std::nth_element(absz.begin(), absz.begin() + static_cast<long>(absz.size() * 0.995), absz.end());
    const double q995 = absz[static_cast<size_t>(absz.size() * 0.995)];
    const double S = std::min(120.0 / std::max(q995, 1e-9), o.maxScale);
    const double maxEntry = (Wd * S).cwiseAbs().maxCoeff();
    int s = static_cast<int>(std::floor(std::log2(32767.0 / (maxEntry * 65536.0))));
    s = std::clamp(s, -8, kDictMaxShift - 2 * kDictBaseShift);
    const double scale = S * std::ldexp(1.0, 16 + s);
    DictModel model;
    model.rawDimension = L;
    model.projDimension = M;
    model.extraShift = s;
    model.featureType = kFeatureGrid39;
    // No sum of M costs reaches the empty distance 60000, so every template a search reaches can be listed.
    model.maxCost = std::min<int>(kDictMaxCost, (kQuelbyEmptyDistanceInt - 1) / M);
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
    ParallelFor(n, o.threads, [&](int i) {
        uint8_t q[kDictMaxComponents];
        ProjectFeature(proj, samples[i].feature.data(), q);
        for (int j = 0; j < M; ++j)
            Q(i, j) = static_cast<int>(q[j]) - 128;
    });

    // 4. Templates: k-means per class, each class with its own generator.
    std::vector<std::vector<int>> byClass(K);
    for (int i = 0; i < n; ++i)
        byClass[samples[i].label].push_back(i);
    std::vector<Eigen::MatrixXd> classCentres(K);
    ParallelFor(K, o.threads, [&](int c) {
        if (byClass[c].empty())
            return;
        Eigen::MatrixXd Xc(byClass[c].size(), M);
        for (size_t r = 0; r < byClass[c].size(); ++r)
            Xc.row(r) = Q.row(byClass[c][r]);
        std::seed_seq seq{o.seed, static_cast<unsigned>(c), 0x7e3bu};
        std::mt19937 rng(seq);
        classCentres[c] = KMeans(Xc, o.templates * Weight(classes[c].code, classes.size()), rng);
    });
    for (int c = 0; c < K; ++c)
        for (int r = 0; r < classCentres[c].rows(); ++r) {
            for (int j = 0; j < M; ++j)
                model.templates.push_back(ToByte(classCentres[c](r, j)));
            model.codes.push_back(static_cast<uint16_t>(classes[c].code));
            model.penalties.push_back(0);
            model.classBits.push_back(classes[c].bits);
        }
    const int T = static_cast<int>(model.codes.size());
    if (T > 65535) {
        std::fprintf(stderr, "dictgen: %d templates do not fit the 16-bit template count\n", T);
        return 1;
    }
    std::printf("templates %.1f s\n", Seconds(start));

    // 5. Clusters of templates; each template joins its nearest clusters.
    Eigen::MatrixXd Tm(T, M);
    for (int t = 0; t < T; ++t)
        for (int j = 0; j < M; ++j)
            Tm(t, j) = model.templates[static_cast<size_t>(t) * M + j];
    const int C = std::max(1, T / o.clusterSize);
    std::mt19937 rng(o.seed);
    const Eigen::MatrixXd cc = KMeans(Tm, C, rng, o.threads);
    model.members.assign(cc.rows(), {});
    for (int c = 0; c < cc.rows(); ++c)
        for (int j = 0; j < M; ++j)
            model.centres.push_back(ToByte(cc(c, j)));
    const std::vector<int> nearest = Nearest(Tm, cc, o.threads);
    for (int t = 0; t < T; ++t) {
        if (o.memberships == 1) {
            model.members[nearest[t]].push_back(static_cast<uint16_t>(t));
            continue;
        }
        std::vector<std::pair<double, int>> d;
        for (int c = 0; c < cc.rows(); ++c)
            d.push_back({(Tm.row(t) - cc.row(c)).squaredNorm(), c});
        const size_t keep = std::min<size_t>(o.memberships, d.size());
        std::partial_sort(d.begin(), d.begin() + static_cast<long>(keep), d.end());
        for (size_t k = 0; k < keep; ++k)
            model.members[d[k].second].push_back(static_cast<uint16_t>(t));
    }
    std::vector<int> firstTemplate(K + 1, 0);
    for (int c = 0; c < K; ++c)
        firstTemplate[c + 1] = firstTemplate[c] + static_cast<int>(classCentres[c].rows());
    for (int round = 0; round < o.gapRounds; ++round) {
        const int added = FillClusterGaps(model, samples, firstTemplate, o.threads);
        std::printf("round %d: %d memberships added\n", round + 1, added);
        if (added == 0)
            break;
    }
    std::printf("clusters %.1f s\n", Seconds(start));

    // 6. Write, then read back with the engine's decoder and measure the training accuracy.
    const std::vector<uint8_t> bytes = BuildDictionary(model);
    ClassifierContext ctx;
    const int err = DecodeDictionary(bytes.data(), bytes.size(), ctx);
    if (err != 0) {
        std::fprintf(stderr, "dictgen: the written dictionary does not decode (error %d)\n", err);
        return 1;
    }
    SetClassMask(ctx, 65535);
    std::atomic<int> correct{0};
    ParallelFor(n, o.threads, [&](int i) {
        uint8_t q[kDictMaxComponents];
        ProjectFeature(ctx, samples[i].feature.data(), q);
        uint16_t cd[6];
        int cl[6];
        const int used = SearchClusters(ctx, q, cd, cl);
        uint16_t codes[10], dist[10];
        SearchTemplates(ctx, q, cl, used, codes, dist);
        correct += codes[0] == classes[samples[i].label].code ? 1 : 0;
    });
    // The nearest template over all templates, on every 16th sample: what the two-stage search loses.
    std::atomic<int> exhaustive{0}, checked{0};
    ParallelFor((n + 15) / 16, o.threads, [&](int k) {
        const int i = 16 * k;
        uint8_t q[kDictMaxComponents];
        ProjectFeature(ctx, samples[i].feature.data(), q);
        const int bestT = NearestTemplate(model, q, 0, T);
        exhaustive += model.codes[bestT] == classes[samples[i].label].code ? 1 : 0;
        ++checked;
    });
    std::printf("exhaustive top-1 %.2f%% on %d samples\n", 100.0 * exhaustive / std::max(1, checked.load()),
                checked.load());
    if (!WriteFile(o.out, bytes)) {
        std::fprintf(stderr, "dictgen: cannot write %s\n", o.out.c_str());
        return 1;
    }
    std::printf("dictgen %s: %d samples, %d classes, M=%d shift=%d scale=%.2f, %d templates, %d clusters, "
                "training top-1 %.2f%%, %zu bytes, %.1f s\n",
                o.spec->name, n, K, M, s, S, T, static_cast<int>(cc.rows()), 100.0 * correct / std::max(n, 1),
                bytes.size(), Seconds(start));
    return 0;
}
