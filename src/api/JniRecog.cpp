// The JNI methods of quelby.idcard.android.IDCardAPI for recognition and the MRZ recognisers: each calls the flat
// function of the same name, inside the export guard.
#include "api/IDCardAPI.h"
#include "base/Export.h"

#include <jni.h>

using namespace idcard;

extern "C" {

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_RecogIDCard(JNIEnv*, jobject)
{
    return RecogIDCard();
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_RecogIDCardEX(JNIEnv*, jobject, jint mainId,
                                                                                     jint subId)
{
    return RecogIDCardEX(mainId, subId);
}

// The rectangle is read (left, top, right, bottom) and not written back; a null or short array answers 1.
IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_RecogMRZ(JNIEnv* env, jobject, jintArray rect,
                                                                                jint locate)
{
    return ExportGuard(kJniArrayRefused, [&] {
        if (rect == nullptr || env->GetArrayLength(rect) < 4)
            return kJniArrayRefused;
        jint r[4] = {};
        env->GetIntArrayRegion(rect, 0, 4, r);
        return RecogMRZ(r[0], r[1], r[2], r[3], locate == 1);
    });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_RecogMRZEx(JNIEnv*, jobject)
{
    return RecogMRZEx();
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_RecogThreeLinesMRZ(JNIEnv*, jobject)
{
    return RecogThreeLinesMRZ();
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_RecogTwoLines36MRZ(JNIEnv*, jobject)
{
    return RecogTwoLines36MRZ();
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_RecogIDNumber(JNIEnv*, jobject)
{
    return RecogIDNumber();
}

// Any non-zero Java value turns rejection on.
IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SetIDCardRejectType(JNIEnv*, jobject,
                                                                                           jint mainId, jint reject)
{
    return SetIDCardRejectType(mainId, reject != 0);
}

} // extern "C"
