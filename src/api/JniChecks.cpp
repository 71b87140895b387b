// The JNI methods of quelby.idcard.android.IDCardAPI for the authenticity and quality checks and the camera region
// of interest: each converts its Java arguments and calls the flat function of the same name.
#include "api/IDCardAPI.h"
#include "api/JniArgs.h"
#include "base/Export.h"

#include <jni.h>

using namespace idcard;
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
    return ExportGuard(kThaiNotDone, [&] {
        JavaText file(env, path);
        return SaveThaiIDBarCodeImage(file.get());
    });
}

// Two records of six ints, zeroed and filled by the flat function, go to elements 0 to 5 of the arrays; a null
// array or one shorter than six answers 1 and nothing is written.
IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetThaiFeaturePos(JNIEnv* env, jobject,
                                                                                         jintArray first,
                                                                                         jintArray second)
{
    return ExportGuard(kThaiNotDone, [&] {
        if (first == nullptr || second == nullptr || env->GetArrayLength(first) < 6 || env->GetArrayLength(second) < 6)
            return kThaiNotDone;
        int xs[6] = {}, ys[6] = {};
        const int code = GetThaiFeaturePos(xs, ys);
        jint outX[6], outY[6];
        for (int i = 0; i < 6; ++i) {
            outX[i] = xs[i];
            outY[i] = ys[i];
        }
        env->SetIntArrayRegion(first, 0, 6, outX);
        env->SetIntArrayRegion(second, 0, 6, outY);
        return code;
    });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SetROI(JNIEnv*, jobject, jint left, jint top,
                                                                              jint right, jint bottom)
{
    return SetROI(left, top, right, bottom);
}

} // extern "C"
