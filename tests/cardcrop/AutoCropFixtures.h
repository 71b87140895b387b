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
        return 1;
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

// A drawn card front of 856 x 540 at (x, y) on a white photo: text lines at the left and the 18-digit line at the
// bottom, digits 16 x 28 (the height the card's size is read from).
inline void DrawFront(cv::Mat& grey, int x, int y)
{
    cv::rectangle(grey, cv::Rect(x, y, 856, 540), cv::Scalar(120), 2);
    const int lines[][3] = {{60, 60, 4}, {60, 130, 6}, {60, 200, 8}, {60, 270, 10}, {60, 330, 9}};
    for (const auto& l : lines)
        for (int i = 0; i < l[2]; ++i)
            cv::rectangle(grey, cv::Rect(x + l[0] + i * 34, y + l[1], 26, 28), cv::Scalar(0), cv::FILLED);
    for (int i = 0; i < 18; ++i)
        cv::rectangle(grey, cv::Rect(x + 302 + i * 24, y + 442, 16, 28), cv::Scalar(0), cv::FILLED);
}

// A front with more text lines, and a back of 856 x 540 at (x, y): the letter-spaced title 25 units from the
// left edge and 15 below the top edge, a smaller line just above it, and text rows below.
inline void DrawPairFront(cv::Mat& grey, int x, int y)
{
    DrawFront(grey, x, y);
    DrawBlocks(grey, x + 60, y + 390, 7, 26, 28, 8);
    DrawBlocks(grey, x + 500, y + 60, 6, 26, 28, 8);
    DrawBlocks(grey, x + 500, y + 130, 6, 26, 28, 8);
}

inline void DrawBack(cv::Mat& grey, int x, int y)
{
    cv::rectangle(grey, cv::Rect(x, y, 856, 540), cv::Scalar(120), 2);
    DrawBlocks(grey, x + 272, y + 80, 7, 30, 30, 10);  // the line above the title
    DrawBlocks(grey, x + 252, y + 150, 5, 76, 40, 36); // the title, 524 long
    for (int r = 0; r < 4; ++r)
        DrawBlocks(grey, x + 200, y + 280 + r * 50, 9, 26, 28, 8);
}

} // namespace croptest
