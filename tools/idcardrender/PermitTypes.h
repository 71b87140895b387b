// The permits of Hong Kong, Macau and Taiwan residents as idcard-render draws them: each a varied drawing of
// PermitGen photographed as the identity card is, with its fields under the names the engine gives them.
#pragma once

#include "RenderTypes.h"

namespace idcardrender::permits {

// Residence permit front (31) and back (31002), of a holder from Hong Kong, Macau or Taiwan by rng.
RenderedDocument ResidenceFront(Renderers& renderers, std::mt19937& rng);
RenderedDocument ResidenceBack(Renderers& renderers, std::mt19937& rng);
// Mainland travel permits of Hong Kong and Macau residents (14) and of Taiwan residents (25).
RenderedDocument HongKongMacau(Renderers& renderers, std::mt19937& rng);
RenderedDocument Taiwan(Renderers& renderers, std::mt19937& rng);

} // namespace idcardrender::permits
