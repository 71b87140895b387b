// The flat "IP" functions of the image-analysis service. Each forwards to one method of the process-wide
// CImageProcess object. Packed buffers hold rows top-down, one after the other, each exactly the bytes of its
// pixels, (w x bits + 7) / 8 (an 8-bit frame has rows of w bytes), except the still photos of IPLoadImageData,
// IPVATCloud, IPHCPCloud and IPBCCloud, whose rows are the image's line length (rounded up to 4 bytes); 24-bit
// pixels are blue, green, red.
// Corners come as x1, y1 .. x4, y4 in the order top-left, top-right, bottom-left, bottom-right.
#pragma once

#include "base/Export.h"
#include "image/RawImage.h"

#include <vector>

extern "C" {

// Set-up and reset.
// 0, or -1 (nothing stored) for a directory whose UTF-8 form does not fit 1,024 bytes.
IDCARD_API int IPSetQuelbyDirectory(const wchar_t* dir);
IDCARD_API void IPResetInit();
IDCARD_API int IPSetCardOrBCPlatform(int platform);

// Settings: stored for the next driver call.
IDCARD_API int IPSetROI(int left, int top, int right, int bottom);
IDCARD_API int IPSetMinRegionInfo(int minWidth, int minHeight, double ratio);
IDCARD_API int IPSetIDCardType(int type);
IDCARD_API int IPSetDetectSideLineMethod(int method);
IDCARD_API int IPSetVideoStreamDetectSideLineMethod(int method);
IDCARD_API int IPIsDetectRegionValid(bool on);
IDCARD_API int IPIsDetect180Rotate(bool on);
IDCARD_API void IPSetPixClear(int threshold);
IDCARD_API void IPSetCardScale(int w, int h);
IDCARD_API void IPSetBCRatio(float ratio);
IDCARD_API int IPSetGradientRegion(int left, int top, int right, int bottom);
IDCARD_API int IPSetTiltCorrectionInfo(float minAngle, float maxAngle, int p1, int p2);
IDCARD_API void IPSetExpandCardType(int a, int b, int c);

// Image input: 1, or 0 with no frame loaded.
IDCARD_API int IPLoadImageData(unsigned char* data, int w, int h, int bits);

// Side-line confirmation: 1 confirmed, 0 not (null data, sizes below 1 and depths other than 8 and 24 included).
// The side angles a1..a4 (left, top, right, bottom) are radians, positive when the side rises to the right; a4 also
// carries the side test's skew.
IDCARD_API int IPConfirmSideLine(unsigned char* data, int w, int h, int bits, float& a1, float& a2, float& a3,
                                 float& a4);
IDCARD_API int IPConfirmSideLineEx(int edgeMode, float& angle);
IDCARD_API int IPConfirmPhotoSide(unsigned char* data, int w, int h, int bits);
IDCARD_API int IPConfirmSideByID(unsigned char* data, int w, int h, int bits, float& angle);
IDCARD_API int IPGetConfirmRegion(int& left, int& top, int& right, int& bottom);
IDCARD_API int IPIsRotateConfirmRegion(bool& rotated);
IDCARD_API int IPGetSideLine(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4, int& x5, int& y5,
                             int& x6, int& y6, int& x7, int& y7, int& x8, int& y8);
IDCARD_API int IPGetConfirmPhotoInfo(int& left, int& top, int& right, int& bottom, int& code, float& angle);

// Corner finding on the loaded frame: 13, 1010, 1013, 2 (identity front), 3 (back) on success; -101 without a
// frame, -1 for a card kind the video-stream search does not handle, -143 for a blurred frame, or the finder's code.
IDCARD_API int IPGetFourCorners(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4);
IDCARD_API int IPGetFourCornersRT(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4);
IDCARD_API int IPGetDrawCorners(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4);
IDCARD_API int IPGetPerspectiveImgData(CRawImage& out, int& w, int& h, int& bits);
IDCARD_API int IPGetBCDirect();

// Border detection and auto-crop. Caller rows hold (w x bits + 7) / 8 bytes of pixels each; null rows give 0.
// Auto-crop angles are radians.
IDCARD_API int IPDetectCardBorderEx(unsigned char** rows, int w, int h, int bits, bool& f1, bool& f2, int& x1, int& y1,
                                    int& x2, int& y2, int& x3, int& y3, int& x4, int& y4, bool opt1, float opt2,
                                    bool opt3);
IDCARD_API int IPGetProdDirectAngle(int& direction, float& angle);
IDCARD_API int IPAutoCropImage(unsigned char** rows, int w, int h, int bits, int type, int& count, bool& flag);
// Region i of the last auto-crop: 0, or -1 (nothing written) for i outside the last count.
IDCARD_API int IPGetCropRegion(int i, int& left, int& top, int& right, int& bottom, int& code, float& angle);

// Cropping into image lists (the number of images, or -101, -140, -100 or the cropper's code) and single-document
// corners (the type on success; -140 for a small image, -1 for null data or a negative type).
IDCARD_API int IPPTFindFourCorners(std::vector<CRawImage>& out, CRawImage* image, int type, int X, int Y);
IDCARD_API int IPPTFindFourCornersDLModel(std::vector<CRawImage>& out, CRawImage* image, int type, int X, int Y);
IDCARD_API int IPPTFindFourCornersDL(const wchar_t* model, std::vector<CRawImage>& out, CRawImage* image, int type,
                                     int X, int Y);
IDCARD_API int IPGetPTFourCorners(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4);
IDCARD_API void IPDLGet4Points(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4);
IDCARD_API int IPVATCloud(unsigned char* data, int w, int h, int bits, int type, int& x1, int& y1, int& x2, int& y2,
                          int& x3, int& y3, int& x4, int& y4);
IDCARD_API int IPHCPCloud(unsigned char* data, int w, int h, int bits, int type, int& x1, int& y1, int& x2, int& y2,
                          int& x3, int& y3, int& x4, int& y4);
IDCARD_API int IPBCCloud(unsigned char* data, int w, int h, int bits, int type, bool& flag, float& value, int& x1,
                         int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4);

// Measures.
IDCARD_API int IPGetRegionGradient(unsigned char* data, int w, int h, int bits, int mode);
IDCARD_API int IPGetRegionGradientEx(int mode);
IDCARD_API int IPEvaluateBinary(unsigned char** rows, int w, int h, int bits, int method);
IDCARD_API int IPSkewImage(unsigned char** rows, int w, int h, int bits, float& angle, int method);
IDCARD_API int IPDetectLightspot(int& left, int& top, int& right, int& bottom);
IDCARD_API int IPJudgeTextDirect(unsigned char* data, int w, int h, int bits, int mode, int& direction);

} // extern "C"

// Exported with C++ linkage: the symbol encodes the vector parameter. Returns 1 and leaves out as it was.
IDCARD_API int IPGetPTImgResult(std::vector<CRawImage>& out);
