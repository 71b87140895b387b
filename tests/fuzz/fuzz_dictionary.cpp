// The character dictionary decoder, and a search with every dictionary it accepts: the projection, the cluster
// and the template search read the sections the decoder checked.
#include "engine/TemplateSearch.h"

#include <vector>

using namespace libIDCardQuelby;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The image is copied to a block of its own size, so that a read past its end is seen.
    std::vector<uint8_t> image(data, data + size);
    ClassifierContext ctx;
    if (DecodeDictionary(image.data(), image.size(), ctx) != kDictOk)
        return 0;
    SetClassMask(ctx, -1);
    std::vector<int16_t> feature(static_cast<size_t>(ctx.rawDimension > 0 ? ctx.rawDimension : 1));
    for (size_t i = 0; i < feature.size(); ++i)
        feature[i] = static_cast<int16_t>(size > 0 ? data[i % size] * 7 - 900 : 0);
    std::vector<uint8_t> query(static_cast<size_t>(kDictMaxComponents));
    ProjectFeature(ctx, feature.data(), query.data());
    uint16_t clusterDist[6] = {};
    int clusters[6] = {};
    const int used = SearchClusters(ctx, query.data(), clusterDist, clusters);
    uint16_t codes[10] = {};
    uint16_t distances[10] = {};
    SearchTemplates(ctx, query.data(), clusters, used, codes, distances);
    return 0;
}
