// Photographed identity cards of Hong Kong, Macau, Taiwan and Thailand for the type table of idcard-render, with
// the names the engine's templates give their fields.
#pragma once

#include "RegionalGen.h"
#include "RenderTypes.h"

namespace idcardrender {

constexpr int kThaiIdCardMainId = 2011;
constexpr int kHongKongIdCardMainId = 2021;
constexpr int kMacauIdCardMainId = 2022;
constexpr int kTaiwanIdCardMainId = 1031;

RenderedDocument RenderHongKongCard(Renderers& renderers, std::mt19937& rng);
RenderedDocument RenderMacauCard(Renderers& renderers, std::mt19937& rng);
RenderedDocument RenderTaiwanCard(Renderers& renderers, std::mt19937& rng);
RenderedDocument RenderThaiCard(Renderers& renderers, std::mt19937& rng);

// The regional cards' renderer over the engine directory the renderers were built on; null when its faces or the
// commercial codes do not load.
idcardgen::RegionalRenderer* Regional(Renderers& renderers);

// The upright page of a card as the renders photograph it: the print moved within a millimetre, each text within
// half a millimetre more, on a tinted paper, the faces drawn per card.
dictgen::GreyImage RegionalPage(idcardgen::RegionalRenderer& regional, idcardgen::RegionalRenderer::Card card,
                                const idcardgen::RegionalText& text, std::mt19937& rng);

} // namespace idcardrender
