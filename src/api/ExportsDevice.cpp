// The flat exports of the acquisition device. Each forwards to one operation of MainProcess inside the export
// guard; a failure inside answers the call's own refusal.
#include "base/Export.h"
#include "api/IDCardAPI.h"

#include "controller/Process.h"

using idcard::ExportGuard;

extern "C" {

int GetCurrentDevice(wchar_t* buf, int len)
{
    return ExportGuard(0, [&] { return MainProcess.GetCurrentDevice(buf, len); });
}

int CheckDeviceOnline()
{
    return ExportGuard(0, [] { return MainProcess.CheckDeviceOnline(); });
}

int GetButtonDownType()
{
    return ExportGuard(-1, [] { return MainProcess.GetButtonDownType(); });
}

int GetGrabSignalType()
{
    return ExportGuard(-1, [] { return MainProcess.GetGrabSignalType(); });
}

int IsCardOn()
{
    return ExportGuard(-1, [] { return MainProcess.IsCardOn(); });
}

int GetDeviceSN(wchar_t* buf, int len)
{
    return ExportGuard(1, [&] { return MainProcess.GetDeviceSN(buf, len); });
}

int CheckDeviceSI(const wchar_t* text, int len)
{
    return ExportGuard(1, [&] { return MainProcess.CheckDeviceSI(text, len); });
}

int WriteDeviceSI(const wchar_t* text, int len)
{
    return ExportGuard(1, [&] { return MainProcess.WriteDeviceSI(text, len); });
}

int ReadDeviceSI(wchar_t* buf, int len)
{
    return ExportGuard(1, [&] { return MainProcess.ReadDeviceSI(buf, len); });
}

int SetIOStatus(int port, bool on)
{
    return ExportGuard(1, [&] { return MainProcess.SetIOStatus(port, on); });
}

int GetDeviceErrorCode()
{
    return ExportGuard(-1, [] { return MainProcess.GetDeviceErrorCode(); });
}

int AcquireAndRecogIDCard(int mainId, int subId, int option)
{
    return ExportGuard(-3, [&] { return MainProcess.AcquireAndRecogIDCard(mainId, subId, option); });
}

} // extern "C"
