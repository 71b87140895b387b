// The result codes of the flat exported API and of the engine steps behind it, one family per group of calls.
// The values are the ones the exports answer; a value may mean different things in different families (3 is a
// failed classifier file at start-up and an undecodable image in a loader), so each family names its own. A positive
// answer of a recognition call that is not listed here is the recognised main id.
//
// The header is C as well as C++: a C host gets each name as an enumeration constant, C++ gets constexpr ints in
// namespace idcard, so that the names pass through templates (ExportGuard's failure value) as plain ints.
#pragma once

#ifdef __cplusplus
#define IDCARD_RESULT_CODE(name, value) constexpr int name = value;
namespace idcard {
#else
#define IDCARD_RESULT_CODE(name, value) enum { name = value };
#endif

// ---- every family: the call did what it was asked
IDCARD_RESULT_CODE(kOk, 0)

// ---- start-up: InitIDCard, InitIDCardANSI
IDCARD_RESULT_CODE(kInitClassifierFailed, 3) // a classifier file failed, or the engine type has no classifier
IDCARD_RESULT_CODE(kInitTemplateFailed, 4)   // the template list, a card or region list or a fixed template failed

// ---- image loaders: LoadImageToMemory, LoadFileStream, LoadImagePath, LoadImageData
IDCARD_RESULT_CODE(kLoadNotInitialised, 1)
IDCARD_RESULT_CODE(kLoadDecodeFailed, 3)  // no path or data, or the image did not decode
IDCARD_RESULT_CODE(kLoadTooSmall, 5)      // narrower or lower than 20 pixels
IDCARD_RESULT_CODE(kLoadUnknownFormat, 6) // LoadFileStream: data neither BMP nor JPEG
// GetRequiredImageType (else the sum of the light types still missing)
IDCARD_RESULT_CODE(kNoLightMissing, 0) // nothing missing, or an unknown query

// ---- camera-frame loaders: LoadBufferImage, LoadBufferImageEx, LoadBufferImageMRZIOS
IDCARD_RESULT_CODE(kFrameNotInitialised, -1)
IDCARD_RESULT_CODE(kFrameRowsUnreadable, -1) // LoadBufferImageMRZIOS: no buffer, no size or too few bytes
IDCARD_RESULT_CODE(kFrameNoRegion, -2)       // LoadBufferImage: the confirmed region is empty or outside the
                                             // frame, or the data holds less than the frame needs
IDCARD_RESULT_CODE(kFrameBadSize, -2)        // LoadBufferImageEx: width or height below 1
IDCARD_RESULT_CODE(kFrameRefused, -3)        // LoadBufferImageEx: data short, or the image-analysis service
                                             // refused the frame

// ---- document requests: SetIDCardID, AddIDCardID, SetIDCardRecogID
IDCARD_RESULT_CODE(kRequestNoTemplate, -1)        // a main id that no file of the template list names
IDCARD_RESULT_CODE(kRequestTemplateUnreadable, 4) // its template file did not read
IDCARD_RESULT_CODE(kRequestNoIds, -1)             // SetIDCardRecogID: a count without an array
// GetCardInfo (else, for an index outside the template list, the list's length)
IDCARD_RESULT_CODE(kCardInfoNotFound, -1) // no card description, or no region, of the template's main id
// ReLoadTemplate
IDCARD_RESULT_CODE(kReloadFailed, 1) // no path, or the template did not read

// ---- recognition: RecogIDCard, RecogIDCardEX, RecognizeSpecifiedIDCard, Recog, RecogEX, the MRZ recognisers,
// RecogNV21ImageEx, AcquireAndRecogIDCard; the main id when recognised
IDCARD_RESULT_CODE(kRecogNoImageLoaded, -1)     // MRZ recognisers, RecogIDNumber: no image loaded
IDCARD_RESULT_CODE(kRecogFrameRefused, 0)       // RecogNV21ImageEx: no frame, or a rectangle not inside it
IDCARD_RESULT_CODE(kRecogLocateFailed, -3)      // field location or reading failed
IDCARD_RESULT_CODE(kRecogNoImage, -4)           // no usable image
IDCARD_RESULT_CODE(kRecogNoMatch, -5)           // no requested type, or no template matches
IDCARD_RESULT_CODE(kRecogNoMaskBit, -5)         // Recog, RecogEX: the recognised main id has no bit of the mask
IDCARD_RESULT_CODE(kRecogNotCredible, -6)       // the result failed the credibility test of its document type
IDCARD_RESULT_CODE(kRecogAutoProcessFailed, -7) // the selected auto-processing failed
IDCARD_RESULT_CODE(kRecogMrzNotFound, -10)      // MRZ recognisers: fewer than two zone lines (no number line)
IDCARD_RESULT_CODE(kRecogNoTemplate, -101)      // RecogIDCardEX: main id 0 or without a template
IDCARD_RESULT_CODE(kRecogTemplateUnreadable, 4) // RecogIDCardEX: the main id's template file did not read
IDCARD_RESULT_CODE(kAcquireNoDevice, -4)        // AcquireAndRecogIDCard: no device held
IDCARD_RESULT_CODE(kAcquireFailed, -5)          // AcquireAndRecogIDCard: the device gave no picture

// ---- settings and request lists that store what they are given: SetRecogID, AddRecogID, SetIDCardRejectType
IDCARD_RESULT_CODE(kNotStored, -1) // the setting or request could not be stored (memory ran out)
// SetCurrentRegionType
IDCARD_RESULT_CODE(kRegionTypeInvalid, -101) // a type other than -1, 0, 1, 4 and 65535

// ---- classification: GetClassifyResult (else the classified main id), ClassifyIDCard
IDCARD_RESULT_CODE(kClassifyNoRequest, -1)
IDCARD_RESULT_CODE(kClassifyNoImage, -4)
IDCARD_RESULT_CODE(kClassifyNoTemplate, -5) // no template of the classifier's answer
IDCARD_RESULT_CODE(kClassifyNoSubId, -1)    // GetSubID: no sub id classified
IDCARD_RESULT_CODE(kClassifyFailed, -6)     // the classifier failed, the recognition after it failed, or the mode
                                            // is unknown

// ---- result getters: GetRecogResult, GetFieldName
IDCARD_RESULT_CODE(kResultBufferShort, 1) // the caller's buffer is too short
IDCARD_RESULT_CODE(kResultNotOutput, 2)   // the field is not output
IDCARD_RESULT_CODE(kResultNoField, 3)     // no field of that index
// GetResultType, GetFieldConf (else the field's attribute or confidence)
IDCARD_RESULT_CODE(kFieldValueNone, 0) // no field of that index
// GetRecogFieldPos
IDCARD_RESULT_CODE(kFieldPosNotPlaced, 1)  // the field is not output or has no position, or an output is null
IDCARD_RESULT_CODE(kFieldPosEmpty, 2)      // its box has no width or no height
IDCARD_RESULT_CODE(kFieldPosNoField, 3)    // no field of that index
IDCARD_RESULT_CODE(kFieldPosPastFields, 4) // no field of that index, past the fields' range
// GetIDCardName
IDCARD_RESULT_CODE(kNameNoDocument, -1) // no document recognised
// GetVersionInfo answers kVersionCopied whatever it copied.
IDCARD_RESULT_CODE(kVersionCopied, 1)

// ---- portrait: GetHeadImagePos, GetHeadImageData, SaveHeadImage
IDCARD_RESULT_CODE(kPortraitNone, 0)        // GetHeadImagePos: no portrait (or a null output)
IDCARD_RESULT_CODE(kPortraitPlaced, 1)      // GetHeadImagePos: the box was written
IDCARD_RESULT_CODE(kPortraitMissing, 1)     // GetHeadImageData: no portrait
IDCARD_RESULT_CODE(kPortraitBufferShort, 2) // GetHeadImageData: the buffer or a size is too small, or null

// ---- image savers: SaveImage, SaveHeadImage, SaveRecogImage, SaveRecogGrayImage, SaveGrayImage
IDCARD_RESULT_CODE(kSaveNoImage, 1)    // no image to save
IDCARD_RESULT_CODE(kSaveNoPortrait, 2) // SaveHeadImage: no portrait
IDCARD_RESULT_CODE(kSaveFailed, 3)     // a file could not be written

// ---- text box along a line: GetRectPos, GetRectPosVehicleNum
IDCARD_RESULT_CODE(kBoxNotFound, 1) // no box, or the image, the points or the save failed

// ---- authenticity and quality checks
// CheckUVDoc
IDCARD_RESULT_CODE(kUVNotGenuine, 0)
IDCARD_RESULT_CODE(kUVGenuine, 1)
// FibreDetect (else the number of fibres)
IDCARD_RESULT_CODE(kFibrePictureMissing, -1) // no ultraviolet or no infrared picture
IDCARD_RESULT_CODE(kFibreBadType, -2)        // a type other than 1 or 2
// CompleteDetect, IDCopyPredict (else the predicted class)
IDCARD_RESULT_CODE(kPredictNoPicture, -1)
IDCARD_RESULT_CODE(kPredictBadOption, -2) // option below 1
IDCARD_RESULT_CODE(kPredictNoModel, -3)   // the model files do not read
// GetImageSourceType
IDCARD_RESULT_CODE(kSourceNoneFound, 0)
IDCARD_RESULT_CODE(kSourceBlackWhiteCopy, 1)
IDCARD_RESULT_CODE(kSourceColourCopy, 2)
IDCARD_RESULT_CODE(kSourceScreen, 4)
// DetectLightspot
IDCARD_RESULT_CODE(kLightspotFound, 0)
IDCARD_RESULT_CODE(kLightspotNotInitialised, -1)
IDCARD_RESULT_CODE(kLightspotNone, -2)
IDCARD_RESULT_CODE(kLightspotNoFrame, -3) // nothing to test
// SaveThaiIDBarCodeImage, GetThaiFeaturePos
IDCARD_RESULT_CODE(kThaiNotDone, 1) // no picture, a null argument, no strip, or the save failed

// ---- image operations: AutoCropImage, ProcessImage, AutoRotateImage, SpecialAutoCropImage(Ex, Ext)
IDCARD_RESULT_CODE(kImageOpNotRun, 0) // another type or operation, or no images
IDCARD_RESULT_CODE(kImageOpRan, 1)    // the step ran over the images (also when it changed nothing)
// AutoProcessImage
IDCARD_RESULT_CODE(kAutoProcessNotInitialised, -1)
IDCARD_RESULT_CODE(kAutoProcessNoTemplate, -2) // no template of the selected document type
// CroppingImagePassportReader
IDCARD_RESULT_CODE(kPassportCropFewImages, 1) // fewer than two images, nothing done
IDCARD_RESULT_CODE(kPassportCropNoBorder, 2)  // no infrared picture or no border, nothing cut

// ---- acquisition device
IDCARD_RESULT_CODE(kDeviceAbsent, 0)        // GetCurrentDevice, CheckDeviceOnline: before start-up
IDCARD_RESULT_CODE(kDeviceNamed, 1)         // GetCurrentDevice: the name was copied
IDCARD_RESULT_CODE(kDeviceSignalAbsent, -1) // GetButtonDownType, GetGrabSignalType, IsCardOn, GetDeviceErrorCode
IDCARD_RESULT_CODE(kDeviceRefused, 1)       // GetDeviceSN, the SI calls, SetIOStatus and the acquisition
                                            // setters: no device held

// ---- text conversions and business cards
IDCARD_RESULT_CODE(kTextConversionFailed, -1)
IDCARD_RESULT_CODE(kBusinessCardUnsupported, -1)

// ---- several documents in one photo: RecogIDCardID (else a main id or a recognition code)
IDCARD_RESULT_CODE(kMultiNoImage, -1)
IDCARD_RESULT_CODE(kMultiNoDocument, -2)
IDCARD_RESULT_CODE(kMultiNoRequest, -4)
// GetIDCardRecogResult, GetIDCardRecogFieldName
IDCARD_RESULT_CODE(kMultiNoResults, -1)
IDCARD_RESULT_CODE(kMultiTextShort, 1) // no room for the text and its terminator (or no buffer)
IDCARD_RESULT_CODE(kMultiNoField, 3)   // no result of the main id, or no field of that index
// SplitChineseAddress
IDCARD_RESULT_CODE(kAddressShort, 1) // the output cannot hold the address, or no text or buffer

// ---- camera and video
// ConfirmSideLineEx (else 1033, 1034 or 1036 for an MRZ zone, or the corner search's answer), CropBySideLine,
// GetFourSideLines, CheckPicIsClearEx
IDCARD_RESULT_CODE(kCameraNotInitialised, -1) // CropBySideLine also without an image
IDCARD_RESULT_CODE(kCameraNoTemplate, -2)     // no template of the auto-processing main id
IDCARD_RESULT_CODE(kCameraNoImage, -3)        // no image, or the service refused it
IDCARD_RESULT_CODE(kCameraNotConfirmed, -4)   // nothing confirmed or found
IDCARD_RESULT_CODE(kCameraLinesNotFound, -2)  // GetFourSideLines: no side lines
IDCARD_RESULT_CODE(kCameraNotSharp, -2)       // CheckPicIsClearEx
// ConfirmSideLine (the service's answer)
IDCARD_RESULT_CODE(kSideLineNotConfirmed, 0) // also for a null output
IDCARD_RESULT_CODE(kSideLineConfirmed, 1)
// DetectCardBorderEx (else the service's border code)
IDCARD_RESULT_CODE(kBorderNotFound, 0) // also for null rows or a null output
// GetRealTimeFourConersEx
IDCARD_RESULT_CODE(kCornersNone, -1)
IDCARD_RESULT_CODE(kCornersFound, 1)
// CheckPicIsClear
IDCARD_RESULT_CODE(kPicNotClear, 0)
IDCARD_RESULT_CODE(kPicClear, 1)
// The frame signals GetAcquireSignalType(Ex, Ext), GetAcquireMRZSignal: 0 nothing signalled.
IDCARD_RESULT_CODE(kSignalNone, 0)
IDCARD_RESULT_CODE(kSignalPresent, 1)
// GetAcquireMRZSignalEx, GetAcquireMRZSignalIOS: the zone kind, or kSignalNone
IDCARD_RESULT_CODE(kZoneLongTwoLines, 1)
IDCARD_RESULT_CODE(kZoneMediumTwoLines, 2)
IDCARD_RESULT_CODE(kZoneThreeLines, 3)

// ---- JNI methods: an int array argument that is null or shorter than the call reads
IDCARD_RESULT_CODE(kJniArrayRefused, 1)
IDCARD_RESULT_CODE(kJniFieldPosArrayRefused, -2) // GetRecogFieldPos

// ---- CheckMRZ: which check digit of a passport's second zone line fails
IDCARD_RESULT_CODE(kMrzNotALine, -1) // null, or not 44 characters
IDCARD_RESULT_CODE(kMrzDocumentNumberDigit, 1)
IDCARD_RESULT_CODE(kMrzBirthDateDigit, 2)
IDCARD_RESULT_CODE(kMrzExpiryDateDigit, 3)
IDCARD_RESULT_CODE(kMrzPersonalNumberDigit, 4)
IDCARD_RESULT_CODE(kMrzCompositeDigit, 5)

#ifdef __cplusplus
} // namespace idcard
#endif
#undef IDCARD_RESULT_CODE
