// The records in which card outline candidates travel and the corner geometry every finder shares: distances,
// line crossings, clamping, the closed-quadrilateral test, angles, the point-in-quadrilateral test, rectangle
// centres and the homography solve with its point mappings.
//
// The finders differ in a few constants and in how they compute a crossing; CCardGeometry takes those as its
// settings (CardGeometryKind gives each finder's), together with the size of the image under search. Corner and
// side orders are those of cardcrop/CardConventions.h.
#pragma once

#include "image/ImageTypes.h"
#include "ipservice/LiineInfo.h"

#include <cstdint>
#include <vector>

struct FOUR_POINTS
{
    tagPOINT ptLT;
    tagPOINT ptRT;
    tagPOINT ptLB;
    tagPOINT ptRB;
    int32_t bLandscape = 0; // only the low byte is meaningful
};

// One candidate outline: the side lines (left, right, top, bottom) and what the checks attach to it. Only lines
// is set by the pairing step; the measures are valid after the check that writes them has passed.
struct FOUR_LIINES
{
    LIINE_INFO lines[4];
    tagRECT rcBound{};
    float fRatioDiff = 0.0f;
    int nLineLenSum = 0;
    int nAngleDiff = 0;
    float fScore = 0.0f;
    int32_t bValid = 0;
    int nPerimeter = 0;
    FOUR_POINTS corners{};
    int nMaxOvershoot = 0;
    int nTextInPercent = 0;
};

struct PARALLEL_2LINES
{
    LIINE_INFO line1; // left or upper
    LIINE_INFO line2; // right or lower
    int nScore = 0;
};

// A window as fractions of the image: left and right of the width, top and bottom of the height.
struct ROI_Select_Region_ratio
{
    double dLeft = 0;
    double dTop = 0;
    double dRight = 0;
    double dBottom = 0;
};

// Which corner a point stands for; other values are invalid.
enum RegionLocationType { kRegionLT = 0, kRegionRT = 1, kRegionLB = 2, kRegionRB = 3 };

namespace cardcrop {

// How a finder computes a line crossing.
enum class CrossMode {
    kReference, // integer products, double quotient; a vertical first line uses integer division
    kWide64,    // as kReference with the numerator summed in 64 bits
    kDouble,    // everything in double; parallel only on exact equality
};

struct GeometrySettings
{
    int width = 0; // image under search
    int height = 0;
    CrossMode cross = CrossMode::kReference;
    int closedTolerance = 5; // end tolerance of CheckClosedRect; below 0: no end tests
    bool recordOvershoot = false;
};

// The settings of each finder family.
enum class CardGeometryKind { kConfirmCorners, kCloudGeneral, kCloudVat, kAutoCrop, kCloudPTIDCard };
GeometrySettings SettingsFor(CardGeometryKind kind, int width, int height);

// Euclidean distance, from the integer square sum in single precision, truncated.
int qzgetDistance(tagPOINT a, tagPOINT b);
// Distance of p from the line through a and b, truncated; |p.x - a.x| when a and b coincide.
int qzgetDistancePoint2Line(const tagPOINT& a, const tagPOINT& b, const tagPOINT& p);
// Angle in whole degrees between p1->p2 and p3->p4; 0 when either has length below 1.
int GetLine2LineAngle(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4);
// The angle field of a line from its end points (0..89 for slanted lines whatever their direction).
void qzgetLineAngle(LIINE_INFO& line);
// Crossing count of a ray to the right of p over the polygon v0-v1-v2-v3.
bool PtInRect(tagPOINT p, tagPOINT v0, tagPOINT v1, tagPOINT v2, tagPOINT v3);
// How many points lie inside the outline's corners (taken TL, BL, BR, TR).
int GetNumOfInRect(const FOUR_LIINES& outline, const std::vector<tagPOINT>& points);
// The centre of each rectangle by an arithmetic shift.
void RECT2XYPoint(const std::vector<tagRECT>& rects, std::vector<tagPOINT>& centres);

// Gaussian elimination with complete pivoting on n x n rows a (in place); 0 with the solution in b, -1 singular.
int gauss(double** a, double* b, int n);
// The homography taking src[i] to dst[i] (m22 = 1); 0, or -1 with m untouched when singular.
int qzgetPerspectiveTransformEx(const double src[4][2], const double dst[4][2], double m[3][3]);
// (x, y) through m; u and v stay as they were when the point maps to infinity (|w| < 1e-12).
void transformPoint(float x, float y, float& u, float& v, const double m[3][3]);
// (trunc x, trunc y) through the inverse of m without inverting it; outputs unchanged for a degenerate point.
void RevetransformPoint(float x, float y, float& u, float& v, const double m[3][3]);

class CCardGeometry
{
public:
    CCardGeometry() = default;
    explicit CCardGeometry(const GeometrySettings& settings) : m_set(settings) {}
    void SetImageSize(int width, int height)
    {
        m_set.width = width;
        m_set.height = height;
    }
    const GeometrySettings& Settings() const { return m_set; }

    // The crossing of p1p2 with p3p4, or (-1, -1) for parallel lines. A crossing beyond the int range is clamped
    // into it, so it fails CheckPointValid instead of wrapping round.
    tagPOINT GetCrossPoint(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4) const;
    // Clamps p into the image; true when nothing had to change.
    bool CheckPointValid(tagPOINT& p) const;
    // The four side lines close into a quadrilateral inside the image with every corner at or beyond the ends of
    // its two segments (tolerance from the settings); writes the corners (and the overshoot) on success only.
    bool CheckClosedRect(FOUR_LIINES& outline, FOUR_POINTS& corners) const;
    // The closed test with a wider end tolerance (20 px).
    bool SlantCheckClosedRect(FOUR_LIINES& outline, FOUR_POINTS& corners) const;

private:
    bool ClosedWith(FOUR_LIINES& outline, FOUR_POINTS& corners, int tolerance) const;

    GeometrySettings m_set;
};

} // namespace cardcrop
