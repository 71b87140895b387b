// CRemoveBlackSide: finds a document photographed on a dark background by its four straight edges in the grey
// levels, levels it by the skew of its sides and cuts it out.
#pragma once

#include "image/ImageTypes.h"
#include "image/RawImage.h"

#include <vector>

// A fitted edge: y = k x + b and its normal form x cos(theta) + y sin(theta) = rho.
struct FittedEdge
{
    double k = 0.0;
    double b = 0.0;
    double theta = 0.0;
    double rho = 0.0;
};

class CRemoveBlackSide
{
public:
    virtual ~CRemoveBlackSide() = default;

    // 24-bit src only: dst becomes the levelled document; 1, or 0 when no textured region is found or the sides
    // are not parallel enough.
    int RemoveBlackSide(CRawImage& src, CRawImage& dst, int interpolation);

    // The longest runs of rows and of columns whose grey values spread (standard deviation above 29).
    int CalculateRawRegion(CRawImage& src, tagRECT& region);
    // One raw vertex per border (left, top, right, bottom) from the brightest range of a 10-line band along it;
    // false when a range is missing or too wide. Both sizes at least 30.
    bool SearchRawVertex(unsigned char** rows, int width, int height, std::vector<tagPOINT>& vertices);
    // Every value minus 1.5 times the integer mean, negatives 0.
    static void CalculateAverageWeight(std::vector<int>& profile);
    // The run of non-zero values with the largest sum (its first value not counted): start and one past the end;
    // false when there is none.
    static bool FindVertexRange(const std::vector<int>& profile, int& start, int& end);
    // Corners left, top, right and bottom of an 8-bit crop: found 0 when the raw vertices are missing or the
    // fitted edges do not meet; 1.
    int SearchAccurateVertex(CRawImage& crop, std::vector<tagPOINT>& corners, int count, int& found);
    // Strongest dark-to-bright steps between the border and the line joining two raw vertices, sorted by x.
    std::vector<tagPOINT> find_left_top_line(unsigned char** rows, int width, int height, tagPOINT left, tagPOINT top);
    std::vector<tagPOINT> find_right_top_line(unsigned char** rows, int width, int height, tagPOINT top,
                                              tagPOINT right);
    std::vector<tagPOINT> find_right_bottom_line(unsigned char** rows, int width, int height, tagPOINT right,
                                                 tagPOINT bottom);
    std::vector<tagPOINT> find_left_bottom_line(unsigned char** rows, int width, int height, tagPOINT left,
                                                tagPOINT bottom);
    // Hough fit (90 angles over 0 to pi, height distance bins) of every second point, refined by least squares
    // over the points near the peak's line.
    static void hough_fitting(const std::vector<tagPOINT>& points, int width, int height, FittedEdge& edge);
    // The skew angle (radians) of the document's horizontal sides and whether left-top is such a side; false when
    // the opposite sides differ by more than 0.09 radians or two corners share an x.
    static bool estimate_skew_angle(const std::vector<tagPOINT>& corners, double& angle, int& side);
    static void CalculateNewWidthHeight(int width, int height, double angle, int& newWidth, int& newHeight);
    // rotated becomes src turned by -angle; box the document in it (right and bottom exclusive); 0 for an empty
    // box.
    int RotateImage(CRawImage& src, CRawImage& rotated, double angle, const std::vector<tagPOINT>& corners,
                    tagRECT& box, int side, int interpolation);
};
