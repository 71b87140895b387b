// The motor-vehicle documents of idcard-render: the driving licence (5) and its second page (28), the vehicle
// licence (6) and its second page (30), photographed as the identity card is, with the truth of their fields
// under the names their templates give them.
#pragma once

#include "RenderTypes.h"

namespace idcardrender {

RenderedDocument DrivingLicence(Renderers& renderers, std::mt19937& rng);
RenderedDocument DrivingLicenceSecondPage(Renderers& renderers, std::mt19937& rng);
RenderedDocument VehicleLicence(Renderers& renderers, std::mt19937& rng);
RenderedDocument VehicleLicenceSecondPage(Renderers& renderers, std::mt19937& rng);

} // namespace idcardrender
