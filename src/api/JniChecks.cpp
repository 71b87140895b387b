// The JNI methods of quelby.idcard.android.IDCardAPI for the authenticity and quality checks and the camera region
// of interest: each converts its Java arguments and calls the flat function of the same name.
#include "api/Export.h"
#include "api/IDCardAPI.h"
#include "api/JniArgs.h"

#include <jni.h>

using idcard::ExportGuard;
using jniargs::JavaText;

extern "C" {

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_DetectLightspot(JNIEnv*, jobject)
{
    return DetectLightspot();
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetImageSourceType(JNIEnv*, jobject, jint option,
                                                                                          jint tests)
{
    return GetImageSourceType(option, tests);
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SaveThaiIDBarCodeImage(JNIEnv* env, jobject,
                                                                                              jstring path)
{
    return ExportGuard(1, [&] {
        JavaText file(env, path);
        return SaveThaiIDBarCodeImage(file.get());
    });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SetROI(JNIEnv*, jobject, jint left, jint top,
                                                                              jint right, jint bottom)
{
    return SetROI(left, top, right, bottom);
}

} // extern "C"
