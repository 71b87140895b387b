// A scripted stand-in for the service behind the multi-document cropper: a fixed turn, a real-time search that
// answers what it is told, and a side check that answers per image from a callback.
#pragma once

#include "multidoc/MultiDocSeams.h"

#include <array>
#include <functional>

namespace mdtest {

class FakeServices : public ICGServices
{
public:
    int CheckDirect2017(CRawImage, CRawImage, bool, int subType) override
    {
        seenSubType = subType;
        return rotate;
    }
    int RTFindFourConers(const CRawImage&, int width, int height, int c[8]) override
    {
        searchWidth = width;
        searchHeight = height;
        if (searchOutcome > 0) {
            for (int i = 0; i < 8; ++i) {
                c[i] = corners[i];
            }
        }
        return searchOutcome;
    }
    int ExclusiveCard(CRawImage image, int side) override
    {
        sidesAsked.push_back(side);
        return sideCheck ? sideCheck(image, side) : 0;
    }

    int rotate = 0;
    int seenSubType = -1;
    int searchOutcome = 0;
    std::array<int, 8> corners{};
    int searchWidth = 0;
    int searchHeight = 0;
    std::function<int(const CRawImage&, int)> sideCheck;
    std::vector<int> sidesAsked;
};

} // namespace mdtest
