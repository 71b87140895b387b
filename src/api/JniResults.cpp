// The JNI methods of quelby.idcard.android.IDCardAPI for results and image saving: each converts its Java arguments
// (api/JniArgs.h) and calls the flat function of the same name, inside the export guard.
#include "api/IDCardAPI.h"
#include "api/JniArgs.h"
#include "base/Export.h"

#include <jni.h>

using namespace idcard;
using jniargs::JavaText;

namespace {

constexpr int kTextCapacity = 300;

// The text of a field getter, or null when the getter answers anything but 0.
template <typename Getter> jstring FieldText(JNIEnv* env, Getter getter)
{
    return ExportGuard(static_cast<jstring>(nullptr), [&] {
        wchar_t buffer[kTextCapacity] = {};
        int len = kTextCapacity;
        if (getter(buffer, &len) != 0)
            return static_cast<jstring>(nullptr);
        buffer[kTextCapacity - 1] = 0;
        return jniargs::ToJava(env, buffer);
    });
}

template <typename Saver> jint SaveTo(JNIEnv* env, jstring path, Saver saver)
{
    return ExportGuard(kSaveNoImage, [&] {
        JavaText text(env, path);
        return saver(text.get());
    });
}

} // namespace

extern "C" {

IDCARD_API JNIEXPORT jstring JNICALL Java_quelby_idcard_android_IDCardAPI_GetRecogResult(JNIEnv* env, jobject,
                                                                                         jint index)
{
    return FieldText(env, [&](wchar_t* buf, int* len) { return GetRecogResult(index, buf, len); });
}

IDCARD_API JNIEXPORT jstring JNICALL Java_quelby_idcard_android_IDCardAPI_GetFieldName(JNIEnv* env, jobject, jint index)
{
    return FieldText(env, [&](wchar_t* buf, int* len) { return GetFieldName(index, buf, len); });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetFieldConf(JNIEnv*, jobject, jint index)
{
    return GetFieldConf(index);
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetResultType(JNIEnv*, jobject, jint index)
{
    return GetResultType(index);
}

// Four ints in and out: left, top, right, bottom; a null or short array answers -2.
IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetRecogFieldPos(JNIEnv* env, jobject,
                                                                                        jint index, jintArray rect)
{
    return ExportGuard(kJniFieldPosArrayRefused, [&] {
        if (rect == nullptr || env->GetArrayLength(rect) < 4)
            return kJniFieldPosArrayRefused;
        jint values[4] = {};
        env->GetIntArrayRegion(rect, 0, 4, values);
        int l = values[0], t = values[1], r = values[2], b = values[3];
        const int code = GetRecogFieldPos(index, &l, &t, &r, &b);
        const jint out[4] = {l, t, r, b};
        env->SetIntArrayRegion(rect, 0, 4, out);
        return code;
    });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SaveImage(JNIEnv* env, jobject, jstring path)
{
    return SaveTo(env, path, [](const wchar_t* p) { return SaveImage(p); });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SaveHeadImage(JNIEnv* env, jobject, jstring path)
{
    return SaveTo(env, path, [](const wchar_t* p) { return SaveHeadImage(p); });
}

} // extern "C"
