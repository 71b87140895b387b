#include "api/JniText.h"

#include <gtest/gtest.h>

TEST(JniText, Utf16InAndOut)
{
    struct Case
    {
        std::u16string units;
        std::wstring wide;
        std::u16string back; // what the wide text narrows to
    } cases[] = {
        {u"engine", L"engine", u"engine"},
        {u"\u8EAB\u4EFD\u8BC1", L"\u8EAB\u4EFD\u8BC1", u"\u8EAB\u4EFD\u8BC1"},
        {u"a\U0001F600b", L"a\U0001F600b", u"a\U0001F600b"},      // a surrogate pair is one character
        {u"\U00020BB7", L"\U00020BB7", u"\U00020BB7"},            // an ideograph outside the basic plane
        {std::u16string(1, u'\xD83D') + u"x", std::wstring(1, 0xD83D) + L"x",
         std::u16string(1, u'\xD83D') + u"x"},                   // a lone high surrogate stays one unit
        {std::u16string(1, u'\xDE00'), std::wstring(1, 0xDE00), std::u16string(1, u'\xDE00')},
        {std::u16string(1, u'\xD83D'), std::wstring(1, 0xD83D), std::u16string(1, u'\xD83D')}, // pair cut off
    };
    for (const auto& c : cases) {
        std::vector<wchar_t> wide = jnitext::Widen(reinterpret_cast<const uint16_t*>(c.units.data()), c.units.size());
        ASSERT_FALSE(wide.empty());
        EXPECT_EQ(wide.back(), 0);
        EXPECT_EQ(std::wstring(wide.data()), c.wide);
        EXPECT_EQ(jnitext::Narrow(c.wide.c_str()), c.back);
    }
    wchar_t invalid[] = {static_cast<wchar_t>(0x110000), L'z', 0};
    EXPECT_EQ(jnitext::Narrow(invalid), u"\uFFFDz");
    EXPECT_EQ(jnitext::Narrow(nullptr), u"");
}
