// The JNI methods of quelby.idcard.android.IDCardAPI: each converts its Java arguments and calls the flat function
// of the same name. Strings are read as UTF-16 and widened one unit to one wide character; byte arrays reach the
// loaders with their length, so that a loader never reads past the end of the Java array.
#include "api/Export.h"
#include "api/IDCardAPI.h"
#include "api/JniText.h"
#include "controller/Process.h"

#include <jni.h>

#include <cstdint>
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

// The elements of a Java byte array for the duration of one call, released with mode 0; null data and length 0
// for a null array or when the elements cannot be had.
class JavaBytes
{
public:
    JavaBytes(JNIEnv* env, jbyteArray array) : m_env(env), m_array(array)
    {
        if (array == nullptr)
            return;
        m_bytes = env->GetByteArrayElements(array, nullptr);
        if (m_bytes != nullptr)
            m_length = env->GetArrayLength(array);
    }
    ~JavaBytes()
    {
        if (m_bytes != nullptr)
            m_env->ReleaseByteArrayElements(m_array, m_bytes, 0);
    }
    JavaBytes(const JavaBytes&) = delete;
    JavaBytes& operator=(const JavaBytes&) = delete;

    unsigned char* data() const { return reinterpret_cast<unsigned char*>(m_bytes); }
    int64_t length() const { return m_length; }

private:
    JNIEnv* m_env;
    jbyteArray m_array;
    jbyte* m_bytes = nullptr;
    int64_t m_length = 0;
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

// Runs a loader of the engine; an exception (allocation failure) becomes its failure code.
template <typename F> int Guard(int failure, F&& call)
{
    try {
        return call();
    } catch (...) {
        return failure;
    }
}

} // namespace

extern "C" {

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_InitIDCard(JNIEnv* env, jobject, jstring user,
                                                                                  jint engineType, jstring dir, jobject,
                                                                                  jobject)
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

// A null sub id array is a request without sub ids (count 0), which the engine reads as the first sub-template.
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

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_LoadBufferImageAndroid(JNIEnv* env, jobject,
                                                                                              jbyteArray data,
                                                                                              jint width, jint height,
                                                                                              jint bitCount)
{
    JavaBytes bytes(env, data);
    return Guard(-2,
                 [&] { return MainProcess.LoadBufferImage(bytes.data(), width, height, bitCount, 0, bytes.length()); });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_LoadBufferImageEx(JNIEnv* env, jobject,
                                                                                         jbyteArray data, jint width,
                                                                                         jint height, jint format,
                                                                                         jint kind)
{
    JavaBytes bytes(env, data);
    return Guard(
        -3, [&] { return MainProcess.LoadBufferImageEx(bytes.data(), width, height, format, kind, bytes.length()); });
}

IDCARD_API JNIEXPORT jint JNICALL Java_quelby_idcard_android_IDCardAPI_SetRotateType(JNIEnv*, jobject, jint type)
{
    return SetRotateType(type);
}

} // extern "C"
