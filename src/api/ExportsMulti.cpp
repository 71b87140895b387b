// The flat exports of several documents in one photo, the multi-result getters and the address split. Each
// forwards to one operation of MainProcess inside the export guard.
#include "base/Export.h"
#include "api/IDCardAPI.h"

#include "controller/Process.h"

using idcard::ExportGuard;

extern "C" {

int RecogIDCardID()
{
    return ExportGuard(-1, [] { return MainProcess.RecogIDCardID(); });
}

int GetIDCardRecogResult(int mainId, int index, wchar_t* buf, int* len)
{
    return ExportGuard(1,
                       [&] { return len == nullptr ? 1 : MainProcess.GetIDCardRecogResult(mainId, index, buf, *len); });
}

int GetIDCardRecogFieldName(int mainId, int index, wchar_t* buf, int* len)
{
    return ExportGuard(
        1, [&] { return len == nullptr ? 1 : MainProcess.GetIDCardRecogFieldName(mainId, index, buf, *len); });
}

int SplitChineseAddress(const wchar_t* address, wchar_t* out, int len)
{
    return ExportGuard(1, [&] { return MainProcess.SplitAdress(address, out, len); });
}

} // extern "C"
