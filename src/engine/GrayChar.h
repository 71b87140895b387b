// CGrayChar: one per-model character engine bound to one dictionary file, and the engine classes of the registry,
// which differ only in the class range they give the classifier for a caller's filter.
#pragma once

#include "engine/TemplateSearch.h"
#include "image/ImageTypes.h"

#include <cstdint>
#include <vector>

namespace libIDCardQuelby {

class CGrayChar
{
public:
    // Bound to the full dictionary path; a path of 255 bytes or more is kept empty, so Init fails.
    explicit CGrayChar(const char* path);
    virtual ~CGrayChar() = default;
    CGrayChar(const CGrayChar&) = delete;
    CGrayChar& operator=(const CGrayChar&) = delete;

    // Reads and decodes the dictionary: 0 ready, 1 failed (file missing or unreadable, dictionary invalid).
    virtual int Init();
    // Releases the dictionary image; always 0.
    virtual int Free();
    // Reads one character of an 8-bit grey image: the rectangle's top-left 255 x 255 part of the rows is cut and
    // classified into ten codes and distances. 0 done; 1 not ready or class range 0 (arrays untouched).
    virtual int RecogChar(unsigned char** rows, tagRECT rect, unsigned short* codes, unsigned short* distances,
                          int filter);
    // Class range of the caller's filter; 0 refuses the character.
    virtual int GetRecogRange(int filter) = 0;

    // Appends one character sample record to the file at path: 0 written (or nothing to write for code 2573),
    // 1 the file does not open or the sample cannot be described by the record (size outside 1 .. 255).
    static int SavePnt(const char* path, short code, int height, int width, const unsigned char* pixels, bool grey);

    bool IsReady() const { return m_bReady != 0; }
    // Decoder answer of the last Init (0 or a DictError number; 1 when the file could not be read).
    int LastDecodeError() const { return m_nLastError; }
    const ClassifierContext& Context() const { return m_context; }

protected:
    int32_t m_bReady = 0;
    ClassifierContext m_context;
    char m_szPath[255] = {0};
    std::vector<uint8_t> m_dictionary; // the whole file; empty when not loaded
    int m_nLastError = 0;
};

// Range rules of the engine classes.
#define QUELBY_ENGINE_CLASS(Name, Rule)                                                                                \
    class Name : public CGrayChar                                                                                      \
    {                                                                                                                  \
    public:                                                                                                            \
        using CGrayChar::CGrayChar;                                                                                    \
        int GetRecogRange([[maybe_unused]] int f) override { return Rule; }                                            \
    };

QUELBY_ENGINE_CLASS(CGrayPassport, 65535)
QUELBY_ENGINE_CLASS(CGrayGeneral, f >= 0 ? f : 0)
QUELBY_ENGINE_CLASS(CGrayDP, (f & 0x3) ? f : 0)
QUELBY_ENGINE_CLASS(CGrayLP, (f & 0x7) ? f : 0)
QUELBY_ENGINE_CLASS(CGrayNumChar, (f & 0x3) ? f : 0)
QUELBY_ENGINE_CLASS(CGrayGeneralBC, f >= 0 ? f : 0)
QUELBY_ENGINE_CLASS(CGrayXingkai, (f & 0x3) ? f : 0)
QUELBY_ENGINE_CLASS(CGrayVLProvince, 65535)
QUELBY_ENGINE_CLASS(CGrayVLDigitCapitals, 65535)
QUELBY_ENGINE_CLASS(CGrayBCCompany, (f & 0x3) ? f : 0)
QUELBY_ENGINE_CLASS(CGrayVL, (f & 0x103) ? f : 65535)
QUELBY_ENGINE_CLASS(CGraySID, 65535)
QUELBY_ENGINE_CLASS(CGrayBankNumChar, 65535)
QUELBY_ENGINE_CLASS(CGrayJpnBig, 65535)
QUELBY_ENGINE_CLASS(CGrayABT, 65535)
// Traditional characters beside Latin letters and digits, with the general engine's rule and class bits.
QUELBY_ENGINE_CLASS(CGrayTraditional, f >= 0 ? f : 0)

#undef QUELBY_ENGINE_CLASS

} // namespace libIDCardQuelby
