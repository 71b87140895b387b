// The flat text conversions and the business-card calls, which the library does not offer and which answer -1.
#include "base/Export.h"
#include "api/IDCardAPI.h"

#include "base/CommanfuncIDCard.h"

using idcard::ExportGuard;

extern "C" {

int UTF8CharToWChar(wchar_t* out, const char* in, int len)
{
    return ExportGuard(-1, [&] { return CCommanfuncIDCard::UTF8CharToWChar(out, in, len); });
}

int WCharToUTF8Char(char* out, const wchar_t* in, int len)
{
    return ExportGuard(-1, [&] { return CCommanfuncIDCard::WCharToUTF8Char(out, in, len); });
}

int RecogBusinessCard()
{
    return -1;
}

int RecogBusinessImage()
{
    return -1;
}

int GetBusinessCardResult()
{
    return -1;
}

int GetBusinessCardFieldName()
{
    return -1;
}

int GetBusinessCardPosition()
{
    return -1;
}

int GetBusinessCardResultCount()
{
    return -1;
}

int GetBCardCharCount()
{
    return -1;
}

int GetBCardCharPosition()
{
    return -1;
}

int SetBCardSaveImagePath()
{
    return -1;
}

} // extern "C"
