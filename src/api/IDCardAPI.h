// The flat exported API of libidcard.so. Every function forwards to one operation of MainProcess; nothing throws
// across it. Text is wchar_t (32-bit); lengths of text buffers are in characters.
#pragma once

#include "api/Export.h"

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#include <wchar.h>
#endif

// 1 once InitIDCard or InitIDCardANSI returned 0, 0 from the start of FreeIDCard.
IDCARD_API extern bool bInitIDCard;

// ---- start-up and shutdown
IDCARD_API int InitIDCard(const wchar_t* userText, int engineType, const wchar_t* engineDir);
IDCARD_API int InitIDCardANSI(const char* userText, int engineType, const char* engineDir);
IDCARD_API void FreeIDCard();
IDCARD_API int GetVersionInfo(wchar_t* buf, int len);
IDCARD_API int SetLanguage(int language);
IDCARD_API int ReLoadTemplate(const wchar_t* path);

// ---- document choice
IDCARD_API int SetIDCardID(int mainId, int* subIds, int count);
IDCARD_API int AddIDCardID(int mainId, int* subIds, int count);
IDCARD_API int SetRecogID(int mask, int* subIds, int count);
IDCARD_API int AddRecogID(int mask, int* subIds, int count);
IDCARD_API int SetIDCardRecogID(int* mainIds, int count);
IDCARD_API void ResetIDCardID();
IDCARD_API int GetSubID();
// name and regionName must hold at least 256 characters; at most 255 are written, without terminator.
IDCARD_API int GetCardInfo(int index, wchar_t* name, wchar_t* regionName, int* mainId, int* regionCode, bool* autoClass,
                           int* sizeType);
// The classified main id of the loaded images among the requests, -1 no request, -4 no image.
IDCARD_API int GetClassifyResult();
// Mode 1 by the MRZ (then recognised), 2 and 3 by the light classifier: 0, or a negative code. Null outputs are
// not written.
IDCARD_API int ClassifyIDCard(int mode, int* mainId, int* subId, int* orientation);

// ---- image input
IDCARD_API int LoadImageToMemory(const wchar_t* path, int lightType);
IDCARD_API int LoadFileStream(const unsigned char* data, int length, int lightType);
IDCARD_API int LoadImagePath(const wchar_t* path, int lightType);
IDCARD_API int LoadImageData(unsigned char* pixels, int width, int height, int bitCount, int lightType, int xResolution,
                             int yResolution, int flag);
IDCARD_API int LoadBufferImage(unsigned char* data, int width, int height, int bitCount, int kind);
IDCARD_API int LoadBufferImageEx(unsigned char* data, int width, int height, int format, int kind);
IDCARD_API int LoadBufferImageMRZIOS(unsigned char* data, int width, int height, int bitCount);
IDCARD_API int ResetImageData();
IDCARD_API int GetRequiredImageType(int query);
IDCARD_API int SetRotateType(int rotateType);

// ---- recognition
IDCARD_API int RecogIDCard();
IDCARD_API int RecogIDCardEX(int mainId, int subId);
IDCARD_API int RecognizeSpecifiedIDCard(int mainId, int subId);
IDCARD_API int Recog(int mask);
IDCARD_API int RecogEX();
IDCARD_API int SetCurrentRegionType(int type);
IDCARD_API int SetIDCardRejectType(int mainId, bool reject);
IDCARD_API void DisableRejectFunction();
IDCARD_API int InheritCurrentAnchors();
// ---- MRZ
IDCARD_API int RecogMRZ(int left, int top, int right, int bottom, bool locate);
IDCARD_API int RecogMRZEx();
IDCARD_API int RecogThreeLinesMRZ();
IDCARD_API int RecogTwoLines36MRZ();
IDCARD_API int RecogIDNumber();
IDCARD_API int CheckMRZ(const wchar_t* line);
// ---- results, portrait and image saving
// len points at the buffer's capacity in characters; it is read, not written.
IDCARD_API int GetRecogResult(int index, wchar_t* buf, int* len);
IDCARD_API int GetFieldName(int index, wchar_t* buf, int* len);
IDCARD_API int GetResultType(int index);
IDCARD_API int GetFieldConf(int index);
IDCARD_API int GetRecogFieldPos(int index, int* left, int* top, int* right, int* bottom);
IDCARD_API int GetRecogResultPos(int a, int b, int* left, int* top, int* right, int* bottom);
IDCARD_API int GetHeadImagePos(int* left, int* top, int* right, int* bottom);
// width, height, bitCount and lineLength carry the largest values the buffer takes in, the portrait's out.
IDCARD_API int GetHeadImageData(unsigned char* buf, int* width, int* height, int* bitCount, int* lineLength);
IDCARD_API int GetIDCardName(wchar_t* buf, int* len);
IDCARD_API int SaveImage(const wchar_t* path);
IDCARD_API int SaveHeadImage(const wchar_t* path);
IDCARD_API int SaveRecogImage(const wchar_t* path);
IDCARD_API int SaveRecogGrayImage(const wchar_t* path);
IDCARD_API int SaveGrayImage(const wchar_t* path);

// ---- text box along a line of an image file
// The four coordinates give two points on a line of text and receive the box grown around it; the boxed part of
// the image is written to savePath. 0 done, 1 no box (or the image, the points or the save failed).
IDCARD_API int GetRectPos(const wchar_t* imagePath, int* left, int* top, int* right, int* bottom, int type,
                          const wchar_t* savePath);
IDCARD_API int GetRectPosVehicleNum(const wchar_t* imagePath, int* left, int* top, int* right, int* bottom, int type,
                                    const wchar_t* savePath);

// ---- authenticity and quality checks, camera region of interest
// Ultraviolet paper response of the current pictures: 1 genuine, 0 otherwise.
IDCARD_API int CheckUVDoc(int threshold);
// Ultraviolet fibres: their number, 0, -1 a picture missing, -2 a type other than 1 or 2.
IDCARD_API int FibreDetect(int type);
// Box of fibre index of the last FibreDetect; null outputs are not written.
IDCARD_API int GetFibrePos(int index, int* left, int* top, int* right, int* bottom);
// Predictor classes: -1 without a usable picture, -2 for option < 1, -3 model files unreadable.
IDCARD_API int CompleteDetect(int option);
IDCARD_API int IDCopyPredict(int option);
// 1 black-and-white copy, 2 colour copy, 4 picture of a screen, 0 none of the kinds tested.
IDCARD_API int GetImageSourceType(int option, int tests);
// 0 a glare spot, -2 none, -3 nothing to test, -1 not initialised.
IDCARD_API int DetectLightspot();
IDCARD_API int SaveThaiIDBarCodeImage(const wchar_t* path);
// Thai card landmarks, six x and six y (-1 not found): 0 searched, 1 no picture or a null array.
IDCARD_API int GetThaiFeaturePos(int* xs, int* ys);
IDCARD_API int SetROI(int left, int top, int right, int bottom);

#ifdef __cplusplus
} // extern "C"
#endif
