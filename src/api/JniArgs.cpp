/*
 * Moves arguments between Java and the engine's native calls. Strings and int arrays are copied
 * into vectors, while byte array elements are held from construction until the holder is
 * destroyed. Null input gives an empty result and no error, so callers have to test what they get.
 */
#include "api/JniArgs.h"

#include "api/JniText.h"

#include <string>

namespace jniargs {

JavaText::JavaText(JNIEnv* env, jstring text)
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
    // The units are already copied into m_text, so get() does not depend on the Java string after
    // this.
    env->ReleaseStringChars(text, units);
}

JavaBytes::JavaBytes(JNIEnv* env, jbyteArray array) : m_env(env), m_array(array)
{
    if (array == nullptr)
        return;
    m_bytes = env->GetByteArrayElements(array, nullptr);
    if (m_bytes != nullptr)
        m_length = env->GetArrayLength(array);
}

JavaBytes::~JavaBytes()
{
    // Mode 0 copies any changes back to the Java array and frees the buffer.
    if (m_bytes != nullptr)
        m_env->ReleaseByteArrayElements(m_array, m_bytes, 0);
}

jstring ToJava(JNIEnv* env, const wchar_t* text)
{
    if (text == nullptr)
        return nullptr;
    std::u16string units = jnitext::Narrow(text);
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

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

} // namespace jniargs
