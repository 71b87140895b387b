// CIPJudgeLayMode: whether the text of a card image runs horizontally or vertically. Row and column projections
// of the character components decide when they differ clearly; otherwise the text lines found before and after a
// quarter turn do. The component and text-line routines are the card cropper's orientation judge, reached through
// RotateJudgeSeam.h.
#pragma once

#include "image/RawImage.h"
#include "ipservice/IPImageTool.h"
#include "ipservice/RotateJudgeSeam.h"

class CIPJudgeLayMode
{
public:
    using KV_PROJINFO = CIPImageTool::KV_PROJINFO;

    explicit CIPJudgeLayMode(IPRotateJudgeMaker judges);

    // 0 horizontal, 1 vertical (the image needs a quarter turn clockwise); -1 when the work images or the
    // projection arrays cannot be made, or there is no judge.
    int JudgeLayMode(const CRawImage& image);
    // The records first..last sorted by count, descending (stable); the mean of the positive counts among the
    // sorted positions from..to, 0 when none is positive.
    static int GetSortResult(const KV_PROJINFO* proj, int first, int last, int from, int to);
    // True when b's count is smaller than a's.
    static bool CompareProjInfo(KV_PROJINFO a, KV_PROJINFO b);

private:
    IPRotateJudgeMaker m_makeJudge;
};
