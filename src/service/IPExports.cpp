// The flat "IP" functions: each forwards to one method of m_gImageProcess inside the export guard, so that
// nothing thrown inside crosses the export.
#include "service/IPExports.h"

#include "service/ImageProcess.h"
#include "service/ImageProcessBuffers.h"
#include "templates/units/AutoProcessService.h"

#include <cstring>
#include <vector>

using idcard::ExportGuard;

namespace {

// Runs a call of no result inside the guard.
template <typename F> void Guarded(F&& call)
{
    // The guard needs a call with a result, so a 0 is returned for it and dropped here. A caller
    // of a void export therefore gets no sign that the call threw.
    ExportGuard(0, [&] {
        call();
        return 0;
    });
}

// The exports all reach the same object, so a setting, a loaded frame or a search result left by
// one call is what the next call finds.
CImageProcess& Service()
{
    return m_gImageProcess;
}

// The library's own service for the auto-processing units: the flat functions below. It is installed when this
// file is linked in, before main and before any unit runs.
class CIPAutoProcessService final : public IAutoProcessService
{
public:
    // Going through the flat function instead of the service object keeps the guard around the
    // call, so a unit sees a result code and not an exception.
    int AutoCropImage(unsigned char** rows, int width, int height, int bitCount, int cropType, int& count,
                      bool& flag) override
    {
        return IPAutoCropImage(rows, width, height, bitCount, cropType, count, flag);
    }
    // Reads the regions that the last AutoCropImage left in the service, so that call has to come
    // first and no other crop may run in between.
    int GetCropRegion(int index, int& left, int& top, int& right, int& bottom, int& direction, float& angle) override
    {
        return IPGetCropRegion(index, left, top, right, bottom, direction, angle);
    }
    // The units hand an image's block, rows at its line length; the flat function takes rows without padding.
    int JudgeTextDirect(unsigned char* pixels, int width, int height, int bitCount, int mode, int& direction) override
    {
        const int64_t line = CDib::LineLengthFor(width, bitCount);
        // Without a usable geometry there is nothing to repack. The arguments go on unchanged and
        // the flat function decides the answer.
        if (pixels == nullptr || width < 1 || height < 1 || line < 0)
            return IPJudgeTextDirect(pixels, width, height, bitCount, mode, direction);
        // The two lengths differ when a row is padded: 5 pixels of 24 bits take 15 bytes, while
        // the line length is 16.
        const size_t bytes = ipservice::PixelRowBytes(width, bitCount);
        std::vector<unsigned char> packed(bytes * static_cast<size_t>(height));
        // Copies the pixel bytes of each row and skips its padding. With 15 bytes in lines of 16,
        // row 10 starts at 160 in the source and at 150 in the packed copy; handing over the
        // source directly would shear the image by one byte per row.
        for (int y = 0; y < height; ++y)
            std::memcpy(packed.data() + static_cast<size_t>(y) * bytes,
                        pixels + static_cast<size_t>(y) * static_cast<size_t>(line), bytes);
        // The packed copy lives until this call returns; the caller's pixels are left as they
        // were.
        return IPJudgeTextDirect(packed.data(), width, height, bitCount, mode, direction);
    }
    int PTFindFourCorners(std::vector<CRawImage>& results, CRawImage* image, int type, int width, int height) override
    {
        return IPPTFindFourCorners(results, image, type, width, height);
    }
    // The directory takes the place of the flat function's model argument, ahead of the result
    // list.
    int PTFindFourCornersDL(const wchar_t* directory, std::vector<CRawImage>& results, CRawImage* image, int type,
                            int width, int height) override
    {
        return IPPTFindFourCornersDL(directory, results, image, type, width, height);
    }
};

CIPAutoProcessService g_autoProcessService;
// The comma expression runs the installation for its effect and gives the constant its value,
// which makes the call part of static initialisation. The service object is defined above it
// because objects of one source file are initialised in order of definition.
const bool g_autoProcessServiceInstalled = (SetLibraryAutoProcessService(&g_autoProcessService), true);

} // namespace

extern "C" {

int IPSetQuelbyDirectory(const wchar_t* dir)
{
    // The fallback equals the code for a refused directory, so callers test for one failure value.
    return ExportGuard(-1, [&] { return Service().SetQuelbyDirectory(dir); });
}

void IPResetInit()
{
    Guarded([] { Service().ResetInit(); });
}

int IPSetCardOrBCPlatform(int platform)
{
    // The setter answers 0 as well, so 0 here is not a sign of failure.
    return ExportGuard(0, [&] { return Service().SetCardOrBCPlatform(platform); });
}

int IPSetROI(int left, int top, int right, int bottom)
{
    return ExportGuard(0, [&] { return Service().SetROI(left, top, right, bottom); });
}

int IPSetMinRegionInfo(int minWidth, int minHeight, double ratio)
{
    return ExportGuard(0, [&] { return Service().SetMinRegionInfo(minWidth, minHeight, ratio); });
}

int IPSetIDCardType(int type)
{
    return ExportGuard(0, [&] { return Service().SetIDCardType(type); });
}

int IPSetDetectSideLineMethod(int method)
{
    return ExportGuard(0, [&] { return Service().SetDetectSideLineMethod(method); });
}

int IPSetVideoStreamDetectSideLineMethod(int method)
{
    // -1 also stands for a method outside the supported set; 0 means it is supported.
    return ExportGuard(-1, [&] { return Service().SetVideoStreamDetectSideLineMethod(method); });
}

int IPIsDetectRegionValid(bool on)
{
    return ExportGuard(0, [&] { return Service().IsDetectRegionValid(on); });
}

int IPIsDetect180Rotate(bool on)
{
    return ExportGuard(0, [&] { return Service().IsDetect180Rotate(on); });
}

void IPSetPixClear(int threshold)
{
    Guarded([&] { Service().SetPixClear(threshold); });
}

void IPSetCardScale(int w, int h)
{
    Guarded([&] { Service().SetCardScale(w, h); });
}

void IPSetBCRatio(float ratio)
{
    Guarded([&] { Service().SetBCRatio(ratio); });
}

int IPSetGradientRegion(int left, int top, int right, int bottom)
{
    return ExportGuard(0, [&] { return Service().SetGradientRegion(left, top, right, bottom); });
}

int IPSetTiltCorrectionInfo(float minAngle, float maxAngle, int p1, int p2)
{
    return ExportGuard(0, [&] { return Service().SetTiltCorrectionInfo(minAngle, maxAngle, p1, p2); });
}

void IPSetExpandCardType(int a, int b, int c)
{
    Guarded([&] { Service().SetExpandCardType(a, b, c); });
}

int IPLoadImageData(unsigned char* data, int w, int h, int bits)
{
    // A throw reads like a refused frame: both give 0, and callers go on only after a 1.
    return ExportGuard(0, [&] { return Service().LoadImageData(data, w, h, bits); });
}

int IPConfirmSideLine(unsigned char* data, int w, int h, int bits, float& a1, float& a2, float& a3, float& a4)
{
    return ExportGuard(0, [&] { return Service().ConfirmSideLine(data, w, h, bits, a1, a2, a3, a4); });
}

int IPConfirmSideLineEx(int edgeMode, float& angle)
{
    // Functions with C linkage cannot be overloaded, hence a name of its own; the arguments pick
    // the ConfirmSideLine overload that takes no pixels.
    return ExportGuard(0, [&] { return Service().ConfirmSideLine(edgeMode, angle); });
}

int IPConfirmPhotoSide(unsigned char* data, int w, int h, int bits)
{
    // -1 keeps a throw apart from 0, which means that the side was not confirmed.
    return ExportGuard(-1, [&] { return Service().ConfirmPhotoSide(data, w, h, bits); });
}

int IPConfirmSideByID(unsigned char* data, int w, int h, int bits, float& angle)
{
    return ExportGuard(0, [&] { return Service().ConfirmSideByID(data, w, h, bits, angle); });
}

int IPGetConfirmRegion(int& left, int& top, int& right, int& bottom)
{
    // Here 0 is the normal answer, unlike the confirmation calls, where 1 is success.
    return ExportGuard(0, [&] { return Service().GetConfirmRegion(left, top, right, bottom); });
}

int IPIsRotateConfirmRegion(bool& rotated)
{
    return ExportGuard(0, [&] { return Service().IsRotateConfirmRegion(rotated); });
}

int IPGetSideLine(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4, int& x5, int& y5, int& x6,
                  int& y6, int& x7, int& y7, int& x8, int& y8)
{
    // The sixteen references have the same type and are matched by position alone, so the compiler
    // would accept two swapped ones without a word.
    return ExportGuard(
        0, [&] { return Service().GetSideLine(x1, y1, x2, y2, x3, y3, x4, y4, x5, y5, x6, y6, x7, y7, x8, y8); });
}

int IPGetConfirmPhotoInfo(int& left, int& top, int& right, int& bottom, int& code, float& angle)
{
    // Describes the first stored crop rectangle. With none stored the result is 0 and the six
    // outputs keep the caller's values.
    return ExportGuard(0, [&] { return Service().GetConfirmPhotoInfo(left, top, right, bottom, code, angle); });
}

int IPGetFourCorners(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4)
{
    // The fallback is the code for a missing frame, so a throw looks the same as a search without
    // one.
    return ExportGuard(-101, [&] { return Service().FindIDCardCorners(x1, y1, x2, y2, x3, y3, x4, y4); });
}

int IPGetFourCornersRT(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4)
{
    return ExportGuard(-101, [&] { return Service().RTFindFourConers(x1, y1, x2, y2, x3, y3, x4, y4); });
}

int IPGetDrawCorners(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4)
{
    return ExportGuard(0, [&] { return Service().GetDrawCorners(x1, y1, x2, y2, x3, y3, x4, y4); });
}

int IPGetPerspectiveImgData(CRawImage& out, int& w, int& h, int& bits)
{
    // The method zeroes w and h before it copies the image, so they are 0 after a throw in the
    // copy too.
    return ExportGuard(-144, [&] { return Service().GetPerspectiveImgData(out, w, h, bits); });
}

int IPGetBCDirect()
{
    return ExportGuard(0, [] { return Service().GetBCDirect(); });
}

int IPDetectCardBorderEx(unsigned char** rows, int w, int h, int bits, bool& f1, bool& f2, int& x1, int& y1, int& x2,
                         int& y2, int& x3, int& y3, int& x4, int& y4, bool opt1, float opt2, bool opt3)
{
    return ExportGuard(0, [&] {
        // The fallback 0 is also the answer for null rows, so the corner outputs mean something
        // only after another result.
        return Service().DetectCardBorder(rows, w, h, bits, f1, f2, x1, y1, x2, y2, x3, y3, x4, y4, opt1, opt2, opt3);
    });
}

int IPGetProdDirectAngle(int& direction, float& angle)
{
    return ExportGuard(0, [&] { return Service().GetProdDirectAngle(direction, angle); });
}

int IPAutoCropImage(unsigned char** rows, int w, int h, int bits, int type, int& count, bool& flag)
{
    // Leaves its regions in the service, from where IPGetCropRegion hands them out one index at a
    // time, starting at 0.
    return ExportGuard(0, [&] { return Service().AutoCropImage(rows, w, h, bits, type, count, flag); });
}

int IPGetCropRegion(int i, int& left, int& top, int& right, int& bottom, int& code, float& angle)
{
    // Success is 0 in this function, so the guard has to fall back to -1 for a throw to be
    // noticed.
    return ExportGuard(-1, [&] { return Service().GetCropRegion(i, left, top, right, bottom, code, angle); });
}

int IPPTFindFourCorners(std::vector<CRawImage>& out, CRawImage* image, int type, int X, int Y)
{
    return ExportGuard(-101, [&] { return Service().CloudPTFindCorners(out, image, type, X, Y); });
}

int IPPTFindFourCornersDLModel(std::vector<CRawImage>& out, CRawImage* image, int type, int X, int Y)
{
    return ExportGuard(-101, [&] {
        // The service is passed to itself as an extra first argument, which selects the other
        // CloudPTFindCorners overload; the arguments after it are the same as in
        // IPPTFindFourCorners.
        CImageProcess& service = Service();
        return service.CloudPTFindCorners(service, out, image, type, X, Y);
    });
}

int IPPTFindFourCornersDL(const wchar_t* model, std::vector<CRawImage>& out, CRawImage* image, int type, int X, int Y)
{
    // Falls back to -100, not to the -101 of the two croppers above.
    return ExportGuard(-100, [&] { return Service().CloudPTFindCornersDL(model, out, image, type, X, Y); });
}

int IPGetPTFourCorners(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4)
{
    // 1 when exactly four corners are stored; with 0 the outputs are untouched, so callers should
    // check the result before using them.
    return ExportGuard(0, [&] { return Service().GetPTFourCorners(x1, y1, x2, y2, x3, y3, x4, y4); });
}

void IPDLGet4Points(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4)
{
    // There is no result to check: the eight stored numbers are copied as they stand.
    Guarded([&] { Service().DLGet4Points(x1, y1, x2, y2, x3, y3, x4, y4); });
}

int IPVATCloud(unsigned char* data, int w, int h, int bits, int type, int& x1, int& y1, int& x2, int& y2, int& x3,
               int& y3, int& x4, int& y4)
{
    // -1 is also the answer for null data or a negative type, so it covers every refusal as well
    // as a throw.
    return ExportGuard(-1, [&] { return Service().VATCloud(data, w, h, bits, type, x1, y1, x2, y2, x3, y3, x4, y4); });
}

int IPHCPCloud(unsigned char* data, int w, int h, int bits, int type, int& x1, int& y1, int& x2, int& y2, int& x3,
               int& y3, int& x4, int& y4)
{
    return ExportGuard(
        -1, [&] { return Service().CloudHCPFindCorners(data, w, h, bits, type, x1, y1, x2, y2, x3, y3, x4, y4); });
}

int IPBCCloud(unsigned char* data, int w, int h, int bits, int type, bool& flag, float& value, int& x1, int& y1,
              int& x2, int& y2, int& x3, int& y3, int& x4, int& y4)
{
    // flag and value come before the corners, unlike in the two functions above; the rest of the
    // order is the same.
    return ExportGuard(-1, [&] {
        return Service().CloudBCFindCorners(data, w, h, bits, type, flag, value, x1, y1, x2, y2, x3, y3, x4, y4);
    });
}

int IPGetRegionGradient(unsigned char* data, int w, int h, int bits, int mode)
{
    return ExportGuard(0, [&] { return Service().GetRegionGradient(data, w, h, bits, mode); });
}

int IPGetRegionGradientEx(int mode)
{
    // The overload without pixels: whatever it measures must already be held by the service.
    return ExportGuard(0, [&] { return Service().GetRegionGradient(mode); });
}

int IPEvaluateBinary(unsigned char** rows, int w, int h, int bits, int method)
{
    return ExportGuard(-1, [&] { return Service().EvaluateBinary(rows, w, h, bits, method); });
}

int IPSkewImage(unsigned char** rows, int w, int h, int bits, float& angle, int method)
{
    return ExportGuard(-1, [&] { return Service().SkewImage(rows, w, h, bits, angle, method); });
}

int IPDetectLightspot(int& left, int& top, int& right, int& bottom)
{
    return ExportGuard(-1, [&] { return Service().DetectLightspot(left, top, right, bottom); });
}

int IPJudgeTextDirect(unsigned char* data, int w, int h, int bits, int mode, int& direction)
{
    // The units' service reaches this too, after removing the padding from its rows.
    return ExportGuard(0, [&] { return Service().JudgeTextDirect(data, w, h, bits, mode, direction); });
}

} // extern "C"

// The parameter stays unnamed because it is not used. The guard's fallback is 1 like the normal
// result, so callers get 1 either way.
int IPGetPTImgResult(std::vector<CRawImage>& /*out*/)
{
    return ExportGuard(1, [] { return 1; });
}
