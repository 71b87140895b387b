// Recognition support of the controller: the character reader that the orientation units of the templates use,
// built on field location's general single-character reading.
#include "controller/Process.h"

#include "locate/Recog.h"
#include "templates/units/RotateImage.h"

#include <memory>

namespace {

// Reads one character with the general engine; the engine starts on first use and stays loaded.
class CGeneralCharReader : public IOrientationCharReader
{
public:
    int ReadChar(CRawImage& grey, const tagRECT& box, COrientationChar& result) override
    {
        OCR_RESULT read{};
        if (m_recog.RecogCharEx(&grey, read, box) != 0)
            return 1;
        result.code = read.wCode[0];
        result.d0 = read.wDistance[0];
        result.d1 = read.wDistance[1];
        return 0;
    }

private:
    CRecog m_recog;
};

std::shared_ptr<IOrientationCharReader> MakeGeneralCharReader()
{
    return std::make_shared<CGeneralCharReader>();
}

const COrientationReaderRegistrar kReader(&MakeGeneralCharReader);

} // namespace
