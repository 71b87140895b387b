/*
 * Turns the bytes of an XML document into UTF-8, checks and parses them, and walks the resulting
 * tree with a cursor of three node handles. Load reads a file into memory and passes it to SetDoc,
 * which calls MarkupToUtf8 and then Parse; a failure on the way leaves an empty document with the
 * cursor at its start. Names and values cross between wide text and the tree's UTF-8 through
 * MarkupNarrow and MarkupWide. The handles point into m_doc, so ResetPos has to follow whenever
 * the document is reset or loaded.
 */
#include "templates/Markup.h"

#include "base/CommanfuncIDCard.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool StartsWith(const unsigned char* p, size_t size, std::initializer_list<unsigned char> prefix)
{
    // The size test comes first, so a null p with size 0 is not read.
    if (size < prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), p);
}

// Converts the bytes from the named encoding to UTF-8; false when iconv does not know the encoding or the bytes
// are not valid in it (an incomplete sequence at the end included).
bool IconvToUtf8(const char* from, const char* bytes, size_t size, std::string& out)
{
    // iconv moves in and inLeft forward itself, so each pass resumes where the last one stopped.
    // When the conversion fails, out may hold the part converted before the fault.
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out.clear();
    std::vector<char> chunk(16384);
    char* in = const_cast<char*>(bytes);
    size_t inLeft = size;
    bool ok = true;
    while (inLeft > 0) {
        char* dst = chunk.data();
        size_t dstLeft = chunk.size();
        size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(chunk.data(), chunk.size() - dstLeft);
        // E2BIG means just that the chunk is full: its contents have been appended and the next
        // pass refills it. Other errors end the conversion.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    if (ok) {
        char* dst = chunk.data();
        size_t dstLeft = chunk.size();
        // A call without input makes iconv write out whatever it still holds back for a stateful
        // encoding.
        if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1))
            ok = false;
        out.append(chunk.data(), chunk.size() - dstLeft);
    }
    iconv_close(cd);
    return ok;
}

// The value of encoding="..." in an XML declaration at the start of ASCII-compatible bytes; empty when there is
// no declaration or it names no encoding.
std::string DeclaredEncoding(const char* bytes, size_t size)
{
    size_t i = 0;
    while (i < size && std::isspace(static_cast<unsigned char>(bytes[i])))
        ++i;
    // i is at most size, so the subtraction cannot wrap, and short or null input leaves here
    // before strncmp reads it.
    if (size - i < 5 || std::strncmp(bytes + i, "<?xml", 5) != 0)
        return std::string();
    size_t end = i;
    while (end + 1 < size && !(bytes[end] == '?' && bytes[end + 1] == '>'))
        ++end;
    std::string decl(bytes + i, end - i);
    size_t at = decl.find("encoding");
    if (at == std::string::npos)
        return std::string();
    // Steps over the eight letters of "encoding". In <?xml version="1.0" encoding="GBK"?> the word
    // is found at 20, "=" stands at 28 and the quote at 29; the name runs from 30 up to the
    // closing quote at 33, giving GBK.
    at += 8;
    while (at < decl.size() && (decl[at] == ' ' || decl[at] == '\t' || decl[at] == '\r' || decl[at] == '\n'))
        ++at;
    if (at >= decl.size() || decl[at] != '=')
        return std::string();
    ++at;
    while (at < decl.size() && (decl[at] == ' ' || decl[at] == '\t' || decl[at] == '\r' || decl[at] == '\n'))
        ++at;
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\''))
        return std::string();
    char quote = decl[at++];
    size_t close = decl.find(quote, at);
    if (close == std::string::npos)
        return std::string();
    return decl.substr(at, close - at);
}

bool IsUtf8Name(std::string name)
{
    // Encoding names are compared without regard to case. An empty name counts as UTF-8, the XML
    // default, and ASCII bytes are already valid UTF-8.
    for (auto& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name.empty() || name == "UTF-8" || name == "UTF8" || name == "US-ASCII" || name == "ASCII";
}

// Length of an entity or character reference "&name;", "&#digits;" or "&#xhex;" at p, or 0 when p starts none.
size_t ReferenceLength(const std::string& text, size_t p)
{
    // The length includes "&" and ";". For "&#x41;" the digits start at p + 3 and ";" stands at p
    // + 5, so the result is 6; "&#;" has no digit and gives 0. A name is checked for its form, not
    // for being a declared entity.
    size_t i = p + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        const bool hex = i < text.size() && text[i] == 'x';
        if (hex)
            ++i;
        const size_t digits = i;
        while (i < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[i])) != 0
                                       : std::isdigit(static_cast<unsigned char>(text[i])) != 0))
            ++i;
        return i > digits && i < text.size() && text[i] == ';' ? i + 1 - p : 0;
    }
    const size_t name = i;
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters, which lets names outside ASCII
    // pass.
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '-' ||
                               text[i] == '.' || text[i] == ':' || static_cast<unsigned char>(text[i]) >= 0x80))
        ++i;
    return i > name && i < text.size() && text[i] == ';' ? i + 1 - p : 0;
}

// The two faults of well-formedness the parser lets through: a "<" inside an attribute value and an "&" that
// starts no reference (in text or in an attribute value). Comments, CDATA sections, processing instructions and
// the document type declaration are skipped.
bool ReferencesAndQuotesWellFormed(const std::string& text)
{
    size_t i = 0;
    const size_t n = text.size();
    auto skipPast = [&](const char* end) {
        // A construct without its end mark moves i to n: the scan stops without objection and the
        // parser is left to judge it.
        size_t at = text.find(end, i);
        i = at == std::string::npos ? n : at + std::strlen(end);
    };
    while (i < n) {
        const char c = text[i];
        // Comments and CDATA are tested before the general "<!" because they begin with the same
        // two characters and may contain ">" or "&" freely.
        if (c == '&') {
            const size_t length = ReferenceLength(text, i);
            if (length == 0)
                return false;
            i += length;
        } else if (c != '<') {
            ++i;
        } else if (text.compare(i, 4, "<!--") == 0) {
            skipPast("-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            skipPast("]]>");
        } else if (text.compare(i, 2, "<?") == 0) {
            skipPast("?>");
        } else if (text.compare(i, 2, "<!") == 0) {
            // Document type declaration, with an internal subset in brackets.
            int depth = 0;
            // A ">" inside the brackets does not end the declaration. In <!DOCTYPE a [<!ENTITY b
            // "c">]> the first ">" is met at depth 1 and passed, the last one at depth 0 ends the
            // loop.
            for (++i; i < n; ++i) {
                if (text[i] == '[')
                    ++depth;
                else if (text[i] == ']')
                    --depth;
                else if (text[i] == '>' && depth <= 0)
                    break;
            }
            ++i;
        } else {
            // A tag: quoted attribute values up to its ">".
            for (++i; i < n && text[i] != '>'; ++i) {
                if (text[i] != '"' && text[i] != '\'')
                    continue;
                const char quote = text[i];
                // Reading the whole value here keeps a ">" between quotes from ending the tag.
                for (++i; i < n && text[i] != quote; ++i) {
                    if (text[i] == '<')
                        return false;
                    if (text[i] == '&') {
                        const size_t length = ReferenceLength(text, i);
                        if (length == 0)
                            return false;
                        // One less than the length, since the loop's own ++i adds the last step:
                        // for "&amp;" i moves by 4 to the ";" and then past it.
                        i += length - 1;
                    }
                }
            }
            ++i;
        }
    }
    return true;
}

} // namespace

bool MarkupToUtf8(const char* bytes, size_t size, std::string& utf8)
{
    if (bytes == nullptr)
        size = 0;
    // Compared as unsigned bytes, because a plain char may be signed and 0xEF would then never
    // match.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    // This mark settles the encoding before any declaration is looked at.
    if (StartsWith(p, size, {0xEF, 0xBB, 0xBF})) {
        utf8.assign(bytes + 3, size - 3);
        return true;
    }
    // Marks and undeclared "<?" patterns; UTF-32 before UTF-16, whose marks they begin with.
    struct Pattern
    {
        std::initializer_list<unsigned char> bytes;
        const char* encoding;
        size_t skip;
    };
    // skip removes a byte-order mark, which would otherwise be converted into a character ahead of
    // the markup. The "<?" patterns skip nothing, since those bytes are part of the text.
    const Pattern patterns[] = {
        {{0xFF, 0xFE, 0x00, 0x00}, "UTF-32LE", 4},
        {{0x00, 0x00, 0xFE, 0xFF}, "UTF-32BE", 4},
        {{0xFF, 0xFE}, "UTF-16LE", 2},
        {{0xFE, 0xFF}, "UTF-16BE", 2},
        {{0x3C, 0, 0, 0, 0x3F, 0, 0, 0}, "UTF-32LE", 0},
        {{0, 0, 0, 0x3C, 0, 0, 0, 0x3F}, "UTF-32BE", 0},
        {{0x3C, 0x00, 0x3F, 0x00}, "UTF-16LE", 0},
        {{0x00, 0x3C, 0x00, 0x3F}, "UTF-16BE", 0},
    };
    for (const Pattern& pattern : patterns)
        if (StartsWith(p, size, pattern.bytes))
            return IconvToUtf8(pattern.encoding, bytes + pattern.skip, size - pattern.skip, utf8);
    std::string declared = DeclaredEncoding(bytes, size);
    if (IsUtf8Name(declared)) {
        // A null pointer must not reach assign, so empty text is built from "" with size 0.
        utf8.assign(bytes ? bytes : "", size);
        return true;
    }
    return IconvToUtf8(declared.c_str(), bytes, size, utf8);
}

CStdStringW MarkupWide(const char* utf8)
{
    // A null pointer becomes empty text, since a std::string must not be built from null.
    return CStdStringW(CCommanfuncIDCard::s2ws(utf8 ? std::string(utf8) : std::string()));
}

std::string MarkupNarrow(const wchar_t* wide)
{
    return CCommanfuncIDCard::ws2s(wide ? std::wstring(wide) : std::wstring());
}

bool CMarkup::Load(const wchar_t* path)
{
    // The old document is dropped before the path is even tested, so a failed Load does not leave
    // the previous content readable. The budget is not touched: a spent one stays spent until
    // SetBudget is called.
    m_doc.reset();
    m_bLoaded = false;
    ResetPos();
    if (path == nullptr)
        return false;
    // A path whose UTF-8 form does not fit the opener's buffer is refused rather than cut, so that no other file
    // is opened in its place.
    FILE* file = CCommanfuncIDCard::Lfopen(path, L"rb");
    if (file == nullptr)
        return false;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    // fread returns 0 at the end of the file and on an error alike. The error flag tells them
    // apart and has to be read before the file is closed.
    bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError)
        return false;
    return SetDoc(bytes);
}

bool CMarkup::SetDoc(const char* bytes, size_t size)
{
    m_doc.reset();
    m_bLoaded = false;
    ResetPos();
    std::string utf8;
    if (!MarkupToUtf8(bytes, size, utf8))
        return false;
    return Parse(utf8);
}

bool CMarkup::Parse(std::string& utf8)
{
    if (!ReferencesAndQuotesWellFormed(utf8)) {
        ResetPos();
        return false;
    }
    // load_buffer parses a copy of its own, so the caller's string may go away afterwards. The
    // encoding is stated because the text is UTF-8 by now, while its declaration may still name
    // the former one.
    pugi::xml_parse_result result =
        m_doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    // Well-formed means exactly one root element (the parser itself also takes fragments).
    int roots = 0;
    // The declaration is kept as a node of another type and is not counted. "<a/><b/>" gives two
    // roots and is refused.
    for (pugi::xml_node node = m_doc.first_child(); node; node = node.next_sibling())
        roots += node.type() == pugi::node_element ? 1 : 0;
    m_bLoaded = static_cast<bool>(result) && roots == 1;
    if (!m_bLoaded)
        m_doc.reset();
    ResetPos();
    return m_bLoaded;
}

void CMarkup::ResetPos()
{
    // The document node itself is the parent, so the first search at this level meets the root
    // element.
    m_parent = m_doc;
    m_pos = pugi::xml_node();
    m_child = pugi::xml_node();
}

bool CMarkup::FindElem(const wchar_t* name)
{
    // A spent budget looks like a missing element, which is how loops over records come to their
    // end.
    if (name == nullptr || !m_parent || m_bSpent)
        return false;
    std::string wanted = MarkupNarrow(name);
    pugi::xml_node node = m_pos ? m_pos.next_sibling() : m_parent.first_child();
    for (; node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element && wanted == node.name()) {
            m_pos = node;
            // The remembered child belonged to the element just left; kept, it would send the next
            // IntoElem into the wrong subtree.
            m_child = pugi::xml_node();
            return true;
        }
    }
    return false;
}

bool CMarkup::FindElem()
{
    if (!m_parent)
        return false;
    pugi::xml_node node = m_pos ? m_pos.next_sibling() : m_parent.first_child();
    for (; node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element) {
            m_pos = node;
            m_child = pugi::xml_node();
            return true;
        }
    }
    return false;
}

bool CMarkup::IntoElem()
{
    if (!m_pos)
        return false;
    // The remembered child becomes current. If b was current among a, b and c when the cursor went
    // out, going in again stands on b and the next search begins at c.
    m_parent = m_pos;
    m_pos = m_child;
    m_child = pugi::xml_node();
    return true;
}

bool CMarkup::OutOfElem()
{
    if (!m_parent || m_parent == m_doc)
        return false;
    // The order matters: each line saves a handle that the next one overwrites. The test above
    // stops at the document level, which has no parent to return to.
    m_child = m_pos;
    m_pos = m_parent;
    m_parent = m_parent.parent();
    return true;
}

CStdStringW CMarkup::GetTagName() const
{
    return m_pos ? MarkupWide(m_pos.name()) : CStdStringW();
}

CStdStringW CMarkup::GetAttrib(const wchar_t* name) const
{
    // An absent attribute and one with an empty value give the same result.
    if (!m_pos || name == nullptr)
        return CStdStringW();
    pugi::xml_attribute attribute = m_pos.attribute(MarkupNarrow(name).c_str());
    return attribute ? MarkupWide(attribute.value()) : CStdStringW();
}

CStdStringW CMarkup::GetData() const
{
    // Takes the element's first text or CDATA child, not the joined text: <a>x<b/>y</a> gives "x".
    return m_pos ? MarkupWide(m_pos.text().get()) : CStdStringW();
}
