// The classifiers' own reader of characters: the character engine's flat functions, whose engines live in the
// engine's process-wide registry, so the reader holds no state.
#include "classify/ClassifierOcr.h"

#include "engine/Quelby.h"

namespace {

class CQuelbyClassifierOcr : public CClassifierOcr
{
public:
    int LoadOneTovel(QUELBYMAINTYPE mainType, int subType, char* directory) override
    {
        return QuelbyInit(mainType, subType, directory);
    }
    int SetParameter(QUELBYMAINTYPE mainType, int subType, int filterType, int fillingMethod) override
    {
        return QuelbySetParameter(mainType, subType, filterType, fillingMethod);
    }
    // The flat function takes the request by pointer and does not change it.
    int RecogOneChar(const OCR_REGION& region, OCR_RESULT& result) override
    {
        OCR_REGION request = region;
        return QuelbyRecogChar(&request, &result);
    }
};

} // namespace

CClassifierOcr& DefaultClassifierOcr()
{
    static CQuelbyClassifierOcr reader;
    return reader;
}
