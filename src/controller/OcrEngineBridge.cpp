// The classifier library's reader of characters: the controller's forwarding class to the character engine.
#include "classify/ClassifierOcr.h"
#include "controller/OcrEngine.h"

namespace {

class COcrEngineBridge : public CClassifierOcr
{
public:
    int LoadOneTovel(QUELBYMAINTYPE mainType, int subType, char* directory) override
    {
        return m_engine.LoadOneTovel(mainType, subType, directory);
    }
    int SetParameter(QUELBYMAINTYPE mainType, int subType, int filterType, int fillingMethod) override
    {
        return m_engine.SetParameter(mainType, subType, filterType, fillingMethod);
    }
    int RecogOneChar(const OCR_REGION& region, OCR_RESULT& result) override
    {
        return m_engine.RecogOneChar(region, result);
    }

private:
    COcrEngine m_engine;
};

} // namespace

CClassifierOcr& DefaultClassifierOcr()
{
    // The bridge holds no state: the engines live in the character engine's registry.
    static COcrEngineBridge bridge;
    return bridge;
}
