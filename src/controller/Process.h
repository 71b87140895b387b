// CProcess: the one engine object of the library (MainProcess). It owns all loaded data, runs start-up and
// shutdown, keeps the request list and the template library, takes images in and drives each recognition request
// through the other subsystems. The one declaration is grouped by concern; each group names the file that defines
// it.
#pragma once

#include "base/ResultCodes.h"
#include "base/StdStr.h"
#include "classify/ClassifierHost.h"
#include "classify/ClassifierLight.h"
#include "classify/Classify.h"
#include "classify/FeatureExtract.h"
#include "classify/LightSpotDetector.h"
#include "classify/MoirePredictor.h"
#include "classify/SIDCopyDistinguish.h"
#include "classify/UVFibre.h"
#include "controller/CropService.h"
#include "controller/Device.h"
#include "controller/FrameService.h"
#include "controller/MrzZoneSearch.h"
#include "controller/ProcessID.h"
#include "engine/QuelbyTypes.h"
#include "image/RawImage.h"
#include "locate/MRZ_O_0_Processor.h"
#include "postprocess/PostProcess.h"
#include "templates/Anchor.h"
#include "templates/CardInfo.h"
#include "templates/IDCardTemplate.h"
#include "templates/ProcessImage.h"
#include "templates/ProcessImgBase.h"
#include "templates/units/AutoProcessUnits.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

class CProcess final : public CClassifierHost
{
public:
    // ---- start-up and shutdown (Process.cpp)
    CProcess();
    ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // Releases any previous state, then starts up: 0, 3 classifier files failed, 4 template list or a fixed
    // template failed.
    int InitIDCard(const wchar_t* userText, int engineType, const wchar_t* engineDir);
    int InitIDCardEx(const wchar_t* userText, int engineType, const wchar_t* engineDir);
    // After a start-up, loads what the first zone reading would load: the character engines of the fixed zone
    // templates, the general engine and the letter O / digit 0 model. The engines are process-wide (FreeIDCard
    // releases them), so the flat start-up calls this for the one engine object; a load that fails is tried again
    // at first use.
    void LoadFirstReadingData();
    void FreeIDCard();
    void FreeIDCardEx();
    int ResetInit();
    // The directory with "/" appended unless it ends in "/" or "\"; null or empty: the working directory and "/".
    // 1 when the working directory cannot be read (out unchanged), else 0.
    static int GetRealDirectory(const wchar_t* path, CStdStringW& out);
    int LoadClassifierTemplateEx(int engineType);
    int LoadRecogTemplate(int engineType);
    void FreeClassifier(int engineType);
    // Clears the whole buffer, then copies the version text cut to len characters; always 1.
    static int GetVersionInfo(wchar_t* buf, int len);
    int SetLanguage(int language);

    // ---- document requests and templates (ProcessRequest.cpp)
    int SetIDCardID(int mainId, const int* subIds, int count);
    int AddIDCardID(int mainId, const int* subIds, int count);
    int SetRecogID(int mask, const int* subIds, int count);
    int AddRecogID(int mask, const int* subIds, int count);
    int SetIDCardRecogID(const int* mainIds, int count);
    void ResetIDCardID();
    // 0 the main id is in memory, 1 its file is named by the template list (stored as the current path), -1 neither.
    int CheckTemplateExist(int mainId);
    int AddSingleTemplate(CStdStringW path);
    int ReadTemplate(const wchar_t* path);
    int ReLoadTemplate(const wchar_t* path);
    int GetMinorPath(const wchar_t* listPath);
    // 1 classify, 0 take the template written to out, -1 no usable template.
    int isNeedClassification(const std::vector<CID>& requests, bool& haveTemplate, CIDCardTemplate& out);
    int findTemplate(int& mainId, int& subId, CIDCardTemplate& out);
    // nameCapacity and regionCapacity are the caller's buffer sizes in characters; at most 255 are written.
    int GetCardInfo(int index, wchar_t* name, int nameCapacity, wchar_t* regionName, int regionCapacity, int& mainId,
                    int& regionCode, bool& autoClass, int& sizeType);
    int GetSubID() const { return m_nClassifiedSubId; }

    // ---- image input (ProcessInput.cpp)
    int LoadImageToMemory(const wchar_t* path, int lightType);
    int LoadByteStream(const unsigned char* data, int length, int lightType);
    int LoadImagePath(const wchar_t* path, int lightType);
    // dataLength: bytes readable at pixels, or -1 when the caller cannot tell.
    int LoadImageData(const unsigned char* pixels, int width, int height, int bitCount, int lightType, int xResolution,
                      int yResolution, int flag, int64_t dataLength = -1);
    int LoadBufferImageMRZIOS(const unsigned char* data, int width, int height, int bitCount, int64_t dataLength = -1);
    // 0 JPEG, 1 BMP, -1 other or fewer than two bytes.
    static int GetImageFileType(const unsigned char* data, int length);
    int ResetImageData();
    int ResetImageData2PassportDevice();
    void SetRecogImagePlus(std::vector<CRawImagePlus> images) { m_vecRecogImages = std::move(images); }
    int GetRequiredImageType(int query) const;
    int SetCurrentRegionType(int type);

    // ---- held camera frame (ProcessFrame.cpp)
    // Cuts the confirmed region out of an NV21 frame (kind 0) or raw rows (kind 1): 0, -1 not initialised, -2 the
    // confirmed region is empty or lies outside the frame, or the data holds less than the frame needs.
    int LoadBufferImage(const unsigned char* data, int width, int height, int bitCount, int kind,
                        int64_t dataLength = -1);
    int LoadBufferImageEx(const unsigned char* data, int width, int height, int format, int kind,
                          int64_t dataLength = -1);
    // Bytes an NV21 frame of width x height occupies (nv21::FrameBytes); 0 for no frame.
    static int64_t NV21FrameBytes(int width, int height);
    static int ConvertYUVtoRGB(int y, int u, int v, unsigned char& r, unsigned char& g, unsigned char& b);
    void NV21toRGB();
    // Prepares the held frame for saving and for the image checks, once per frame: the colour frame, turned by
    // the rotate type, cut to the confirmed region or rectified from the frame corners, turned back by half a turn
    // when recognition found it upside down; the processed image becomes a copy of the source.
    void NV21toRGBProcess();
    int SetRotateType(int rotateType);

    // ---- used by the classifiers (ProcessClassify.cpp)
    // Recognises the loaded images with the template of these ids into the MRZ result template, leaving the
    // current template alone: the main id, -3 location failed, -4 no image, -5 no such template, -6 not credible.
    int RecogIDCardClass(int mainId, int subId) override;
    // The characters of an output field of the MRZ result template: 0, 3 no such field.
    int GetOcrResult(int fieldIndex, std::vector<OCR_RESULT>& chars) override;

    // ---- recognition driver (ProcessRecog.cpp)
    // Recognition of the request list: the main id, or -3 location failed, -4 no image, -5 no request or
    // template, -6 not credible, -7 the selected auto-processing failed (AutoProcessImage runs first whenever
    // SetParameter selected a mode and a main id). See ProcessRecog.cpp for the preprocessing state rule.
    int RecogIDCard();
    int RecogActual(const std::vector<CID>& requests);
    // The main id, -101 (main id 0 or no template), 4 (its file did not read) or a code of RecogActual.
    int RecogIDCardEX(int mainId, int subId);
    int RecognizeSpecifiedIDCard(int mainId, int subId);
    // The recognised main id as a bit (id - 1 below 1000, id - 984 from 1000); -5 for an id whose bit would lie
    // outside 0 to 31; codes of RecogActual unchanged.
    int Recog(int mask);
    int RecogEX();
    static int MainIdBit(int mainId);
    int preprocessImage(CIDCardTemplate& tpl, std::vector<CRawImagePlus>& images);
    int prerocessImageGlobal(std::vector<CRawImagePlus>& images, int& ratio, bool fresh);
    void PostprocessPassport();
    int IsCredible();
    int SetIDCardRejectType(int mainId, bool reject);
    void DisableRejectionFunction();
    int IsHitRegionType(int type) const;
    int InheritCurrentAnchor(CIDCardTemplate& tpl, int mainId, int subId);
    int ActiveInheritedAnchor(CIDCardTemplate& tpl);
    // 0, or the classifier's code with the ids of the first request.
    int classifyCurrImage(const std::vector<CID>& requests, std::vector<CRawImagePlus>& images);
    // RecogActual judged by the stricter credibility test; the Thai half turn does not set the image-turned flag.
    int RecogActualHighConfidence(const std::vector<CID>& requests);
    int IsCredibleHigherConfidence();
    struct IDCardReType
    {
        int32_t nMainID;
        int32_t bReject;
    };
    // ---- end of recognition driver

    // ---- MRZ recognisers (ProcessMRZ.cpp)
    // The zone is found in the first image (unless locate is false: the rectangle given), every image is cut to
    // it for the recognition with the fixed template, and the whole pages come back afterwards. The recogniser's
    // code, -1 without an image, -10 fewer than two MRZ lines found.
    int RecogMRZ(int left, int top, int right, int bottom, bool locate);
    int RecogMRZEx();
    int RecogThreeLinesMRZ();
    int RecogTwoLines36MRZ();
    // Check digits of the second line of a 44-character MRZ: 0, 1 to 5 the failing check, -1 not 44 characters.
    static int CheckMRZ(const wchar_t* line);
    // The 18-character number line of an identity card, found as the last text line of 16 to 19 components: the
    // recogniser's code, -1 without an image, -10 no such line.
    int RecogIDNumber();
    // Classifies by the MRZ and, on success, recognises the whole document with the MRZ reading carried over:
    // 0 (whatever that recognition answers), -6 the MRZ classification failed.
    int DetectRecognizeMRZ(int& mainId, int& subId);
    // Copies the MRZ result template's reading into the current template's fields of the same names; 1.
    int IntegrateMRZ();
    const CIDCardTemplate& MRZResultTemplate() const { return m_MRZResultTemplate; }
    // ---- end of MRZ recognisers

    // ---- results, portrait and image saving (ProcessResults.cpp)
    // Field getters over the current template's output fields; the length is the caller's capacity in
    // characters and is not passed back. 0, 1 too short, 2 not output (GetRecogResult), 3 no such field.
    int GetRecogResult(int index, wchar_t* buf, int len);
    int GetFieldName(int index, wchar_t* buf, int len);
    int GetFieldAttribute(int index);
    int GetFieldConf(int index);
    // The field's rectangle in the loaded image: 0, or the post-processor's non-zero code (rectangle unmapped).
    int GetRecogFieldPos(int index, int& left, int& top, int& right, int& bottom);
    // A rectangle of the preprocessed image back to the loaded one, through the template units last to first.
    void InverseMappingRect(tagRECT rect, tagRECT& out);
    // 1 with the portrait's rectangle in the loaded image, 0 without a portrait.
    int GetHeadImagePos(int& left, int& top, int& right, int& bottom);
    // The caller passes its capacity as the largest width, height, bit count and line length it takes: 0 copied
    // (values set to the portrait's), 1 no portrait, 2 too small (nothing written).
    int GetHeadImageData(unsigned char* buf, int& width, int& height, int& bitCount, int& lineLength);
    void GetHeadImage(CRawImage& image);
    void SetHeadImage(CRawImage& image);
    // The savers write JPEG, or PNG for a name ending in ".png". Each answers kSaveFailed when a file could not
    // be written, and never changes the request's images: the grey savers write grey copies.
    static constexpr int kSaveFailed = idcard::kSaveFailed;
    // 0, 1 no images, or the device's answer without a loaded image. A held camera frame is prepared first.
    int SaveImage(const wchar_t* path);
    // depth 1, 2, 3 for 24, 8, 1 bits: 0 written, 1 no such image.
    int SaveImage(int lightType, int depth, const wchar_t* path);
    // 0 written, 2 no portrait.
    int SaveHeadImage(const wchar_t* path);
    // 0, 1 no recognition images.
    int SaveRecogImage(const wchar_t* path);
    int SaveRecogGrayImage(const wchar_t* path);
    // 0, 1 no images, or the device's answer without a loaded image.
    int SaveGrayImage(const wchar_t* path);
    // The name an image of a light type is written under: with several images, "IR" (light 2) or "UV" (light 4)
    // goes before the extension of the file name (at its end when it has none), never into the directory part.
    static CStdStringW LightFileName(const wchar_t* path, int lightType, bool several);
    // The current template's document name: 0, -1 when no template is current.
    int GetIDCardName(wchar_t* buf, int& len);
    // The current template, as recognition leaves it; the getters read its output fields.
    CIDCardTemplate& CurrentTemplate() { return m_CurrentTemplate; }
    // The template preprocessing units that ran over the current images; positions map back through them.
    std::vector<CProcessImage>& TemplateUnits() { return m_vecTemplateProcessImage; }
    const std::vector<CRawImagePlus>& RecogImages() const { return m_vecRecogImages; }
    // ---- end of results, portrait and image saving

    // ---- authenticity and quality checks (ProcessChecks.cpp)
    // Stores the region of interest of camera frames (frame pixels); 0.
    int SetROI(int left, int top, int right, int bottom);
    const tagRECT& ROI() const { return m_rcROI; }
    int FibreCount() const { return m_UVFibre.FibreCount(); }
    // Ultraviolet paper response over the central area, judged where the infrared picture is white: 1 genuine,
    // 0 otherwise, for a threshold outside 1 .. 99 and for missing pictures.
    int CheckUVDocEx(int threshold);
    // Sampling form on one 24-bit picture: 1 dark and not blue-dominant, else 0; 0 for null rows or a step below 1.
    static int CheckUVDoc(unsigned char** rows, int width, int height, int bitCount, int step);
    // Ultraviolet fibres of the last ultraviolet and infrared pictures: their number, 0, -1 a picture missing, -2 a
    // type other than 1 or 2.
    int FibreDetect(int type);
    // The box of fibre index of the last FibreDetect; nothing is written outside the list. 0.
    int GetFibrePos(int index, int& left, int& top, int& right, int& bottom);
    // The completeness, colour-copy and copy predictors' classes: -1 without a usable picture, -2 for option < 1,
    // the predictor's own failure code (-3 for model files that cannot be read).
    int CompleteDetect(int option);
    int ColorIDCopyPredict(int option);
    int IDCopyPredict(int option);
    // 1 black-and-white copy, 2 colour copy, 4 picture of a screen, 0 none of the kinds tested (bits 0, 1, 2).
    int GetImageSourceType(int option, int tests);
    // The screen-recapture predictor's answer, or -1 without a usable picture.
    int MoirePredict(int option);
    // 0 a glare spot in the held frame or the first image, -2 none, -3 nothing to test, -1 not initialised.
    int DetectLightspot();
    // Saves the bar-code strip of a Thai card as JPEG: 0 saved, 1 nothing saved.
    int SaveThaiIDBarCodeImage(const wchar_t* path);
    // The six Thai card landmarks of the first image's processed copy into xs and ys (six each): 0 searched, 1 no
    // current image, no pixels or a null array (nothing written).
    int GetThaiFeaturePos(int* xs, int* ys);
    // Checks nothing: 0.
    static int CheckColor() { return 0; }

    // ---- cropping, orientation and auto-processing (ProcessImageOps.cpp)
    // Cuts the card out of every current image where the service's auto-cropper finds one (types 2, 3, 5, 6,
    // 1030 to 1032). 1 when there were images and the step ran, also when no card was found; 0 for another type
    // or without images.
    int AutoCropImage(int type);
    int AutoCropImage(int type, ICropService& service);
    // 1 AutoCropImage(2), 2 RotateImage, 3 CheckColor; 0 for any other operation (not supported).
    int ProcessImage(int operation);
    // Decides the orientation on the first image, turns it, and turns every further image the same way. 1 when
    // there were images, also when the decision failed or nothing needed turning; 0 without images.
    int AutoRotateImage(int mode);
    int RotateImage();
    // Selects the auto-processing mode and document type (when initialised).
    void SetParameter(int mode, int mainId);
    // Copies the selected type's template and sets the type and value into the steps of the selected mode.
    void SetProcessType(int type, int value);
    // Runs the selected auto-processing units over the current images: 0, -1 not initialised, -2 no template of
    // the selected main id, or a step's non-zero answer in mode 0 after SetProcessType.
    int AutoProcessImage();
    // Scales an 8- or 24-bit image up bilinearly to cover width x height (left alone above 1279 x 959): 0, -1 for
    // another bit count or an empty image (unchanged).
    static int ResizeImage(CRawImage& image, int width, int height);
    bool AutoProcessLoaded() const { return m_bAutoProcessLoaded; }
    const CIDCardTemplate& AutoProcessTemplate() const { return m_AutoProcessTemplate; }
    // ---- end of cropping, orientation and auto-processing

    // The read-all-data-groups flag: 1 sets it, 0 clears it, other values leave it. Nothing reads it.
    void SetReadAllDG(int value)
    {
        if (value == 0 || value == 1)
            m_bReadAllDG = value == 1;
    }
    bool ReadAllDG() const { return m_bReadAllDG; }

    // ---- camera-frame signals and frame recognition (ProcessCamera.cpp)
    // Frames are packed 8-bit rows of width bytes (the luma of an NV21 frame), never modified. A null frame or a
    // width or height of 0 answers 0 with no state changed. None of these tests the engine's start-up.
    // Presence signals: 1 once, on the fifth qualifying frame in a row; the three forms share one count.
    int GetAcquireSignalType(const unsigned char* frame, int width, int height);
    int GetAcquireSignalTypeEx(const unsigned char* frame, int width, int height);
    // kind other than 3: 0, count untouched.
    int GetAcquireSignalTypeEx(const unsigned char* frame, int width, int height, int kind);
    // 1 with the rectangle of two or more long text lines written, else 0 with the outputs untouched.
    int GetAcquireMRZSignal(const unsigned char* frame, int width, int height, int& left, int& top, int& right,
                            int& bottom);
    // The zone kind shown in the rectangle (note the order left, right, top, bottom; right and bottom exclusive),
    // reported on the fourth frame of one kind: 1 long two-line, 2 medium two-line, 3 three-line, else 0. A
    // rectangle not inside the frame answers 0 with the counters untouched. The IOS form takes 24-bit rows.
    int GetAcquireMRZSignalEx(const unsigned char* frame, int width, int height, int left, int right, int top,
                              int bottom, int rotation);
    int GetAcquireMRZSignalIOS(unsigned char* const* rows, int width, int height, int left, int right, int top,
                               int bottom, int rotation);
    // The rectangle of the frame, turned by rotation (1 anticlockwise, 2 half, 3 clockwise), becomes the only
    // current image and is recognised as (mainId, subId): RecogActual's code; 0 for a refused frame or a rectangle
    // not inside the frame (current images kept).
    int RecogNV21ImageEx(const unsigned char* frame, int width, int height, int left, int right, int top, int bottom,
                         int rotation, int mainId, int subId);
    // ---- end of camera-frame signals and frame recognition

    // ---- card side lines, corners and picture clarity (ProcessCameraSide.cpp)
    // The service these calls reach; null puts the library's own back.
    void UseFrameService(IFrameService* service);
    // The service's answers (0).
    int SetConfirmSideMethod(int method);
    int IsDetectRegionValid(bool on);
    int IsDetect180Rotate(bool on);
    int SetDetectIDCardType(int type);
    // Stored for the corner search (default 80); the clarity tests use their own limit.
    void SetPixClear(int threshold);
    // 0 still-image corner search inside the region of interest, else real-time tracking.
    void SetVideoStreamCropType(int type);
    // Product type and expected card size of the border detection.
    void SetExpandCardType(int productType, int width, int height);
    // Sends the region of interest and the least card size, then the service's confirmation, passed on; the
    // confirmed region and its angle (the last output) are kept.
    int ConfirmSideLine(unsigned char* frame, int width, int height, int bitCount, float& a1, float& a2, float& a3,
                        float& angle);
    // Corner search (when the selected mode holds a perspective step) or side-line confirmation on the frame:
    // 0 side lines confirmed, 1033, 1034, 1036 an MRZ of that fixed template, the corner search's own answer, -1
    // not initialised, -2 no template for the auto-process main id, -3 no image or the service refused it, -4
    // nothing confirmed (also a corner-search answer of -1, -2 or -3).
    int ConfirmSideLineEx(int option);
    // Crops the first image to the confirmed region: 0, or -1 not initialised or without a loaded image.
    int CropBySideLine();
    // 1 when the measured half of the confirmed region has a gradient above 80, else 0.
    int CheckPicIsClear(unsigned char* frame, int width, int height, int bitCount);
    // 0 sharp (or the corner search has judged it), -2 gradient below 81, -1 not initialised.
    int CheckPicIsClearEx();
    // The drawing corners of the last real-time search: 1, or -1 with all outputs 0 when there are none.
    int GetRealTimeFourConersEx(int (&corners)[8]);
    // The service's four side lines (x1, y1, x2, y2 each): 0, -2 not found, -1 not initialised.
    int GetFourSideLines(int (&lines)[16]);
    // The service's border detection with the expected card size; direction and angle as the service reports them.
    int DetectCardBorderEx(unsigned char** rows, int width, int height, int bitCount, bool& quadrilateral, bool& flag2,
                           int (&corners)[8], bool option1, float value, int& direction, float& angle, bool option2);
    const tagRECT& ConfirmedRegion() const { return m_rcConfirm; }
    bool CornersValid() const { return m_bCornersValid; }
    bool Classified() const { return m_bClassified; }
    const PerspectiveTransformIDCard* PerspectiveUnit() const { return m_pPerspectiveUnit.get(); }
    // ---- end of card side lines, corners and picture clarity

    // ---- scanner crops and passport-reader crop (ProcessScanner.cpp)
    // Edge finders of pictures of a card on a plain background: result becomes the source's crop (turned by a
    // quarter where the finder says); 1. A picture without a clear edge is cut at the scans' starting positions.
    int SpecialCropImage(const CRawImage& source, CRawImage& result);
    int SpecialCropImageEx(const CRawImage& source, CRawImage& result);
    int SpecialCropImageEx3(const CRawImage& source, CRawImage& result);
    // Every current image replaced by its crop: 1, 0 without a loaded image. The first form chooses the finder by
    // a probe of the first picture; kind 0 is the first form, 3 SpecialCropImageEx3, others 0 unchanged.
    int SpecialAutoCropImage();
    int SpecialAutoCropImageEx();
    int SpecialAutoCropImageEx(int kind);
    // The border of the infrared picture cuts every picture: 0, 1 fewer than two images (nothing done), 2 no
    // infrared picture or no border found (nothing cut).
    int CroppingImagePassportReader();
    // ---- end of scanner crops and passport-reader crop

    // ---- several documents in one photo (ProcessMulti.cpp)
    // One recognition of several documents: each field's text and name, in output-field order.
    struct RECOGRESULT
    {
        int32_t nMainID = 0;
        std::vector<CStdStringW> vecResult;
        std::vector<CStdStringW> vecFieldName;
    };
    // Cuts the documents of the first image apart with the corner finder of the selected template's first mode
    // (the whole image without one) and recognises each: the first result's main id, or the last recognition's
    // code without a result; -1 no image, -4 empty request list, -2 no document found. The auto-processing
    // selection and the request list are as before afterwards.
    int RecogIDCardID();
    // The field text (or name) at index of the first result of the main id: 0 copied with its terminator, 1 len
    // (which receives the text's length) leaves no room for the terminator, 3 no such result or field, -1 no
    // results.
    int GetIDCardRecogResult(int mainId, int index, wchar_t* buf, int& len) const;
    int GetIDCardRecogFieldName(int mainId, int index, wchar_t* buf, int& len) const;
    const std::vector<RECOGRESULT>& MultiResults() const { return m_vecMultiResults; }
    int AutoProcessMode() const { return m_nAutoProcessMode; }
    int AutoProcessMainId() const { return m_nAutoProcessMainId; }
    // The address with "|" after its province, city and county: 0 copied, 1 too short (or no text or buffer).
    int SplitAdress(const wchar_t* address, wchar_t* out, int len);
    // ---- end of several documents in one photo

    // ---- acquisition device (ProcessDevice.cpp)
    // 1 with the device name copied (the whole buffer cleared first, no terminator when the name fills it), 0 when
    // the engine is not initialised.
    int GetCurrentDevice(wchar_t* buffer, int length);
    // The whole buffer of length characters cleared, then as much of the name (up to its terminator) as fits.
    static void CopyDeviceName(const libIDCardQuelby::CDeviceInfo& info, wchar_t* buffer, int length);
    // The device's answer when initialised, else 0.
    int CheckDeviceOnline();
    // The device's answers when initialised with a device; otherwise -1 (the first three) or 1.
    int GetButtonDownType();
    int GetGrabSignalType();
    int IsCardOn();
    int GetDeviceSN(wchar_t* buffer, int length);
    int CheckDeviceSI(const wchar_t* text, int length);
    int WriteDeviceSI(const wchar_t* text, int length);
    int ReadDeviceSI(wchar_t* buffer, int length);
    int SetIOStatus(int port, bool on);
    // The device's answer, initialised or not; 1 when no device is held.
    int SetAcquireImageType(int lightType, int imageType);
    int SetUserDefinedImageSize(int width, int height);
    int SetAcquireImageResolution(int x, int y);
    // 0: the device is not asked.
    int AcquireImage(int option);
    // DeviceInit's answer of the last start-up; -1 before the first.
    int GetDeviceErrorCode() const { return m_nDeviceErrorCode; }
    // RecogIDCardEX(mainId, subId) over the current images; -4 without a device, -5 when acquisition fails.
    int AcquireAndRecogIDCard(int mainId, int subId, int option);
    // ---- end of acquisition device

    // ---- read-only views for hosts inside the library and for tests
    bool IsInitialised() const { return m_bInitialised; }
    const CStdStringW& EngineDirectory() const { return m_strEngineDir; }
    int EngineType() const { return m_nEngineType; }
    int Language() const { return m_nLanguage; }
    const std::vector<CID>& Requests() const { return m_vecIDs; }
    const std::vector<CRawImagePlus>& Images() const { return m_vecImages; }
    const std::vector<std::vector<CIDCardTemplate>>& Templates() const { return m_vecTemplates; }
    const std::vector<CStdStringW>& TemplatePaths() const { return m_vecTemplatePath; }
    const std::vector<int>& RegionTypes() const { return m_vecRegionType; }
    bool ImageLoaded() const { return m_bImageLoaded; }
    bool FrameHeld() const { return m_bFrameHeld; }
    bool ServiceHoldsFrame() const { return m_bServiceHoldsFrame; }
    bool FrameProcessed() const { return m_bFrameProcessed; }
    bool ImageTurned() const { return m_bImageTurned; }
    const std::vector<unsigned char>& FrameCopy() const { return m_vecFrame; }
    // The card region of the last camera frame and its skew angle (radians), as the side-line confirmation stores
    // them; LoadBufferImage cuts this region.
    void SetConfirmedRegion(const tagRECT& region, float angle)
    {
        m_rcConfirm = region;
        m_fConfirmAngle = angle;
    }
    // The card corners found in the current camera frame, x then y of the top-left, top-right, bottom-left and
    // bottom-right corner, and whether they are valid, as the corner search stores them.
    void SetFrameCorners(const int (&corners)[8], bool valid)
    {
        std::copy(std::begin(corners), std::end(corners), std::begin(m_nFrameCorners));
        m_bCornersValid = valid;
    }
    // Set when recognition has turned the current images by half a turn.
    void SetImageTurned(bool turned) { m_bImageTurned = turned; }

private:
    // Document requests and templates (ProcessRequest.cpp).
    // Makes the template of a main id present: 0 it is in memory or its file was read now, -1 no file of the
    // template list names it, 4 its file did not read.
    int LoadTemplateOf(int mainId);
    // Image input (ProcessInput.cpp).
    // Fills a width x height image of bitCount bits with rows of (bitCount x width) / 8 bytes taken one after the
    // other from data; false when the image cannot be made or the data holds fewer bytes than that.
    static bool FillFromRows(CRawImage& image, const unsigned char* data, int width, int height, int bitCount,
                             int64_t dataLength);
    void ReplaceImages(CRawImage& image, int lightType);
    void RemoveTemporaryUnitData();
    // Held camera frame (ProcessFrame.cpp).
    // True when data holds a whole NV21 frame of width x height: a buffer, a frame of at least one pixel, and a
    // length, when the caller tells one, of at least the frame's bytes.
    static bool FrameReadable(const unsigned char* data, int width, int height, int64_t dataLength);
    // NV21toRGB; true when the held frame was converted and now stands, unturned, as the only image.
    bool ConvertHeldFrame();
    // Results, portrait and image saving (ProcessResults.cpp).
    int GlobalRatio() const { return m_nGlobalRatio; }
    int WriteImages(std::vector<CRawImagePlus>& images, const wchar_t* path, bool processed, bool grey);
    // MRZ recognisers (ProcessMRZ.cpp).
    // The zone's box and crop, and how the sources are levelled first (with an angle the rectangles are relative
    // to the centre of the levelled image, see MrzZoneSearch.h).
    bool LocateMRZ(size_t threshold, size_t firstPassMinimum, bool neighbours, int mainId, tagRECT& box, tagRECT& crop,
                   int& factor, mrzzone::Levelling& level);
    int RecogCropped(const tagRECT& crop, int mainId, const mrzzone::Levelling& level = {});
    int RecogLocatedMRZ(size_t threshold, size_t firstPassMinimum, bool neighbours, int mainId);
    // The wider zone search, keeping its work for the next recogniser that reads the same page.
    mrzzone::ZoneSearch m_zoneSearch;
    // Recognition driver (ProcessRecog.cpp).
    int RecogWith(const std::vector<CID>& requests, bool higherConfidence);
    int Credible(bool higherConfidence);
    // True when some image has no processed copy; then every processed copy is dropped and the template units
    // are stale, so the units run over all images from their sources.
    bool ReadyProcessedImages();
    // A first image of at least one pixel each way.
    bool HasUsableImage() const;
    // The engine directory for the readers, the processed copies readied and filled from the sources, and the
    // global units run.
    void PreprocessGlobally();
    // Locates and reads the template's fields over the images (the MRZ classification's form with mrzCard), keeps
    // the recognition images and the portrait, and builds the output fields: 0, or 1 when location failed.
    int LocateAndRead(CIDCardTemplate& tpl, bool mrzCard, int subId);
    void RunUnits(std::vector<CProcessImage>& units, std::vector<CRawImagePlus>& images, bool convert);
    std::vector<IDCardReType> m_vecRejectType;
    std::vector<CProcessImage> m_vecGlobalUnitsRun;
    // Cropping, orientation and auto-processing (ProcessImageOps.cpp).
    int TurnLikeFirst(int mode, unsigned long threeQuarterOption);
    const CIDCardTemplate* AutoProcessSource() const;
    int RunAutoProcessUnits(bool stopOnFailure);
    int m_nProcessType = 7;
    int m_nProcessValue = 1;
    CIDCardTemplate m_AutoProcessTemplate;
    bool m_bAutoProcessLoaded = false;
    // The half-turn answer of the side-line confirmation, handed to the auto-processing units.
    bool m_bConfirmHalfTurn = false;
    bool m_bReadAllDG = false;
    // Camera-frame signals (ProcessCamera.cpp). The presence state: 0 idle, 1 counting, -1 fired.
    int CountPresenceFrame(bool qualifying);
    int ConfirmZoneKind(CRawImage& work, int rotation);
    int m_nSignalStatus = 0;
    int m_nSignalFrames = 0;
    // Frames counted of the long two-line, medium two-line and three-line zone kinds.
    int m_nZoneCounts[3] = {0, 0, 0};
    // Card side lines, corners and clarity (ProcessCameraSide.cpp).
    void SendMinimumRegion();
    void ReadConfirmedRegion();
    void SendGradientRegion(bool turned);
    CIPFrameService m_LibraryFrameService;
    IFrameService* m_pFrameService = &m_LibraryFrameService;
    int m_nClarityThreshold = 80;
    int m_nVideoStreamCropType = 0;
    int m_nExpandProductType = 0;
    int m_nExpandWidth = 0;
    int m_nExpandHeight = 0;
    // Corners for display from the real-time search, in the order of the frame corners.
    int m_nDrawCorners[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    float m_fSideLineAngle = 0.0f;
    // A copy of the selected mode's perspective step, when it has one.
    std::unique_ptr<PerspectiveTransformIDCard> m_pPerspectiveUnit;
    // Scanner crops (ProcessScanner.cpp).
    int SpecialCropAll(int (CProcess::*finder)(const CRawImage&, CRawImage&));
    // Several documents in one photo (ProcessMulti.cpp).
    std::vector<CID> CropRequests(CRawImage& crop, int finderType);
    int MultiResultText(int mainId, int index, wchar_t* buf, int& len, bool names) const;
    std::vector<RECOGRESULT> m_vecMultiResults;
    // Acquisition device (ProcessDevice.cpp): initialised with a device held.
    bool DeviceReady() const;
    // Start-up and shutdown (Process.cpp).
    // Shutdown; services false leaves the character engine and the image-analysis service alone.
    void ReleaseEngineState(bool services);

    // Authenticity and quality checks (ProcessChecks.cpp).
    // Converts a held camera frame first when the auto-processing path left it unconverted.
    void PrepareCheckPicture();
    // The first image's processed copy after the preparation, or null (no image, or no pixels in the source or the
    // processed copy).
    const CRawImage* CheckPicture();
    // A copy of the check picture through an SVM predictor with its model and range files of the engine directory.
    int PredictPicture(libIDCardQuelby::CFeatureExtract& predictor, int option, const wchar_t* modelFile,
                       const wchar_t* rangeFile);
    // The source of the last image of the light type, or null.
    const CRawImage* LastSourceOf(LIGHTTYPE light) const;
    tagRECT m_rcROI = {0, 0, 0, 0};
    libIDCardQuelby::CLightSpotDetector m_LightSpotDetector;
    libIDCardQuelby::CMoirePredictor m_MoirePredictor;
    libIDCardQuelby::CUVFibre m_UVFibre;
    libIDCardQuelby::CSIDCopy_Distinguish m_SIDCopy;
    libIDCardQuelby::CFeatureExtract m_CompleteDetect;
    libIDCardQuelby::CFeatureExtract m_ColorCopyDetect;

    int m_nRotateType = 0;
    std::unique_ptr<libIDCardQuelby::CDevice> m_pDevice;
    CPostProcess m_PostProcess;
    // The letter O / digit 0 decision of the recognitions, its model loaded by the first and kept until shutdown.
    CMRZ_O_0_Processor m_oAnd0Processor;
    std::vector<CProcessImage> m_vecGlobalProcessImage;
    std::vector<CProcessImage> m_vecTemplateProcessImage;
    std::vector<CStdStringW> m_vecTemplatePath;
    std::vector<CCardDescripInfo> m_vecCardInfo;
    std::vector<CCountryRegionInfo> m_vecRegionInfo;
    std::vector<std::vector<CIDCardTemplate>> m_vecTemplates;
    CIDCardTemplate m_CurrentTemplate;
    std::vector<CRawImagePlus> m_vecImages;
    std::vector<CRawImagePlus> m_vecRecogImages;
    bool m_bInitialised = false;
    CStdStringW m_strEngineDir;
    bool m_bImageLoaded = false;
    std::vector<CID> m_vecIDs;
    int m_nClassifiedMainId = -1;
    int m_nClassifiedSubId = -1;
    int m_nOrientation = 0;
    bool m_bClassified = false;
    CRawImage m_HeadImage;
    tagRECT m_rcHeadImage = {0, 0, 0, 0};
    std::vector<CStdStringW> m_vecMinorPath;
    CStdStringW m_strCurrentTemplatePath;
    int m_nAutoProcessMode = -1;
    int m_nAutoProcessMainId = 0;
    // Card corners of the current camera frame: x1, y1 (top-left), x2, y2 (top-right), x3, y3 (bottom-left),
    // x4, y4 (bottom-right).
    int m_nFrameCorners[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // Camera-frame state.
    bool m_bFrameHeld = false;
    std::vector<unsigned char> m_vecFrame;
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    int m_nFrameFormat = 0;
    bool m_bServiceHoldsFrame = false;
    bool m_bCornersValid = false;
    bool m_bFrameProcessed = false;
    bool m_bAutoProcessedFrame = false;
    int m_nFrameKind = 0;
    std::vector<int> m_vecRegionType;
    bool m_bInheritedAnchorsReady = false;
    int m_nInheritedAnchorMainId = -1;
    std::vector<CAnchor> m_vecInheritedAnchor;
    int m_nEngineType = 0;
    int m_nLanguage = 0;
    bool m_bTemplateUnitsLoaded = false;
    int m_nTemplateUnitsMainId = -1;
    bool m_bRejectDisabledOnce = false;
    libIDCardQuelby::CClassifierLight m_GeneralClassifier;
    libIDCardQuelby::CClassifierLight m_MRZClassifier;
    // The classifier library's front of engine types 3 and 4.
    libIDCardQuelby::CClassify m_IDCardClassifier;
    int m_nDeviceErrorCode = -1;
    tagRECT m_rcConfirm = {0, 0, 0, 0};
    float m_fConfirmAngle = 0.0f;
    bool m_bImageTurned = false;
    // The largest ratio above 1 a global unit reported in the last recognition (ProcessResults.cpp reads it).
    int m_nGlobalRatio = 0;

    // SVM classification (ProcessClassify.cpp)
public:
    // Decides between sibling document types with the SVM model of the folder "CloudClassify" that serves the first
    // request's main id (2 or 3, 5 or 28, 6 or 30, 14, 15, 1005, 2012, 2013) and sets the classified ids from its
    // prediction: 1. An empty request list answers 1 and another main id 0, changing nothing; a model that is absent
    // or does not load, or an image it cannot take, answers 0 and changes nothing, so the caller falls back to the
    // first request.
    int classifyCurrImagebysvm(const std::vector<CID>& requests, CRawImage& image);
    // The half-turn decision of recognition for the Thai identity card: with the first request's main id 2011 and
    // auto-process mode 1, the model "ThaiIDDirect.model" ("ThaiIDDirectnormal.txt") of the engine directory is
    // asked with the source; a prediction of 1 turns the source and the processed image by half a turn and sets
    // the image-turned flag (unless markTurned is false). Then a processed image that is empty becomes a copy of the
    // source. True when turned.
    bool TurnUprightByOrientationModel(const std::vector<CID>& requests, int autoProcessMode, CRawImagePlus& image,
                                       bool markTurned = true);
    int ClassifiedMainId() const { return m_nClassifiedMainId; }

    // ---- classification operations (ProcessClassify.cpp)
    // Classifies a preprocessed copy of the images among the requests, falling back to the first request: with the
    // classifier library, or for the light-classifier engine types (1, 2, 7, 8), which load none, as a recognition
    // classifies. The classified main id, -1 empty request list, -4 no image. The engine's images and the
    // classified flag are left as they are.
    int GetClassifyResult();
    // Mode 1 classifies by the MRZ and recognises (DetectRecognizeMRZ); modes 2 and 3 ClassifyAllCard; other
    // modes -6.
    int ClassifyIDCard(int mode, int& mainId, int& subId, int& orientation);
    // ClassifyIDCardML with the orientation; afterwards the template units are stale and the white and infrared
    // images lose their processed copies, so the next recognition preprocesses from the sources.
    int ClassifyAllCard(int mode, int& mainId, int& subId, int& orientation);
    // Mode 1 the MRZ classifier, 2 the general one, 3 the general one's size-type-4 route (no request list
    // needed): 0 with the current template chosen, -1 empty request list, -4 no image, -5 no template of the
    // answer, -6 the classifier failed or another mode.
    int ClassifyIDCardML(int mode, int& mainId, int& subId);
    // Classifies the images among the requests for the light-classifier engine types: a page whose zone the
    // passport template reads as a passport's is the passport (when requested with others); the rest is judged on
    // the card found in the photo by a requested card template's still-photo steps (the photo itself when it is
    // framed to a card's proportions, no card is found, or the host's auto-processing already ran): the
    // card-side model tells the identity card's back from its front (when both are requested), the general light
    // classifier chooses among what is left, a licence page so chosen is chosen again by its pair's model when both
    // pages are requested, and a front so chosen is the residence permit when that is requested and its number
    // says so. 0 with the ids written, or the light classifier's code.
    int ClassifyAmongRequests(const std::vector<CID>& requests, std::vector<CRawImagePlus>& images, int& mainId,
                              int& subId);
    // Score (0 to 1000) of the passport's zone patterns over the zone lines the passport template reads on the
    // images; 0 when it reads none.
    int PassportZoneScore();
    int Orientation() const { return m_nOrientation; }
    // ---- end of classification operations

private:
    // Runs classify with these images in place of the engine's, restoring what reading them changes.
    template <typename Classify> int WithImages(std::vector<CRawImagePlus>& images, Classify classify);
    // The first image's card cut out of its scene by a requested card template's still-photo steps.
    bool CardForClassification(const std::vector<CID>& requests, const std::vector<CRawImagePlus>& images,
                               std::vector<CRawImagePlus>& card);
    // The classified document cut out of the first image by its template's still-photo steps.
    bool CutClassifiedDocument();
    const std::vector<CAutoProcess>* StillPhotoSteps(const std::vector<int>& mainIds) const;
    bool ImagesAlreadyCut(const std::vector<CRawImagePlus>& images) const;
    static bool CutCard(const std::vector<CAutoProcess>& steps, const std::vector<CRawImagePlus>& images,
                        std::vector<CRawImagePlus>& card);
    // The judging template's reading of the identity number names the residence permit.
    bool NumberSaysPermit();
    // The general classifier's text score of its template of that main id in its last classification.
    int TextScore(int mainId) const;
    // A licence page chosen among requests that name both pages of its pair is chosen again by the pair's model.
    void ChoosePageByModel(const std::vector<CID>& requests, CRawImage& image, int& mainId, int& subId);

    // The fixed template an MRZ classification read, with its output fields (GetOcrResult reads them).
    CIDCardTemplate m_MRZResultTemplate;
    // One predictor per "CloudClassify" model in the order above; the last serves the orientation model.
    std::array<libIDCardQuelby::CFeatureExtract, 9> m_svmClassify;
    // end of SVM classification
};

// The process-wide engine object.
extern CProcess MainProcess;
