// The corner, side and crop exports of the image-analysis service (the cloud finders aside: they work at a fixed
// scale that takes seconds a picture under the sanitizers) and the border detection of the flat API, over
// pictures drawn from the input: the header picks the export, the picture's size and bit count, the card type and
// the width of a small source picture, which the rest of the input fills and which is scaled up to the picture.
// Row tables hold the packed rows (caller rows); the IP buffers hold rows rounded up to 4 bytes, as a host's do.
#include "FuzzSupport.h"

#include "api/IDCardAPI.h"
#include "service/IPExports.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

namespace {

enum Entry {
    kDetectCardBorder,
    kAutoCrop,
    kConfirmPhotoSide,
    kConfirmSideByID,
    kFourCorners,
    kPTFourCorners,
    kConfirmSideLine,
    kEntries
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitIDCard(L"", 1, fuzzsupport::Wide(fuzzsupport::EngineFolder()).c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::AlignedRow;
    using fuzzsupport::PackedRow;
    FuzzedDataProvider in(data, size);
    const int entry = in.ConsumeIntegralInRange(0, kEntries - 1);
    const int w = in.ConsumeIntegralInRange(1, 160);
    const int h = in.ConsumeIntegralInRange(1, 120);
    const int bits = in.PickValueInArray({8, 24, 1, 32});
    const int type = in.PickValueInArray({0, 1, 2, 3, 4, 5, 6, 13, 1010, 1013, 1030, 1031, 1032, -1});
    const bool option = in.ConsumeBool();
    const int sourceWidth = in.ConsumeIntegralInRange(1, 64);
    const std::vector<uint8_t> source = in.ConsumeRemainingBytes<uint8_t>();
    const int drawBits = bits == 32 ? 24 : bits;
    const bool callerRows = entry == kDetectCardBorder || entry == kAutoCrop;
    // A bit count the service does not take gets rows as long as that count describes.
    const size_t stride = callerRows ? PackedRow(w, bits) : AlignedRow(w, bits);
    fuzzsupport::Picture picture = fuzzsupport::DrawPicture(source, sourceWidth, w, h, drawBits, stride);
    unsigned char* pixels = picture.pixels.data();
    unsigned char** rows = picture.rows.data();

    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
    float angle = 0.0f;
    switch (entry) {
    case kDetectCardBorder: {
        bool quadrilateral = false, flag = false;
        int direction = 0;
        SetExpandCardTypeEx(type, w, h);
        DetectCardBorderEx(rows, w, h, bits, &quadrilateral, &flag, &x1, &y1, &x2, &y2, &x3, &y3, &x4, &y4, option,
                           0.5f, &direction, &angle, !option);
        break;
    }
    case kAutoCrop: {
        int count = 0;
        bool flag = false;
        if (IPAutoCropImage(rows, w, h, bits, type, count, flag) != 0 || count > 0) {
            int left = 0, top = 0, right = 0, bottom = 0, code = 0;
            for (int i = -1; i <= count && i < 16; ++i)
                IPGetCropRegion(i, left, top, right, bottom, code, angle);
            int direction = 0;
            IPGetProdDirectAngle(direction, angle);
        }
        break;
    }
    case kConfirmPhotoSide: {
        IPSetIDCardType(type);
        IPConfirmPhotoSide(pixels, w, h, bits);
        int left = 0, top = 0, right = 0, bottom = 0, code = 0;
        IPGetConfirmPhotoInfo(left, top, right, bottom, code, angle);
        break;
    }
    case kConfirmSideByID:
        IPSetIDCardType(type);
        IPConfirmSideByID(pixels, w, h, bits, angle);
        break;
    case kFourCorners: {
        IPSetIDCardType(type);
        IPSetVideoStreamDetectSideLineMethod(option ? 1 : 0);
        if (IPLoadImageData(pixels, w, h, bits) == 1) {
            IPGetFourCorners(x1, y1, x2, y2, x3, y3, x4, y4);
            IPGetFourCornersRT(x1, y1, x2, y2, x3, y3, x4, y4);
            IPGetDrawCorners(x1, y1, x2, y2, x3, y3, x4, y4);
            CRawImage out;
            int ow = 0, oh = 0, obits = 0;
            IPGetPerspectiveImgData(out, ow, oh, obits);
            IPGetBCDirect();
        }
        break;
    }
    case kPTFourCorners: {
        CRawImage image;
        image.Init(w, h, drawBits, 300);
        if (image.Rows() == nullptr)
            break;
        for (int y = 0; y < h; ++y)
            std::copy(picture.rows[static_cast<size_t>(y)],
                      picture.rows[static_cast<size_t>(y)] + PackedRow(w, drawBits), image.Rows()[y]);
        std::vector<CRawImage> out;
        IPPTFindFourCorners(out, &image, type, w, h);
        IPGetPTFourCorners(x1, y1, x2, y2, x3, y3, x4, y4);
        out.clear();
        IPPTFindFourCornersDLModel(out, &image, type, w, h);
        IPDLGet4Points(x1, y1, x2, y2, x3, y3, x4, y4);
        IPGetPTImgResult(out);
        break;
    }
    default: {
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        IPSetIDCardType(type);
        if (IPConfirmSideLine(pixels, w, h, bits, a1, a2, a3, angle) == 1) {
            int left = 0, top = 0, right = 0, bottom = 0;
            IPGetConfirmRegion(left, top, right, bottom);
            int lines[16] = {};
            IPGetSideLine(lines[0], lines[1], lines[2], lines[3], lines[4], lines[5], lines[6], lines[7], lines[8],
                          lines[9], lines[10], lines[11], lines[12], lines[13], lines[14], lines[15]);
        }
        break;
    }
    }
    return 0;
}
