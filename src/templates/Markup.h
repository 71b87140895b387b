// CMarkup: the XML reader of the template and classifier files, over pugixml, with a cursor that moves the way the
// readers expect:
// - the cursor stands at one level (the children of a parent element) on a current element, or before the first
//   element of that level;
// - FindElem looks only among the siblings that follow the current element (from the first sibling when there is
//   none yet) and moves there when it finds one; otherwise nothing moves;
// - IntoElem makes the current element the parent; the cursor then stands before its first child, or on the child
//   that was current when the element was last left (so a search continues after that child);
// - OutOfElem makes the parent current again at its own level, remembering the child it stood on.
// Text comes out as wide strings of UTF-16 units. Files in another declared encoding, or with a UTF-16 or UTF-32
// byte-order mark, are converted to UTF-8 with iconv before parsing.
#pragma once

#include "base/StdStr.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

class CMarkup
{
public:
    CMarkup() = default;
    CMarkup(const CMarkup&) = delete;
    CMarkup& operator=(const CMarkup&) = delete;

    // Loads and parses a file given by its wide path; false when the path does not fit 1024 UTF-8 bytes, the file is
    // missing, its encoding is unknown or the text is not well-formed XML. The cursor stands before the root.
    bool Load(const wchar_t* path);
    // The same from bytes in memory.
    bool SetDoc(const char* bytes, size_t size);
    bool SetDoc(const std::string& bytes) { return SetDoc(bytes.data(), bytes.size()); }
    bool IsWellFormed() const { return m_bLoaded; }

    // Back to the document start (before the root element).
    void ResetPos();
    // Forgets the remembered child of the current element, so that IntoElem starts before its first child.
    void ResetChildPos() { m_child = pugi::xml_node(); }

    bool FindElem(const wchar_t* name);
    // The same for the next element of any name.
    bool FindElem();
    bool IntoElem();
    bool OutOfElem();

    // Memory budget of one reading, in bytes of the records made from the document (copies included; the template
    // readers charge each record they make by its RecordWeight). Unlimited until set. Once a charge passes it, FindElem
    // finds nothing more, so every reader stops where it stands, and BudgetSpent tells the caller the file was refused,
    // not merely short.
    void SetBudget(uint64_t bytes)
    {
        m_nBudget = bytes;
        m_bSpent = false;
    }
    // Takes bytes from the budget; false, with the budget spent, when there are not that many left.
    bool Charge(uint64_t bytes)
    {
        if (m_bSpent || bytes > m_nBudget) {
            m_bSpent = true;
            return false;
        }
        m_nBudget -= bytes;
        return true;
    }
    bool BudgetSpent() const { return m_bSpent; }

    // Tag name, attribute (empty when absent or when no element is current) and text of the current element.
    CStdStringW GetTagName() const;
    CStdStringW GetAttrib(const wchar_t* name) const;
    CStdStringW GetData() const;

private:
    bool Parse(std::string& utf8);

    pugi::xml_document m_doc;
    pugi::xml_node m_parent; // the level: children of this node
    pugi::xml_node m_pos;    // current element at the level, null before the first
    pugi::xml_node m_child;  // child of m_pos the cursor stood on when m_pos was last left
    bool m_bLoaded = false;
    uint64_t m_nBudget = UINT64_MAX;
    bool m_bSpent = false;
};

// The conversions between the reader's UTF-8 and the library's wide text.
CStdStringW MarkupWide(const char* utf8);
std::string MarkupNarrow(const wchar_t* wide);

// Converts bytes of an XML document to UTF-8: a UTF-8 byte-order mark is dropped; a UTF-16 or UTF-32 mark, or the
// byte pattern of an undeclared UTF-16 or UTF-32 "<?", selects that encoding; otherwise the encoding named in the
// XML declaration is used (none, UTF-8 or ASCII: the bytes stay as they are). False for an encoding iconv does not
// know or bytes that are not valid in it.
bool MarkupToUtf8(const char* bytes, size_t size, std::string& utf8);
