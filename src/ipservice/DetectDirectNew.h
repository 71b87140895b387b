// CDetectDirectNew: which way a cropped document lies. The text-line layout of a binary copy decides horizontal
// against vertical text; the card cropper's 180-degree judge (reached through RotateJudgeSeam.h) then decides
// upright against upside down by reading characters in the image and in its half turn.
//
// Direction codes are the Rotate option that turns the document upright: 0 upright, 1 a quarter turn clockwise
// (the text runs vertically), 2 a half turn (upside down), 3 a quarter turn anticlockwise (vertical and upside
// down). Without a judge nothing is judged upside down.
#pragma once

#include "image/RawImage.h"
#include "ipservice/RotateJudgeSeam.h"

#include <vector>

namespace libIPLayout {
class CAutoLayout;
}

class CDetectDirectNew
{
public:
    explicit CDetectDirectNew(IPRotateJudgeMaker judges);

    // The direction of an 8-bit grey and a 1-bit binary image of one document; 0 for other bit counts. The
    // upright test is the 2017 weighting with the recogniser sub type.
    int CheckDirect2017(CRawImage grey, CRawImage binary, bool flag, int subType);
    // The older check: 0 for other bit counts or an image under 50 x 50; keeps the boxes of both readings.
    int CheckDirectNew(CRawImage grey, CRawImage binary, bool flag);
    // The upright test for a known layout mode (2 horizontal, 3 vertical: turned a quarter clockwise first); 0
    // when either image is empty. JudgeDirect turns the caller's images with mode 3.
    int JudgeDirect2017(CRawImage grey, CRawImage binary, int mode, bool flag, int subType);
    int JudgeDirect(CRawImage& grey, CRawImage& binary, int mode, bool flag);
    // -1 when either image is empty; horOrVer itself unless it is 0 or 1; else the upright test of that layout.
    int JudgetCardUpOrDown(CRawImage& grey, CRawImage& binary, int horOrVer, bool flag);
    // 1 (vertical) when the lines of four or more characters vote vertical more than horizontal, else 0.
    static int JudgetCardHorOrVer(libIPLayout::CAutoLayout& layout);
    // Lays a 1-bit image out inside its outermost pixels; 0.
    static int FullImageNew(CRawImage& image, libIPLayout::CAutoLayout& layout);
    // JudgetCardHorOrVer of a 1-bit image; 0 for other bit counts.
    static int CheckIsHorNew(CRawImage image);
    // Both lists replaced by the boxes of the last older-style decision.
    void GetRecogUpDownRectEx(std::vector<tagRECT>& up, std::vector<tagRECT>& down) const;

private:
    IPRotateJudgeMaker m_makeJudge;
    std::vector<tagRECT> m_vecUpRect;
    std::vector<tagRECT> m_vecDownRect;
};
