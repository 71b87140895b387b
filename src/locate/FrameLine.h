// CFrameLine: the ruled lines of a document image, horizontal and vertical, and their erasure. It owns one
// direction-line detector per direction, reconciles their results (page skew, slanted lines, collinear pieces),
// cuts the lines into segments between their crossings and erases segment by segment, so that erasure stops where
// a line tagged to stay crosses. Objects share no state; two detectors may run on two threads.
//
// The detection rectangle is inclusive (right <= width - 1, bottom <= height - 1). Line index k below the number
// of horizontal lines refers to the horizontal list, a larger k to the vertical list at k - that number. Angles are
// radians with y downward.
#pragma once

#include "image/ImageTypes.h"
#include "image/RawImage.h"
#include "locate/DirLine.h"

#include <vector>

class CFrameLine
{
public:
    CFrameLine();
    CFrameLine(const CFrameLine&) = delete;
    CFrameLine& operator=(const CFrameLine&) = delete;
    virtual ~CFrameLine();

    // The detection parameters of this class (no file is read).
    void GetParamsFromINIFile();
    // Writes the image's size and configures both detectors. 0.
    int SetImageInfo(int& width, int& height);
    // Detects the lines of the image in rect (inclusive). 0, or -1 when the image has no pixels or a detector
    // fails. The image is not changed; it stays borrowed for the erasure.
    int DetectFrame(CRawImage* image, tagRECT rect);
    int DetectFrame();
    // Page skew from the lines; sets the slant flags.
    double GetAverSkewAngle();
    double GetImageSkewAngle();
    int MergeFrameLine(int distance);
    // Crossing of two lines' segments: 0 with the point; -1 parallel; -2 farther than the tolerance off a segment.
    int GetCrossPoint(const FormLineStruct& a, const FormLineStruct& b, tagPOINT& point, int tolerance) const;
    // Crossing of the infinite lines a1-a2 and b1-b2, rounded; (-1, -1) for parallel lines.
    static tagPOINT GetCrossPoint(tagPOINT a1, tagPOINT a2, tagPOINT b1, tagPOINT b2);
    static double GetDistance(double x1, double y1, double x2, double y2);
    static int GetDistance(const tagPOINT& a, const tagPOINT& b);
    // Horizontal lines followed by vertical lines; their number, or -1 when there is none.
    int GetFormLine(std::vector<FormLineStruct>& lines) const;
    // -1 before detection. With a null array only the total is written to count; otherwise count is the capacity
    // of the array on entry and the number of lines copied (horizontal first) on return. 0.
    int GetLines(FormLineStruct* lines, int& count) const;
    // Segments between crossings, two records (forward, backward) per segment. 0; -1 without lines or segments.
    int GetLineSegs(int maximumTolerance);
    int FreeLineSegs();
    void SetEraseLineParams(float quality, int minimumLength);
    // Erasure in the stored image: 0 nothing, 1 whole lines along their course, 2 run by run, 3 segment by
    // segment. 0, or -1 for another mode.
    int EraseLine(int mode);
    // Segment-wise erasure. 0, or -1 when it already ran on this object.
    int EraseLineWithCharBlock();
    void BlackPixelsInByte() {}

    // Black-pixel counts along a nearly horizontal (vertical) line of a 1-bit image; mode 1 counts the line's own
    // pixels, any other mode the pixels with a black neighbour across the line. -1 when the line does not qualify.
    static int ExHorLine(CRawImage& image, int xStart, int yStart, int xEnd, int yEnd, int mode);
    static int ExVerLine(CRawImage& image, int xStart, int yStart, int xEnd, int yEnd, int mode);

    CDirLine& Horizontal() { return m_hor; }
    CDirLine& Vertical() { return m_ver; }
    std::vector<FormLineStruct>& HorLines() { return m_hor.Lines(); }
    std::vector<FormLineStruct>& VerLines() { return m_ver.Lines(); }
    const std::vector<LineSegStruct>& Segments() const { return m_segs; }
    double Skew() const { return m_dSkew; }

private:
    int RunDetectors();
    double SkewFrom(bool filtered);
    void MergeList(CDirLine& list, CDirLine& other, bool horizontal, int distance);
    void EraseSegments();

    CRawImage* m_pImage = nullptr;
    tagRECT m_rect;
    CDirLine m_hor;
    CDirLine m_ver;
    ParameterStruct m_params;
    std::vector<LineSegStruct> m_segs;
    float m_fEraseQuality = 0.94f;
    int m_nEraseMinLength = 80;
    int m_bParamsSet = 0;
    int m_bDetected = 0;
    int m_bErased = 0;
    int m_bSkewComputed = 0;
    double m_dSkew = 0.0;
    // Detection reads a copy when run smoothing may add ink, so the caller's image stays as it was.
    CRawImage m_work;
};
