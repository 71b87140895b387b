// The flat exports of the acquisition device. Each forwards to one operation of MainProcess inside the export
// guard; a failure inside answers the call's own refusal.
#include "api/IDCardAPI.h"
#include "base/Export.h"

#include "controller/Process.h"

using namespace idcard;

extern "C" {

// Hands the acquisition device's calls to the shared engine object MainProcess. Nothing is checked
// or stored on the way, so null buffers, lengths and port numbers reach the engine as the caller
// gave them. The first argument of each guard is the answer after a throw, and it changes with the
// kind of call: 0 for the name and online queries, -1 for the signals and the error code, 1 for
// the serial, text and port calls.
int GetCurrentDevice(wchar_t* buf, int len)
{
    return ExportGuard(kDeviceAbsent, [&] { return MainProcess.GetCurrentDevice(buf, len); });
}

int CheckDeviceOnline()
{
    return ExportGuard(kDeviceAbsent, [] { return MainProcess.CheckDeviceOnline(); });
}

int GetButtonDownType()
{
    return ExportGuard(kDeviceSignalAbsent, [] { return MainProcess.GetButtonDownType(); });
}

int GetGrabSignalType()
{
    return ExportGuard(kDeviceSignalAbsent, [] { return MainProcess.GetGrabSignalType(); });
}

int IsCardOn()
{
    return ExportGuard(kDeviceSignalAbsent, [] { return MainProcess.IsCardOn(); });
}

int GetDeviceSN(wchar_t* buf, int len)
{
    return ExportGuard(kDeviceRefused, [&] { return MainProcess.GetDeviceSN(buf, len); });
}

int CheckDeviceSI(const wchar_t* text, int len)
{
    return ExportGuard(kDeviceRefused, [&] { return MainProcess.CheckDeviceSI(text, len); });
}

int WriteDeviceSI(const wchar_t* text, int len)
{
    return ExportGuard(kDeviceRefused, [&] { return MainProcess.WriteDeviceSI(text, len); });
}

int ReadDeviceSI(wchar_t* buf, int len)
{
    return ExportGuard(kDeviceRefused, [&] { return MainProcess.ReadDeviceSI(buf, len); });
}

int SetIOStatus(int port, bool on)
{
    return ExportGuard(kDeviceRefused, [&] { return MainProcess.SetIOStatus(port, on); });
}

int GetDeviceErrorCode()
{
    return ExportGuard(kDeviceSignalAbsent, [] { return MainProcess.GetDeviceErrorCode(); });
}

int AcquireAndRecogIDCard(int mainId, int subId, int option)
{
    // A throw answers -3, the same as a failed field location, so it cannot be told from one; -4
    // and -5 stay reserved for no device and no picture.
    return ExportGuard(kRecogLocateFailed, [&] { return MainProcess.AcquireAndRecogIDCard(mainId, subId, option); });
}

} // extern "C"
