// The projective mapping of the plane in nine single-precision numbers, and CPerspectiveTransform, the operator
// that rectifies a quadrilateral of an image into an upright rectangle.
#pragma once

#include "image/ImageProcessor.h"

// Maps (x, y) to ((a11 x + a21 y + a31) / d, (a12 x + a22 y + a32) / d) with d = a13 x + a23 y + a33. Built from
// two quadrilaterals through the unit square; all arithmetic is single precision.
class PerspectiveTransform
{
public:
    // Coefficients unset (zero).
    PerspectiveTransform() = default;
    PerspectiveTransform(float a11, float a21, float a31, float a12, float a22, float a32, float a13, float a23,
                         float a33);

    // The transform taking (x0, y0), ..., (x3, y3) onto (x0p, y0p), ..., (x3p, y3p), point i onto point i.
    PerspectiveTransform quadrilateralToQuadrilateral(float x0, float y0, float x1, float y1, float x2, float y2,
                                                      float x3, float y3, float x0p, float y0p, float x1p, float y1p,
                                                      float x2p, float y2p, float x3p, float y3p) const;
    // Sets this transform to the one taking the unit square's corners (0, 0), (1, 0), (1, 1), (0, 1) onto the
    // four points, and returns it.
    PerspectiveTransform squareToQuadrilateral(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                                               float y3);
    // The inverse direction (up to scale) of squareToQuadrilateral of the same points.
    PerspectiveTransform quadrilateralToSquare(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                                               float y3) const;
    // The adjoint matrix, the inverse up to a scale factor.
    PerspectiveTransform buildAdjoint() const;
    // The composition that applies other first and this transform after it.
    PerspectiveTransform times(const PerspectiveTransform& other) const;

    void transformPoint(float x, float y, float& X, float& Y) const
    {
        float r = 1.0f / (a13 * x + a23 * y + a33);
        X = (a11 * x + a21 * y + a31) * r;
        Y = (a12 * x + a22 * y + a32) * r;
    }

    float a11 = 0, a12 = 0, a13 = 0;
    float a21 = 0, a22 = 0, a23 = 0;
    float a31 = 0, a32 = 0, a33 = 0;
};

// Rectifies the quadrilateral p0..p3 of the source into a width x height image. The mapping runs from output
// coordinates to source coordinates; each output pixel is sampled bilinearly.
class CPerspectiveTransform : public CImageProcessor
{
public:
    explicit CPerspectiveTransform(CRawImage* source) : CImageProcessor(source) {}

    // The output corners top-left, top-right, bottom-left, bottom-right map to p0, p1, p2, p3 of the source.
    void SetParams(int width, int height, tagPOINT p0, tagPOINT p1, tagPOINT p2, tagPOINT p3);
    // The output points q0..q3 map to the source points p0..p3.
    void SetParamsEx(int width, int height, tagPOINT p0, tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT q0,
                     tagPOINT q1, tagPOINT q2, tagPOINT q3);

    int ProcessTo(CRawImage* target) override;
    int Process() override;
    void Transform(int, int, double, double) {}

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    tagPOINT m_p[4];
    PerspectiveTransform m_transform;
};
