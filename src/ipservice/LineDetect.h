// CLineDetect: long straight lines of an image, from the connection lists of the ruled-line detector or from a
// standard Hough transform over the dark pixels, with two drawing helpers for 24-bit images.
//
// Angles of CLineInfo are radians: connection lines carry the ruled-line detector's angle, Hough lines pi/2 - theta.
// The Hough transform works on 8-bit images only, where pixels of value 0 vote.
#pragma once

#include "image/RawImage.h"

#include <vector>

struct CLineInfo
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    double angle = 0.0;
};

struct CLinePolar
{
    float rho = 0.0f;
    float theta = 0.0f;
    int votes = 0;
};

struct CLinePara
{
    int index = 0;
    int votes = 0;
};

// What the connection-list method needs of the ruled-line detector: the horizontal and vertical lines it finds in
// a 1-bit image inside an inclusive rectangle, each with its end points and its angle in radians.
class IConnLineSource
{
public:
    virtual ~IConnLineSource() = default;
    virtual void DetectConnLines(CRawImage& binary, tagRECT inclusiveRect, std::vector<CLineInfo>& hor,
                                 std::vector<CLineInfo>& ver) = 0;
};

class CLineDetect
{
public:
    CLineDetect() = default;
    // The connection-list method asks source instead of the ruled-line detector.
    explicit CLineDetect(IConnLineSource* source) : m_pSource(source) {}

    // Empties both lists, runs the connection-list method (method 1) or the Hough method, then sorts hor by y1 and
    // ver by x1.
    void DetectLine(const CRawImage& image, bool wantHor, std::vector<CLineInfo>& hor, bool wantVer,
                    std::vector<CLineInfo>& ver, int method, int minLenHor, int minLenVer);
    // 1 when the binarised image was searched, 0 when it could not be made 1-bit.
    int DetectLineByConnList(const CRawImage& image, bool wantHor, std::vector<CLineInfo>& hor, bool wantVer,
                             std::vector<CLineInfo>& ver, int minLenHor, int minLenVer);
    // 1 when the image could be searched, else 0.
    int DetectLineByHough(const CRawImage& image, std::vector<CLineInfo>& hor, std::vector<CLineInfo>& ver,
                          int minLenHor, int minLenVer);
    // Appends the accumulator peaks over threshold, most votes first, with rho > 0. The number of lines appended;
    // 0 also for an image that is not 8-bit, a step <= 0, an empty angle range or an accumulator beyond
    // kMaxAccumulator counters.
    static int HoughLine(const CRawImage& image, float rhoStep, float thetaStep, int threshold, float minTheta,
                         float maxTheta, std::vector<CLinePolar>& lines);
    // Clips the first 100 Hough lines to the image; steep ones go to ver, the others to hor.
    static void GetLineResult(const CRawImage& image, const std::vector<CLinePolar>& lines, std::vector<CLineInfo>& hor,
                              std::vector<CLineInfo>& ver);
    // Crossing of the line p1-p2 with the line p3-p4; (-1, -1) when they are parallel or meet beyond the int range.
    static tagPOINT GetCrossPoint(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4);
    // Hough lines whose direction lies within minAngle..maxAngle degrees, shifted by rect's origin. 1 when at
    // least one was appended, else 0.
    static int DetectMaxlenLine(const CRawImage& image, tagRECT rect, float minAngle, float maxAngle, int threshold,
                                std::vector<CLineInfo>& lines, int maxCount);
    // One-pixel segment, ends in either order, every pixel clipped. 0 when drawn, 1 when the image is not 24-bit.
    static int DrawSegment(CRawImage& image, tagPOINT p1, tagPOINT p2, unsigned long color);
    // The two vertical (horizontal false) or horizontal sides of the box p1-p2, clipped. 0, or 1 when not 24-bit.
    static int DrawLine(CRawImage& image, tagPOINT p1, tagPOINT p2, bool horizontal, unsigned long color);

    static bool hough_cmp(const CLinePara& a, const CLinePara& b) { return a.votes > b.votes; }
    static bool ComparePointX(const CLineInfo& a, const CLineInfo& b) { return a.x1 < b.x1; }
    static bool ComparePointY(const CLineInfo& a, const CLineInfo& b) { return a.y1 < b.y1; }

    static constexpr long long kMaxAccumulator = 64LL << 20;

private:
    IConnLineSource* m_pSource = nullptr;
};
