// The flat exports of several documents in one photo, the multi-result getters and the address split. Each
// forwards to one operation of MainProcess inside the export guard.
#include "api/IDCardAPI.h"
#include "base/Export.h"

#include "controller/Process.h"

using namespace idcard;

extern "C" {

int RecogIDCardID()
{
    return ExportGuard(kMultiNoImage, [] { return MainProcess.RecogIDCardID(); });
}

int GetIDCardRecogResult(int mainId, int index, wchar_t* buf, int* len)
{
    return ExportGuard(kMultiTextShort, [&] {
        return len == nullptr ? kMultiTextShort : MainProcess.GetIDCardRecogResult(mainId, index, buf, *len);
    });
}

int GetIDCardRecogFieldName(int mainId, int index, wchar_t* buf, int* len)
{
    return ExportGuard(kMultiTextShort, [&] {
        return len == nullptr ? kMultiTextShort : MainProcess.GetIDCardRecogFieldName(mainId, index, buf, *len);
    });
}

int SplitChineseAddress(const wchar_t* address, wchar_t* out, int len)
{
    return ExportGuard(kAddressShort, [&] { return MainProcess.SplitAdress(address, out, len); });
}

} // extern "C"
