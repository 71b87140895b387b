/*
 * Runs a newly built CFrameLine on the given rectangle and converts its horizontal and vertical
 * lines to CLineInfo, appending them so that entries already in hor and ver stay.
 */
#include "ipservice/FrameLineConnSource.h"

#include "locate/FrameLine.h"

void CFrameLineConnSource::DetectConnLines(CRawImage& binary, tagRECT inclusiveRect, std::vector<CLineInfo>& hor,
                                           std::vector<CLineInfo>& ver)
{
    CFrameLine frame;
    if (frame.DetectFrame(&binary, inclusiveRect) != 0)
        return;
    for (const FormLineStruct& l : frame.HorLines())
        hor.push_back(CLineInfo{l.ptStart.x, l.ptStart.y, l.ptEnd.x, l.ptEnd.y, l.dAngle});
    for (const FormLineStruct& l : frame.VerLines())
        ver.push_back(CLineInfo{l.ptStart.x, l.ptStart.y, l.ptEnd.x, l.ptEnd.y, l.dAngle});
}
