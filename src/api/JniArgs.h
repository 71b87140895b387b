// The Java arguments of the JNI methods of quelby.idcard.android.IDCardAPI, as the flat functions take them:
// strings as wide text (UTF-16 units widened one to one), byte arrays with their length, so that a loader never
// reads past the end of the Java array, and int arrays copied.
#pragma once

#include <jni.h>

#include <cstdint>
#include <vector>

namespace jniargs {

// Wide copy of a Java string, or none for a null or empty string.
class JavaText
{
public:
    JavaText(JNIEnv* env, jstring text);
    const wchar_t* get() const { return m_text.empty() ? nullptr : m_text.data(); }

private:
    std::vector<wchar_t> m_text;
};

// The elements of a Java byte array for the duration of one call, released with mode 0; null data and length 0
// for a null array or when the elements cannot be had.
class JavaBytes
{
public:
    JavaBytes(JNIEnv* env, jbyteArray array);
    ~JavaBytes();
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

// A Java string of zero-terminated wide text; null for null text.
jstring ToJava(JNIEnv* env, const wchar_t* text);

// The int elements of a Java array, copied; empty for a null array.
std::vector<int> IntElements(JNIEnv* env, jintArray array);

} // namespace jniargs
