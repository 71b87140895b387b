/*
 * Widens text one char at a time, without decoding multi-byte characters.
 */
#include "controller/CommanfuncIDCard.h"

std::wstring CCommanfuncIDCard::s2ws(const std::string& text) { return std::wstring(text.begin(), text.end()); }
