// The JNI methods of quelby.idcard.android.IDCardAPI that grow a text box along a line of an image file: the int
// array holds left, top, right, bottom in and out; a null or short array answers 1 without a call.
#include "api/IDCardAPI.h"
#include "api/JniArgs.h"
#include "base/Export.h"

#include <jni.h>

#include <vector>

using namespace idcard;
using jniargs::IntElements;
using jniargs::JavaText;

namespace {

using FlatBox = int (*)(const wchar_t*, int*, int*, int*, int*, int, const wchar_t*);

jint BoxThroughArray(FlatBox flat, JNIEnv* env, jstring imagePath, jintArray rect, jint type, jstring savePath)
{
    std::vector<int> r = IntElements(env, rect);
    if (r.size() < 4)
        return kJniArrayRefused;
    JavaText image(env, imagePath);
    JavaText save(env, savePath);
    int left = r[0], top = r[1], right = r[2], bottom = r[3];
    const int code = flat(image.get(), &left, &top, &right, &bottom, type, save.get());
    const jint out[4] = {left, top, right, bottom};
    for (jsize i = 0; i < 4; ++i)
        env->SetIntArrayRegion(rect, i, 1, &out[i]);
    return code;
}

} // namespace

extern "C" {

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetRectPos(JNIEnv* env, jobject,
                                                                                  jstring imagePath, jintArray rect,
                                                                                  jint type, jstring savePath)
{
    return ExportGuard(kBoxNotFound,
                       [&] { return BoxThroughArray(&GetRectPos, env, imagePath, rect, type, savePath); });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetRectPosVehicleNum(JNIEnv* env, jobject,
                                                                                            jstring imagePath,
                                                                                            jintArray rect, jint type,
                                                                                            jstring savePath)
{
    return ExportGuard(kBoxNotFound,
                       [&] { return BoxThroughArray(&GetRectPosVehicleNum, env, imagePath, rect, type, savePath); });
}

} // extern "C"
