// The flat text conversions and the business-card calls, which the library does not offer and which answer -1.
#include "api/IDCardAPI.h"
#include "base/Export.h"

#include "base/CommanfuncIDCard.h"

using namespace idcard;

extern "C" {

// Converts text between UTF-8 and wide characters through static helpers, without the engine, so
// no start-up is needed. The two directions report success differently: 0 here, but the number of
// bytes written in WCharToUTF8Char, so one shared test for 0 does not work.
int UTF8CharToWChar(wchar_t* out, const char* in, int len)
{
    return ExportGuard(kTextConversionFailed, [&] { return CCommanfuncIDCard::UTF8CharToWChar(out, in, len); });
}

int WCharToUTF8Char(char* out, const wchar_t* in, int len)
{
    return ExportGuard(kTextConversionFailed, [&] { return CCommanfuncIDCard::WCharToUTF8Char(out, in, len); });
}

// This and the business-card calls after it return a constant, so they need no guard and leave the
// engine's results alone.
int RecogBusinessCard()
{
    return kBusinessCardUnsupported;
}

int RecogBusinessImage()
{
    return kBusinessCardUnsupported;
}

int GetBusinessCardResult()
{
    return kBusinessCardUnsupported;
}

int GetBusinessCardFieldName()
{
    return kBusinessCardUnsupported;
}

int GetBusinessCardPosition()
{
    return kBusinessCardUnsupported;
}

int GetBusinessCardResultCount()
{
    return kBusinessCardUnsupported;
}

int GetBCardCharCount()
{
    return kBusinessCardUnsupported;
}

int GetBCardCharPosition()
{
    return kBusinessCardUnsupported;
}

int SetBCardSaveImagePath()
{
    return kBusinessCardUnsupported;
}

} // extern "C"
