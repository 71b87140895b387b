// Cases of the raster operators every path starts with: the grey conversion of each photo.
#include "OpHashes.h"

namespace {

const ophashes::Registrar kImage([](const std::vector<ophashes::Source>& sources, std::vector<ophashes::Case>& cases) {
    for (const ophashes::Source& source : sources)
        cases.push_back({source.name + " grey", [&source] {
                             CRawImage colour;
                             ophashes::CopyOf(source, colour);
                             CRawImage grey;
                             ophashes::Hasher h;
                             h.Value(colour.TrueColorToGray(&grey, 0));
                             h.Image(grey);
                             return h.Result();
                         }});
});

} // namespace
