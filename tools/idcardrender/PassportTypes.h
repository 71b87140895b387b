// The Chinese passport's data page (main type 13) as idcard-render draws it: the page of PassportGen photographed as
// the identity card is, with the truth of the fields the passport template reads from the page and its zone.
#pragma once

#include "RenderTypes.h"

namespace idcardrender {

RenderedDocument ChinesePassport(Renderers& renderers, std::mt19937& rng);

} // namespace idcardrender
