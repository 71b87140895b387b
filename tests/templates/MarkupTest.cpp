// The XML reader: cursor movement (forward-only search, enter and leave with the remembered child), text and
// attributes as UTF-16 wide text, encodings converted before parsing, and files it must refuse.
#include "templates/Markup.h"
#include "TemplateTestSupport.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

using templatetest::WriteFile;

namespace {

const char* const kCursorDoc = R"(<R>
  <A id="1"><X v="a1"/><Y v="y"/><X v="a2"/></A>
  <!-- comments and text between elements are not elements -->
  <B id="2">text-b</B>
  <A id="3"/>
</R>)";

enum class Op {
    Find,
    Into,
    Out,
    Reset,
    ResetChild,
};

struct CursorStep
{
    Op op;
    const wchar_t* name;      // element to find
    bool result;              // answer of the operation
    const wchar_t* attribute; // attribute of the current element checked afterwards (null: not checked)
    const wchar_t* value;
};

} // namespace

TEST(Markup, CursorMovesForwardOnlyAndRemembersTheChildItLeft)
{
    const CursorStep steps[] = {
        {Op::Find, L"A", false, nullptr, nullptr}, // only the root stands at the document level
        {Op::Find, L"R", true, nullptr, nullptr},
        {Op::Into, nullptr, true, nullptr, nullptr},
        {Op::Find, L"B", true, L"id", L"2"},
        {Op::Find, L"A", true, L"id", L"3"},  // the first A stands before B: not seen
        {Op::Find, L"B", false, L"id", L"3"}, // not found: the position stays
        {Op::Reset, nullptr, true, nullptr, nullptr},
        {Op::Find, L"R", true, nullptr, nullptr},
        {Op::Into, nullptr, true, nullptr, nullptr},
        {Op::Find, L"A", true, L"id", L"1"},
        {Op::Into, nullptr, true, nullptr, nullptr},
        {Op::Find, L"X", true, L"v", L"a1"},
        {Op::Find, L"X", true, L"v", L"a2"},
        {Op::Find, L"Y", false, L"v", L"a2"},
        {Op::Out, nullptr, true, L"id", L"1"},
        {Op::Into, nullptr, true, L"v", L"a2"}, // back on the child it left
        {Op::Find, L"X", false, L"v", L"a2"},
        {Op::Out, nullptr, true, L"id", L"1"},
        {Op::ResetChild, nullptr, true, nullptr, nullptr},
        {Op::Into, nullptr, true, L"v", nullptr}, // before the first child: no current element
        {Op::Find, L"Y", true, L"v", L"y"},
        {Op::Out, nullptr, true, L"id", L"1"},
        {Op::Find, L"a", false, L"id", L"1"}, // names match exactly
        {Op::Find, L"B", true, L"id", L"2"},
        {Op::Out, nullptr, true, nullptr, nullptr},
        {Op::Out, nullptr, false, nullptr, nullptr}, // the document level has no parent
    };
    CMarkup xml;
    templatetest::Load(xml, kCursorDoc);
    int n = 0;
    for (const CursorStep& step : steps) {
        SCOPED_TRACE(n++);
        bool result = true;
        switch (step.op) {
        case Op::Find:
            result = xml.FindElem(step.name);
            break;
        case Op::Into:
            result = xml.IntoElem();
            break;
        case Op::Out:
            result = xml.OutOfElem();
            break;
        case Op::Reset:
            xml.ResetPos();
            break;
        case Op::ResetChild:
            xml.ResetChildPos();
            break;
        }
        EXPECT_EQ(result, step.result);
        if (step.attribute) {
            EXPECT_EQ(xml.GetAttrib(step.attribute), CStdStringW(step.value ? step.value : L""));
        }
    }
}

TEST(Markup, TextAttributesAndEntities)
{
    {
        // What may stand unescaped: "<" and "&" in comments, CDATA and processing instructions, ">" anywhere.
        CMarkup xml;
        templatetest::Load(xml, "<?xml version=\"1.0\"?><!DOCTYPE R [<!ENTITY e \"x\">]><!-- a < b & c --><R "
                                "a=\"&#x4E2D;&#20013;&apos;>\"><?pi 1 < 2 & 3?><![CDATA[<&>]]></R>");
        ASSERT_TRUE(xml.FindElem(L"R"));
        EXPECT_EQ(xml.GetAttrib(L"a"), (std::wstring{0x4E2D, 0x4E2D, L'\'', L'>'}));
        EXPECT_EQ(xml.GetData(), L"<&>");
    }
    CMarkup xml;
    templatetest::Load(xml, "<R a=\"x &lt; 3 &amp;&amp; y\" b=\"\"><L>4</L><T>\xE4\xB8\xAD\xF0\x9F\x98\x80</T></R>");
    ASSERT_TRUE(xml.FindElem(L"R"));
    EXPECT_EQ(xml.GetAttrib(L"a"), L"x < 3 && y");
    EXPECT_EQ(xml.GetAttrib(L"b"), L"");
    EXPECT_EQ(xml.GetAttrib(L"missing"), L"");
    EXPECT_EQ(xml.GetTagName(), L"R");
    ASSERT_TRUE(xml.IntoElem());
    ASSERT_TRUE(xml.FindElem(L"L"));
    EXPECT_EQ(xml.GetData(), L"4");
    ASSERT_TRUE(xml.FindElem(L"T"));
    // One UTF-16 unit per wide character: the emoji above U+FFFF is a surrogate pair.
    CStdStringW text = xml.GetData();
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0], static_cast<wchar_t>(0x4E2D));
    EXPECT_EQ(text[1], static_cast<wchar_t>(0xD83D));
    EXPECT_EQ(text[2], static_cast<wchar_t>(0xDE00));
}

namespace {

// The bytes of UTF-8 text in another encoding, by iconv.
std::string Encode(const std::string& utf8, const char* encoding)
{
    iconv_t cd = iconv_open(encoding, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encoding;
    std::string out(utf8.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &dst, &dstLeft), static_cast<size_t>(-1));
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

const std::string kChinese = "\xE5\xB1\x85\xE6\xB0\x91\xE8\xBA\xAB\xE4\xBB\xBD\xE8\xAF\x81"; // 居民身份证
const std::wstring kChineseWide = {0x5C45, 0x6C11, 0x8EAB, 0x4EFD, 0x8BC1};

std::string Doc(const char* encoding)
{
    std::string decl = encoding ? std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>"
                                : std::string("<?xml version=\"1.0\"?>");
    return decl + "<IDCARD><CardInfo chnName=\"" + kChinese + "\" mainId=\"2\"/></IDCARD>";
}

} // namespace

TEST(Markup, FilesInOtherEncodingsAreConvertedBeforeParsing)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"utf8.xml", Doc(nullptr)},
        {"utf8-bom.xml", "\xEF\xBB\xBF" + Doc("UTF-8")},
        {"gbk.xml", Encode(Doc("GBK"), "GBK")},
        {"gb2312.xml", Encode(Doc("gb2312"), "GB2312")},
        {"utf16le-bom.xml", "\xFF\xFE" + Encode(Doc("UTF-16"), "UTF-16LE")},
        {"utf16be-bom.xml", "\xFE\xFF" + Encode(Doc("UTF-16"), "UTF-16BE")},
        {"utf16le.xml", Encode(Doc("UTF-16"), "UTF-16LE")},
        {"utf32le-bom.xml", std::string("\xFF\xFE\0\0", 4) + Encode(Doc("UTF-32"), "UTF-32LE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = WriteFile(c.name, c.bytes);
        CMarkup xml;
        ASSERT_TRUE(xml.Load(templatetest::Wide(path).c_str()));
        ASSERT_TRUE(xml.FindElem(L"IDCARD"));
        ASSERT_TRUE(xml.IntoElem());
        ASSERT_TRUE(xml.FindElem(L"CardInfo"));
        EXPECT_EQ(xml.GetAttrib(L"chnName"), kChineseWide);
        EXPECT_EQ(xml.GetAttrib(L"mainId"), L"2");
    }
}

TEST(Markup, RefusesWhatItCannotRead)
{
    std::string gbk = Encode(Doc("GBK"), "GBK");
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"unknown-encoding.xml", "<?xml version=\"1.0\" encoding=\"X-NO-SUCH-CODE\"?><IDCARD/>"},
        {"truncated-gbk.xml", gbk.substr(0, gbk.find("\"", gbk.find("chnName")) + 2)},
        {"bad-gbk-bytes.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?><IDCARD a=\"\x81\x20\"/>"},
        {"unclosed.xml", "<IDCARD><CardInfo></IDCARD>"},
        {"two-roots.xml", "<IDCARD/><IDCARD/>"},
        {"empty.xml", ""},
        {"text-only.xml", "just text"},
        {"odd-utf16.xml", "\xFF\xFE<\0I\0D\0"},
        // A regular expression written without escapes is no XML: the kit would read another text.
        {"lt-in-attribute.xml", "<IDCARD a=\"[0-9]<3\"/>"},
        {"bare-amp-in-attribute.xml", "<IDCARD a=\"A & B\"/>"},
        {"bare-amp-in-text.xml", "<IDCARD><T>A & B</T></IDCARD>"},
        {"unfinished-reference.xml", "<IDCARD a=\"&#x;\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMarkup xml;
        EXPECT_FALSE(xml.Load(templatetest::Wide(WriteFile(c.name, c.bytes)).c_str()));
        EXPECT_FALSE(xml.FindElem(L"IDCARD"));
        EXPECT_FALSE(xml.IntoElem());
        EXPECT_EQ(xml.GetAttrib(L"a"), L"");
    }
    CMarkup xml;
    EXPECT_FALSE(xml.Load(nullptr));
    EXPECT_FALSE(xml.Load(templatetest::Wide(templatetest::ScratchFolder() + "missing.xml").c_str()));
    // A path whose UTF-8 form does not fit the 1024-byte buffer is refused, not cut to another file's name.
    std::string longName = templatetest::ScratchFolder() + std::string(1100, 'a');
    EXPECT_FALSE(xml.Load(templatetest::Wide(longName).c_str()));
}
