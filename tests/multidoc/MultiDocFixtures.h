// Small builders for the multi-document cropper's tests: lines, outlines from corners, and a cropper over a work
// image of a given size.
#pragma once

#include "multidoc/CloudGeneral.h"

#include <cmath>

namespace mdtest {

inline LIINE_INFO Line(int x1, int y1, int x2, int y2, int angle = 0)
{
    LIINE_INFO l;
    l.ptStart = {x1, y1};
    l.ptEnd = {x2, y2};
    l.nAngle = angle;
    l.nLength = static_cast<int>(std::sqrt(double(x2 - x1) * (x2 - x1) + double(y2 - y1) * (y2 - y1)));
    return l;
}

// The outline whose side lines run exactly between the four corners.
inline FOUR_LIINES Outline(tagPOINT tl, tagPOINT tr, tagPOINT bl, tagPOINT br)
{
    FOUR_LIINES o;
    o.lines[cardcrop::kSideLeft] = Line(tl.x, tl.y, bl.x, bl.y);
    o.lines[cardcrop::kSideRight] = Line(tr.x, tr.y, br.x, br.y);
    o.lines[cardcrop::kSideTop] = Line(tl.x, tl.y, tr.x, tr.y);
    o.lines[cardcrop::kSideBottom] = Line(bl.x, bl.y, br.x, br.y);
    return o;
}

inline FOUR_LIINES Rect(int l, int t, int r, int b)
{
    return Outline({l, t}, {r, t}, {l, b}, {r, b});
}

inline void SetWork(CCloudGeneral& cg, int w, int h, float ratio = 0.0f)
{
    cg.m_nWorkWidth = w;
    cg.m_nWorkHeight = h;
    cg.m_fDstRatio = ratio;
    cg.m_bDstRatio = ratio > 0.0f;
}

} // namespace mdtest
