// The JNI methods of quelby.idcard.android.IDCardAPI for start-up and shutdown, document choice and image input:
// each converts its Java arguments (api/JniArgs.h) and calls the flat function of the same name, inside the export
// guard.
#include "api/IDCardAPI.h"
#include "api/JniArgs.h"
#include "base/Export.h"
#include "controller/Process.h"

#include <jni.h>

#include <vector>

using namespace idcard;
using jniargs::IntElements;
using jniargs::JavaBytes;
using jniargs::JavaText;

extern "C" {

// The two trailing object parameters are unnamed and unused; they stay because the Java native
// method declares them. An exception during conversion or start-up answers kInitTemplateFailed
// (4), the same code as a template failure, so Java cannot tell the two apart.
IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_InitIDCard(JNIEnv* env, jobject, jstring user,
                                                                                  jint engineType, jstring dir, jobject,
                                                                                  jobject)
{
    return ExportGuard(kInitTemplateFailed, [&] {
        // Both converted texts are locals of the lambda, so the pointers from get() stay usable
        // until InitIDCard returns.
        JavaText userText(env, user);
        JavaText directory(env, dir);
        return InitIDCard(userText.get(), engineType, directory.get());
    });
}

// Nothing is converted here and the method is void, so Java gets no status back.
IDCARD_API JNIEXPORT void JNICALL Java_quelby_idcard_android_IDCardAPI_FreeIDCard(JNIEnv*, jobject)
{
    FreeIDCard();
}

IDCARD_API JNIEXPORT jstring JNICALL Java_quelby_idcard_android_IDCardAPI_GetVersionInfo(JNIEnv* env, jobject)
{
    // The cast fixes the guard's return type as jstring; a bare nullptr would deduce
    // std::nullptr_t, to which the lambda's result does not convert.
    return ExportGuard(static_cast<jstring>(nullptr), [&] {
        wchar_t buffer[300] = {};
        // The return value is ignored because GetVersionInfo answers kVersionCopied whatever it
        // copied.
        GetVersionInfo(buffer, 300);
        // ToJava gets no length, so the last element is forced to 0 to end the text inside the
        // buffer.
        buffer[299] = 0;
        return jniargs::ToJava(env, buffer);
    });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SetLanguage(JNIEnv*, jobject, jint language)
{
    return SetLanguage(language);
}

// A null sub id array is a request without sub ids (count 0), which the engine reads as the first sub-template.
IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SetIDCardID(JNIEnv* env, jobject, jint mainId,
                                                                                   jintArray subIds)
{
    return ExportGuard(kRequestTemplateUnreadable, [&] {
        std::vector<int> ids = IntElements(env, subIds);
        // An empty vector's data() need not be null, so null is passed explicitly to agree with
        // count 0. An array {2, 5} arrives as a pointer to two ints and count 2; ids must outlive
        // the call.
        return SetIDCardID(mainId, ids.empty() ? nullptr : ids.data(), static_cast<int>(ids.size()));
    });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_AddIDCardID(JNIEnv* env, jobject, jint mainId,
                                                                                   jintArray subIds)
{
    // Sub ids are prepared as in SetIDCardID: a null or empty array becomes null with count 0, and
    // an exception answers 4.
    return ExportGuard(kRequestTemplateUnreadable, [&] {
        std::vector<int> ids = IntElements(env, subIds);
        return AddIDCardID(mainId, ids.empty() ? nullptr : ids.data(), static_cast<int>(ids.size()));
    });
}

// The Java name ends in Id, the flat function in ID. The Java spelling is part of the exported
// symbol by which the JVM finds the method, so the two must not be unified here.
IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetSubId(JNIEnv*, jobject)
{
    return GetSubID();
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_LoadImageToMemory(JNIEnv* env, jobject,
                                                                                         jstring path, jint light)
{
    // An exception answers 3, the code also used for a missing path or an undecodable image.
    return ExportGuard(kLoadDecodeFailed, [&] {
        JavaText file(env, path);
        return LoadImageToMemory(file.get(), light);
    });
}

// The byte array reaches the loader with its length, so that the loader never reads past the end of the array.
IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_LoadBufferImageAndroid(JNIEnv* env, jobject,
                                                                                              jbyteArray data,
                                                                                              jint width, jint height,
                                                                                              jint bitCount)
{
    return ExportGuard(kFrameNoRegion, [&] {
        JavaBytes bytes(env, data);
        // This calls MainProcess directly to hand over the array length; the fifth argument is
        // fixed at 0, out of Java's reach.
        return MainProcess.LoadBufferImage(bytes.data(), width, height, bitCount, 0, bytes.length());
    });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_LoadBufferImageEx(JNIEnv* env, jobject,
                                                                                         jbyteArray data, jint width,
                                                                                         jint height, jint format,
                                                                                         jint kind)
{
    // The failure value is -3 here, not the -2 of LoadBufferImageAndroid, because for this loader
    // -2 means a width or height below 1.
    return ExportGuard(kFrameRefused, [&] {
        JavaBytes bytes(env, data);
        return MainProcess.LoadBufferImageEx(bytes.data(), width, height, format, kind, bytes.length());
    });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SetRotateType(JNIEnv*, jobject, jint type)
{
    return SetRotateType(type);
}

} // extern "C"
