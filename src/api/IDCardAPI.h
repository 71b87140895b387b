// The flat exported API of libidcard.so. Every function forwards to one operation of MainProcess; nothing throws
// across it. Text is wchar_t (32-bit); lengths of text buffers are in characters.
#pragma once

#include "base/Export.h"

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

// ---- image operations between loading and recognition
// Cuts the card out of every image where the service finds one (types 2, 3, 5, 6, 1030 to 1032): 1 when there
// were images and the step ran, also when no card was found; 0 for another type or without images.
IDCARD_API int AutoCropImage(int type);
// 1 AutoCropImage(2), 2 the orientation turn, 3 the colour check; 0 for another operation (not supported).
IDCARD_API int ProcessImage(int operation);
// Turns the images upright by the decision on the first: 1 when there were images, also when nothing was turned
// or the decision failed; 0 without images.
IDCARD_API int AutoRotateImage(int mode);
// Select the auto-processing mode and document type, and the type and value handed to its units.
IDCARD_API void SetParameter(int mode, int mainId);
IDCARD_API void SetProcessType(int type, int value);
// 0, -1 not initialised, -2 no template of the selected document type.
IDCARD_API int AutoProcessImage();
// 1 sets the read-all-data-groups flag, 0 clears it, other values leave it.
IDCARD_API void SetReadAllDG(int value);

// ---- acquisition device
// 1 with the device name copied (no terminator when it fills the buffer), 0 before start-up.
IDCARD_API int GetCurrentDevice(wchar_t* buf, int len);
// 1 the device answers, 0 before start-up.
IDCARD_API int CheckDeviceOnline();
// The device's answers; -1 before start-up.
IDCARD_API int GetButtonDownType();
IDCARD_API int GetGrabSignalType();
IDCARD_API int IsCardOn();
// The device's answers (2: the device offers none); 1 before start-up.
IDCARD_API int GetDeviceSN(wchar_t* buf, int len);
IDCARD_API int CheckDeviceSI(const wchar_t* text, int len);
IDCARD_API int WriteDeviceSI(const wchar_t* text, int len);
IDCARD_API int ReadDeviceSI(wchar_t* buf, int len);
IDCARD_API int SetIOStatus(int port, bool on);
// The device's start-up answer; -1 before the first start-up.
IDCARD_API int GetDeviceErrorCode();
// RecogIDCardEX over the current images; -4 before start-up.
IDCARD_API int AcquireAndRecogIDCard(int mainId, int subId, int option);

// ---- text conversions
// UTF-8 into len wide characters: 0 when len covers the text's bytes and terminator, else that byte count (out
// untouched).
IDCARD_API int UTF8CharToWChar(wchar_t* out, const char* in, int len);
// Wide text into at most len bytes, cut at a character boundary and terminated: the bytes written.
IDCARD_API int WCharToUTF8Char(char* out, const wchar_t* in, int len);

// ---- business cards: not offered, every call answers -1
IDCARD_API int RecogBusinessCard();
IDCARD_API int RecogBusinessImage();
IDCARD_API int GetBusinessCardResult();
IDCARD_API int GetBusinessCardFieldName();
IDCARD_API int GetBusinessCardPosition();
IDCARD_API int GetBusinessCardResultCount();
IDCARD_API int GetBCardCharCount();
IDCARD_API int GetBCardCharPosition();
IDCARD_API int SetBCardSaveImagePath();

// ---- several documents in one photo
// The first result's main id, or the last recognition's code without one; -1 no image, -4 no request, -2 no
// document found.
IDCARD_API int RecogIDCardID();
// The text (name) of field index of the first result of mainId: 0, 1 *len (set to the text's length) leaves no
// room for the terminator, 3 no such field, -1 no results.
IDCARD_API int GetIDCardRecogResult(int mainId, int index, wchar_t* buf, int* len);
IDCARD_API int GetIDCardRecogFieldName(int mainId, int index, wchar_t* buf, int* len);
// The address with "|" after its province, city and county: 0, 1 when out cannot hold it.
IDCARD_API int SplitChineseAddress(const wchar_t* address, wchar_t* out, int len);

// ---- scanner crops and passport-reader crop
// Every current image replaced by its crop: 1, 0 without a loaded image; the Ext form takes kind 0 or 3 (others 0).
IDCARD_API int SpecialAutoCropImage();
IDCARD_API int SpecialAutoCropImageEx();
IDCARD_API int SpecialAutoCropImageExt(int kind);
// 0 every picture cut by the infrared picture's border, 1 fewer than two images, 2 no infrared picture or border.
IDCARD_API int CroppingImagePassportReader();

// ---- camera and video
// Frames are 8-bit rows of width bytes (the luma of an NV21 frame); a null frame or a size of 0 answers 0.
// Presence signals: 1 once, on the fifth qualifying frame in a row (the three share one count); the Ext form
// answers 0 for a kind other than 3.
IDCARD_API int GetAcquireSignalType(unsigned char* frame, int width, int height);
IDCARD_API int GetAcquireSignalTypeEx(unsigned char* frame, int width, int height);
IDCARD_API int GetAcquireSignalTypeExt(unsigned char* frame, int width, int height, int kind);
// 1 with the rectangle of two or more long text lines, 0 with the outputs untouched.
IDCARD_API int GetAcquireMRZSignal(unsigned char* frame, int width, int height, int* left, int* top, int* right,
                                   int* bottom);
// The zone kind in the rectangle (left, right, top, bottom), on its fourth frame in a row: 1 long two-line, 2 medium
// two-line, 3 three-line, else 0; 0 for a rectangle not inside the frame. The IOS form takes rows of 24-bit pixels.
IDCARD_API int GetAcquireMRZSignalEx(unsigned char* frame, int width, int height, int left, int right, int top,
                                     int bottom, int rotation);
IDCARD_API int GetAcquireMRZSignalIOS(unsigned char** rows, int width, int height, int left, int right, int top,
                                      int bottom, int rotation);
// The rectangle of the frame as the only image, recognised as (mainId, subId): the recognition's code; 0 for a
// refused frame or a rectangle not inside it.
IDCARD_API int RecogNV21ImageEx(unsigned char* frame, int width, int height, int left, int right, int top, int bottom,
                                int rotation, int mainId, int subId);
// The service's side-line answer; the region of interest is sent first.
IDCARD_API int ConfirmSideLine(unsigned char* frame, int width, int height, int bitCount, float* a1, float* a2,
                               float* a3, float* angle);
// 0 side lines confirmed, 1033/1034/1036 an MRZ zone, or the corner search's answer; -1 before start-up, -2 no
// template for the auto-process main id, -3 no image, -4 nothing confirmed.
IDCARD_API int ConfirmSideLineEx(int option);
// 0 the first image cut to the confirmed region, -1 before start-up or without an image.
IDCARD_API int CropBySideLine();
// Four lines x1, y1, x2, y2: 0, -2 not found, -1 before start-up.
IDCARD_API int GetFourSideLines(int* x1, int* y1, int* x2, int* y2, int* x3, int* y3, int* x4, int* y4, int* x5,
                                int* y5, int* x6, int* y6, int* x7, int* y7, int* x8, int* y8);
// The drawing corners of the last real-time search: 1, or -1 with all outputs 0.
IDCARD_API int GetRealTimeFourConersEx(int* x1, int* y1, int* x2, int* y2, int* x3, int* y3, int* x4, int* y4);
// 1 sharp, 0 not.
IDCARD_API int CheckPicIsClear(unsigned char* frame, int width, int height, int bitCount);
// 0 sharp (or already judged by the corner search), -2 not sharp, -1 before start-up.
IDCARD_API int CheckPicIsClearEx();
// The clarity threshold of the engine's corner search.
IDCARD_API void SetPixClearEx(int threshold);
// The threshold straight to the image-analysis service; the engine does not use it.
IDCARD_API void SetPixClear(int threshold);
IDCARD_API void SetVideoStreamCropTypeEx(int type);
IDCARD_API void SetExpandCardTypeEx(int productType, int width, int height);
// The service's answers (0).
IDCARD_API int SetConfirmSideMethod(int method);
IDCARD_API int IsDetectRegionValid(bool on);
IDCARD_API int IsDetect180Rotate(bool on);
IDCARD_API int SetDetectIDCardType(int type);
// The service's border-detection code.
IDCARD_API int DetectCardBorderEx(unsigned char** rows, int width, int height, int bitCount, bool* quadrilateral,
                                  bool* flag2, int* x1, int* y1, int* x2, int* y2, int* x3, int* y3, int* x4, int* y4,
                                  bool option1, float value, int* direction, float* angle, bool option2);

#ifdef __cplusplus
} // extern "C"
#endif
