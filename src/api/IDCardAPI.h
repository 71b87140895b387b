// The flat exported API of libidcard.so. Every function forwards to one operation of MainProcess; nothing throws
// across it: a failure inside answers the failure code named first in the function's comment. Text is wchar_t
// (32-bit); lengths of text buffers are in characters. The codes are named in base/ResultCodes.h (C and C++);
// kOk (0) is success wherever a function lists it.
#pragma once

#include "base/Export.h"
#include "base/ResultCodes.h"

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#include <wchar.h>
#endif

// 1 once InitIDCard or InitIDCardANSI returned 0, 0 from the start of FreeIDCard.
IDCARD_API extern bool bInitIDCard;

// ---- start-up and shutdown
// Engine types 1, 2, 3, 4, 7 and 8: kInitTemplateFailed (4) the template list, a card or region list or a fixed
// template failed; kInitClassifierFailed (3) a classifier file failed or the type has none; kOk.
IDCARD_API int InitIDCard(const wchar_t* userText, int engineType, const wchar_t* engineDir);
IDCARD_API int InitIDCardANSI(const char* userText, int engineType, const char* engineDir);
IDCARD_API void FreeIDCard();
// kVersionCopied (1), whatever was copied.
IDCARD_API int GetVersionInfo(wchar_t* buf, int len);
// kOk.
IDCARD_API int SetLanguage(int language);
// kReloadFailed (1) no path or the template did not read; kOk.
IDCARD_API int ReLoadTemplate(const wchar_t* path);

// ---- document choice
// kRequestTemplateUnreadable (4) the main id's template file did not read; kRequestNoTemplate (-1) no file of the
// template list names the main id; kOk. SetIDCardRecogID also answers kRequestNoIds (-1) for a count without
// an array.
IDCARD_API int SetIDCardID(int mainId, int* subIds, int count);
IDCARD_API int AddIDCardID(int mainId, int* subIds, int count);
// kNotStored (-1) the request could not be stored; kOk.
IDCARD_API int SetRecogID(int mask, int* subIds, int count);
IDCARD_API int AddRecogID(int mask, int* subIds, int count);
IDCARD_API int SetIDCardRecogID(int* mainIds, int count);
IDCARD_API void ResetIDCardID();
// The classified sub id, kClassifyNoSubId (-1) before any.
IDCARD_API int GetSubID();
// name and regionName must hold at least 256 characters; at most 255 are written, without terminator.
// kCardInfoNotFound (-1) no card or region description of the entry's main id; kOk; for an index outside the
// template list, the list's length.
IDCARD_API int GetCardInfo(int index, wchar_t* name, wchar_t* regionName, int* mainId, int* regionCode, bool* autoClass,
                           int* sizeType);
// The classified main id of the loaded images among the requests; kClassifyNoImage (-4) no image,
// kClassifyNoRequest (-1) no request.
IDCARD_API int GetClassifyResult();
// Mode 1 by the MRZ (then recognised), 2 and 3 by the light classifier: kClassifyFailed (-6) the classifier or the
// recognition after it failed, or another mode; kClassifyNoRequest (-1), kClassifyNoImage (-4),
// kClassifyNoTemplate (-5) no template of the answer; or a code of RecogIDCardEX (mode 1); kOk. Null outputs are
// not written.
IDCARD_API int ClassifyIDCard(int mode, int* mainId, int* subId, int* orientation);

// ---- image input
// kLoadDecodeFailed (3) no path or data, or the image did not decode; kLoadNotInitialised (1); kLoadTooSmall (5)
// narrower or lower than 20 pixels (LoadImageToMemory, LoadFileStream); kLoadUnknownFormat (6) LoadFileStream's
// data neither BMP nor JPEG; kOk.
IDCARD_API int LoadImageToMemory(const wchar_t* path, int lightType);
IDCARD_API int LoadFileStream(const unsigned char* data, int length, int lightType);
IDCARD_API int LoadImagePath(const wchar_t* path, int lightType);
IDCARD_API int LoadImageData(unsigned char* pixels, int width, int height, int bitCount, int lightType, int xResolution,
                             int yResolution, int flag);
// kFrameNoRegion (-2) the confirmed region is empty or outside the frame, or the data is short;
// kFrameNotInitialised (-1); kOk.
IDCARD_API int LoadBufferImage(unsigned char* data, int width, int height, int bitCount, int kind);
// kFrameRefused (-3) the data is short or the image-analysis service refused the frame; kFrameNotInitialised (-1);
// kFrameBadSize (-2) width or height below 1; kOk.
IDCARD_API int LoadBufferImageEx(unsigned char* data, int width, int height, int format, int kind);
// kFrameRowsUnreadable (-1) no buffer or no size (also kFrameNotInitialised, -1); kOk.
IDCARD_API int LoadBufferImageMRZIOS(unsigned char* data, int width, int height, int bitCount);
// kOk.
IDCARD_API int ResetImageData();
// Query 1 the infrared (2) and ultraviolet (4) pictures missing, 3 the white one (1), 2 the lights the current
// template's regions still need, summed; kNoLightMissing (0) for none or another query.
IDCARD_API int GetRequiredImageType(int query);
// kOk.
IDCARD_API int SetRotateType(int rotateType);

// ---- recognition
// The recognised main id, or kRecogLocateFailed (-3) field location or reading failed; kRecogNoImage (-4);
// kRecogNoMatch (-5) no requested type or no matching template; kRecogNotCredible (-6);
// kRecogAutoProcessFailed (-7) the selected auto-processing failed.
IDCARD_API int RecogIDCard();
// kRecogLocateFailed (-3) and the other codes of RecogIDCard, or kRecogNoTemplate (-101) main id 0 or without a
// template, kRecogTemplateUnreadable (4) its template file did not read.
IDCARD_API int RecogIDCardEX(int mainId, int subId);
IDCARD_API int RecognizeSpecifiedIDCard(int mainId, int subId);
// The recognised main id's bit (id - 1 below 1000, id - 984 from 1000), kRecogLocateFailed (-3) and the other
// codes of RecogIDCard, or kRecogNoMaskBit (-5) for an id without a bit.
IDCARD_API int Recog(int mask);
IDCARD_API int RecogEX();
// kRegionTypeInvalid (-101) a type other than -1, 0, 1, 4 and 65535; kOk.
IDCARD_API int SetCurrentRegionType(int type);
// kNotStored (-1) the setting could not be stored; kOk.
IDCARD_API int SetIDCardRejectType(int mainId, bool reject);
IDCARD_API void DisableRejectFunction();
// kOk.
IDCARD_API int InheritCurrentAnchors();
// ---- MRZ
// kRecogLocateFailed (-3) and the other codes of RecogIDCardEX with the fixed MRZ template (1020, 1034, 1033,
// 1036; 1102 the number line), or kRecogNoImageLoaded (-1), kRecogMrzNotFound (-10) fewer than two zone lines (no
// number line). A zone read whose check digits do not all hold (or whose lines are not a zone's) answers
// kRecogNotCredible (-6); its fields stay readable through GetRecogResult.
IDCARD_API int RecogMRZ(int left, int top, int right, int bottom, bool locate);
IDCARD_API int RecogMRZEx();
IDCARD_API int RecogThreeLinesMRZ();
IDCARD_API int RecogTwoLines36MRZ();
IDCARD_API int RecogIDNumber();
// The check digits of a passport's second zone line: kMrzNotALine (-1) null or not 44 characters; the first that
// fails, kMrzDocumentNumberDigit (1), kMrzBirthDateDigit (2), kMrzExpiryDateDigit (3), kMrzPersonalNumberDigit
// (4), kMrzCompositeDigit (5); kOk.
IDCARD_API int CheckMRZ(const wchar_t* line);
// ---- results, portrait and image saving
// len points at the buffer's capacity in characters; it is read, not written. kResultBufferShort (1) the buffer is
// too short; kResultNotOutput (2) the field is not output (GetRecogResult); kResultNoField (3); kOk.
IDCARD_API int GetRecogResult(int index, wchar_t* buf, int* len);
IDCARD_API int GetFieldName(int index, wchar_t* buf, int* len);
// The field's attribute or confidence, kFieldValueNone (0) without such a field.
IDCARD_API int GetResultType(int index);
IDCARD_API int GetFieldConf(int index);
// kFieldPosNotPlaced (1) not output, no position or a null output; kFieldPosEmpty (2) a box without width or
// height; kFieldPosNoField (3) or kFieldPosPastFields (4) no such field; kOk.
IDCARD_API int GetRecogFieldPos(int index, int* left, int* top, int* right, int* bottom);
// kFieldPosNotPlaced (1).
IDCARD_API int GetRecogResultPos(int a, int b, int* left, int* top, int* right, int* bottom);
// kPortraitNone (0) no portrait or a null output; kPortraitPlaced (1).
IDCARD_API int GetHeadImagePos(int* left, int* top, int* right, int* bottom);
// width, height, bitCount and lineLength carry the largest values the buffer takes in, the portrait's out.
// kPortraitBufferShort (2) the buffer or a size is too small, or null; kPortraitMissing (1); kOk.
IDCARD_API int GetHeadImageData(unsigned char* buf, int* width, int* height, int* bitCount, int* lineLength);
// kNameNoDocument (-1) no document recognised; kOk.
IDCARD_API int GetIDCardName(wchar_t* buf, int* len);
// kSaveNoImage (1) no image to save (SaveHeadImage: kSaveNoPortrait, 2); kSaveFailed (3) a file could not be
// written; kOk. SaveImage and SaveGrayImage without a loaded image answer the device's code (kOk without one).
IDCARD_API int SaveImage(const wchar_t* path);
IDCARD_API int SaveHeadImage(const wchar_t* path);
IDCARD_API int SaveRecogImage(const wchar_t* path);
IDCARD_API int SaveRecogGrayImage(const wchar_t* path);
IDCARD_API int SaveGrayImage(const wchar_t* path);

// ---- text box along a line of an image file
// The four coordinates give two points on a line of text and receive the box grown around it; the boxed part of
// the image is written to savePath. kBoxNotFound (1) no box (or the image, the points or the save failed), kOk.
IDCARD_API int GetRectPos(const wchar_t* imagePath, int* left, int* top, int* right, int* bottom, int type,
                          const wchar_t* savePath);
IDCARD_API int GetRectPosVehicleNum(const wchar_t* imagePath, int* left, int* top, int* right, int* bottom, int type,
                                    const wchar_t* savePath);

// ---- authenticity and quality checks, camera region of interest
// Ultraviolet paper response of the current pictures: kUVNotGenuine (0), kUVGenuine (1).
IDCARD_API int CheckUVDoc(int threshold);
// Ultraviolet fibres: their number, kFibrePictureMissing (-1), kFibreBadType (-2) a type other than 1 or 2.
IDCARD_API int FibreDetect(int type);
// Box of fibre index of the last FibreDetect; null outputs are not written. kOk.
IDCARD_API int GetFibrePos(int index, int* left, int* top, int* right, int* bottom);
// Predictor classes: kPredictNoPicture (-1), kPredictBadOption (-2) option below 1, kPredictNoModel (-3) model
// files unreadable.
IDCARD_API int CompleteDetect(int option);
IDCARD_API int IDCopyPredict(int option);
// kSourceNoneFound (0) none of the kinds tested, kSourceBlackWhiteCopy (1), kSourceColourCopy (2), kSourceScreen
// (4) a picture of a screen.
IDCARD_API int GetImageSourceType(int option, int tests);
// kLightspotNotInitialised (-1), kLightspotFound (0), kLightspotNone (-2), kLightspotNoFrame (-3) nothing to test.
IDCARD_API int DetectLightspot();
// kThaiNotDone (1) no picture, no strip, a null path or the save failed; kOk.
IDCARD_API int SaveThaiIDBarCodeImage(const wchar_t* path);
// Thai card landmarks, six x and six y (-1 not found): kThaiNotDone (1) no picture or a null array, kOk searched.
IDCARD_API int GetThaiFeaturePos(int* xs, int* ys);
// kOk.
IDCARD_API int SetROI(int left, int top, int right, int bottom);

// ---- image operations between loading and recognition
// Cuts the card out of every image where the service finds one (types 2, 3, 5, 6, 1030 to 1032): kImageOpNotRun
// (0) for another type or without images; kImageOpRan (1) when there were images and the step ran, also when no
// card was found.
IDCARD_API int AutoCropImage(int type);
// 1 AutoCropImage(2), 2 the orientation turn, 3 the colour check; kImageOpNotRun (0) for another operation.
IDCARD_API int ProcessImage(int operation);
// Turns the images upright by the decision on the first: kImageOpNotRun (0) without images; kImageOpRan (1) when
// there were images, also when nothing was turned or the decision failed.
IDCARD_API int AutoRotateImage(int mode);
// Select the auto-processing mode and document type, and the type and value handed to its units.
IDCARD_API void SetParameter(int mode, int mainId);
IDCARD_API void SetProcessType(int type, int value);
// kAutoProcessNotInitialised (-1), kAutoProcessNoTemplate (-2) no template of the selected document type; in mode
// 0 with the steps loaded, the first step's failure; kOk.
IDCARD_API int AutoProcessImage();
// 1 sets the read-all-data-groups flag, 0 clears it, other values leave it.
IDCARD_API void SetReadAllDG(int value);

// ---- acquisition device
// kDeviceAbsent (0) before start-up, kDeviceNamed (1) with the device name copied (no terminator when it fills the
// buffer).
IDCARD_API int GetCurrentDevice(wchar_t* buf, int len);
// 1 the device answers, kDeviceAbsent (0) before start-up.
IDCARD_API int CheckDeviceOnline();
// The device's answers; kDeviceSignalAbsent (-1) before start-up.
IDCARD_API int GetButtonDownType();
IDCARD_API int GetGrabSignalType();
IDCARD_API int IsCardOn();
// The device's answers (2: the device offers none); kDeviceRefused (1) before start-up.
IDCARD_API int GetDeviceSN(wchar_t* buf, int len);
IDCARD_API int CheckDeviceSI(const wchar_t* text, int len);
IDCARD_API int WriteDeviceSI(const wchar_t* text, int len);
IDCARD_API int ReadDeviceSI(wchar_t* buf, int len);
IDCARD_API int SetIOStatus(int port, bool on);
// The device's start-up answer; kDeviceSignalAbsent (-1) before the first start-up.
IDCARD_API int GetDeviceErrorCode();
// RecogIDCardEX over the current images (kRecogLocateFailed, -3, first); kAcquireNoDevice (-4) before start-up,
// kAcquireFailed (-5) no picture.
IDCARD_API int AcquireAndRecogIDCard(int mainId, int subId, int option);

// ---- text conversions
// UTF-8 into len wide characters: kTextConversionFailed (-1); kOk when len covers the text's bytes and
// terminator, else that byte count (out untouched).
IDCARD_API int UTF8CharToWChar(wchar_t* out, const char* in, int len);
// Wide text into at most len bytes, cut at a character boundary and terminated: kTextConversionFailed (-1), or
// the bytes written.
IDCARD_API int WCharToUTF8Char(char* out, const wchar_t* in, int len);

// ---- business cards: not offered, every call answers kBusinessCardUnsupported (-1)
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
// The first result's main id, or the last recognition's code without one; kMultiNoImage (-1),
// kMultiNoRequest (-4), kMultiNoDocument (-2) no document found.
IDCARD_API int RecogIDCardID();
// The text (name) of field index of the first result of mainId: kMultiTextShort (1) *len (set to the text's
// length) leaves no room for the terminator or is null, kMultiNoField (3) no such field, kMultiNoResults (-1), kOk.
IDCARD_API int GetIDCardRecogResult(int mainId, int index, wchar_t* buf, int* len);
IDCARD_API int GetIDCardRecogFieldName(int mainId, int index, wchar_t* buf, int* len);
// The address with "|" after its province, city and county: kAddressShort (1) when out cannot hold it, kOk.
IDCARD_API int SplitChineseAddress(const wchar_t* address, wchar_t* out, int len);

// ---- scanner crops and passport-reader crop
// Every current image replaced by its crop: kImageOpNotRun (0) without a loaded image, kImageOpRan (1); the Ext
// form takes kind 0 or 3 (others kImageOpNotRun).
IDCARD_API int SpecialAutoCropImage();
IDCARD_API int SpecialAutoCropImageEx();
IDCARD_API int SpecialAutoCropImageExt(int kind);
// kPassportCropNoBorder (2) no infrared picture or border, kPassportCropFewImages (1) fewer than two images, kOk
// every picture cut by the infrared picture's border.
IDCARD_API int CroppingImagePassportReader();

// ---- camera and video
// Frames are 8-bit rows of width bytes (the luma of an NV21 frame); a null frame or a size of 0 answers 0.
// Presence signals: kSignalNone (0), or kSignalPresent (1) once, on the fifth qualifying frame in a row (the three
// share one count); the Ext form answers kSignalNone for a kind other than 3.
IDCARD_API int GetAcquireSignalType(unsigned char* frame, int width, int height);
IDCARD_API int GetAcquireSignalTypeEx(unsigned char* frame, int width, int height);
IDCARD_API int GetAcquireSignalTypeExt(unsigned char* frame, int width, int height, int kind);
// kSignalNone (0) with the outputs untouched, kSignalPresent (1) with the rectangle of two or more long text lines.
IDCARD_API int GetAcquireMRZSignal(unsigned char* frame, int width, int height, int* left, int* top, int* right,
                                   int* bottom);
// The zone kind in the rectangle (left, right, top, bottom), on its fourth frame in a row, else kSignalNone (0),
// also for a rectangle not inside the frame: kZoneLongTwoLines (1), kZoneMediumTwoLines (2), kZoneThreeLines (3).
// The IOS form takes rows of 24-bit pixels.
IDCARD_API int GetAcquireMRZSignalEx(unsigned char* frame, int width, int height, int left, int right, int top,
                                     int bottom, int rotation);
IDCARD_API int GetAcquireMRZSignalIOS(unsigned char** rows, int width, int height, int left, int right, int top,
                                      int bottom, int rotation);
// The rectangle of the frame as the only image, recognised as (mainId, subId): the recognition's code;
// kRecogFrameRefused (0) for a refused frame or a rectangle not inside it.
IDCARD_API int RecogNV21ImageEx(unsigned char* frame, int width, int height, int left, int right, int top, int bottom,
                                int rotation, int mainId, int subId);
// The service's side-line answer, kSideLineNotConfirmed (0, also for a null output) or kSideLineConfirmed (1); the
// region of interest is sent first.
IDCARD_API int ConfirmSideLine(unsigned char* frame, int width, int height, int bitCount, float* a1, float* a2,
                               float* a3, float* angle);
// kCameraNotInitialised (-1), kCameraNoTemplate (-2) no template for the auto-process main id, kCameraNoImage
// (-3), kCameraNotConfirmed (-4) nothing confirmed; kOk side lines confirmed, 1033/1034/1036 an MRZ zone, or the
// corner search's answer.
IDCARD_API int ConfirmSideLineEx(int option);
// kCameraNotInitialised (-1) before start-up or without an image, kOk the first image cut to the confirmed region.
IDCARD_API int CropBySideLine();
// Four lines x1, y1, x2, y2: kCameraLinesNotFound (-2) not found or a null output, kCameraNotInitialised (-1), kOk.
IDCARD_API int GetFourSideLines(int* x1, int* y1, int* x2, int* y2, int* x3, int* y3, int* x4, int* y4, int* x5,
                                int* y5, int* x6, int* y6, int* x7, int* y7, int* x8, int* y8);
// The drawing corners of the last real-time search: kCornersNone (-1) with all outputs 0, or kCornersFound (1).
IDCARD_API int GetRealTimeFourConersEx(int* x1, int* y1, int* x2, int* y2, int* x3, int* y3, int* x4, int* y4);
// kPicNotClear (0), kPicClear (1) sharp.
IDCARD_API int CheckPicIsClear(unsigned char* frame, int width, int height, int bitCount);
// kCameraNotInitialised (-1), kCameraNotSharp (-2), kOk sharp (or already judged by the corner search).
IDCARD_API int CheckPicIsClearEx();
// The clarity threshold of the engine's corner search.
IDCARD_API void SetPixClearEx(int threshold);
// The threshold straight to the image-analysis service; the engine does not use it.
IDCARD_API void SetPixClear(int threshold);
IDCARD_API void SetVideoStreamCropTypeEx(int type);
IDCARD_API void SetExpandCardTypeEx(int productType, int width, int height);
// The service's answers (kOk).
IDCARD_API int SetConfirmSideMethod(int method);
IDCARD_API int IsDetectRegionValid(bool on);
IDCARD_API int IsDetect180Rotate(bool on);
IDCARD_API int SetDetectIDCardType(int type);
// The service's border-detection code; kBorderNotFound (0) for null rows or a null output.
IDCARD_API int DetectCardBorderEx(unsigned char** rows, int width, int height, int bitCount, bool* quadrilateral,
                                  bool* flag2, int* x1, int* y1, int* x2, int* y2, int* x3, int* y3, int* x4, int* y4,
                                  bool option1, float value, int* direction, float* angle, bool option2);

#ifdef __cplusplus
} // extern "C"
#endif
