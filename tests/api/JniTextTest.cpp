#include "api/JniText.h"
#include "base/CommanfuncIDCard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring Units(std::initializer_list<unsigned> units)
{
    std::wstring text;
    for (unsigned u : units)
        text.push_back(static_cast<wchar_t>(u));
    return text;
}

} // namespace

TEST(JniText, Utf16InAndOut)
{
    struct Case
    {
        std::u16string units;
        std::wstring wide; // one wide character per UTF-16 unit
        std::string utf8;  // what the engine opens a path as
    } cases[] = {
        {u"engine", L"engine", "engine"},
        {u"\u8EAB\u4EFD\u8BC1", L"\u8EAB\u4EFD\u8BC1", "\xE8\xBA\xAB\xE4\xBB\xBD\xE8\xAF\x81"},
        {u"a\U0001F600b", Units({'a', 0xD83D, 0xDE00, 'b'}),
         "a\xF0\x9F\x98\x80"
         "b"},
        {u"\U00020BB7", Units({0xD842, 0xDFB7}), "\xF0\xA0\xAE\xB7"},
        {std::u16string(1, u'\xD83D') + u"x", Units({0xD83D, 'x'}), "?x"}, // a lone surrogate is no character
    };
    for (const auto& c : cases) {
        std::vector<wchar_t> wide = jnitext::Widen(reinterpret_cast<const uint16_t*>(c.units.data()), c.units.size());
        ASSERT_FALSE(wide.empty());
        EXPECT_EQ(wide.back(), 0);
        EXPECT_EQ(std::wstring(wide.data()), c.wide);
        EXPECT_EQ(CCommanfuncIDCard::ws2s(wide.data()), c.utf8);
        // Back out, the units are the ones that came in.
        EXPECT_EQ(jnitext::Narrow(wide.data()), c.units);
    }
    // Wide text holding a whole character above U+FFFF still leaves as its pair; no Unicode scalar as U+FFFD.
    EXPECT_EQ(jnitext::Narrow(L"\U0001F600"), u"\U0001F600");
    wchar_t invalid[] = {static_cast<wchar_t>(0x110000), L'z', 0};
    EXPECT_EQ(jnitext::Narrow(invalid), u"\uFFFDz");
    EXPECT_EQ(jnitext::Narrow(nullptr), u"");
}
