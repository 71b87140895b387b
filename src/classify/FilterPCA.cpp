/*
 * Scores candidate templates by how close the image lies to their classes in a trained, projected
 * feature space, and keeps those above a threshold. Init reads the settings and loads the model,
 * which has to succeed before anything else is called. Filter splits the templates, has Map leave
 * the projected image in m_matSample, turns the nearest class distance of each PCA template into a
 * score and hands the sorted matches to SetOutputTpls. IDCFilter is a second way in: after a
 * successful Map it ranks the model's classes into m_Result. Both ways share m_matSample and, for
 * cluster type 1, m_vecScaled.
 */
#include "classify/FilterPCA.h"

#include "base/CommanfuncIDCard.h"
#include "classify/Tool.h"
#include "classify/Training.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

// The type 0x8 is also the key under which IsNeed and FindTpl ask a template for its class ids, so
// the values have to stay equal.
const CFilterRegistrar kFilterPCARegistrar(0x8, &MakeFilter<CFilterPCA>);

namespace {

// Top of the scaled distance range and also the answer when no distance can be worked out; Filter
// divides by it, so 10000 becomes score 0.
constexpr int kMaxDist = 10000;
// Number of leading eigenvalues a class uses one by one. The next one, at index 7, feeds the
// shared MqdfDelta, so a class needs at least 8.
constexpr int kMqdfTrunc = 7;

// The matrices' arithmetic takes a magnitude below 1e-10 for 0; the sample's centring and projection, worked out
// here, do the same.
double FlushTiny(double v)
{
    return std::fabs(v) < 1e-10 ? 0.0 : v;
}

// A model name that stays inside the classifier directory: not empty, not absolute, no ".." part.
bool IsPlainLibName(const CStdStr<wchar_t>& lib)
{
    // The colon test catches drive prefixes such as "C:", which do not begin with a separator.
    if (lib.empty() || lib[0] == L'/' || lib[0] == L'\\' || lib.find(L':') != CStdStr<wchar_t>::npos)
        return false;
    size_t start = 0;
    // Whole parts are compared, so "a/../b" fails on its second part while "a..b" passes. The
    // bound includes size() so that the part after a trailing separator, an empty one, is still a
    // valid start for substr.
    while (start <= lib.size()) {
        size_t end = lib.find_first_of(L"/\\", start);
        if (end == CStdStr<wchar_t>::npos)
            end = lib.size();
        if (lib.substr(start, end - start) == L"..")
            return false;
        start = end + 1;
    }
    return true;
}

// Maps a distance onto 0..kMaxDist: distance 3 with scale 12 gives 2500, and anything at or beyond
// the scale gives 10000.
int ScaleDistance(double distance, double scale)
{
    // The comparison is negated so that a NaN scale is turned away together with zero and negative
    // ones.
    if (!(scale > 0.0) || !std::isfinite(distance))
        return kMaxDist;
    const double scaled = distance * kMaxDist / scale;
    if (!(scaled < kMaxDist))
        return kMaxDist;
    if (!(scaled > 0.0))
        return 0; // a negative value (an MQDF term of a huge eigenvalue) is converted only once it is in range
    return static_cast<int>(scaled);
}

} // namespace

bool CFilterPCA::Init(CMarkup* markup, CStdStr<wchar_t> directory)
{
    if (markup == nullptr)
        return false;
    CMarkup& xml = *markup;
    if (!ReadTypeAndOrder(xml, m_nOrder))
        return false;
    m_strLib = xml.GetAttrib(L"Lib");
    if (m_strLib.empty())
        return false;
    // An absent or empty attribute leaves its member at the value it already had.
    const struct
    {
        const wchar_t* name;
        int* value;
    } optional[] = {{L"TrunDim", &m_nTrunDim}, {L"ClustType", &m_nClustType}, {L"OutputType", &m_nOutputType}};
    for (const auto& o : optional) {
        const CStdStringW text = xml.GetAttrib(o.name);
        if (!text.empty())
            *o.value = CCommanfuncIDCard::Wtoi(text.c_str());
    }
    m_strName = xml.GetAttrib(L"Name");
    m_fThresh = static_cast<float>(CCommanfuncIDCard::Wtof(xml.GetAttrib(L"FilterThresh").c_str()));
    m_vecDict.clear();
    // From here on the children are read, so the filter element's own attributes have to be
    // fetched above.
    xml.IntoElem();
    if (xml.FindElem(L"NOTRAIN"))
        m_fDefaultThresh = static_cast<float>(CCommanfuncIDCard::Wtof(xml.GetAttrib(L"DefaultThresh").c_str()));
    bool ok = true;
    while (ok && xml.FindElem(L"Dictionary")) {
        const CStdStringW id = xml.GetAttrib(L"PCAID");
        if (id.empty()) {
            ok = false;
            break;
        }
        TABLE_PCA entry;
        entry.strName = xml.GetAttrib(L"PCAName");
        entry.nID = CTool::str16ToInt(id);
        m_vecDict.push_back(entry);
    }
    // A dictionary entry without an id leaves the loop by break rather than return, so the markup
    // is back at the filter element for the caller even on failure.
    xml.OutOfElem();
    if (!ok || !IsPlainLibName(m_strLib))
        return false;
    // No separator is inserted, so the directory has to end with one. The name is checked first,
    // before it becomes part of a path.
    const CStdStr<wchar_t> path = directory + m_strLib;
    // A scale that is not positive would make ScaleDistance return kMaxDist for every class.
    if (!LoadLib(path.c_str()) || !(m_dDistScale > 0.0))
        return false;
    return m_nClustType != 1 || CarriesMqdf();
}

// Copies what the filter needs out of a temporary training object. When reading fails it returns 0
// before any member changes.
int CFilterPCA::LoadLib(const wchar_t* path)
{
    CTraining training;
    if (!training.ReadDataFromFile(path))
        return 0;
    m_nSampleWidth = training.m_nWidth;
    m_nSampleHeight = training.m_nHeight;
    m_dDistScale = training.m_dDistScale;
    m_matCenter = training.m_matCenter;
    m_nClassCount = static_cast<int>(training.m_vecClass.size());
    // GetTemplate receives a bare pointer without a length, so the array is sized from the same
    // class list beforehand.
    m_pClass.assign(static_cast<size_t>(m_nClassCount), CClsTemplate());
    training.GetTemplate(m_pClass.data());
    m_matMean = training.m_matMean;
    // Transposed so that the weights of one output lie along one row, which Map walks with a plain
    // pointer.
    m_matProjT = training.m_matProj.Transpose();
    m_vecEigenValue = training.GetClsEigenValue();
    m_vecEigenVector = training.GetClsEigenVector();
    return 1;
}

int CFilterPCA::Map(CImgData& sample)
{
    if (sample.IsEmpty())
        return 0;
    return Map(sample.Rows(), sample.Width(), sample.Height());
}

// Callers have to go by the return value: a failure before the projection check leaves the
// m_matSample of an earlier call in place.
int CFilterPCA::Map(const unsigned char* const* rows, int width, int height)
{
    // The feature vector (PcaFeatureVector) minus the mean, read straight from the normalised bytes.
    CImgData normalised;
    if (!PcaNormalisedSample(rows, width, height, m_nSampleWidth, m_nSampleHeight, normalised))
        return 0;
    // The feature vector has one element per normalised pixel, so the mean must be a single column
    // of exactly that length.
    const int n = normalised.Width() * normalised.Height();
    if (m_matMean.IsNull() || m_matMean.Rows() != n || m_matMean.Cols() != 1)
        return 0;
    std::vector<double> centred(static_cast<size_t>(n));
    int k = 0;
    for (int y = 0; y < normalised.Height(); ++y) {
        const unsigned char* p = normalised(y, 0);
        // k runs on across the rows, so pixel (y, c) lands at y x width + c. The bytes are read as
        // signed: 200 counts as -56.
        for (int c = 0; c < normalised.Width(); ++c, ++k)
            centred[static_cast<size_t>(k)] =
                FlushTiny(static_cast<double>(static_cast<int8_t>(p[c])) - m_matMean(k, 0));
    }
    if (m_matProjT.IsNull() || m_matProjT.Cols() != n) {
        m_matSample = CMatrix();
        return 0;
    }
    // m_matProjT x (x - mean): each output sums its products from 0 in column order, four outputs at a time (then
    // two, then one) so that their sums run side by side.
    const int d = m_matProjT.Rows();
    CMatrix projected(d, 1, 0.0);
    const double* c = centred.data();
    int i = 0;
    for (; i + 4 <= d; i += 4) {
        const double *p0 = &m_matProjT(i, 0), *p1 = &m_matProjT(i + 1, 0), *p2 = &m_matProjT(i + 2, 0),
                     *p3 = &m_matProjT(i + 3, 0);
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        // An output's sum stays in one variable and in column order; splitting it into partial
        // sums would change the rounding and could shift a scaled distance.
        for (int k = 0; k < n; ++k) {
            s0 += p0[k] * c[k];
            s1 += p1[k] * c[k];
            s2 += p2[k] * c[k];
            s3 += p3[k] * c[k];
        }
        projected(i, 0) = FlushTiny(s0);
        projected(i + 1, 0) = FlushTiny(s1);
        projected(i + 2, 0) = FlushTiny(s2);
        projected(i + 3, 0) = FlushTiny(s3);
    }
    // With d = 7 the loop above covers outputs 0 to 3, this pair 4 and 5, and the last step output
    // 6.
    if (i + 2 <= d) {
        const double *p0 = &m_matProjT(i, 0), *p1 = &m_matProjT(i + 1, 0);
        double s0 = 0.0, s1 = 0.0;
        for (int k = 0; k < n; ++k) {
            s0 += p0[k] * c[k];
            s1 += p1[k] * c[k];
        }
        projected(i, 0) = FlushTiny(s0);
        projected(i + 1, 0) = FlushTiny(s1);
        i += 2;
    }
    if (i < d) {
        const double* p = &m_matProjT(i, 0);
        double s = 0.0;
        for (int k = 0; k < n; ++k)
            s += p[k] * c[k];
        projected(i, 0) = FlushTiny(s);
    }
    m_matSample = std::move(projected);
    return 1;
}

// The cast yields null both for absent information and for information of another type, so either
// means the filter does not concern the template.
bool CFilterPCA::IsNeed(CTemplate* t) const
{
    return t != nullptr && dynamic_cast<CClsPcaInfo*>(t->GetFilterInfo(0x8, m_nOrder)) != nullptr;
}

// Collects the template's class ids that have a column in m_matCenter. With 5 centres, ids 2 and 7
// give just 2; false means none was usable, and the list is then empty.
bool CFilterPCA::FindTpl(CTemplate* t, std::vector<int>& classes) const
{
    classes.clear();
    const auto* info = t != nullptr ? dynamic_cast<CClsPcaInfo*>(t->GetFilterInfo(0x8, m_nOrder)) : nullptr;
    if (info == nullptr)
        return false;
    for (int32_t id : info->vecPcaIds)
        if (id >= 0 && id < m_matCenter.Cols())
            classes.push_back(id);
    return !classes.empty();
}

// Each template goes into exactly one list, in its original order. One that has PCA information
// but no usable class id counts among the others.
void CFilterPCA::DistinguishTpls(const std::vector<CTemplate*>& all, std::vector<CTemplate*>& pca,
                                 std::vector<CTemplate*>& others) const
{
    pca.clear();
    others.clear();
    std::vector<int> classes;
    for (CTemplate* t : all)
        (IsNeed(t) && FindTpl(t, classes) ? pca : others).push_back(t);
}

// Output type 0 falls back to all templates when nothing matched, so the filter then excludes
// none; the other types leave the choice to SortOutputTpls.
void CFilterPCA::SetOutputTpls(const std::vector<CTemplate*>& all, const std::vector<CTemplate*>& matched,
                               const std::vector<CTemplate*>& others)
{
    if (m_nOutputType == 0)
        m_vecValidTpls = matched.empty() ? all : matched;
    else
        SortOutputTpls(all, matched, others);
}

// Returns 0 for an image that is not 8 bits per pixel, has no size, or comes without templates,
// leaving m_vecValidTpls as it was; when Map fails, the list has already been cleared.
int CFilterPCA::Filter(CRawImage& image, int, int, const std::vector<CTemplate*>& templates)
{
    if (image.IsEmpty() || image.m_nBitCount != 8 || image.m_nWidth < 1 || image.m_nHeight < 1 || templates.empty())
        return 0;
    std::vector<CTemplate*> pca, others;
    DistinguishTpls(templates, pca, others);
    m_vecValidTpls.clear();
    // Without a PCA template there is nothing to measure, so the image is not mapped at all.
    if (pca.empty()) {
        SetOutputTpls(templates, {}, others);
        return 1;
    }
    if (!Map(image.Rows(), image.m_nWidth, image.m_nHeight))
        return 0;
    std::vector<CFilterResult> kept;
    std::vector<int> classes;
    for (size_t i = 0; i < pca.size(); ++i) {
        // The result needs no check, since DistinguishTpls admits to pca just the templates for
        // which this call succeeds.
        FindTpl(pca[i], classes);
        // A scaled distance of 2500 gives 0.75, which is kept for a threshold of 0.7 but not for
        // 0.75, as the comparison is strict.
        const float score = 1.0f - CalculDist(classes) / static_cast<float>(kMaxDist);
        if (score > m_fThresh) {
            CFilterResult r;
            r.score = score;
            r.index = static_cast<int32_t>(i);
            kept.push_back(r);
        }
    }
    // The stable sort keeps results that compare equal in the order of the incoming templates.
    std::stable_sort(kept.begin(), kept.end(), CFilterResult::Down);
    std::vector<CTemplate*> matched;
    for (const CFilterResult& r : kept)
        matched.push_back(pca[static_cast<size_t>(r.index)]);
    SetOutputTpls(templates, matched, others);
    return 1;
}

// Gives the smallest scaled distance from the mapped sample to one of the classes. A cluster type
// other than 0 and 1 yields 0, hence the full score of 1.
float CFilterPCA::CalculDist(const std::vector<int>& classes)
{
    if (m_nClustType == 0)
        return CalculEuclideanDist(classes);
    if (m_nClustType != 1)
        return 0.0f;
    // This works out the distances of all classes, not just the ones asked for, and rewrites
    // m_Result through Rank on the way.
    if (!MQDFProcess())
        return static_cast<float>(kMaxDist);
    int best = kMaxDist;
    for (int c : classes)
        if (c >= 0 && c < static_cast<int>(m_vecScaled.size()))
            best = std::min(best, m_vecScaled[static_cast<size_t>(c)]);
    return static_cast<float>(best);
}

// Measures just the listed classes and leaves m_vecScaled and m_Result alone. Differences of 3 and
// 4 give distance 5, which a scale of 20 turns into 2500; an empty list gives kMaxDist.
float CFilterPCA::CalculEuclideanDist(const std::vector<int>& classes)
{
    if (m_matSample.IsNull() || m_matSample.Cols() != 1 || m_matSample.Rows() != m_matCenter.Rows())
        return static_cast<float>(kMaxDist);
    int best = kMaxDist;
    for (int c : classes) {
        if (c < 0 || c >= m_matCenter.Cols())
            continue;
        float s = 0.0f;
        for (int i = 0; i < m_matSample.Rows(); ++i) {
            const double d = m_matSample(i, 0) - m_matCenter(i, c);
            // The sum is rounded to float after each term, whereas EuclideanProcess adds in
            // double, so the two can differ slightly for the same class.
            s = static_cast<float>(s + d * d);
        }
        float dist = std::sqrt(s);
        if (dist < 1e-10f)
            dist = 0.0f;
        best = std::min(best, ScaleDistance(dist, m_dDistScale));
    }
    return static_cast<float>(best);
}

// Fills m_vecScaled for every centre and ranks it; returns 0, with both results untouched, when
// the sample does not fit the centres.
int CFilterPCA::EuclideanProcess()
{
    if (m_matSample.IsNull() || m_matSample.Cols() != 1 || m_matCenter.IsNull() ||
        m_matCenter.Rows() != m_matSample.Rows())
        return 0;
    m_vecScaled.assign(static_cast<size_t>(m_matCenter.Cols()), kMaxDist);
    for (int c = 0; c < m_matCenter.Cols(); ++c) {
        double s = 0.0;
        for (int i = 0; i < m_matSample.Rows(); ++i)
            s += (m_matSample(i, 0) - m_matCenter(i, c)) * (m_matSample(i, 0) - m_matCenter(i, c));
        double dist = std::sqrt(s);
        if (dist < 1e-10)
            dist = 0.0;
        m_vecScaled[static_cast<size_t>(c)] = ScaleDistance(dist, m_dDistScale);
    }
    Rank();
    return 1;
}

// Tells whether each class has the eigenvalues and eigenvectors that MQDFProcess indexes without
// further checks.
bool CFilterPCA::CarriesMqdf() const
{
    const int n = m_matCenter.Cols();
    if (n < 1 || static_cast<int>(m_vecEigenValue.size()) < n || static_cast<int>(m_vecEigenVector.size()) < n)
        return false;
    for (int c = 0; c < n; ++c) {
        const CMatrix& values = m_vecEigenValue[static_cast<size_t>(c)];
        const CMatrix& vectors = m_vecEigenVector[static_cast<size_t>(c)];
        if (values.Rows() != 1 || values.Cols() < kMqdfTrunc + 1 || vectors.Cols() < kMqdfTrunc ||
            vectors.Rows() != m_matCenter.Rows())
            return false;
    }
    // Comes after the loop because MqdfDelta reads index 7 of each class and divides by the class
    // count. A delta above the limit also keeps the later division and logarithm defined.
    return MqdfDelta() > 1e-10f;
}

// Averages the eighth eigenvalue over the classes: 0.25 and 0.75 give 0.5. CarriesMqdf has to have
// checked the shapes first.
float CFilterPCA::MqdfDelta() const
{
    float sum = 0.0f;
    for (int c = 0; c < m_matCenter.Cols(); ++c)
        sum += static_cast<float>(m_vecEigenValue[static_cast<size_t>(c)](0, kMqdfTrunc));
    return sum / static_cast<float>(m_matCenter.Cols());
}

// Computes a modified quadratic discriminant per class: the seven leading directions are weighted
// by their own eigenvalues, the remaining ones by the shared delta.
int CFilterPCA::MQDFProcess()
{
    if (m_matSample.IsNull() || m_matSample.Cols() != 1 || m_matCenter.IsNull() ||
        m_matCenter.Rows() != m_matSample.Rows() || !CarriesMqdf())
        return 0;
    const double delta = MqdfDelta();
    const int d = m_matSample.Rows();
    m_vecScaled.assign(static_cast<size_t>(m_matCenter.Cols()), kMaxDist);
    std::vector<double> diff(static_cast<size_t>(d));
    for (int c = 0; c < m_matCenter.Cols(); ++c) {
        const CMatrix& values = m_vecEigenValue[static_cast<size_t>(c)];
        const CMatrix& vectors = m_vecEigenVector[static_cast<size_t>(c)];
        double e = 0.0;
        for (int i = 0; i < d; ++i) {
            diff[static_cast<size_t>(i)] = m_matSample(i, 0) - m_matCenter(i, c);
            e += diff[static_cast<size_t>(i)] * diff[static_cast<size_t>(i)];
        }
        // t corrects the plain squared distance e. With delta 0.5, eigenvalue 2 and p = 4, t gains
        // 3, so for e = 4 the quotient (4 - 3) / 0.5 is 2, the same as p / eigenvalue.
        double t = 0.0;
        for (int j = 0; j < kMqdfTrunc; ++j) {
            double dot = 0.0;
            for (int i = 0; i < d; ++i)
                dot += vectors(i, j) * diff[static_cast<size_t>(i)];
            const double p = dot * dot;
            const double lambda = values(0, j);
            // A vanishing eigenvalue would divide by zero; its term is left out.
            if (p > 1e-10 && lambda > 1e-10 && std::fabs(delta / lambda) > 1e-10)
                t += (1.0 - delta / lambda) * p;
        }
        if (std::fabs(t) < 1e-10)
            t = 0.0;
        double g = (e - t) / delta;
        for (int j = 0; j < kMqdfTrunc; ++j)
            if (values(0, j) > 1e-10)
                g += std::log(values(0, j));
        // The eigenvalues after the seventh all count as delta, so their logarithms collapse into
        // one product: 20 eigenvalues give 13 x log(delta).
        const float tail = static_cast<float>(values.Cols() - kMqdfTrunc) * std::log(static_cast<float>(delta));
        if (std::fabs(tail) > 1e-10f)
            g += tail;
        // g may be negative because of the logarithms; ScaleDistance turns that into 0, the best
        // distance.
        m_vecScaled[static_cast<size_t>(c)] = g > kMaxDist ? kMaxDist : ScaleDistance(g, m_dDistScale);
    }
    Rank();
    return 1;
}

// Needs a successful Map beforehand, as it works on m_matSample. For other cluster types it
// reports 1 without computing or ranking anything.
int CFilterPCA::IDCFilter()
{
    if (m_nClustType == 0)
        return EuclideanProcess();
    if (m_nClustType == 1)
        return MQDFProcess();
    return 1;
}

// A selection sort that stops after the first five places. Ties do not follow the class index,
// because a swap can move a lower index back: distances 5, 5, 1 rank as classes 2, 1, 0.
void CFilterPCA::Rank()
{
    std::vector<std::pair<int, int>> work;
    for (size_t c = 0; c < m_vecScaled.size(); ++c)
        work.emplace_back(m_vecScaled[c], static_cast<int>(c));
    // With fewer than five classes, the remaining entries of m_Result are not written.
    const size_t places = std::min<size_t>(work.size(), 5);
    for (size_t p = 0; p < places; ++p) {
        size_t best = p;
        for (size_t k = p + 1; k < work.size(); ++k)
            if (work[k].first < work[best].first)
                best = k;
        std::swap(work[p], work[best]);
        CLS_RESULT::Entry& e = m_Result.entries[p];
        const int index = work[p].second;
        e.nDist = work[p].first;
        e.nIndex = index;
        if (index < static_cast<int>(m_pClass.size())) {
            e.nClassId = m_pClass[static_cast<size_t>(index)].nClassId;
            std::copy(std::begin(m_pClass[static_cast<size_t>(index)].szName),
                      std::end(m_pClass[static_cast<size_t>(index)].szName), e.szName);
        }
    }
}

// Samples are columns and dimensions are rows. Sums the squared projection over the eigenvalue
// plus the eigenvalue's logarithm: a projection of 2 with eigenvalue 4 adds 1 + 1.386. The total
// is truncated to int, and 0 can be a genuine result as well as a failure.
int CFilterPCA::QDFProcess(const CMatrix& x, const CMatrix& samples) const
{
    if (x.IsNull() || samples.IsNull() || x.Rows() != samples.Rows() || x.Cols() != 1)
        return 0;
    CMatrix vectors, values, mean;
    if (!samples.Covariance().SovleEigensByJacobi(vectors, values, 1e-6))
        return 0;
    vectors.Normalize();
    samples.GetRowMean(mean);
    const CMatrix diff = x - mean;
    double result = 0.0;
    for (int j = 0; j < values.Cols(); ++j) {
        double dot = 0.0;
        for (int i = 0; i < diff.Rows(); ++i)
            dot += diff(i, 0) * vectors(i, j);
        // Directions with practically no variance are left out, as both the division and the
        // logarithm would break down there.
        if (std::fabs(values(0, j)) > 1e-10)
            result += dot * dot / values(0, j) + std::log(std::fabs(values(0, j)));
    }
    return static_cast<int>(result);
}

// Returns the squared distance, without a root; -1 marks input that does not fit or a covariance
// that cannot be inverted.
double CFilterPCA::CalcuMahalanobisDist(const CMatrix& x, const CMatrix& samples) const
{
    if (x.IsNull() || samples.IsNull() || x.Rows() != samples.Rows() || x.Cols() != 1)
        return -1.0;
    CMatrix mean;
    samples.GetRowMean(mean);
    const CMatrix inverse = samples.Covariance().Inverse();
    // A covariance from N samples has rank N - 1 at most, so it takes more samples than dimensions
    // to be invertible: 3 dimensions need at least 4 samples.
    if (inverse.IsNull() || samples.Rows() >= samples.Cols())
        return -1.0;
    const CMatrix diff = x - mean;
    const CMatrix q = diff.Transpose() * inverse * diff;
    return q.IsNull() ? -1.0 : q(0, 0);
}
