// The PCA model: the file read and written byte for byte against a few lines of Python, short and lying files,
// the PCA and LDA spaces against Eigen, the filter's projection, ranking and template bookkeeping, and three
// drawn document classes trained and told apart.
#include "classify/FilterPCA.h"
#include "classify/LDA.h"
#include "classify/PCA.h"
#include "classify/Training.h"
#include "base/CommanfuncIDCard.h"
#include "image/RawImage.h"
#include "templates/Markup.h"

#include "TestData.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Script()
{
    return std::string(IDCARD_SOURCE_DIR) + "/tests/classify/pca_model.py";
}

// Returns the result of std::system, which is 0 when the script succeeds. The quotes keep a path
// with spaces as one argument.
int RunPython(const std::string& verb, const std::string& path)
{
    return std::system((std::string(IDCARD_PYTHON3) + " " + Script() + " " + verb + " '" + path + "'").c_str());
}

std::wstring Wide(const std::string& s)
{
    return CCommanfuncIDCard::s2ws(s);
}

std::vector<char> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites four bytes in place, lowest byte first, to match the little-endian file; the vector
// must already reach at + 4. Going through uint32_t gives negative values their two's complement
// bytes: -2 is written as FE FF FF FF.
void PutInt(std::vector<char>& bytes, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}

Eigen::MatrixXd ToEigen(const CMatrix& m)
{
    Eigen::MatrixXd e(m.Rows(), m.Cols());
    for (int r = 0; r < m.Rows(); ++r)
        for (int c = 0; c < m.Cols(); ++c)
            e(r, c) = m(r, c);
    return e;
}

CMatrix FromEigen(const Eigen::MatrixXd& e)
{
    CMatrix m(static_cast<int>(e.rows()), static_cast<int>(e.cols()), 0.0);
    for (int r = 0; r < e.rows(); ++r)
        for (int c = 0; c < e.cols(); ++c)
            m(r, c) = e(r, c);
    return m;
}

// The reference model of pca_model.py.
const wchar_t* const kNames[] = {L"Passport", L"Carte d'identit\u00e9", L"\u8eab\u4efd\u8bc1"};

} // namespace

// Checks both directions of the format: a file written by the script is read field by field, then
// saved again, checked by the script and compared byte for byte. The last step also catches a
// field that is read and written wrongly in the same way.
TEST(PcaModel, PythonModelReadsFieldByFieldAndOursReadsBackInPython)
{
    const std::string dir = testdata::ScratchDir();
    const std::string theirs = dir + "/python.model", ours = dir + "/ours.model";
    ASSERT_EQ(RunPython("write", theirs), 0);
    CTraining t;
    ASSERT_EQ(t.ReadDataFromFile(Wide(theirs).c_str()), 1);
    EXPECT_EQ(t.m_nWidth, 4);
    EXPECT_EQ(t.m_nHeight, 3);
    ASSERT_EQ(t.m_matMean.Rows(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(t.m_matMean(i, 0), i * 0.5 - 1.25);
    ASSERT_EQ(t.m_matProj.Cols(), 2);
    EXPECT_EQ(t.m_dDistScale, 7.75);
    ASSERT_EQ(t.m_vecClass.size(), 3u);
    for (int c = 0; c < 3; ++c) {
        const CClassifierID& cls = t.m_vecClass[static_cast<size_t>(c)];
        // Each class owns an inclusive range of sample indices, two per class here: 0 to 1, 2 to 3
        // and 4 to 5.
        EXPECT_EQ(cls.m_nFirst, 2 * c);
        EXPECT_EQ(cls.m_nLast, 2 * c + 1);
        EXPECT_EQ(cls.m_nSampleCount, 2);
        EXPECT_EQ(cls.m_nClassId, 0x10 + c);
        EXPECT_EQ(std::wstring(cls.m_strName.c_str()), kNames[c]);
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(t.m_matCenter(r, c), 1.5 * c - 0.25 * r);
        EXPECT_EQ(t.m_vecEigenValue[static_cast<size_t>(c)](0, 0), 3.0 + c);
        // The sine is computed once by the script and once here, so the last digits may differ;
        // the other numbers are exact in binary and are compared exactly.
        EXPECT_NEAR(t.m_vecEigenVector[static_cast<size_t>(c)](1, 0), std::sin(static_cast<double>(c)), 1e-15);
    }
    // GetClassIndex takes a sample index: 3 falls in the range 2 to 3 of class 1, and 6 lies past
    // the last range. GetClassId takes a class index instead, so 2 gives 0x12 and 3 is already out
    // of range.
    EXPECT_EQ(t.GetClassIndex(3), 1);
    EXPECT_EQ(t.GetClassIndex(6), -1);
    EXPECT_EQ(t.GetClassId(2), 0x12);
    EXPECT_EQ(t.GetClassId(3), -1);
    EXPECT_EQ(std::wstring(t.GetClassDescrip(5).c_str()), L"");
    ASSERT_EQ(t.SaveDataToFile(Wide(ours).c_str()), 1);
    EXPECT_EQ(RunPython("check", ours), 0);
    EXPECT_EQ(ReadBytes(ours), ReadBytes(theirs));
}

// Damages one integer at a time in an otherwise valid file, then cuts the file at many lengths;
// each time the load must return 0 instead of trusting a size it was given. The offsets depend on
// the reference model, so a change to its names or dimensions in the script means recomputing
// them.
TEST(PcaModel, ShortAndLyingFilesFailTheLoad)
{
    const std::string dir = testdata::ScratchDir();
    const std::string good = dir + "/good.model", bad = dir + "/bad.model";
    ASSERT_EQ(RunPython("write", good), 0);
    const std::vector<char> bytes = ReadBytes(good);
    // Offsets of the reference model: mean at 8, projection at 112, scale at 312, count at 320, classes from 324
    // (name lengths 8, 17, 9), centres at 418, eigenvalue count at 474.
    const size_t kClass0 = 324, kCentres = 418, kValues = 474;
    // The eigenvalue block is a count of 4 bytes and three matrices, each with an 8-byte header
    // and two doubles, so the eigenvectors start at 474 + 4 + 72 = 550. A matrix header holds the
    // column count first and the row count 4 bytes later.
    const size_t kVectors = kValues + 4 + 3 * (8 + 16);
    struct Lie
    {
        const char* what;
        size_t at;
        int32_t value;
    } lies[] = {
        {"width overflowing W x H", 0, 0x7fffffff},
        {"zero height", 4, 0},
        {"mean of two columns", 8, 2},
        {"mean rows not W x H", 12, 11},
        {"projection rows not W x H", 116, 13},
        {"projection columns past the file", 112, 0x10000000},
        {"negative class count", 320, -1},
        {"class count past the records", 320, 4},
        {"name longer than the file", kClass0 + 16, 1 << 30},
        {"negative name length", kClass0 + 16, -2},
        {"centre rows not d", kCentres + 4, 3},
        {"centre columns not n", kCentres, 2},
        {"eigenvalue count not n", kValues, 2},
        {"eigenvalues of two rows", kValues + 8, 2},
        {"eigenvector count not n", kVectors, 4},
        {"eigenvector rows not d", kVectors + 8, 1},
    };
    // The same object goes through all the failed loads, and the good file at the end must still
    // load into it.
    CTraining t;
    for (const Lie& lie : lies) {
        std::vector<char> b = bytes;
        PutInt(b, lie.at, lie.value);
        WriteBytes(bad, b);
        EXPECT_EQ(t.ReadDataFromFile(Wide(bad).c_str()), 0) << lie.what;
    }
    // The cuts start with an empty file and move on by 7 bytes, a step that does not divide the 4-
    // and 8-byte fields, so they fall inside fields as well as between them.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        WriteBytes(bad, std::vector<char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
        EXPECT_EQ(t.ReadDataFromFile(Wide(bad).c_str()), 0) << "cut at " << n;
    }
    EXPECT_EQ(t.ReadDataFromFile(Wide(dir + "/missing.model").c_str()), 0);
    EXPECT_EQ(t.ReadDataFromFile(Wide(good).c_str()), 1);
}

// Rows are the 40 features and columns the 9 samples. The growing noise scale per sample spreads
// the eigenvalues apart, which keeps the leading directions well defined.
TEST(PcaModel, PcaSpaceAgreesWithEigen)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    Eigen::MatrixXd x(40, 9);
    for (int r = 0; r < x.rows(); ++r)
        for (int c = 0; c < x.cols(); ++c)
            x(r, c) = noise(rng) * (1.0 + c);
    const CMatrix centred = CTraining::Centralize(FromEigen(x));
    const Eigen::MatrixXd xc = ToEigen(centred);
    EXPECT_LT((xc.rowwise().sum()).cwiseAbs().maxCoeff(), 1e-9);

    CPCA pca;
    ASSERT_EQ(pca.GeneratePcaSpace(centred), 1);
    // The small 9 x 9 product has the same non-zero eigenvalues as the 40 x 40 scatter matrix, and
    // multiplying the centred data by its eigenvectors gives those of the large one, up to length.
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(xc.transpose() * xc);
    const Eigen::VectorXd values = solver.eigenvalues().reverse();
    // Centred samples span at most n - 1 dimensions: the last eigenvalue vanishes.
    ASSERT_EQ(pca.m_matBasis.Cols(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(pca.m_matEigenValue(0, i), values(i), 1e-6 * values(0)) << i;
    const Eigen::MatrixXd v = solver.eigenvectors().rowwise().reverse().leftCols(8);
    Eigen::MatrixXd u = xc * v;
    u.colwise().normalize();
    const Eigen::MatrixXd w = ToEigen(pca.m_matBasis);
    // Compares the projections onto the two subspaces, since W * W^T does not change when a basis
    // vector flips its sign.
    EXPECT_LT((w * w.transpose() - u * u.transpose()).cwiseAbs().maxCoeff(), 1e-7);

    // A share of the variance keeps the leading eigenvalues until their running share first exceeds it.
    CPCA part;
    part.m_dThresh = 0.5;
    ASSERT_EQ(part.GeneratePcaSpace(centred), 1);
    double run = 0.0;
    int expected = 0;
    // A share of exactly one half is not enough, hence the <=: with shares 0.3, 0.2 and 0.15 the
    // sum after two is 0.5, so a third is kept.
    while (run / values.head(8).sum() <= 0.5)
        run += values(expected++);
    EXPECT_EQ(part.m_matBasis.Cols(), expected);
}

TEST(PcaModel, LdaSubspaceAgreesWithTheGeneralisedEigenproblem)
{
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 1.0);
    Eigen::MatrixXd a(6, 6), b(6, 2);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c)
            a(r, c) = noise(rng);
        b(r, 0) = noise(rng);
        b(r, 1) = noise(rng);
    }
    // Adding the identity makes the within-class matrix positive definite, which the generalised
    // solver requires. The between-class matrix is built from two columns and so has rank 2.
    const Eigen::MatrixXd sw = a * a.transpose() + Eigen::MatrixXd::Identity(6, 6);
    const Eigen::MatrixXd sb = b * b.transpose();
    CLDA lda;
    // Three dimensions are requested but only two come back, because the rank of the between-class
    // matrix limits the useful directions.
    ASSERT_EQ(lda.GenerateLdaSpace(FromEigen(sw), FromEigen(sb), 3), 1);
    ASSERT_EQ(lda.m_matBasis.Cols(), 2);
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> solver(sb, sw);
    for (int k = 0; k < 2; ++k) {
        // Eigen sorts ascending, so column 5 - k is the k-th largest. It scales its vectors by the
        // within-class matrix, not to unit length, hence the normalisation before the dot product;
        // the absolute value then ignores the sign.
        Eigen::VectorXd expected = solver.eigenvectors().col(5 - k).normalized();
        const Eigen::VectorXd ours = ToEigen(lda.m_matBasis.GetOneCol(k));
        EXPECT_NEAR(std::fabs(ours.dot(expected)), 1.0, 1e-8) << k;
        EXPECT_NEAR(lda.m_matEigenValue(0, k), solver.eigenvalues()(5 - k), 1e-6 * solver.eigenvalues()(5)) << k;
    }
    // A failed call also clears the basis of the earlier success, so callers cannot go on with
    // stale directions.
    EXPECT_EQ(lda.GenerateLdaSpace(FromEigen(sw), CMatrix(), 3), 0);
    EXPECT_TRUE(lda.m_matBasis.IsNull());
}

TEST(PcaModel, MapProjectsTheSignedFeaturesThroughTheFileMatrices)
{
    const std::string path = testdata::ScratchDir() + "/map.model";
    ASSERT_EQ(RunPython("write", path), 0);
    CFilterPCA filter;
    ASSERT_EQ(filter.LoadLib(Wide(path).c_str()), 1);
    CImgData sample;
    // The sample is 9 x 7 although the model expects 4 x 3, so Map has to bring it to the model's
    // size itself.
    ASSERT_EQ(sample.Create(9, 7), 1);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            *sample(y, x) = static_cast<unsigned char>((x * 37 + y * 91) % 256);
    ASSERT_EQ(filter.Map(sample), 1);
    const CMatrix x = PcaFeatureVector(sample, 4, 3);
    ASSERT_EQ(x.Rows(), 12);
    // Normalised values below the mean read as negative bytes (-1, not 255).
    CImgData page;
    ASSERT_EQ(page.Create(32, 32), 1);
    // A dark stripe four pixels wide on a bright page gives values on both sides of the mean, so
    // that negative features must occur.
    for (int y = 0; y < 32; ++y)
        for (int c = 0; c < 32; ++c)
            *page(y, c) = static_cast<unsigned char>(c >= 12 && c < 16 ? 30 : 220);
    const CMatrix features = PcaFeatureVector(page, 32, 32);
    ASSERT_EQ(features.Rows(), 32 * 32);
    bool negative = false;
    for (int i = 0; i < features.Rows(); ++i) {
        EXPECT_GE(features(i, 0), -128.0);
        EXPECT_LE(features(i, 0), 127.0);
        negative = negative || features(i, 0) < 0.0;
    }
    EXPECT_TRUE(negative);
    CTraining file;
    ASSERT_EQ(file.ReadDataFromFile(Wide(path).c_str()), 1);
    // The projection is W^T * (x - mean), a 2 x 12 matrix times a 12 x 1 vector. The matrices come
    // from a separate load of the same file, so the filter is not compared with its own copy.
    const Eigen::VectorXd expected = ToEigen(file.m_matProj).transpose() * (ToEigen(x) - ToEigen(file.m_matMean));
    ASSERT_EQ(filter.m_matSample.Rows(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_NEAR(filter.m_matSample(r, 0), expected(r), 1e-9);
    CImgData empty;
    EXPECT_EQ(filter.Map(empty), 0);
}

TEST(PcaModel, TrainingSettersParsersAndClasses)
{
    // Valid thresholds lie above 0 and up to 1 inclusive; a refused value leaves the default of
    // 1.0 in place.
    struct
    {
        double x;
        int ok;
    } thresholds[] = {{0.0, 0}, {1.5, 0}, {-0.1, 0}, {1.0, 1}, {0.9, 1}};
    for (const auto& c : thresholds) {
        CTraining t;
        EXPECT_EQ(t.SetPcaThres(c.x), c.ok) << c.x;
        EXPECT_EQ(t.SetLdaThres(c.x), c.ok) << c.x;
        EXPECT_EQ(t.m_dPcaThresh, c.ok ? c.x : 1.0);
    }
    EXPECT_EQ(CTraining::Str16ToInt(L"0x1A"), 26);
    // A character that is no hexadecimal digit does not make the parser fail: the G adds nothing
    // and the final 1 still counts.
    EXPECT_EQ(CTraining::Str16ToInt(L"0xG1"), 1);
    EXPECT_EQ(CTraining().SetResolution(0), 0);

    CClassifierID cls;
    // A class without a start index refuses samples. Once first and last are both 4, the first Add
    // only counts the sample already at 4, and the second one moves the end to 5.
    EXPECT_EQ(cls.Add(), 0);
    cls.m_nFirst = cls.m_nLast = 4;
    EXPECT_EQ(cls.Add(), 1);
    EXPECT_EQ(cls.m_nLast, 4);
    EXPECT_EQ(cls.Add(), 1);
    EXPECT_EQ(cls.m_nLast, 5);

    const std::string config = testdata::ScratchDir() + "/train.xml";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Init opens the file.
    std::ofstream(config) << "<Training><Size ResolutionX=\"32\" ResolutionY=\"24\"/><Pca Thresh=\"0.9\"/>"
                             "<Lda Thresh=\"2\"/><Doc ID=\"0x10\" TemplateName=\"TD3\" SamplePath=\"td3\"/>"
                             "<Doc ID=\"0x11\" TemplateName=\"TD1\" SamplePath=\"td1\"/></Training>";
    CTraining t;
    ASSERT_EQ(t.Init(Wide(config).c_str()), 1);
    EXPECT_EQ(t.m_nWidth, 32);
    EXPECT_EQ(t.m_nHeight, 24);
    EXPECT_DOUBLE_EQ(t.m_dPcaThresh, 0.9);
    // The file asks for 2, which is out of range: Init still succeeds, and the threshold keeps its
    // default.
    EXPECT_EQ(t.m_dLdaThresh, 1.0);
    ASSERT_EQ(t.m_vecSamplePath.size(), 2u);
    EXPECT_EQ(std::wstring(t.m_vecSamplePath[1].c_str()), L"td1");
    EXPECT_EQ(t.Init(Wide(config + ".missing").c_str()), 0);
}
