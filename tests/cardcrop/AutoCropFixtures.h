// Fixtures of the auto-crop tests: a frame-line source with fixed answers, line and block drawing, and the
// overlap measure the crops are judged by.
#pragma once

#include "cardcrop/FrameLineSource.h"
#include "image/RawImage.h"
#include "ipservice/TextLineInfo.h"

#include <opencv2/imgproc.hpp>

#include <vector>

namespace croptest {

// A fake frame-line source that answers the LSD search with fixed lines.
class FixedLines : public IFrameLineSource
{
public:
    std::vector<LIINE_INFO> h, v;
    int RTqzDetectCardLineBaseRNFALines(CRawImage&, std::vector<LIINE_INFO>&, std::vector<LIINE_INFO>&) override
    {
        return 0;
    }
    int qzDetectLinesBaseEDNew(CRawImage&, double, int, int, std::vector<LIINE_INFO>&,
                               std::vector<LIINE_INFO>&) override
    {
        return 0;
    }
    tagPOINT qzgetCrossPoint(tagPOINT, tagPOINT, tagPOINT, tagPOINT) override { return {-1, -1}; }
    int qzlsdFrameLine(unsigned char**, int, int, double, std::vector<LIINE_INFO>& hl,
                       std::vector<LIINE_INFO>& vl) override
    {
        hl = h;
        vl = v;
        return 0;
    }
    // The four-edge search: lists left, top, right, bottom, and how often it was asked.
    std::vector<LIINE_INFO> edges[4];
    int edgeCalls = 0;
    int qzDetectCardLineBaseLSDFourEdge(CRawImage&, tagRECT, tagRECT, tagRECT, double, std::vector<LIINE_INFO>& l,
                                        std::vector<LIINE_INFO>& t, std::vector<LIINE_INFO>& r,
                                        std::vector<LIINE_INFO>& b, int*, bool) override
    {
        ++edgeCalls;
        l = edges[0];
        t = edges[1];
        r = edges[2];
        b = edges[3];
        return 0;
    }
};

inline LIINE_INFO HLine(int x1, int x2, int y)
{
    LIINE_INFO l;
    l.ptStart = {x1, y};
    l.ptEnd = {x2, y};
    return l;
}

inline LIINE_INFO VLine(int x, int y1, int y2)
{
    LIINE_INFO l;
    l.ptStart = {x, y1};
    l.ptEnd = {x, y2};
    return l;
}

// A line of n blocks bw x bh, gap apart, from (x, y).
inline void DrawBlocks(cv::Mat& img, int x, int y, int n, int bw, int bh, int gap,
                       const cv::Scalar& ink = cv::Scalar::all(0))
{
    for (int i = 0; i < n; ++i)
        cv::rectangle(img, cv::Rect(x + i * (bw + gap), y, bw, bh), ink, cv::FILLED);
}

// A layout line of n blocks of size bw x bh starting at (x, y), each gap pixels after the previous one (along x for
// a horizontal line, along y for a vertical one).
inline libIPLayout::TextLineInfo Line(int x, int y, int n, int bw, int bh, int gap, bool horizontal = true)
{
    libIPLayout::TextLineInfo line;
    for (int i = 0; i < n; ++i) {
        const int ox = horizontal ? x + i * (bw + gap) : x;
        const int oy = horizontal ? y : y + i * (bh + gap);
        line.chars.push_back({ox, oy, ox + bw, oy + bh});
    }
    line.rect = {line.chars.front().left, line.chars.front().top, line.chars.back().right, line.chars.back().bottom};
    return line;
}

inline CRawImage Blank(int w, int h)
{
    CRawImage image;
    image.Init(w, h, 1, 300);
    return image;
}

inline double IoU(const tagRECT& a, const cv::Rect& b)
{
    const cv::Rect ra(a.left, a.top, a.right - a.left, a.bottom - a.top);
    const double inter = (ra & b).area();
    return inter / (ra.area() + b.area() - inter);
}

} // namespace croptest
