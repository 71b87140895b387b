// HK_MAC_TWAIN_CODE_TO_GBK: four letters "A"-"P" standing for hexadecimal digits spell one 16-bit GBK code.
#pragma once

class HK_MAC_TWAIN_CODE_TO_GBK
{
public:
    // The hexadecimal digit character ('0'-'9', 'A'-'F') for "A"-"P"; a space for any other character.
    static wchar_t getMap16(wchar_t letter);
    // Value of exactly four letters "A"-"P", most significant first; -1 for any other text.
    static int transToGbk(const wchar_t* four);
};
