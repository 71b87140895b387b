// CMatrix: dense row-major matrix of doubles for the PCA filter and trainer: storage, element and line access,
// arithmetic with tiny results flushed to 0 and statistics (Matrix.cpp); determinants, inverses and linear solvers
// (MatrixSolve.cpp); eigen methods (MatrixEigen.cpp).
#pragma once

#include "base/StdStr.h"

#include <cmath>
#include <vector>

class CImgData;

class CMatrix
{
public:
    // ---- storage, access, arithmetic and statistics (Matrix.cpp)
    CMatrix() = default;
    CMatrix(int rows, int cols, double value);
    // Pixels of an image as a row vector (asRow: image rows one after another) or a column vector (image columns
    // one after another); empty for a null row table.
    CMatrix(unsigned char** rows, int width, int height, bool asRow);
    CMatrix(const CMatrix& other);
    CMatrix& operator=(const CMatrix& other);
    virtual ~CMatrix() = default;

    int InitMat(int rows, int cols, double value);
    int InitMatFromArray(const double* data, int rows, int cols);
    // height x width matrix of the sample's pixels (0 to 255); 0 and empty for an empty sample.
    int InitMatFromImg(CImgData& sample);
    int ToOneVector();
    void UninitMat();
    bool IsNull() const;
    double* GetDatePt() { return m_vecData.empty() ? nullptr : m_vecData.data(); }
    int Rows() const { return m_nRow; }
    int Cols() const { return m_nCol; }

    // Element access without range checks (callers stay in range).
    double& operator()(int row, int col) { return m_vecRows[row][col]; }
    double operator()(int row, int col) const { return m_vecRows[row][col]; }
    double GetOneElem(int row, int col) const { return m_vecRows[row][col]; }
    double GetValue(int row, int col) const { return m_vecRows[row][col]; }
    int SetOneElem(int row, int col, double v);
    int SetValue(int row, int col, double v) { return SetOneElem(row, col, v); }

    int SetOneRow(int row, double v);
    int SetOneCol(int col, double v);
    int SetOneRow(int row, const CMatrix& v);
    int SetOneCol(int col, const CMatrix& v);
    CMatrix GetOneRow(int row) const;
    CMatrix operator[](int row) const { return GetOneRow(row); }
    CMatrix GetOneCol(int col) const;
    CMatrix Col(int col) const { return GetOneCol(col); }
    void Exchange(int i, int j, bool rows);
    bool ReplaceOneCol(int col, CMatrix v);
    CMatrix ColCrop(int first, int last) const;
    CMatrix RowCrop(int first, int last) const;
    CMatrix Crop(int r0, int r1, int c0, int c1) const { return RowCrop(r0, r1).ColCrop(c0, c1); }
    CMatrix* AddOneCol(const CMatrix& col);
    int AddOneRow(const CMatrix& row);
    int Merge(const CMatrix& m);
    CMatrix operator|(const CMatrix& m) const;

    CMatrix operator+(const CMatrix& m) const;
    CMatrix& operator+=(const CMatrix& m);
    CMatrix operator-(const CMatrix& m) const;
    CMatrix& operator-=(const CMatrix& m);
    CMatrix operator*(double k) const;
    CMatrix& operator*=(double k);
    CMatrix operator*(const CMatrix& m) const;
    CMatrix Transpose() const;
    bool operator==(const CMatrix& m) const;
    bool operator!=(const CMatrix& m) const { return !(*this == m); }
    CMatrix Unit() const;
    void Add(int i, int j, double k, bool rows);
    void Time(int i, double k, bool rows);
    int AddToOneRow(int row, double v);
    int AddToOneCol(int col, double v);
    int AddOneVectorToOneCol(int col, const CMatrix& v);
    int AddOneVectorToOneRow(int row, const CMatrix& v);
    int AddOneColVector(const CMatrix& v);
    int AddOneRowVector(const CMatrix& v);
    int SubtractOneVector(const CMatrix& v, bool rows);

    double GetOneRowMean(int row) const;
    double GetOneColMean(int col) const;
    double Mean() const;
    int GetRowMean(CMatrix& out) const;
    int GetColMean(CMatrix& out) const;
    CMatrix Covariance() const;
    int Normalize();
    double EuclideanDistance(int i, int j) const;

    // ---- determinants, inverses and linear solvers (MatrixSolve.cpp)
    double Determinate() const;
    double Cofactor(int row, int col) const;
    CMatrix Inverse() const;
    std::vector<int> Gause();
    int Rank() const;
    CMatrix Converse() const;
    CMatrix Adjoint() const;
    int SolveEquationByGaussElimination(double lambda, double* b) const;
    int SolveEquationByGaussJordan(double lambda, double* b) const;
    // ---- eigen methods (MatrixEigen.cpp)
    int SovleEigensByJacobi(CMatrix& vectors, CMatrix& values, double eps) const;
    int MakeSymTriByHouseholder(CMatrix& q, CMatrix& t, CMatrix& d, CMatrix& e) const;
    int SymTriEigenv(CMatrix& q, CMatrix& d, CMatrix& e, int maxIter, double eps) const;
    int ToHessenberg();
    int SovleEigenValueByQR(double* re, double* im, int maxIter, double eps);

    // ---- text output (Matrix.cpp)
    // Writes the matrix as text; a path whose UTF-8 form does not fit the path opener's buffer writes nothing.
    void WriteToTxt(const wchar_t* path) const;
    CStdStr<wchar_t> mtxToString(const CStdStr<wchar_t>& sep, int rowBreak, int unused = 0) const;

private:
    // Magnitudes below kTiny count as 0: arithmetic flushes them and the solvers take such a pivot as singular.
    static constexpr double kTiny = 1e-10;
    static double Flush(double v) { return std::fabs(v) < kTiny ? 0.0 : v; }

    void Allocate_(int rows, int cols, double value);
    void RebuildRows_();
    bool InRow_(int row) const { return row >= 0 && row < m_nRow; }
    bool InCol_(int col) const { return col >= 0 && col < m_nCol; }
    bool SameSize_(const CMatrix& m) const { return m_nRow == m.m_nRow && m_nCol == m.m_nCol; }
    void Flush_();

    std::vector<double*> m_vecRows;
    std::vector<double> m_vecData;
    int m_nRow = 0;
    int m_nCol = 0;
};
