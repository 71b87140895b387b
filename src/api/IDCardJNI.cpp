// The JNI methods of quelby.idcard.android.IDCardAPI: each converts its Java arguments and calls the flat function
// of the same name. Strings are read as UTF-16 and widened (surrogate pairs combined); byte arrays are passed with
// their length, so that a loader never reads past the end of the Java array.
#include "api/Export.h"
#include "api/IDCardAPI.h"
#include "api/JniText.h"
#include "controller/Process.h"

#include <jni.h>

#include <vector>

namespace {

// Wide copy of a Java string, or none for a null or empty string.
class JavaText
{
public:
    JavaText(JNIEnv* env, jstring text)
    {
        if (text == nullptr)
            return;
        jsize length = env->GetStringLength(text);
        if (length <= 0)
            return;
        const jchar* units = env->GetStringChars(text, nullptr);
        if (units == nullptr)
            return;
        m_text = jnitext::Widen(reinterpret_cast<const uint16_t*>(units), static_cast<size_t>(length));
        env->ReleaseStringChars(text, units);
    }
    const wchar_t* get() const { return m_text.empty() ? nullptr : m_text.data(); }

private:
    std::vector<wchar_t> m_text;
};

jstring ToJava(JNIEnv* env, const wchar_t* text)
{
    if (text == nullptr)
        return nullptr;
    std::u16string units = jnitext::Narrow(text);
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

// The int elements of a Java array, copied; empty for a null array.
std::vector<int> IntElements(JNIEnv* env, jintArray array)
{
    std::vector<int> values;
    if (array == nullptr)
        return values;
    jsize length = env->GetArrayLength(array);
    values.resize(static_cast<size_t>(length));
    if (length > 0)
        env->GetIntArrayRegion(array, 0, length, reinterpret_cast<jint*>(values.data()));
    return values;
}

} // namespace

extern "C" {

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_InitIDCard(JNIEnv* env, jobject, jstring user,
                                                                                  jint engineType, jstring dir,
                                                                                  jobject, jobject)
{
    JavaText userText(env, user);
    JavaText directory(env, dir);
    return InitIDCard(userText.get(), engineType, directory.get());
}

IDCARD_API JNIEXPORT void JNICALL Java_quelby_idcard_android_IDCardAPI_FreeIDCard(JNIEnv*, jobject)
{
    FreeIDCard();
}

IDCARD_API JNIEXPORT jstring JNICALL Java_quelby_idcard_android_IDCardAPI_GetVersionInfo(JNIEnv* env, jobject)
{
    wchar_t buffer[300] = {};
    GetVersionInfo(buffer, 300);
    buffer[299] = 0;
    return ToJava(env, buffer);
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SetLanguage(JNIEnv*, jobject, jint language)
{
    return SetLanguage(language);
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SetIDCardID(JNIEnv* env, jobject, jint mainId,
                                                                                   jintArray subIds)
{
    std::vector<int> ids = IntElements(env, subIds);
    return SetIDCardID(mainId, ids.empty() ? nullptr : ids.data(), static_cast<int>(ids.size()));
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_AddIDCardID(JNIEnv* env, jobject, jint mainId,
                                                                                   jintArray subIds)
{
    std::vector<int> ids = IntElements(env, subIds);
    return AddIDCardID(mainId, ids.empty() ? nullptr : ids.data(), static_cast<int>(ids.size()));
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_GetSubId(JNIEnv*, jobject)
{
    return GetSubID();
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_LoadImageToMemory(JNIEnv* env, jobject,
                                                                                         jstring path, jint light)
{
    JavaText file(env, path);
    return LoadImageToMemory(file.get(), light);
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_LoadBufferImageEx(JNIEnv* env, jobject,
                                                                                         jbyteArray data, jint width,
                                                                                         jint height, jint format,
                                                                                         jint kind)
{
    if (data == nullptr) {
        try {
            return MainProcess.LoadBufferImageEx(nullptr, width, height, format, kind, 0);
        } catch (...) {
            return -3;
        }
    }
    jsize length = env->GetArrayLength(data);
    jbyte* bytes = env->GetByteArrayElements(data, nullptr);
    if (bytes == nullptr)
        return -3;
    int code;
    try {
        code = MainProcess.LoadBufferImageEx(reinterpret_cast<unsigned char*>(bytes), width, height, format, kind,
                                             length);
    } catch (...) {
        code = -3;
    }
    env->ReleaseByteArrayElements(data, bytes, 0);
    return code;
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SetRotateType(JNIEnv*, jobject, jint type)
{
    return SetRotateType(type);
}

} // extern "C"
