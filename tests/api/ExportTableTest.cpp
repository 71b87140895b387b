// libidcard.so exports every flat function and JNI method of the operations that are built, by name; later
// operations add their names to the table.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

const char* const kExports[] = {
    // start-up and shutdown
    "bInitIDCard", "InitIDCard", "InitIDCardANSI", "FreeIDCard", "GetVersionInfo", "SetLanguage", "ReLoadTemplate",
    // document choice
    "SetIDCardID", "AddIDCardID", "SetRecogID", "AddRecogID", "SetIDCardRecogID", "ResetIDCardID", "GetSubID",
    "GetCardInfo",
    // image input
    "LoadImageToMemory", "LoadFileStream", "LoadImagePath", "LoadImageData", "LoadBufferImageEx",
    "LoadBufferImageMRZIOS", "ResetImageData", "GetRequiredImageType", "SetRotateType",
    // image-analysis service
    "IPSetQuelbyDirectory", "IPResetInit", "IPLoadImageData",
    // character engine
    "QuelbyInit", "QuelbyFree", "QuelbyFreeALL", "QuelbySetParameter", "QuelbySetFilterPlus", "QuelbyRecogChar",
    "QuelbyRecogRegion", "QuelbyGetRegionResult", "SavePntFile",
    // JNI methods of quelby.idcard.android.IDCardAPI
    "Java_quelby_idcard_android_IDCardAPI_InitIDCard", "Java_quelby_idcard_android_IDCardAPI_FreeIDCard",
    "Java_quelby_idcard_android_IDCardAPI_GetVersionInfo", "Java_quelby_idcard_android_IDCardAPI_SetLanguage",
    "Java_quelby_idcard_android_IDCardAPI_SetIDCardID", "Java_quelby_idcard_android_IDCardAPI_AddIDCardID",
    "Java_quelby_idcard_android_IDCardAPI_GetSubId", "Java_quelby_idcard_android_IDCardAPI_LoadImageToMemory",
    "Java_quelby_idcard_android_IDCardAPI_LoadBufferImageEx", "Java_quelby_idcard_android_IDCardAPI_SetRotateType",
};

// Internal names that must stay inside the library.
const char* const kHidden[] = {"MainProcess", "m_gImageProcess", "_ZN8CProcess10InitIDCardEPKwiS1_"};

} // namespace

TEST(ExportTable, EveryOperationIsFoundByName)
{
    std::string path = std::string(IDCARD_BINARY_DIR) + "/lib/libidcard.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : kExports)
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    for (const char* name : kHidden)
        EXPECT_EQ(dlsym(library, name), nullptr) << name;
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
    EXPECT_EQ(init(nullptr, 6, L"/nowhere"), 3);
    EXPECT_FALSE(*initialised);
    EXPECT_EQ(load(L"/nowhere.jpg", 1), 1);
    wchar_t text[300];
    EXPECT_EQ(version(text, 300), 1);
    EXPECT_STREQ(text, L"DIVIDE DIZ 6.7.5.5");
    dlclose(library);
}
