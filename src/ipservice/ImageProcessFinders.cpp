// The finders the service's drivers run in this build. A family without a maker answers as a finder that found
// nothing (ImageProcess.h).
#include "ipservice/ImageProcess.h"

CIPFinders CImageProcess::BoundFinders()
{
    return CIPFinders{};
}
