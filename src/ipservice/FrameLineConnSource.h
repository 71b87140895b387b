// CFrameLineConnSource: the ruled-line detector of field location behind CLineDetect's connection-list seam.
#pragma once

#include "ipservice/LineDetect.h"

class CFrameLineConnSource : public IConnLineSource
{
public:
    // Runs CFrameLine::DetectFrame on the 1-bit image inside the inclusive rectangle and copies the end points and
    // angles (radians) of its horizontal and vertical lines; nothing when the detector fails.
    void DetectConnLines(CRawImage& binary, tagRECT inclusiveRect, std::vector<CLineInfo>& hor,
                         std::vector<CLineInfo>& ver) override;
};
