// ILayModeJudge: the service's text-layout judge as the orientation steps call it. The image-analysis service
// supplies the judge behind it.
#pragma once

#include "image/RawImage.h"

class ILayModeJudge
{
public:
    virtual ~ILayModeJudge() = default;
    // 0 text runs horizontally, 1 vertically (a quarter turn clockwise rights it), -1 when it cannot work.
    virtual int JudgeLayMode(const CRawImage& image) = 0;
};
