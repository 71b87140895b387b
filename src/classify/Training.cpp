/*
 * Turns grey images into column vectors, learns from them a linear projection that separates the
 * classes, and keeps the result as a model that can be written, read back and used to measure
 * distances. The image size must be set before samples are added, since it fixes the length of
 * each column, and the class ranges must be in place before Train, because they refer to column
 * numbers. Train fills the projection, projected samples, centres and eigen-decompositions; Map
 * and the distance methods then work from these. The model file leaves out the projected samples,
 * so reading one does not restore them.
 */
#include "classify/Training.h"

#include "base/CommanfuncIDCard.h"
#include "classify/LDA.h"
#include "classify/PCA.h"
#include "classify/PreProcess.h"
#include "classify/Tool.h"
#include "templates/Markup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

CMatrix PcaFeatureVector(const CImgData& sample, int width, int height)
{
    if (sample.IsEmpty())
        return CMatrix();
    return PcaFeatureVector(sample.Rows(), sample.Width(), sample.Height(), width, height);
}

bool PcaNormalisedSample(const unsigned char* const* rows, int srcWidth, int srcHeight, int width, int height,
                         CImgData& copy)
{
    // Emptied first, so a caller that reuses the image does not find old pixels after an early
    // return.
    copy.Free();
    if (rows == nullptr || srcWidth < 1 || srcHeight < 1 || width < 1 || height < 1)
        return false;
    // The whole row table is checked before a pixel is read, so a null row in the middle cannot
    // stop the work halfway.
    for (int y = 0; y < srcHeight; ++y)
        if (rows[y] == nullptr)
            return false;
    CPreProcess pre;
    if (srcWidth != width || srcHeight != height) {
        // The zoom reads the source where it lies: a whole page is never copied.
        if (!CPreProcess::Zoom(rows, srcWidth, srcHeight, copy, width, height))
            return false;
    } else {
        copy = CImgData(rows, srcWidth, srcHeight);
    }
    // Normalisation comes last because stretching or smoothing after it would move the mean and
    // deviation away from 0 and 1.
    pre.GrayEnhance(copy);
    pre.GraySmooth(copy, 1);
    pre.GrayNormalize(copy, 0.0f, 1.0f);
    return !copy.IsEmpty();
}

CMatrix PcaFeatureVector(const unsigned char* const* rows, int srcWidth, int srcHeight, int width, int height)
{
    CImgData copy;
    if (!PcaNormalisedSample(rows, srcWidth, srcHeight, width, height, copy))
        return CMatrix();
    // The column is as long as the normalised image has pixels: 128 x 128 gives 16384 rows.
    CMatrix x(copy.Height() * copy.Width(), 1, 0.0);
    int row = 0;
    for (int y = 0; y < copy.Height(); ++y) {
        const unsigned char* p = copy(y, 0);
        // The signed cast restores values below the mean: a byte of 254 becomes -2, where a plain
        // conversion would give 254 and place it far above the mean.
        for (int c = 0; c < copy.Width(); ++c)
            x(row++, 0) = static_cast<double>(static_cast<int8_t>(p[c]));
    }
    return x;
}

// ---- configuration and samples

int CTraining::ReadConfig(const wchar_t* path)
{
    CMarkup xml;
    // A failed load returns before the lists are cleared, so the earlier configuration stays in
    // force.
    if (path == nullptr || !xml.Load(path))
        return 0;
    m_vecSamplePath.clear();
    m_vecTemplateName.clear();
    m_vecDocId.clear();
    if (!xml.FindElem())
        return 1;
    xml.IntoElem();
    // Each search goes on from the element found last, so Size, Pca, Lda and Doc are expected in
    // this order; an absent element leaves its settings as they were.
    if (xml.FindElem(L"Size")) {
        m_nWidth = CCommanfuncIDCard::Wtoi(xml.GetAttrib(L"ResolutionX").c_str());
        m_nHeight = CCommanfuncIDCard::Wtoi(xml.GetAttrib(L"ResolutionY").c_str());
    }
    // The setter's result is not used: a threshold outside its range leaves the previous one
    // standing.
    if (xml.FindElem(L"Pca"))
        SetPcaThres(CCommanfuncIDCard::Wtof(xml.GetAttrib(L"Thresh").c_str()));
    if (xml.FindElem(L"Lda"))
        SetLdaThres(CCommanfuncIDCard::Wtof(xml.GetAttrib(L"Thresh").c_str()));
    // The three lists grow together, so one index describes the same Doc in each of them.
    while (xml.FindElem(L"Doc")) {
        m_vecDocId.push_back(xml.GetAttrib(L"ID"));
        m_vecTemplateName.push_back(xml.GetAttrib(L"TemplateName"));
        m_vecSamplePath.push_back(xml.GetAttrib(L"SamplePath"));
    }
    return 1;
}

int CTraining::SetResolution(int resolution)
{
    if (resolution < 1)
        return 0;
    m_nResolution = resolution;
    return 1;
}

int CTraining::SetPcaThres(double x)
{
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(x > 0.0 && x <= 1.0))
        return 0;
    m_dPcaThresh = x;
    return 1;
}

int CTraining::SetLdaThres(double x)
{
    if (!(x > 0.0 && x <= 1.0))
        return 0;
    m_dLdaThresh = x;
    return 1;
}

int CTraining::AddOneIdClass(const CClassifierID& cls)
{
    // The position in this list is the class index used by GetClassId, GetClassDescrip and
    // GetSampleProj, so the order of adding matters.
    m_vecClass.push_back(cls);
    return 1;
}

int CTraining::AddImgSample(const CImgData& sample)
{
    CMatrix x = PcaFeatureVector(sample, m_nWidth, m_nHeight);
    if (x.IsNull())
        return 0;
    // The new column's number is the count of samples added before it; m_nFirst and m_nLast of a
    // class refer to these numbers.
    return m_matSamples.AddOneCol(x) != nullptr ? 1 : 0;
}

// ---- training

CMatrix CTraining::Centralize(const CMatrix& x)
{
    if (x.IsNull())
        return CMatrix();
    CMatrix mean;
    x.GetRowMean(mean);
    CMatrix out(x);
    // One mean per row is taken off that row in each column: a row of 1 and 3 has mean 2 and
    // becomes -1 and 1.
    out.SubtractOneVector(mean, false);
    return out;
}

CMatrix CTraining::CalculSw(const CMatrix& a) const
{
    if (a.IsNull())
        return CMatrix();
    CMatrix within(a);
    for (const CClassifierID& cls : m_vecClass) {
        // A range that is reversed or reaches outside the matrix is passed over, which keeps the
        // crop and the loops below within bounds.
        if (cls.m_nFirst < 0 || cls.m_nLast < cls.m_nFirst || cls.m_nLast >= a.Cols())
            continue;
        CMatrix mean;
        a.ColCrop(cls.m_nFirst, cls.m_nLast).GetRowMean(mean);
        for (int c = cls.m_nFirst; c <= cls.m_nLast; ++c)
            for (int r = 0; r < a.Rows(); ++r)
                within(r, c) = a(r, c) - mean(r, 0);
    }
    // A sum of products, not divided by the sample count: with one row and classes {1, 3} and {5,
    // 7} the deviations are -1, 1, -1, 1 and the result is 4.
    return within * within.Transpose();
}

CMatrix CTraining::CalculSb(const CMatrix& a, const CMatrix& sw)
{
    const CMatrix centred = Centralize(a);
    if (centred.IsNull())
        return CMatrix();
    // Total scatter is within plus between, so a subtraction is enough if sw was computed from the
    // same a. For {1, 3} and {5, 7} the mean is 4, the total 9 + 1 + 1 + 9 = 20, and 20 - 4 leaves
    // 16.
    return centred * centred.Transpose() - sw;
}

CMatrix CTraining::GenerateOptimalSpace()
{
    // Cleared first so that each early return hands back an empty matrix, which is how Train
    // recognises failure.
    m_matProj.UninitMat();
    if (m_matSamples.IsNull())
        return m_matProj;
    // The mean is kept as part of the model because Map must subtract the same one from new
    // vectors.
    m_matSamples.GetRowMean(m_matMean);
    m_matCentred = Centralize(m_matSamples);
    CPCA pca;
    pca.m_dThresh = m_dPcaThresh;
    if (!pca.GeneratePcaSpace(m_matCentred))
        return m_matProj;
    // The scatter matrices are built from the PCA coordinates, so their side is the number of
    // components kept and not the number of pixels.
    const CMatrix a = pca.Map(m_matCentred);
    const CMatrix sw = CalculSw(a);
    const CMatrix sb = CalculSb(a, sw);
    CLDA lda;
    lda.m_dThresh = m_dLdaThresh;
    if (a.IsNull() || sw.IsNull() || sb.IsNull() || !lda.GenerateLdaSpace(sw, sb, static_cast<int>(m_vecClass.size())))
        return m_matProj;
    // Multiplying the two bases gives one matrix that goes from pixels straight to the
    // discriminant space, so Map needs a single product.
    m_matProj = pca.m_matBasis * lda.m_matBasis;
    m_matProj.Normalize();
    return m_matProj;
}

int CTraining::Train()
{
    LoadTrainingData();
    if (GenerateOptimalSpace().IsNull())
        return 0;
    // The samples are already centred here, so this equals Map applied to them; calling Map would
    // subtract the mean a second time.
    m_matProjSamples = m_matProj.Transpose() * m_matCentred;
    m_dDistScale = 0.0;
    // Starting j at i + 1 visits each pair once: 4 samples need 6 distances. A single sample has
    // no pair and leaves the scale at 0.
    for (int i = 0; i < m_matProjSamples.Cols(); ++i)
        for (int j = i + 1; j < m_matProjSamples.Cols(); ++j)
            m_dDistScale = std::max(m_dDistScale, m_matProjSamples.EuclideanDistance(i, j));
    m_matCenter.UninitMat();
    m_vecEigenValue.clear();
    m_vecEigenVector.clear();
    for (size_t k = 0; k < m_vecClass.size(); ++k) {
        // Reads m_matProjSamples through the class's column range, so the projection above has to
        // come first.
        const CMatrix cols = GetSampleProj(static_cast<int>(k));
        CMatrix centre, vectors, values;
        if (!cols.IsNull()) {
            cols.GetRowMean(centre);
            m_matCenter.AddOneCol(centre);
            const CMatrix cov = cols.Covariance();
            if (cov.SovleEigensByJacobi(vectors, values, 1e-8))
                vectors.Normalize();
        }
        // Stored even when empty, so that position k in both lists remains the class index.
        m_vecEigenValue.push_back(values);
        m_vecEigenVector.push_back(vectors);
    }
    return 1;
}

// ---- model file

namespace {

// Closes the file on whichever path leaves the function; unique_ptr does not call it for a null
// pointer.
struct FileCloser
{
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Writes the model's fields byte by byte, so the layout does not depend on the host's byte order.
// A failure is remembered in m_ok, which lets the caller write everything and ask once at the end.
// The file is borrowed, not closed here.
class ModelWriter
{
public:
    explicit ModelWriter(FILE* f) : m_file(f) {}
    void Int(int32_t v)
    {
        // Shifting is done on the unsigned value so that negative numbers are well defined: -1
        // gives four FF bytes, and 300 gives 2C 01 00 00.
        const auto u = static_cast<uint32_t>(v);
        const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                    static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
        Bytes(b, 4);
    }
    void Double(double v)
    {
        uint64_t u = 0;
        // Copies the bit pattern instead of converting the number, so the value read back is
        // identical to the last bit.
        std::memcpy(&u, &v, 8);
        unsigned char b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = static_cast<unsigned char>(u >> (8 * i));
        Bytes(b, 8);
    }
    void Matrix(const CMatrix& m)
    {
        Int(m.Cols());
        Int(m.Rows());
        for (int r = 0; r < m.Rows(); ++r)
            for (int c = 0; c < m.Cols(); ++c)
                Double(m(r, c));
    }
    // After the first short write nothing more is sent to the file. Zero bytes count as success,
    // as with an empty class name.
    void Bytes(const void* p, size_t n) { m_ok = m_ok && (n == 0 || std::fwrite(p, 1, n, m_file) == n); }
    bool Ok() const { return m_ok; }

private:
    FILE* m_file;
    bool m_ok = true;
};

// Little-endian fields of a model held in memory; every read is checked against the end.
class ModelReader
{
public:
    explicit ModelReader(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {}
    bool Int(int32_t& v)
    {
        // Too few bytes leave both the position and v untouched.
        if (Left() < 4)
            return false;
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(m_bytes[m_pos + i]) << (8 * i);
        m_pos += 4;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool Double(double& v)
    {
        if (Left() < 8)
            return false;
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u |= static_cast<uint64_t>(m_bytes[m_pos + i]) << (8 * i);
        m_pos += 8;
        std::memcpy(&v, &u, 8);
        return true;
    }
    // A matrix; 0 x 0 reads as empty. Sizes are checked against the bytes left before anything is allocated.
    bool Matrix(CMatrix& m)
    {
        int32_t cols = 0, rows = 0;
        // Exactly one dimension being zero is refused; both zero is the stored form of an empty
        // matrix.
        if (!Int(cols) || !Int(rows) || cols < 0 || rows < 0 || ((cols == 0) != (rows == 0)))
            return false;
        m.UninitMat();
        if (rows == 0)
            return true;
        // The product is formed in 64 bits, where two int32 sizes cannot overflow, and the limit
        // is divided by 8 instead of multiplying the count, so huge sizes fail here before any
        // allocation.
        const uint64_t count = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
        if (count > Left() / 8)
            return false;
        std::vector<double> data(static_cast<size_t>(count));
        // The results need no check because the test above has already shown that count x 8 bytes
        // are left.
        for (double& d : data)
            Double(d);
        return m.InitMatFromArray(data.data(), rows, cols) == 1;
    }
    bool Bytes(std::string& out, int32_t n)
    {
        if (n < 0 || static_cast<uint64_t>(n) > Left())
            return false;
        out.assign(reinterpret_cast<const char*>(m_bytes.data() + m_pos), static_cast<size_t>(n));
        m_pos += static_cast<size_t>(n);
        return true;
    }

private:
    // Cannot wrap below zero: m_pos advances only after a check against this value.
    uint64_t Left() const { return m_bytes.size() - m_pos; }
    std::vector<unsigned char> m_bytes;
    size_t m_pos = 0;
};

bool ReadWholeFile(FILE* f, std::vector<unsigned char>& out)
{
    unsigned char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        // Stops before the total passes the int32 maximum, so the buffer's growth is bounded
        // whatever the file's length.
        if (out.size() + n > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            return false;
        out.insert(out.end(), buffer, buffer + n);
    }
    // fread returns 0 both at the end and on an error; ferror tells the two apart.
    return std::ferror(f) == 0;
}

// UTF-8 bytes into wide characters, one per code point, at most as many as there are bytes; a malformed byte
// stands for itself.
CStdStr<wchar_t> DecodeUtf8(const std::string& bytes)
{
    std::wstring out;
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        // Bytes from F8 up would pass the E0 test above and claim two followers; here they become
        // single characters.
        if (b >= 0xF8 || (b >= 0x80 && b < 0xC0))
            extra = 0;
        // Keeps the payload bits of the lead byte: the mask is 1F, 0F or 07 for one, two or three
        // followers. C3 A9 gives 3, then 3 x 64 + 29 hex = E9.
        uint32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
        bool ok = true;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= bytes.size() || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        }
        // Only the lead byte is consumed, so the bytes after it are decoded afresh and none is
        // lost.
        if (!ok) {
            cp = b;
            extra = 0;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += static_cast<size_t>(extra) + 1;
    }
    return CStdStr<wchar_t>(out.c_str());
}

} // namespace

int CTraining::SaveDataToFile(const wchar_t* path) const
{
    FilePtr file(path != nullptr ? CCommanfuncIDCard::Lfopen(path, L"wb") : nullptr);
    if (!file)
        return 0;
    // The order of fields here must match ReadDataFromFile step for step, since the file carries
    // no tags to resynchronise on.
    ModelWriter w(file.get());
    w.Int(m_nWidth);
    w.Int(m_nHeight);
    w.Matrix(m_matMean);
    w.Matrix(m_matProj);
    w.Double(m_dDistScale);
    w.Int(static_cast<int32_t>(m_vecClass.size()));
    for (const CClassifierID& cls : m_vecClass) {
        const std::string name = CCommanfuncIDCard::ws2s(std::wstring(cls.m_strName.c_str()));
        w.Int(cls.m_nFirst);
        w.Int(cls.m_nLast);
        w.Int(cls.m_nSampleCount);
        w.Int(cls.m_nClassId);
        // The length counts the converted bytes, not the wide characters, because the reader
        // advances by bytes.
        w.Int(static_cast<int32_t>(name.size()));
        w.Bytes(name.data(), name.size());
    }
    w.Matrix(m_matCenter);
    w.Int(static_cast<int32_t>(m_vecEigenValue.size()));
    for (const CMatrix& m : m_vecEigenValue)
        w.Matrix(m);
    w.Int(static_cast<int32_t>(m_vecEigenVector.size()));
    for (const CMatrix& m : m_vecEigenVector)
        w.Matrix(m);
    return w.Ok() ? 1 : 0;
}

int CTraining::ReadDataFromFile(const wchar_t* path)
{
    // Everything is read into locals and checked first; the members change only at the end, so a
    // rejected file leaves the current model intact.
    std::vector<unsigned char> bytes;
    {
        FilePtr file(path != nullptr ? CCommanfuncIDCard::Lfopen(path, L"rb") : nullptr);
        if (!file || !ReadWholeFile(file.get(), bytes))
            return 0;
    }
    ModelReader r(std::move(bytes));
    int32_t width = 0, height = 0, count = 0;
    CMatrix mean, proj, center;
    double scale = 0.0;
    // The product is tested in 64 bits before it is formed as an int: 50000 x 50000 is 2.5
    // billion, above the int32 limit, and is refused.
    if (!r.Int(width) || !r.Int(height) || width < 1 || height < 1 ||
        static_cast<int64_t>(width) * height > std::numeric_limits<int32_t>::max())
        return 0;
    const int features = width * height;
    if (!r.Matrix(mean) || mean.Rows() != features || mean.Cols() != 1)
        return 0;
    if (!r.Matrix(proj) || proj.Rows() != features || proj.Cols() < 1)
        return 0;
    const int d = proj.Cols();
    if (!r.Double(scale) || !std::isfinite(scale) || !r.Int(count) || count < 1)
        return 0;
    std::vector<CClassifierID> classes;
    // The count is not used to reserve memory; a count too large for the file ends when a record
    // runs out of bytes.
    for (int32_t k = 0; k < count; ++k) {
        CClassifierID cls;
        int32_t length = 0;
        std::string name;
        if (!r.Int(cls.m_nFirst) || !r.Int(cls.m_nLast) || !r.Int(cls.m_nSampleCount) || !r.Int(cls.m_nClassId) ||
            !r.Int(length) || !r.Bytes(name, length))
            return 0;
        cls.m_strName = DecodeUtf8(name);
        classes.push_back(cls);
    }
    if (!r.Matrix(center) || center.Rows() != d || center.Cols() != count)
        return 0;
    std::vector<CMatrix> values, vectors;
    int32_t valueCount = 0, vectorCount = 0;
    if (!r.Int(valueCount) || valueCount != count)
        return 0;
    for (int32_t k = 0; k < valueCount; ++k) {
        CMatrix m;
        // An empty matrix is accepted because Train stores one for a class without a
        // decomposition.
        if (!r.Matrix(m) || (!m.IsNull() && m.Rows() != 1))
            return 0;
        values.push_back(m);
    }
    if (!r.Int(vectorCount) || vectorCount != count)
        return 0;
    for (int32_t k = 0; k < vectorCount; ++k) {
        CMatrix m;
        // Each eigenvalue needs its own vector, so the column counts of the two matrices must
        // agree, and an empty one pairs only with an empty one.
        if (!r.Matrix(m) || m.Cols() != values[static_cast<size_t>(k)].Cols() || (!m.IsNull() && m.Rows() != d))
            return 0;
        vectors.push_back(m);
    }
    m_nWidth = width;
    m_nHeight = height;
    m_matMean = mean;
    m_matProj = proj;
    m_dDistScale = scale;
    m_vecClass = classes;
    m_matCenter = center;
    m_vecEigenValue = values;
    m_vecEigenVector = vectors;
    return 1;
}

// ---- projections and distances

CMatrix CTraining::Map(const CMatrix& x) const
{
    if (x.IsNull() || m_matProj.IsNull())
        return CMatrix();
    // Works on a copy so the caller's x stays as it was. Several columns may be mapped at once,
    // giving one projected column for each.
    CMatrix centred(x);
    if (!centred.SubtractOneVector(m_matMean, false))
        return CMatrix();
    return m_matProj.Transpose() * centred;
}

double CTraining::EuclideanDistance(const CMatrix& a, const CMatrix& b)
{
    // Unequal shapes return 0, the same as identical vectors, so callers have to check shapes
    // where that matters. For (1, 2) and (4, 6) the sum below is 9 + 16 and the result 5.
    if (a.IsNull() || b.IsNull() || a.Cols() != 1 || b.Cols() != 1 || a.Rows() != b.Rows())
        return 0.0;
    double s = 0.0;
    for (int r = 0; r < a.Rows(); ++r)
        s += (a(r, 0) - b(r, 0)) * (a(r, 0) - b(r, 0));
    return std::sqrt(s);
}

CMatrix CTraining::CalcuDistToClassCenter(const CMatrix& y) const
{
    if (y.IsNull() || y.Cols() != 1 || m_matCenter.IsNull())
        return CMatrix();
    CMatrix out(1, m_matCenter.Cols(), 0.0);
    for (int c = 0; c < m_matCenter.Cols(); ++c)
        out(0, c) = EuclideanDistance(y, m_matCenter.GetOneCol(c));
    return out;
}

CMatrix CTraining::CalculDist(const CMatrix& y) const
{
    // Train is what fills the projected samples, so an object that has only read a model file
    // returns an empty matrix here.
    if (y.IsNull() || y.Cols() != 1 || m_matProjSamples.IsNull())
        return CMatrix();
    CMatrix out(1, m_matProjSamples.Cols(), 0.0);
    // Column c of the result is sample c, so the position of the smallest distance can be given to
    // GetClassIndex to find the class.
    for (int c = 0; c < m_matProjSamples.Cols(); ++c)
        out(0, c) = EuclideanDistance(y, m_matProjSamples.GetOneCol(c));
    return out;
}

// ---- classes

int CTraining::GetClassIndex(int column) const
{
    // Both ends are inclusive: with ranges 0-4 and 5-9, column 5 belongs to index 1. Where ranges
    // overlap, the earlier class wins.
    for (size_t k = 0; k < m_vecClass.size(); ++k)
        if (m_vecClass[k].m_nFirst <= column && column <= m_vecClass[k].m_nLast)
            return static_cast<int>(k);
    return -1;
}

int CTraining::GetClassId(int index) const
{
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    return index >= 0 && index < static_cast<int>(m_vecClass.size()) ? m_vecClass[static_cast<size_t>(index)].m_nClassId
                                                                     : -1;
}

CStdStr<wchar_t> CTraining::GetClassDescrip(int index) const
{
    return index >= 0 && index < static_cast<int>(m_vecClass.size()) ? m_vecClass[static_cast<size_t>(index)].m_strName
                                                                     : CStdStr<wchar_t>(L"");
}

CMatrix CTraining::GetSampleProj(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_vecClass.size()))
        return CMatrix();
    const CClassifierID& cls = m_vecClass[static_cast<size_t>(index)];
    return m_matProjSamples.ColCrop(cls.m_nFirst, cls.m_nLast);
}

CMatrix CTraining::GetOriTrainData(int classId) const
{
    // Looks up by class id, not by index, and returns the projected columns instead of the
    // original pixels; the first class with that id is used.
    for (size_t k = 0; k < m_vecClass.size(); ++k)
        if (m_vecClass[k].m_nClassId == classId)
            return GetSampleProj(static_cast<int>(k));
    return CMatrix();
}

void CTraining::GetTemplate(CClsTemplate* table) const
{
    if (table == nullptr)
        return;
    // The table carries no length, so the caller must provide at least as many entries as there
    // are classes.
    for (size_t k = 0; k < m_vecClass.size(); ++k) {
        table[k].nClassId = m_vecClass[k].m_nClassId;
        const CStdStr<wchar_t>& name = m_vecClass[k].m_strName;
        const size_t n = std::min<size_t>(name.size(), 259);
        // The whole array is zeroed before the copy, so a shorter name is terminated and no
        // earlier text remains behind it.
        std::fill(std::begin(table[k].szName), std::end(table[k].szName), L'\0');
        std::copy(name.c_str(), name.c_str() + n, table[k].szName);
    }
}

int CTraining::CharToInt(wchar_t c)
{
    return CTool::CharToInt(c);
}

int CTraining::Power16(int n)
{
    return CTool::Power16(n);
}

// Unlike CTool::str16ToInt, any two leading characters are dropped, not only "0x".
int CTraining::Str16ToInt(const CStdStr<wchar_t>& text)
{
    if (text.size() <= 2)
        return 0;
    // Unsigned arithmetic wraps modulo 2^32, so beyond eight digits only the low 32 bits remain.
    // "0x1A" gives 1 x 16 + 10 = 26, and "0xFFFFFFFF" comes back as -1.
    uint32_t value = 0;
    for (size_t i = 2; i < text.size(); ++i)
        value = value * 16u + static_cast<uint32_t>(CharToInt(text[i]));
    return static_cast<int>(value);
}
