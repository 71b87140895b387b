/*
 * Reads letters "A"-"P" as hexadecimal digits, so that "BACD" gives 0x1023.
 */
#include "postprocess/HkMacTwainCodeToGbk.h"

wchar_t HK_MAC_TWAIN_CODE_TO_GBK::getMap16(wchar_t letter)
{
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    if (letter < L'A' || letter > L'P')
        return L' ';
    return kDigits[letter - L'A'];
}

int HK_MAC_TWAIN_CODE_TO_GBK::transToGbk(const wchar_t* four)
{
    if (four == nullptr)
        return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        if (four[i] < L'A' || four[i] > L'P')
            return -1;
        value = value * 16 + (four[i] - L'A');
    }
    // An earlier terminator already gave -1 in the loop, so index 4 is readable.
    return four[4] == 0 ? value : -1;
}
