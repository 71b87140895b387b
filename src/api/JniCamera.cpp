// The JNI methods of quelby.idcard.android.IDCardAPI for live camera use. A frame is the luma of an NV21 frame,
// width x height bytes: a Java array holding fewer is refused with the call's refusal code before anything is read,
// and an int array too short for its record gives the null-array code with nothing written.
#include "api/IDCardAPI.h"
#include "api/JniArgs.h"
#include "base/Export.h"

#include <jni.h>

using namespace idcard;
using jniargs::JavaBytes;

namespace {

// True when the array holds a width x height luma frame.
bool HoldsFrame(const JavaBytes& bytes, jint width, jint height)
{
    // The product is taken in 64 bits: 70000 x 70000 is 4,900,000,000, which does not fit a 32-bit
    // jint. A 640 x 480 frame needs 307,200 bytes, so a full NV21 array of 460,800 passes as well.
    // The sign tests are needed because two negative sides would give a positive product.
    return bytes.data() != nullptr && width > 0 && height > 0 &&
           bytes.length() >= static_cast<int64_t>(width) * static_cast<int64_t>(height);
}

// True when the Java int array holds at least n elements.
bool Holds(JNIEnv* env, jintArray array, jsize n)
{
    // The null test has to come first, since GetArrayLength must not be given a null array. Longer
    // arrays pass.
    return array != nullptr && env->GetArrayLength(array) >= n;
}

// A frame operation over a checked frame: refused answers refusal.
template <typename F> jint OnFrame(JNIEnv* env, jbyteArray frame, jint width, jint height, jint refusal, F&& call)
{
    return ExportGuard(refusal, [&] {
        // The holder lives inside the lambda, so the elements are released only after call has
        // returned; call must not keep the pointer.
        JavaBytes bytes(env, frame);
        return HoldsFrame(bytes, width, height) ? call(bytes.data()) : refusal;
    });
}

} // namespace

extern "C" {

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetAcquireSignalType(JNIEnv* env, jobject,
                                                                                            jbyteArray frame, jint w,
                                                                                            jint h)
{
    // The lambda gets the same w and h that were checked against the array length, so the size
    // passed on matches the bytes held.
    return OnFrame(env, frame, w, h, kSignalNone, [&](unsigned char* f) { return GetAcquireSignalType(f, w, h); });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetAcquireSignalTypeEx(JNIEnv* env, jobject,
                                                                                              jbyteArray frame, jint w,
                                                                                              jint h)
{
    return OnFrame(env, frame, w, h, kSignalNone, [&](unsigned char* f) { return GetAcquireSignalTypeEx(f, w, h); });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetAcquireSignalTypeExt(JNIEnv* env, jobject,
                                                                                               jbyteArray frame, jint w,
                                                                                               jint h, jint x)
{
    // x takes no part in the frame check and goes through unchanged.
    return OnFrame(env, frame, w, h, kSignalNone,
                   [&](unsigned char* f) { return GetAcquireSignalTypeExt(f, w, h, x); });
}

// rect: left, top, right, bottom in and out; a null or short array answers 1.
IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetAcquireMRZSignal(JNIEnv* env, jobject,
                                                                                           jbyteArray frame, jint w,
                                                                                           jint h, jintArray rect)
{
    return ExportGuard(kJniArrayRefused, [&] {
        // The array is tested before the frame, so a call where both are unfit answers
        // kJniArrayRefused, not kSignalNone.
        if (!Holds(env, rect, 4))
            return kJniArrayRefused;
        JavaBytes bytes(env, frame);
        // On this path rect keeps its old values, because the write-back comes later.
        if (!HoldsFrame(bytes, w, h))
            return kSignalNone;
        jint v[4] = {};
        env->GetIntArrayRegion(rect, 0, 4, v);
        // Separate ints give the flat function addresses to read and update. The order here is
        // left, top, right, bottom, unlike the left, right, top, bottom of GetAcquireMRZSignalEx.
        int l = v[0], t = v[1], r = v[2], b = v[3];
        const int code = GetAcquireMRZSignal(bytes.data(), w, h, &l, &t, &r, &b);
        const jint out[4] = {l, t, r, b};
        // Written back whatever code is: if the call leaves 10, 20, 300, 80 alone, Java sees the
        // same four numbers again.
        env->SetIntArrayRegion(rect, 0, 4, out);
        return code;
    });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetAcquireMRZSignalEx(
    JNIEnv* env, jobject, jbyteArray frame, jint w, jint h, jint left, jint right, jint top, jint bottom, jint rotation)
{
    // The sides go by value, so Java gets back only the code and no adjusted rectangle.
    return OnFrame(env, frame, w, h, kSignalNone, [&](unsigned char* f) {
        return GetAcquireMRZSignalEx(f, w, h, left, right, top, bottom, rotation);
    });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_RecogNV21ImageEx(
    JNIEnv* env, jobject, jbyteArray frame, jint w, jint h, jint left, jint right, jint top, jint bottom, jint rotation,
    jint mainId, jint subId)
{
    // A refused frame has its own code here, kRecogFrameRefused, where the signal calls answer
    // kSignalNone.
    return OnFrame(env, frame, w, h, kRecogFrameRefused, [&](unsigned char* f) {
        return RecogNV21ImageEx(f, w, h, left, right, top, bottom, rotation, mainId, subId);
    });
}

// The four angles are not passed back: elements 0 to 3 of out are set to 1 whatever the service found. A null or
// short array answers 1; a short frame 0 with nothing written.
IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_ConfirmSideLine(JNIEnv* env, jobject,
                                                                                       jbyteArray frame, jint w, jint h,
                                                                                       jintArray out)
{
    return ExportGuard(kJniArrayRefused, [&] {
        if (!Holds(env, out, 4))
            return kJniArrayRefused;
        JavaBytes bytes(env, frame);
        // A refused frame leaves out as it was, so fresh ones in it show only that the call got
        // past both checks, not that a side line was confirmed.
        if (!HoldsFrame(bytes, w, h))
            return kSideLineNotConfirmed;
        // The flat function needs addresses for its four results; these locals are dropped on
        // return.
        float a1 = 0, a2 = 0, a3 = 0, angle = 0;
        const int code = ConfirmSideLine(bytes.data(), w, h, 8, &a1, &a2, &a3, &angle);
        const jint ones[4] = {1, 1, 1, 1};
        env->SetIntArrayRegion(out, 0, 4, ones);
        return code;
    });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_ConfirmSideLineEx(JNIEnv*, jobject, jint option)
{
    return ConfirmSideLineEx(option);
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_CropBySideLine(JNIEnv*, jobject)
{
    return CropBySideLine();
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SetConfirmSideMethod(JNIEnv*, jobject,
                                                                                            jint method)
{
    return SetConfirmSideMethod(method);
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SetDetectIDCardType(JNIEnv*, jobject, jint type)
{
    return SetDetectIDCardType(type);
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_IsDetectRegionValid(JNIEnv*, jobject, jint on)
{
    // Only 1 turns it on: 0, 2 and -1 all pass false.
    return IsDetectRegionValid(on == 1);
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_IsDetect180Rotate(JNIEnv*, jobject, jint on)
{
    // Read as in IsDetectRegionValid: exactly 1 is true, so any other nonzero value from Java
    // switches it off.
    return IsDetect180Rotate(on == 1);
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_CheckPicIsClear(JNIEnv* env, jobject,
                                                                                       jbyteArray frame, jint w, jint h)
{
    // A refused frame answers kPicNotClear, so Java cannot tell it from a frame for which the flat
    // function returns that same code.
    return OnFrame(env, frame, w, h, kPicNotClear, [&](unsigned char* f) { return CheckPicIsClear(f, w, h, 8); });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_CheckPicIsClearEx(JNIEnv*, jobject)
{
    return CheckPicIsClearEx();
}

// Sixteen ints preset to -1, filled by the engine and written back; a null or short array answers 1.
IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetFourSideLines(JNIEnv* env, jobject,
                                                                                        jintArray lines)
{
    return ExportGuard(kJniArrayRefused, [&] {
        if (!Holds(env, lines, 16))
            return kJniArrayRefused;
        int v[16];
        // An element the engine leaves alone then reaches Java as -1 and not as an indeterminate
        // value.
        for (int& x : v)
            x = -1;
        // The addresses go in index order, so the first parameter ends in lines[0] and the
        // sixteenth in lines[15]. Reordering them would change the layout Java reads.
        const int code = GetFourSideLines(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                                          &v[11], &v[12], &v[13], &v[14], &v[15]);
        // SetIntArrayRegion takes jint, which JNI does not promise to be the same type as int,
        // hence the element by element copy.
        jint out[16];
        for (int i = 0; i < 16; ++i)
            out[i] = v[i];
        env->SetIntArrayRegion(lines, 0, 16, out);
        return code;
    });
}

// Eight ints in and out; a null or short array answers 1.
IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetRealTimeFourConersEx(JNIEnv* env, jobject,
                                                                                               jintArray corners)
{
    return ExportGuard(kJniArrayRefused, [&] {
        if (!Holds(env, corners, 8))
            return kJniArrayRefused;
        jint v[8] = {};
        // The current Java values are loaded before the call, so an element the engine does not
        // overwrite comes back unchanged and not as 0.
        env->GetIntArrayRegion(corners, 0, 8, v);
        // c holds plain ints for the int pointers of the flat function and v the jints for JNI;
        // values go from v to c and, after the call, back again.
        int c[8];
        for (int i = 0; i < 8; ++i)
            c[i] = v[i];
        const int code = GetRealTimeFourConersEx(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
        for (int i = 0; i < 8; ++i)
            v[i] = c[i];
        // Only elements 0 to 7 are written, whatever code is; a longer array keeps the rest.
        env->SetIntArrayRegion(corners, 0, 8, v);
        return code;
    });
}

IDCARD_API JNIEXPORT void JNICALL Java_quelby_idcard_android_IDCardAPI_SetPixClearEx(JNIEnv*, jobject, jint threshold)
{
    // Nothing is returned, so Java gets no sign of how the threshold was received.
    SetPixClearEx(threshold);
}

IDCARD_API JNIEXPORT void JNICALL Java_quelby_idcard_android_IDCardAPI_SetVideoStreamCropTypeEx(JNIEnv*, jobject,
                                                                                                jint type)
{
    SetVideoStreamCropTypeEx(type);
}

} // extern "C"
