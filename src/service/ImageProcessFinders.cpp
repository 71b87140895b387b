// The finders the service's drivers run in this build. A family without a maker answers as a finder that found
// nothing (ImageProcess.h).
#include "service/ImageProcess.h"
#include "service/ImageProcessBindings.h"
#include "ipservice/QZLineDetector.h"

namespace {

template <class B, class I> std::function<std::unique_ptr<I>()> Maker()
{
    return []() -> std::unique_ptr<I> { return std::make_unique<B>(); };
}

} // namespace

CIPFinders CImageProcess::BoundFinders()
{
    CIPFinders finders;
    finders.frameLines = MakeFrameLineDetectors<CQZLineDetector>();
    finders.cardCorners = Maker<CIPCardCornerBinding, IIPCardCornerFinder>();
    finders.regionValid = Maker<CIPRegionValidBinding, IIPRegionValid>();
    finders.sideByID = Maker<CIPSideByIDBinding, IIPSideByID>();
    finders.rotateJudges = Maker<CIPRotateImageBinding, IIPRotateJudge>();
    finders.cloudGeneral = Maker<CIPCloudGeneralBinding, IIPCloudGeneral>();
    finders.autoCrop = Maker<CIPAutoCropBinding, IIPAutoCrop>();
    finders.cloudIDCard = Maker<CIPCloudIDCardBinding, IIPCloudIDCard>();
    finders.cloudVAT = Maker<CIPCloudVATBinding, IIPCloudVAT>();
    return finders;
}
