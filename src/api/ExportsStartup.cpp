// The flat exports of start-up and shutdown, document choice and image input. Each forwards to one operation of
// MainProcess inside the export guard, which turns anything thrown into the export's failure code.
#include "api/IDCardAPI.h"
#include "base/Export.h"

#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <string>

// Starts and stops the shared engine MainProcess, tells it which documents to look for and feeds
// it pictures. The order is InitIDCard, the document requests, a load call, then recognition, with
// FreeIDCard at the end. The flag is a plain global that callers can read; the functions here set
// it, but none of them tests it before forwarding. It has no synchronisation, so a program with
// several threads must order start-up and shutdown against its readers itself.
bool bInitIDCard = false;

using namespace idcard;

extern "C" {

// Start-up releases the previous engine first, as FreeIDCard does, so the flag is cleared with it: a failed restart
// leaves no flag telling that the engine runs.
int InitIDCard(const wchar_t* userText, int engineType, const wchar_t* engineDir)
{
    bInitIDCard = false;
    return ExportGuard(kInitTemplateFailed, [&] {
        int code = MainProcess.InitIDCard(userText, engineType, engineDir);
        // Only kOk raises the flag and loads the first-reading data. Any other code goes out with
        // the flag still false from the top of the function, and the result of the loading is not
        // looked at.
        if (code == kOk) {
            bInitIDCard = true;
            MainProcess.LoadFirstReadingData();
        }
        return code;
    });
}

int InitIDCardANSI(const char* userText, int engineType, const char* engineDir)
{
    return ExportGuard(kInitTemplateFailed, [&] {
        // Null texts become empty strings, so the conversion never gets a null pointer and the
        // engine sees empty text instead of null.
        std::wstring user = userText != nullptr ? CCommanfuncIDCard::s2ws(userText) : std::wstring();
        std::wstring dir = engineDir != nullptr ? CCommanfuncIDCard::s2ws(engineDir) : std::wstring();
        // Goes through the wide export and not straight to MainProcess, so the flag and the
        // first-reading data are handled in one place. The inner guard covers the engine and this
        // one the conversions; a throw there answers 4 before the flag or the engine is touched.
        // The two pointers are valid only until this call returns.
        return InitIDCard(user.c_str(), engineType, dir.c_str());
    });
}

void FreeIDCard()
{
    // Cleared before the release, so the flag is already false while the engine is being taken
    // down, and also if that throws.
    bInitIDCard = false;
    ExportGuard(kOk, [] {
        MainProcess.FreeIDCard();
        return kOk;
    });
}

int GetVersionInfo(wchar_t* buf, int len)
{
    // The guard's code equals the normal answer, 1, so the return value cannot show a failure.
    return ExportGuard(kVersionCopied, [&] { return CProcess::GetVersionInfo(buf, len); });
}

int SetLanguage(int language)
{
    return ExportGuard(kOk, [&] { return MainProcess.SetLanguage(language); });
}

int ReLoadTemplate(const wchar_t* path)
{
    return ExportGuard(kReloadFailed, [&] { return MainProcess.ReLoadTemplate(path); });
}

int SetIDCardID(int mainId, int* subIds, int count)
{
    return ExportGuard(kRequestTemplateUnreadable, [&] { return MainProcess.SetIDCardID(mainId, subIds, count); });
}

int AddIDCardID(int mainId, int* subIds, int count)
{
    return ExportGuard(kRequestTemplateUnreadable, [&] { return MainProcess.AddIDCardID(mainId, subIds, count); });
}

int SetRecogID(int mask, int* subIds, int count)
{
    // After a throw the mask calls answer -1, whereas SetIDCardID, AddIDCardID and
    // SetIDCardRecogID answer 4.
    return ExportGuard(kNotStored, [&] { return MainProcess.SetRecogID(mask, subIds, count); });
}

int AddRecogID(int mask, int* subIds, int count)
{
    return ExportGuard(kNotStored, [&] { return MainProcess.AddRecogID(mask, subIds, count); });
}

int SetIDCardRecogID(int* mainIds, int count)
{
    return ExportGuard(kRequestTemplateUnreadable, [&] { return MainProcess.SetIDCardRecogID(mainIds, count); });
}

void ResetIDCardID()
{
    ExportGuard(kOk, [] {
        MainProcess.ResetIDCardID();
        return kOk;
    });
}

int GetSubID()
{
    return ExportGuard(kClassifyNoSubId, [] { return MainProcess.GetSubID(); });
}

int GetCardInfo(int index, wchar_t* name, wchar_t* regionName, int* mainId, int* regionCode, bool* autoClass,
                int* sizeType)
{
    return ExportGuard(kCardInfoNotFound, [&] {
        int id = 0, region = 0, size = 0;
        bool automatic = false;
        // The export has no length parameters, so it promises the engine 256 characters in each
        // text buffer; a caller with a smaller array would be overrun.
        int code = MainProcess.GetCardInfo(index, name, 256, regionName, 256, id, region, automatic, size);
        // Written whatever the code is: for an entry that is not found the caller gets 0 or false
        // wherever the engine set nothing.
        if (mainId != nullptr)
            *mainId = id;
        if (regionCode != nullptr)
            *regionCode = region;
        if (autoClass != nullptr)
            *autoClass = automatic;
        if (sizeType != nullptr)
            *sizeType = size;
        return code;
    });
}

int LoadImageToMemory(const wchar_t* path, int lightType)
{
    return ExportGuard(kLoadDecodeFailed, [&] { return MainProcess.LoadImageToMemory(path, lightType); });
}

int LoadFileStream(const unsigned char* data, int length, int lightType)
{
    return ExportGuard(kLoadDecodeFailed, [&] { return MainProcess.LoadByteStream(data, length, lightType); });
}

int LoadImagePath(const wchar_t* path, int lightType)
{
    return ExportGuard(kLoadDecodeFailed, [&] { return MainProcess.LoadImagePath(path, lightType); });
}

int LoadImageData(unsigned char* pixels, int width, int height, int bitCount, int lightType, int xResolution,
                  int yResolution, int flag)
{
    return ExportGuard(kLoadDecodeFailed, [&] {
        return MainProcess.LoadImageData(pixels, width, height, bitCount, lightType, xResolution, yResolution, flag);
    });
}

int LoadBufferImage(unsigned char* data, int width, int height, int bitCount, int kind)
{
    // The three buffer loaders answer a throw differently: -2 here, -3 in LoadBufferImageEx and -1
    // in LoadBufferImageMRZIOS.
    return ExportGuard(kFrameNoRegion,
                       [&] { return MainProcess.LoadBufferImage(data, width, height, bitCount, kind); });
}

int LoadBufferImageEx(unsigned char* data, int width, int height, int format, int kind)
{
    return ExportGuard(kFrameRefused, [&] { return MainProcess.LoadBufferImageEx(data, width, height, format, kind); });
}

int LoadBufferImageMRZIOS(unsigned char* data, int width, int height, int bitCount)
{
    return ExportGuard(kFrameRowsUnreadable,
                       [&] { return MainProcess.LoadBufferImageMRZIOS(data, width, height, bitCount); });
}

int ResetImageData()
{
    // kOk is also the guard's code here, as in SetLanguage and SetRotateType, so a throw looks
    // like success.
    return ExportGuard(kOk, [] { return MainProcess.ResetImageData2PassportDevice(); });
}

int GetRequiredImageType(int query)
{
    // A throw answers 0 as well, so 0 does not prove that every picture is present.
    return ExportGuard(kNoLightMissing, [&] { return MainProcess.GetRequiredImageType(query); });
}

int SetRotateType(int rotateType)
{
    return ExportGuard(kOk, [&] { return MainProcess.SetRotateType(rotateType); });
}

} // extern "C"
