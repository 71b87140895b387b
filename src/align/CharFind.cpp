#include "align/CharFind.h"

// A partial match that breaks restarts after the breaking character, which is not tried as a new first character;
// positions below 0 never match and are not read.
int CCharFind::FindChars(const wchar_t* text, int textLen, const wchar_t* pat, int patLen, int start) const
{
    if (text == nullptr || pat == nullptr || patLen <= 0)
        return -1;
    int found = -1, m = 0;
    for (int i = start; i < textLen; ++i) {
        if (i >= 0 && text[i] == pat[m]) {
            if (found == -1)
                found = i;
            ++m;
        } else if (found == -1) {
            continue;
        }
        int span = i - found + 1;
        if (span == m) {
            if (m == patLen)
                return found;
        } else {
            found = -1;
            m = 0;
        }
    }
    return -1;
}

int CCharFind::ReverseFindChar(const wchar_t* text, wchar_t ch, int from) const
{
    if (text == nullptr)
        return -1;
    for (int p = from; p >= 0; --p)
        if (text[p] == ch)
            return p;
    return -1;
}
