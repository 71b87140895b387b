// Matrix arithmetic compared with Eigen on random matrices, and the shape and tiny-value rules.
#include "classify/Matrix.h"
#include "classify/ImgData.h"

#include "TestData.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

MatrixXd RandomMatrix(int rows, int cols, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    MatrixXd m(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            m(r, c) = u(rng);
    return m;
}

// Eigen stores matrices column by column by default, while InitMatFromArray reads its array row by
// row. The copy into a row-major matrix keeps element (r, c) in place; passing m.data() directly
// would scramble every non-symmetric input.
CMatrix FromEigen(const MatrixXd& m)
{
    CMatrix out;
    Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> rm = m;
    out.InitMatFromArray(rm.data(), static_cast<int>(m.rows()), static_cast<int>(m.cols()));
    return out;
}

MatrixXd ToEigen(const CMatrix& m)
{
    MatrixXd out(m.Rows(), m.Cols());
    for (int r = 0; r < m.Rows(); ++r)
        for (int c = 0; c < m.Cols(); ++c)
            out(r, c) = m(r, c);
    return out;
}

const int kSizes[] = {1, 2, 3, 4, 6, 9, 13};

} // namespace

// Each size gets five random matrices from one fixed seed, so a failure repeats and the trace
// names the size and trial. Tolerances are relative above magnitude 1 and absolute below it: a
// determinant of 5000 may be off by 5e-6, one of 0.01 by 1e-9.
TEST(Matrix, DeterminantInverseAndSolversMatchEigen)
{
    std::mt19937 rng(1234);
    for (int n : kSizes)
        for (int trial = 0; trial < 5; ++trial) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " trial=" << trial);
            MatrixXd a = RandomMatrix(n, n, rng);
            CMatrix m = FromEigen(a);

            double det = a.determinant();
            EXPECT_NEAR(m.Determinate(), det, 1e-9 * std::max(1.0, std::fabs(det)));

            CMatrix inv = m.Inverse();
            ASSERT_FALSE(inv.IsNull());
            EXPECT_LT((ToEigen(inv) - a.inverse()).norm(), 1e-9 * std::max(1.0, a.inverse().norm()));
            CMatrix conv = m.Converse();
            ASSERT_FALSE(conv.IsNull());
            EXPECT_LT((ToEigen(conv) - a.inverse()).norm(), 1e-8 * std::max(1.0, a.inverse().norm()));
            // The adjoint is checked through the identity adj(A) = det(A) * inverse(A), so no
            // cofactor needs computing here.
            EXPECT_LT((ToEigen(m.Adjoint()) - a.inverse() * det).norm(), 1e-7 * std::max(1.0, std::fabs(det)));

            // Both solvers take a shift and solve (A - lambda * I) x = b; lambda 0 is the plain
            // system, 0.75 shows that the shift is subtracted from the diagonal and not added.
            for (double lambda : {0.0, 0.75}) {
                VectorXd b = RandomMatrix(n, 1, rng);
                MatrixXd shifted = a - lambda * MatrixXd::Identity(n, n);
                VectorXd x = shifted.fullPivLu().solve(b);
                // The solvers overwrite the right-hand side with the solution, so each one gets
                // its own copy of b.
                std::vector<double> g(b.data(), b.data() + n), j = g;
                ASSERT_EQ(m.SolveEquationByGaussElimination(lambda, g.data()), 1);
                ASSERT_EQ(m.SolveEquationByGaussJordan(lambda, j.data()), 1);
                for (int i = 0; i < n; ++i) {
                    EXPECT_NEAR(g[i], x(i), 1e-8 * std::max(1.0, x.norm()));
                    EXPECT_NEAR(j[i], x(i), 1e-8 * std::max(1.0, x.norm()));
                }
            }
        }
}

TEST(Matrix, RankAndCofactorsMatchEigen)
{
    std::mt19937 rng(99);
    for (int rank : {1, 2, 4}) {
        // A 5 x 6 matrix of known rank, as a product of thin factors.
        MatrixXd a = RandomMatrix(5, rank, rng) * RandomMatrix(rank, 6, rng);
        CMatrix m = FromEigen(a);
        EXPECT_EQ(m.Rank(), Eigen::FullPivLU<MatrixXd>(a).rank());
        // The comparison is exact on purpose: elimination inside Rank must work on a copy, and
        // rounding would show if it were done and undone in place.
        EXPECT_EQ(ToEigen(m), a); // Rank leaves the matrix unchanged
    }
    MatrixXd a = RandomMatrix(4, 4, rng);
    CMatrix m = FromEigen(a);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            MatrixXd minor(3, 3);
            // Copies a without row r and column c, with mi and mj counting only the kept lines.
            // For r = 1 the source rows 0, 2, 3 land in rows 0, 1, 2 of the minor.
            for (int i = 0, mi = 0; i < 4; ++i) {
                if (i == r)
                    continue;
                for (int j = 0, mj = 0; j < 4; ++j)
                    if (j != c)
                        minor(mi, mj++) = a(i, j);
                ++mi;
            }
            // The cofactor sign alternates like a chessboard: position (1, 2) has the odd sum 3
            // and turns negative, (2, 2) stays positive.
            double expected = ((r + c) % 2 ? -1.0 : 1.0) * minor.determinant();
            EXPECT_NEAR(m.Cofactor(r, c), expected, 1e-9 * std::max(1.0, std::fabs(expected)));
        }
}

// Runs two independent routes on the same symmetric matrix: Jacobi directly, and Householder
// reduction followed by QL. Eigenvectors are judged by the residual of A v = lambda v, because a
// vector and its negative are equally valid and a direct comparison would fail at random.
TEST(Matrix, SymmetricEigenDecompositionsMatchEigen)
{
    std::mt19937 rng(7);
    for (int n : kSizes) {
        SCOPED_TRACE(n);
        MatrixXd r = RandomMatrix(n, n, rng);
        MatrixXd a = r + r.transpose();
        Eigen::SelfAdjointEigenSolver<MatrixXd> ref(a);
        // Eigen returns the values of a self-adjoint matrix in ascending order. Jacobi's are
        // compared position by position below, so descending order is part of what is tested.
        VectorXd expected = ref.eigenvalues().reverse(); // descending
        double tol = 1e-8 * std::max(1.0, expected.cwiseAbs().maxCoeff());

        CMatrix vectors, values;
        ASSERT_EQ(FromEigen(a).SovleEigensByJacobi(vectors, values, 1e-12), 1);
        ASSERT_EQ(values.Rows(), 1);
        ASSERT_EQ(values.Cols(), n);
        MatrixXd v = ToEigen(vectors);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(values(0, i), expected(i), tol);
            // Each column is a unit eigenvector of its value.
            EXPECT_NEAR(v.col(i).norm(), 1.0, 1e-9);
            EXPECT_LT((a * v.col(i) - values(0, i) * v.col(i)).norm(), tol);
        }

        // Householder tridiagonalisation followed by QL: the same spectrum, q^T A q = t.
        CMatrix q, t, d, e;
        // The outputs feed the next step: q becomes the object SymTriEigenv is called on, and d
        // and e carry the tridiagonal form into it. Calling it on another matrix would not give
        // eigenvectors of a.
        ASSERT_EQ(FromEigen(a).MakeSymTriByHouseholder(q, t, d, e), 1);
        MatrixXd qe = ToEigen(q);
        EXPECT_LT((qe.transpose() * a * qe - ToEigen(t)).norm(), tol);
        CMatrix z;
        ASSERT_EQ(q.SymTriEigenv(z, d, e, 60, 1e-14), 1);
        std::vector<double> got, want(expected.data(), expected.data() + n);
        // After the QL step d holds the eigenvalues, in an order this test leaves open, so sorted
        // copies are compared. The residual check below uses the unsorted d, since d(0, i) belongs
        // to column i of z.
        for (int i = 0; i < n; ++i)
            got.push_back(d(0, i));
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        MatrixXd ze = ToEigen(z);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(got[i], want[i], tol);
            EXPECT_LT((a * ze.col(i) - d(0, i) * ze.col(i)).norm(), tol);
        }
    }
}

TEST(Matrix, HessenbergQrEigenvaluesMatchEigen)
{
    std::mt19937 rng(31);
    for (int n : kSizes) {
        SCOPED_TRACE(n);
        MatrixXd a = RandomMatrix(n, n, rng);
        CMatrix h = FromEigen(a);
        // Reduces h in place, and the QR step below runs on that reduced matrix. Entries below the
        // first subdiagonal must be exactly zero: for n = 4 these are (2, 0), (3, 0) and (3, 1),
        // for n of 1 or 2 there are none.
        ASSERT_EQ(h.ToHessenberg(), 1);
        for (int r = 2; r < n; ++r)
            for (int c = 0; c < r - 1; ++c)
                EXPECT_EQ(h(r, c), 0.0);
        std::vector<double> re(n), im(n);
        ASSERT_EQ(h.SovleEigenValueByQR(re.data(), im.data(), 60, 1e-12), 1);
        // The false argument skips the eigenvectors, which this test does not use.
        Eigen::EigenSolver<MatrixXd> ref(a, false);
        std::vector<std::complex<double>> want(ref.eigenvalues().data(), ref.eigenvalues().data() + n);
        for (int i = 0; i < n; ++i) {
            std::complex<double> z(re[i], im[i]);
            // A general real matrix can have complex eigenvalues, which have no natural order, so
            // each computed value is matched with the nearest reference value instead of by index.
            double best = 1e300;
            for (const auto& w : want)
                best = std::min(best, std::abs(w - z));
            EXPECT_LT(best, 1e-7 * std::max(1.0, std::abs(z)));
        }
    }
}

TEST(Matrix, ProductsMeansAndCovarianceMatchEigen)
{
    std::mt19937 rng(5);
    MatrixXd a = RandomMatrix(4, 7, rng), b = RandomMatrix(7, 3, rng);
    CMatrix ma = FromEigen(a), mb = FromEigen(b);
    EXPECT_LT((ToEigen(ma * mb) - a * b).norm(), 1e-9);
    EXPECT_EQ(ToEigen(ma.Transpose()), a.transpose());
    EXPECT_TRUE((mb * ma).IsNull()); // 7x3 times 4x7
    // A row mean is one value per row, here a 4 x 1 column; a column mean is one value per column,
    // here a 1 x 7 row.
    CMatrix rowMean, colMean;
    ASSERT_EQ(ma.GetRowMean(rowMean), 1);
    ASSERT_EQ(ma.GetColMean(colMean), 1);
    EXPECT_LT((ToEigen(rowMean) - a.rowwise().mean()).norm(), 1e-12);
    EXPECT_LT((ToEigen(colMean) - a.colwise().mean()).norm(), 1e-12);
    EXPECT_NEAR(ma.Mean(), a.mean(), 1e-12);
    // Columns are the samples and rows the variables, so each row's mean is taken off. The
    // expected covariance is the plain product, not divided by the sample count 7 or by 6.
    MatrixXd centred = a.colwise() - a.rowwise().mean();
    EXPECT_LT((ToEigen(ma.Covariance()) - centred * centred.transpose()).norm(), 1e-8);
    EXPECT_NEAR(ma.EuclideanDistance(1, 4), (a.col(1) - a.col(4)).norm(), 1e-12);
}

TEST(Matrix, ShapesCropsAndTinyValues)
{
    CMatrix m(3, 4, 2.0);
    // Crop bounds are zero-based and inclusive. A reversed range (2 to 1), an end past the last
    // column (4 when the last is 3) and a negative start each give a null matrix; rows 1 to 2 and
    // columns 1 to 3 give a 2 x 3 result.
    EXPECT_TRUE(m.ColCrop(2, 1).IsNull());
    EXPECT_TRUE(m.ColCrop(1, 4).IsNull());
    EXPECT_TRUE(m.RowCrop(-1, 1).IsNull());
    EXPECT_EQ(m.Crop(1, 2, 1, 3).Rows(), 2);
    EXPECT_EQ(m.Crop(1, 2, 1, 3).Cols(), 3);
    EXPECT_TRUE(CMatrix(0, 3, 1.0).IsNull());

    // Results of tiny magnitude are set to exactly 0: the sum 1e-11 and the product 5e-12 both
    // vanish. Code that relies on such small values surviving matrix arithmetic would break.
    CMatrix zero(1, 1, 0.0), tiny(1, 1, 1e-11);
    EXPECT_EQ((zero + tiny)(0, 0), 0.0);
    EXPECT_EQ((tiny * 0.5)(0, 0), 0.0);

    // The top left pivot is 0, so elimination has to exchange lines before it can divide, and the
    // exchange must flip the sign: the determinant is 0 * 0 - 1 * 1 = -1.
    const double swapData[] = {0, 1, 1, 0};
    CMatrix s;
    s.InitMatFromArray(swapData, 2, 2);
    EXPECT_DOUBLE_EQ(s.Determinate(), -1.0);
    // Read by rows this is {1, 0} over {2, 0}: the second column is zero, so the matrix is
    // singular and both inversion routines must return a null matrix.
    const double zeroColumn[] = {1, 0, 2, 0};
    CMatrix zc;
    zc.InitMatFromArray(zeroColumn, 2, 2);
    EXPECT_EQ(zc.Determinate(), 0.0);
    EXPECT_TRUE(zc.Inverse().IsNull());
    EXPECT_TRUE(zc.Converse().IsNull());
    EXPECT_TRUE(CMatrix(2, 3, 1.0).Inverse().IsNull());
    // A zero column cannot be scaled to unit length, which makes the return value 0, yet the other
    // column is still normalised: (1, 2) has length sqrt(5), so its first element becomes 1 /
    // sqrt(5).
    EXPECT_EQ(zc.Normalize(), 0);
    EXPECT_EQ(zc(0, 1), 0.0);
    EXPECT_DOUBLE_EQ(zc(0, 0), 1.0 / std::sqrt(5.0));

    const double fullRank[] = {1, 2, 3, 4, 5, 0, 1, 0, 1, 0};
    CMatrix fr;
    fr.InitMatFromArray(fullRank, 2, 5);
    CMatrix before = fr;
    EXPECT_EQ(fr.Rank(), 2);
    EXPECT_TRUE(fr == before);

    // A diagonal matrix needs no rotation: values sorted descending, unit vectors as columns.
    const double diag[] = {1, 0, 0, 0, 3, 0, 0, 0, 2};
    CMatrix dm, vectors, values;
    dm.InitMatFromArray(diag, 3, 3);
    // A threshold of 0 can be met here because the off-diagonal elements are already exactly zero.
    // The values 3, 2, 1 sit on the diagonal at 1, 2, 0, so the ones in the sorted vector columns
    // are expected in those rows.
    ASSERT_EQ(dm.SovleEigensByJacobi(vectors, values, 0.0), 1);
    EXPECT_EQ(values(0, 0), 3.0);
    EXPECT_EQ(values(0, 1), 2.0);
    EXPECT_EQ(values(0, 2), 1.0);
    EXPECT_EQ(vectors(1, 0), 1.0);
    EXPECT_EQ(vectors(2, 1), 1.0);
    EXPECT_EQ(vectors(0, 2), 1.0);

    // Appending lines and columns.
    CMatrix grown;
    // An empty matrix takes its row count from the first column appended. Later columns must match
    // it: the two-row one is refused with a null pointer and leaves the 3 x 2 matrix as it was.
    ASSERT_NE(grown.AddOneCol(CMatrix(3, 1, 1.0)), nullptr);
    ASSERT_NE(grown.AddOneCol(CMatrix(3, 1, 2.0)), nullptr);
    EXPECT_EQ(grown.AddOneCol(CMatrix(2, 1, 2.0)), nullptr);
    EXPECT_EQ(grown.Cols(), 2);
    EXPECT_EQ(grown(2, 1), 2.0);
    EXPECT_EQ(grown.AddOneRow(CMatrix(1, 2, 5.0)), 1);
    EXPECT_EQ(grown.AddOneRow(CMatrix(1, 3, 5.0)), 0);
    EXPECT_EQ(grown.Rows(), 4);
    EXPECT_EQ(grown(3, 0), 5.0);
    // With four rows the last valid index is 3, so row 4 is refused, as is a three-element column.
    // Setters report this by returning 0, getters by returning a null matrix.
    EXPECT_EQ(grown.SetOneElem(4, 0, 1.0), 0);
    EXPECT_EQ(grown.SetOneCol(0, CMatrix(3, 1, 1.0)), 0);
    EXPECT_TRUE(grown.Col(2).IsNull());
    EXPECT_TRUE(grown.GetOneRow(4).IsNull());
    // Clearing the copy must not touch the source: grown is still used at its full 4 x 2 size
    // below.
    CMatrix one = grown;
    one = CMatrix();
    EXPECT_TRUE(one.IsNull());
    // Flattening turns 4 x 2 into 8 x 1, with element (r, c) moving to r * 2 + c: (0, 1) goes to
    // index 1 and (3, 1) to index 7.
    EXPECT_EQ(grown.ToOneVector(), 1);
    EXPECT_EQ(grown.Rows(), 8);
    EXPECT_EQ(grown(7, 0), 5.0);
    EXPECT_EQ(grown(1, 0), 2.0); // row-major order kept

    // A non-zero second argument ends each row but the last with a line break; with 0 the
    // separator stands between rows too, giving one line.
    EXPECT_EQ(CMatrix(2, 2, 1.5).mtxToString(L",", 1), CStdStr<wchar_t>(L"1.500000,1.500000\r\n1.500000,1.500000"));
    EXPECT_EQ(CMatrix(2, 1, 1.0).mtxToString(L";", 0), CStdStr<wchar_t>(L"1.000000;1.000000"));
}

TEST(Matrix, PixelVectorsRunByRowsOrByColumns)
{
    unsigned char row0[] = {1, 2, 3}, row1[] = {4, 5, 6};
    unsigned char* rows[] = {row0, row1};
    // The arguments are width, then height. The flag chooses the layout: true gives one row vector
    // read along image rows, false gives one column vector read down the image columns, so 1 is
    // followed by 4.
    CMatrix byRow(rows, 3, 2, true), byCol(rows, 3, 2, false);
    ASSERT_EQ(byRow.Rows(), 1);
    ASSERT_EQ(byCol.Cols(), 1);
    const double expectRow[] = {1, 2, 3, 4, 5, 6}, expectCol[] = {1, 4, 2, 5, 3, 6};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(byRow(0, i), expectRow[i]);
        EXPECT_EQ(byCol(i, 0), expectCol[i]);
    }
    EXPECT_TRUE(CMatrix(nullptr, 3, 2, true).IsNull());
}

// A grey sample becomes a height x width matrix; flattened it is the feature vector, image rows one after another.
TEST(Matrix, SampleImageBecomesRowsThenOneVector)
{
    unsigned char row0[] = {0, 128, 255}, row1[] = {7, 8, 9};
    unsigned char* rows[] = {row0, row1};
    CImgData sample(rows, 3, 2);
    // The matrix starts with another shape and content to show that loading an image replaces
    // both.
    CMatrix m(4, 4, 1.0);
    ASSERT_EQ(m.InitMatFromImg(sample), 1);
    ASSERT_EQ(m.Rows(), 2);
    ASSERT_EQ(m.Cols(), 3);
    // Pixels are read as unsigned here, so 128 stays 128 and does not become -128.
    EXPECT_EQ(m(0, 1), 128.0);
    EXPECT_EQ(m(1, 2), 9.0);
    ASSERT_EQ(m.ToOneVector(), 1);
    ASSERT_EQ(m.Rows(), 6);
    const double expect[] = {0, 128, 255, 7, 8, 9};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m(i, 0), expect[i]);

    CImgData empty;
    // A failed load leaves a null matrix, not the data of the earlier image.
    EXPECT_EQ(m.InitMatFromImg(empty), 0);
    EXPECT_TRUE(m.IsNull());
}

// The text file is written under its own path only: a path whose UTF-8 form does not fit the opener's 1024-byte
// buffer writes nothing, rather than a file named by the first 1023 bytes.
TEST(Matrix, TextFileIsWrittenOnlyUnderItsOwnPath)
{
    namespace fs = std::filesystem;
    std::string deep = testdata::ScratchDir() + "/matrix-text";
    // Each round adds 41 characters, so a shorter start ends at 960 to 1000. That leaves room for
    // a file name reaching exactly 1023 bytes, while every path component stays below the usual
    // limit of 255.
    while (deep.size() < 960)
        deep += "/" + std::string(40, 'd');
    ASSERT_TRUE(fs::create_directories(deep));
    const CMatrix m(2, 2, 1.5);

    // One character goes to the slash, so the path has 1023 bytes and, with its terminating zero,
    // exactly fills the buffer. This is the longest path that must still work.
    const std::string fits = deep + "/" + std::string(1023 - deep.size() - 1, 'f');
    ASSERT_EQ(fits.size(), 1023u);
    m.WriteToTxt(std::wstring(fits.begin(), fits.end()).c_str());
    std::ifstream in(fits, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const CStdStr<wchar_t> text = m.mtxToString(L",", 1);
    // The file holds the raw wchar_t characters with neither a byte order mark nor a terminator,
    // so its size depends on the platform's wchar_t.
    EXPECT_EQ(bytes.size(), text.size() * sizeof(wchar_t));

    const std::string tooLong = deep + "/" + std::string(1100 - deep.size() - 1, 'x');
    m.WriteToTxt(std::wstring(tooLong.begin(), tooLong.end()).c_str());
    EXPECT_FALSE(fs::exists(tooLong));
    // Looks for the file that a cut-off path would have created; the count of one entry then rules
    // out a file under some other name as well.
    EXPECT_FALSE(fs::exists(tooLong.substr(0, 1023)));
    EXPECT_EQ(std::distance(fs::directory_iterator(deep), fs::directory_iterator()), 1);
    fs::remove_all(testdata::ScratchDir() + "/matrix-text");
}
