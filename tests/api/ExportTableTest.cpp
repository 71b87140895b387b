// libidcard.so exports every flat function and JNI method of the table below by name, and nothing of the
// operations it does not offer or of its internals.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

// Names are compared letter for letter by dlsym, so unusual spellings such as
// GetRealTimeFourConersEx are part of the interface and must stay as they are. The entry
// bInitIDCard is a variable, the others are functions. The JNI entries spell out package, class
// and method, so renaming any of these on the Java side needs a matching export here.
const char* const kExports[] = {
    // start-up and shutdown
    "bInitIDCard",
    "InitIDCard",
    "InitIDCardANSI",
    "FreeIDCard",
    "GetVersionInfo",
    "SetLanguage",
    "ReLoadTemplate",
    // document choice
    "SetIDCardID",
    "AddIDCardID",
    "SetRecogID",
    "AddRecogID",
    "SetIDCardRecogID",
    "ResetIDCardID",
    "GetSubID",
    "GetCardInfo",
    // image input
    "LoadImageToMemory",
    "LoadFileStream",
    "LoadImagePath",
    "LoadImageData",
    "LoadBufferImage",
    "LoadBufferImageEx",
    "LoadBufferImageMRZIOS",
    "ResetImageData",
    "GetRequiredImageType",
    "SetRotateType",
    // recognition and MRZ
    "RecogIDCard",
    "RecogIDCardEX",
    "RecognizeSpecifiedIDCard",
    "Recog",
    "RecogEX",
    "SetCurrentRegionType",
    "SetIDCardRejectType",
    "DisableRejectFunction",
    "InheritCurrentAnchors",
    "RecogMRZ",
    "RecogMRZEx",
    "RecogThreeLinesMRZ",
    "RecogTwoLines36MRZ",
    "RecogIDNumber",
    "CheckMRZ",
    "GetClassifyResult",
    "ClassifyIDCard",
    // results, portrait and image saving
    "GetRecogResult",
    "GetFieldName",
    "GetResultType",
    "GetFieldConf",
    "GetRecogFieldPos",
    "GetRecogResultPos",
    "GetHeadImagePos",
    "GetHeadImageData",
    "GetIDCardName",
    "SaveImage",
    "SaveHeadImage",
    "SaveRecogImage",
    "SaveRecogGrayImage",
    "SaveGrayImage",
    // authenticity and quality checks, camera region of interest
    "CheckUVDoc",
    "FibreDetect",
    "GetFibrePos",
    "CompleteDetect",
    "IDCopyPredict",
    "GetImageSourceType",
    "DetectLightspot",
    "SaveThaiIDBarCodeImage",
    "GetThaiFeaturePos",
    "SetROI",
    // image-analysis service (IPGetPTImgResult keeps C++ linkage: its symbol encodes the vector)
    "IPSetQuelbyDirectory",
    "IPResetInit",
    "IPSetCardOrBCPlatform",
    "IPSetROI",
    "IPSetMinRegionInfo",
    "IPSetIDCardType",
    "IPSetDetectSideLineMethod",
    "IPSetVideoStreamDetectSideLineMethod",
    "IPIsDetectRegionValid",
    "IPIsDetect180Rotate",
    "IPSetPixClear",
    "IPSetCardScale",
    "IPSetBCRatio",
    "IPSetGradientRegion",
    "IPSetTiltCorrectionInfo",
    "IPSetExpandCardType",
    "IPLoadImageData",
    "IPConfirmSideLine",
    "IPConfirmSideLineEx",
    "IPConfirmPhotoSide",
    "IPConfirmSideByID",
    "IPGetConfirmRegion",
    "IPIsRotateConfirmRegion",
    "IPGetSideLine",
    "IPGetConfirmPhotoInfo",
    "IPGetFourCorners",
    "IPGetFourCornersRT",
    "IPGetDrawCorners",
    "IPGetPerspectiveImgData",
    "IPGetBCDirect",
    "IPDetectCardBorderEx",
    "IPGetProdDirectAngle",
    "IPAutoCropImage",
    "IPGetCropRegion",
    "IPPTFindFourCorners",
    "IPPTFindFourCornersDLModel",
    "IPPTFindFourCornersDL",
    "IPGetPTFourCorners",
    "IPDLGet4Points",
    "IPVATCloud",
    "IPHCPCloud",
    "IPBCCloud",
    "IPGetRegionGradient",
    "IPGetRegionGradientEx",
    "IPEvaluateBinary",
    "IPSkewImage",
    "IPDetectLightspot",
    "IPJudgeTextDirect",
    "_Z16IPGetPTImgResultRSt6vectorI9CRawImageSaIS0_EE",
    // character engine
    "QuelbyInit",
    "QuelbyFree",
    "QuelbyFreeALL",
    "QuelbySetParameter",
    "QuelbySetFilterPlus",
    "QuelbyRecogChar",
    "QuelbyRecogRegion",
    "QuelbyGetRegionResult",
    "SavePntFile",
    // text box along a line
    "GetRectPos",
    "GetRectPosVehicleNum",
    // classifier library
    "InitClassifier",
    "Classify",
    "ClassifyImg",
    "GetResult",
    "GetResultEx",
    "SetTemplates",
    "AddTemplate",
    "ClearTemplates",
    "SetFilters",
    "FreeClassifier",
    "InitTrainer",
    "Train",
    // image operations between loading and recognition
    "AutoCropImage",
    "ProcessImage",
    "AutoRotateImage",
    "SetParameter",
    "SetProcessType",
    "AutoProcessImage",
    "SetReadAllDG",
    // acquisition device
    "GetCurrentDevice",
    "CheckDeviceOnline",
    "GetButtonDownType",
    "GetGrabSignalType",
    "IsCardOn",
    "GetDeviceSN",
    "CheckDeviceSI",
    "WriteDeviceSI",
    "ReadDeviceSI",
    "SetIOStatus",
    "GetDeviceErrorCode",
    "AcquireAndRecogIDCard",
    // text conversions and the business-card calls the library does not offer
    "UTF8CharToWChar",
    "WCharToUTF8Char",
    "RecogBusinessCard",
    "RecogBusinessImage",
    "GetBusinessCardResult",
    "GetBusinessCardFieldName",
    "GetBusinessCardPosition",
    "GetBusinessCardResultCount",
    "GetBCardCharCount",
    "GetBCardCharPosition",
    "SetBCardSaveImagePath",
    // JNI methods of quelby.idcard.android.IDCardAPI
    "Java_quelby_idcard_android_IDCardAPI_InitIDCard",
    "Java_quelby_idcard_android_IDCardAPI_FreeIDCard",
    "Java_quelby_idcard_android_IDCardAPI_GetVersionInfo",
    "Java_quelby_idcard_android_IDCardAPI_SetLanguage",
    "Java_quelby_idcard_android_IDCardAPI_SetIDCardID",
    "Java_quelby_idcard_android_IDCardAPI_AddIDCardID",
    "Java_quelby_idcard_android_IDCardAPI_GetSubId",
    "Java_quelby_idcard_android_IDCardAPI_GetRectPos",
    "Java_quelby_idcard_android_IDCardAPI_GetRectPosVehicleNum",
    "Java_quelby_idcard_android_IDCardAPI_LoadImageToMemory",
    "Java_quelby_idcard_android_IDCardAPI_LoadBufferImageAndroid",
    "Java_quelby_idcard_android_IDCardAPI_LoadBufferImageEx",
    "Java_quelby_idcard_android_IDCardAPI_SetRotateType",
    "Java_quelby_idcard_android_IDCardAPI_GetRecogResult",
    "Java_quelby_idcard_android_IDCardAPI_GetFieldName",
    "Java_quelby_idcard_android_IDCardAPI_GetFieldConf",
    "Java_quelby_idcard_android_IDCardAPI_GetResultType",
    "Java_quelby_idcard_android_IDCardAPI_GetRecogFieldPos",
    "Java_quelby_idcard_android_IDCardAPI_SaveImage",
    "Java_quelby_idcard_android_IDCardAPI_SaveHeadImage",
    "Java_quelby_idcard_android_IDCardAPI_RecogIDCard",
    "Java_quelby_idcard_android_IDCardAPI_RecogIDCardEX",
    "Java_quelby_idcard_android_IDCardAPI_RecogMRZ",
    "Java_quelby_idcard_android_IDCardAPI_RecogMRZEx",
    "Java_quelby_idcard_android_IDCardAPI_RecogThreeLinesMRZ",
    "Java_quelby_idcard_android_IDCardAPI_RecogTwoLines36MRZ",
    "Java_quelby_idcard_android_IDCardAPI_RecogIDNumber",
    "Java_quelby_idcard_android_IDCardAPI_DetectLightspot",
    "Java_quelby_idcard_android_IDCardAPI_GetImageSourceType",
    "Java_quelby_idcard_android_IDCardAPI_SaveThaiIDBarCodeImage",
    "Java_quelby_idcard_android_IDCardAPI_GetThaiFeaturePos",
    "Java_quelby_idcard_android_IDCardAPI_SetROI",
    "Java_quelby_idcard_android_IDCardAPI_SetIDCardRejectType",
    "Java_quelby_idcard_android_IDCardAPI_AutoCropImage",
    "Java_quelby_idcard_android_IDCardAPI_ProcessImage",
    "Java_quelby_idcard_android_IDCardAPI_AutoRotateImage",
    "Java_quelby_idcard_android_IDCardAPI_SetParameter",
    "Java_quelby_idcard_android_IDCardAPI_SetProcessType",
    "Java_quelby_idcard_android_IDCardAPI_AutoProcessImage",
    // several documents in one photo
    "GetIDCardRecogResult",
    "GetIDCardRecogFieldName",
    "RecogIDCardID",
    "SplitChineseAddress",
    // scanner crops
    "CroppingImagePassportReader",
    "SpecialAutoCropImage",
    "SpecialAutoCropImageEx",
    "SpecialAutoCropImageExt",
    "Java_quelby_idcard_android_IDCardAPI_SpecialAutoCropImage",
    "Java_quelby_idcard_android_IDCardAPI_SpecialAutoCropImageEx",
    "Java_quelby_idcard_android_IDCardAPI_SpecialAutoCropImageExt",
    // camera and video
    "CheckPicIsClear",
    "CheckPicIsClearEx",
    "ConfirmSideLine",
    "ConfirmSideLineEx",
    "CropBySideLine",
    "DetectCardBorderEx",
    "GetAcquireMRZSignal",
    "GetAcquireMRZSignalEx",
    "GetAcquireMRZSignalIOS",
    "GetAcquireSignalType",
    "GetAcquireSignalTypeEx",
    "GetAcquireSignalTypeExt",
    "GetFourSideLines",
    "GetRealTimeFourConersEx",
    "IsDetect180Rotate",
    "IsDetectRegionValid",
    "RecogNV21ImageEx",
    "SetConfirmSideMethod",
    "SetDetectIDCardType",
    "SetExpandCardTypeEx",
    "SetPixClearEx",
    "SetVideoStreamCropTypeEx",
    "SetPixClear",
    "Java_quelby_idcard_android_IDCardAPI_CheckPicIsClear",
    "Java_quelby_idcard_android_IDCardAPI_CheckPicIsClearEx",
    "Java_quelby_idcard_android_IDCardAPI_ConfirmSideLine",
    "Java_quelby_idcard_android_IDCardAPI_ConfirmSideLineEx",
    "Java_quelby_idcard_android_IDCardAPI_CropBySideLine",
    "Java_quelby_idcard_android_IDCardAPI_GetAcquireMRZSignal",
    "Java_quelby_idcard_android_IDCardAPI_GetAcquireMRZSignalEx",
    "Java_quelby_idcard_android_IDCardAPI_GetAcquireSignalType",
    "Java_quelby_idcard_android_IDCardAPI_GetAcquireSignalTypeEx",
    "Java_quelby_idcard_android_IDCardAPI_GetAcquireSignalTypeExt",
    "Java_quelby_idcard_android_IDCardAPI_GetFourSideLines",
    "Java_quelby_idcard_android_IDCardAPI_GetRealTimeFourConersEx",
    "Java_quelby_idcard_android_IDCardAPI_IsDetect180Rotate",
    "Java_quelby_idcard_android_IDCardAPI_IsDetectRegionValid",
    "Java_quelby_idcard_android_IDCardAPI_RecogNV21ImageEx",
    "Java_quelby_idcard_android_IDCardAPI_SetConfirmSideMethod",
    "Java_quelby_idcard_android_IDCardAPI_SetDetectIDCardType",
    "Java_quelby_idcard_android_IDCardAPI_SetPixClearEx",
    "Java_quelby_idcard_android_IDCardAPI_SetVideoStreamCropTypeEx",
};

// Internal names that must stay inside the library.
const char* const kHidden[] = {"MainProcess", "m_gImageProcess", "_ZN8CProcess10InitIDCardEPKwiS1_",
                               "IPGetPTImgResult"};

} // namespace

// Opens the built library at run time instead of linking to it, so the lookups see what a host
// would see. Only names in the two tables are checked; a new export has to be added to kExports to
// be covered. The plain IPGetPTImgResult in kHidden, next to its encoded form in kExports, pins
// down that this one function keeps C++ linkage.
TEST(ExportTable, EveryOperationIsFoundByName)
{
    std::string path = std::string(IDCARD_BINARY_DIR) + "/lib/libidcard.so";
    // RTLD_NOW binds all function references at once, so an unresolved symbol fails here and not
    // at some later call. RTLD_LOCAL keeps the library's symbols out of the global scope, which is
    // why each lookup goes through this handle.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // EXPECT goes on after a failure, so one run reports all missing names, each printed after its
    // message.
    for (const char* name : kExports)
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // A lookup through a handle also searches the libraries it depends on, so a hidden name must
    // not be exported by any of those either.
    for (const char* name : kHidden)
        EXPECT_EQ(dlsym(library, name), nullptr) << name;
    dlclose(library);
}

// The box exports refuse missing coordinates and an unreadable file, giving the coordinates back unchanged.
TEST(ExportTable, TextBoxAlongALineRefusesBadInput)
{
    std::string path = std::string(IDCARD_BINARY_DIR) + "/lib/libidcard.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Box = int (*)(const wchar_t*, int*, int*, int*, int*, int, const wchar_t*);
    // Both exports have the same signature and are held to the same refusals, so one function type
    // and one loop serve for the two.
    for (const char* name : {"GetRectPos", "GetRectPosVehicleNum"}) {
        SCOPED_TRACE(name);
        auto box = reinterpret_cast<Box>(dlsym(library, name));
        ASSERT_NE(box, nullptr);
        // The coordinates are passed by address and may be rewritten by the call. Top and bottom
        // are equal, so the input is a horizontal line from 10 to 200 and not yet a box.
        int l = 10, t = 20, r = 200, b = 20;
        EXPECT_EQ(box(L"/nowhere.jpg", &l, &t, &r, &b, 0, L"/tmp/never-written.jpg"), 1);
        EXPECT_EQ(l, 10);
        EXPECT_EQ(t, 20);
        EXPECT_EQ(r, 200);
        EXPECT_EQ(b, 20);
        // A single missing coordinate is enough for the refusal, even though the other three are
        // valid; it gives the same code 1 as the file that cannot be read.
        EXPECT_EQ(box(L"/nowhere.jpg", nullptr, &t, &r, &b, 0, L"/tmp/never-written.jpg"), 1);
        // Here the coordinates are complete and the two paths are null; the answer is 1 again, so
        // a caller cannot tell the causes apart by the code.
        EXPECT_EQ(box(nullptr, &l, &t, &r, &b, 0, nullptr), 1);
    }
    dlclose(library);
}

// A C host: the library opened by name, every call found with dlsym, start-up on the build's engine directory.
TEST(ExportTable, CHostStartsUpRequestsLoadsAndShutsDown)
{
    std::string path = std::string(IDCARD_BINARY_DIR) + "/lib/libidcard.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // A missing name is recorded as a failure but does not stop the test, so all the lookups below
    // get their turn before the check that follows them.
    auto find = [library](const char* name) {
        void* symbol = dlsym(library, name);
        EXPECT_NE(symbol, nullptr) << name;
        return symbol;
    };
    // No header is involved: the signature is written out by hand and nothing compares it with the
    // library's. When an exported signature changes, the cast here must change with it, or the
    // call has undefined behaviour.
    auto init = reinterpret_cast<int (*)(const wchar_t*, int, const wchar_t*)>(find("InitIDCard"));
    auto initAnsi = reinterpret_cast<int (*)(const char*, int, const char*)>(find("InitIDCardANSI"));
    auto freeEngine = reinterpret_cast<void (*)()>(find("FreeIDCard"));
    auto setId = reinterpret_cast<int (*)(int, int*, int)>(find("SetIDCardID"));
    auto addId = reinterpret_cast<int (*)(int, int*, int)>(find("AddIDCardID"));
    auto subId = reinterpret_cast<int (*)()>(find("GetSubID"));
    auto loadFile = reinterpret_cast<int (*)(const wchar_t*, int)>(find("LoadImageToMemory"));
    auto loadStream = reinterpret_cast<int (*)(const unsigned char*, int, int)>(find("LoadFileStream"));
    auto loadData = reinterpret_cast<int (*)(unsigned char*, int, int, int, int, int, int, int)>(find("LoadImageData"));
    auto loadFrame = reinterpret_cast<int (*)(unsigned char*, int, int, int, int)>(find("LoadBufferImageEx"));
    auto loadCut = reinterpret_cast<int (*)(unsigned char*, int, int, int, int)>(find("LoadBufferImage"));
    auto reset = reinterpret_cast<int (*)()>(find("ResetImageData"));
    auto required = reinterpret_cast<int (*)(int)>(find("GetRequiredImageType"));
    // This symbol is data, so the pointer refers to the library's own flag. Reading through it
    // after each call shows the current state, and it is valid only while the library stays open.
    auto initialised = static_cast<bool*>(find("bInitIDCard"));
    // Stops here if any lookup came back null, before one of the pointers is called.
    ASSERT_FALSE(::testing::Test::HasFailure());

    std::string engine = std::string(IDCARD_BINARY_DIR) + "/engine";
    // Widening byte by byte gives the right path as long as the build directory's name is plain
    // ASCII.
    std::wstring wideEngine(engine.begin(), engine.end());
    // The refused types 5, 6 and 0 come last. The flag is true after type 4, so type 5 has to turn
    // it back to false; a refused start-up does not leave the former one standing.
    for (int type : {1, 2, 7, 8, 3, 4, 5, 6, 0}) {
        // The six accepted types answer 0; the others answer 3 although the engine directory is
        // the same valid one, so the type alone decides.
        int expected = type == 1 || type == 2 || type == 7 || type == 8 || type == 3 || type == 4 ? 0 : 3;
        EXPECT_EQ(init(L"user", type, wideEngine.c_str()), expected) << type;
        EXPECT_EQ(*initialised, expected == 0) << type;
    }
    // The loop ended on a refused type, which left the engine down. This start-up brings it up
    // again for the loads below and checks the narrow-string entry on the way.
    EXPECT_EQ(initAnsi("user", 1, engine.c_str()), 0);
    EXPECT_TRUE(*initialised);

    int any[] = {0};
    int two[] = {1, 2};
    EXPECT_EQ(setId(13, any, 1), 0);
    // The last argument is the length of the array: two ids are passed with 2, the single 0 with
    // 1.
    EXPECT_EQ(addId(1034, two, 2), 0);
    // A document number that is not known is refused with -1, after the two accepted requests
    // before it.
    EXPECT_EQ(setId(987654, any, 1), -1);
    // Nothing has been recognised in this test so far, and GetSubID answers -1.
    EXPECT_EQ(subId(), -1);

    std::string sample = std::string(IDCARD_SOURCE_DIR) + "/data/samples/id-che.jpg";
    std::wstring wideSample(sample.begin(), sample.end());
    EXPECT_EQ(loadFile(wideSample.c_str(), 1), 0);
    // With the engine up a null path gives 3. The 1 seen after FreeIDCard below stands for a
    // different refusal, so the two must not be merged.
    EXPECT_EQ(loadFile(nullptr, 1), 3);
    const unsigned char notAnImage[] = {'I', 'I', 42, 0};
    // Four bytes are too few to hold a picture. The stream loader answers 6, a code of its own
    // beside the 3 for a null path.
    EXPECT_EQ(loadStream(notAnImage, 4, 1), 6);
    std::vector<unsigned char> pixels(32 * 24, 200);
    // Clears what the earlier file load left, so the answer of GetRequiredImageType below depends
    // only on the loads that follow.
    EXPECT_EQ(reset(), 0);
    // The fifth argument is the image type. Types 1 and 4 are loaded here and in the next call,
    // which leaves type 2 as the one asked for.
    EXPECT_EQ(loadData(pixels.data(), 32, 24, 8, 1, 300, 300, 0), 0);
    EXPECT_EQ(loadData(pixels.data(), 32, 24, 8, 4, 300, 300, 0), 0);
    EXPECT_EQ(required(1), 2); // infrared still missing
    // Apart from its type, this call differs from the two accepted ones only in the depth of 12
    // bits, and it is refused with 3.
    EXPECT_EQ(loadData(pixels.data(), 32, 24, 12, 2, 300, 300, 0), 3);
    // An NV21 frame has one brightness byte per pixel and half as many colour bytes after them:
    // 768 + 384 = 1152 bytes for 32 by 24.
    std::vector<unsigned char> frame(32 * 24 * 3 / 2, 90);
    EXPECT_EQ(loadFrame(frame.data(), 32, 24, 8, 0), 0);
    // The buffer is the one just accepted; the height of 0 alone brings the -2.
    EXPECT_EQ(loadFrame(frame.data(), 32, 0, 8, 0), -2);
    EXPECT_EQ(loadCut(frame.data(), 32, 24, 8, 0), -2); // no side line confirmed yet

    freeEngine();
    EXPECT_FALSE(*initialised);
    // The same file and arguments gave 0 while the engine was up. After the shutdown the file
    // loader answers 1 and the frame loader -1, so the refusal code depends on the call.
    EXPECT_EQ(loadFile(wideSample.c_str(), 1), 1);
    EXPECT_EQ(loadFrame(frame.data(), 32, 24, 8, 0), -1);
    // Comes last because the function pointers and the flag pointer all lead into the library and
    // must not be used once it may be unloaded.
    dlclose(library);
}

TEST(ExportTable, FlatCallsThroughTheSharedLibrary)
{
    std::string path = std::string(IDCARD_BINARY_DIR) + "/lib/libidcard.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Init = int (*)(const wchar_t*, int, const wchar_t*);
    using Load = int (*)(const wchar_t*, int);
    using Version = int (*)(wchar_t*, int);
    auto init = reinterpret_cast<Init>(dlsym(library, "InitIDCard"));
    auto load = reinterpret_cast<Load>(dlsym(library, "LoadImageToMemory"));
    auto version = reinterpret_cast<Version>(dlsym(library, "GetVersionInfo"));
    auto initialised = static_cast<bool*>(dlsym(library, "bInitIDCard"));
    ASSERT_TRUE(init && load && version && initialised);
    // Type 6 is refused with 3 even on a valid engine directory, as the start-up test shows, so
    // the engine is surely down for the calls that follow.
    EXPECT_EQ(init(nullptr, 6, L"/nowhere"), 3);
    EXPECT_FALSE(*initialised);
    // Without a started engine the file load answers 1, the same as after FreeIDCard.
    EXPECT_EQ(load(L"/nowhere.jpg", 1), 1);
    wchar_t text[300];
    // The capacity is given in wide characters, not bytes. The call succeeds with 1, not 0, and
    // needs no started engine.
    EXPECT_EQ(version(text, 300), 1);
    // The text is compared in full, so a change of the library's version string has to be made
    // here too.
    EXPECT_STREQ(text, L"DIVIDE DIZ 6.7.5.5");
    // Fibre boxes: null outputs are never written through.
    using FibrePos = int (*)(int, int*, int*, int*, int*);
    auto fibrePos = reinterpret_cast<FibrePos>(dlsym(library, "GetFibrePos"));
    ASSERT_TRUE(fibrePos);
    EXPECT_EQ(fibrePos(0, nullptr, nullptr, nullptr, nullptr), 0);
    dlclose(library);
}

// The business-card calls answer -1; the text conversions go both ways through the library; the device calls
// answer their refusals while the engine is down.
TEST(ExportTable, StubsTextConversionsAndDeviceCallsWithoutEngine)
{
    std::string path = std::string(IDCARD_BINARY_DIR) + "/lib/libidcard.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // These are the nine business-card names of the export table. They can be looked up like the
    // others, so a host finds them and learns from the -1 that the operation is not offered.
    for (const char* name : {"RecogBusinessCard", "RecogBusinessImage", "GetBusinessCardResult",
                             "GetBusinessCardFieldName", "GetBusinessCardPosition", "GetBusinessCardResultCount",
                             "GetBCardCharCount", "GetBCardCharPosition", "SetBCardSaveImagePath"}) {
        auto stub = reinterpret_cast<int (*)()>(dlsym(library, name));
        ASSERT_NE(stub, nullptr) << name;
        EXPECT_EQ(stub(), -1) << name;
    }

    // Both conversions take the destination first, then the source, then the capacity counted in
    // elements of the destination.
    auto toWide = reinterpret_cast<int (*)(wchar_t*, const char*, int)>(dlsym(library, "UTF8CharToWChar"));
    auto toUtf8 = reinterpret_cast<int (*)(char*, const wchar_t*, int)>(dlsym(library, "WCharToUTF8Char"));
    ASSERT_TRUE(toWide && toUtf8);
    // Eight bytes of text: one each for Z, r and i, two for the accented letter and three for the
    // Chinese character. With the terminator sizeof gives 9.
    const char utf8[] = "Z\xC3\xBC"
                        "ri\xE4\xB8\xAD";
    // The wide buffer must cover the text's bytes and terminator (9), though it needs only 6 characters.
    wchar_t wide[9];
    // Success is 0 here, not a length; the opposite direction returns the number of bytes written.
    EXPECT_EQ(toWide(wide, utf8, 9), 0);
    EXPECT_STREQ(wide, L"Z\u00fcri\u4e2d");
    wchar_t small[8] = {L'a'};
    // The five characters and their terminator would fit into 8, but the check goes by the 9 bytes
    // of the source. The returned 9 is the capacity to retry with.
    EXPECT_EQ(toWide(small, utf8, 8), 9); // too short: the bytes needed, buffer untouched
    EXPECT_EQ(small[0], L'a');
    char back[16];
    // The count leaves out the terminator: 9 - 1 = 8 bytes.
    EXPECT_EQ(toUtf8(back, wide, 16), static_cast<int>(sizeof utf8) - 1);
    EXPECT_STREQ(back, utf8);
    // Of 3 bytes, one goes to Z and one is kept for the terminator, and the accented letter does
    // not fit into the last. The output stops at a whole character and is still terminated,
    // whereas the other direction refuses a short buffer outright.
    EXPECT_EQ(toUtf8(back, wide, 3), 1); // "Z" and then no room for the two bytes of the next character
    EXPECT_STREQ(back, "Z");

    auto freeEngine = reinterpret_cast<void (*)()>(dlsym(library, "FreeIDCard"));
    using NoArgs = int (*)();
    auto button = reinterpret_cast<NoArgs>(dlsym(library, "GetButtonDownType"));
    auto online = reinterpret_cast<NoArgs>(dlsym(library, "CheckDeviceOnline"));
    auto serial = reinterpret_cast<int (*)(wchar_t*, int)>(dlsym(library, "GetDeviceSN"));
    auto acquire = reinterpret_cast<int (*)(int, int, int)>(dlsym(library, "AcquireAndRecogIDCard"));
    ASSERT_TRUE(freeEngine && button && online && serial && acquire);
    // Puts the engine down whatever ran before in this process, so the answers below do not depend
    // on the order of the tests.
    freeEngine();
    // The known content shows whether the refused serial number call wrote anything into the
    // buffer.
    wchar_t buffer[10] = L"keep";
    EXPECT_EQ(button(), -1);
    // Each device call has its own refusal value, so a host cannot test them all alike: 0 is the
    // refusal here, while 0 from InitIDCard means success.
    EXPECT_EQ(online(), 0);
    EXPECT_EQ(serial(buffer, 10), 1);
    EXPECT_STREQ(buffer, L"keep");
    EXPECT_EQ(acquire(2, 1, 0), -4);
    dlclose(library);
}
