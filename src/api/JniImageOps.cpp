// The JNI methods of quelby.idcard.android.IDCardAPI for the image operations: each calls the flat function of
// the same name.
#include "api/IDCardAPI.h"
#include "base/Export.h"

#include <jni.h>

extern "C" {

// The Java VM can find this function by its exported name, built from package, class and method,
// so a rename on one side only breaks the call at run time. The extern "C" block keeps that name
// unmangled.
IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_AutoCropImage(JNIEnv*, jobject, jint type)
{
    return AutoCropImage(type);
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_ProcessImage(JNIEnv*, jobject, jint operation)
{
    return ProcessImage(operation);
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_AutoRotateImage(JNIEnv*, jobject, jint mode)
{
    return AutoRotateImage(mode);
}

// Returns nothing, so Java gets no code for the pair. Both arguments are ints, so swapping mode
// and mainId would compile unnoticed.
IDCARD_API JNIEXPORT void JNICALL Java_quelby_idcard_android_IDCardAPI_SetParameter(JNIEnv*, jobject, jint mode,
                                                                                    jint mainId)
{
    SetParameter(mode, mainId);
}

IDCARD_API JNIEXPORT void JNICALL Java_quelby_idcard_android_IDCardAPI_SetProcessType(JNIEnv*, jobject, jint type,
                                                                                      jint value)
{
    // The order is type, then value; as in SetParameter, the compiler cannot catch a swap.
    SetProcessType(type, value);
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_AutoProcessImage(JNIEnv*, jobject)
{
    return AutoProcessImage();
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SpecialAutoCropImage(JNIEnv*, jobject)
{
    return SpecialAutoCropImage();
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SpecialAutoCropImageEx(JNIEnv*, jobject)
{
    return SpecialAutoCropImageEx();
}

// Unlike SpecialAutoCropImage and SpecialAutoCropImageEx, this one takes an argument; kind is
// passed on as received.
IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SpecialAutoCropImageExt(JNIEnv*, jobject,
                                                                                               jint kind)
{
    return SpecialAutoCropImageExt(kind);
}

} // extern "C"
