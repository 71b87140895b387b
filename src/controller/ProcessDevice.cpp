// The acquisition-device calls of the engine. Start-up holds the null device, so every call gives its fixed answer
// and pictures come from the image loaders; without a device (before start-up, after shutdown) each call answers
// its own refusal.
#include "controller/Process.h"

#include <algorithm>
#include <cstddef>

using namespace idcard;

bool CProcess::DeviceReady() const
{
    return m_bInitialised && m_pDevice != nullptr;
}

void CProcess::CopyDeviceName(const libIDCardQuelby::CDeviceInfo& info, wchar_t* buffer, int length)
{
    if (buffer == nullptr || length <= 0)
        return;
    std::fill(buffer, buffer + length, L'\0');
    const wchar_t* name = info.szDeviceName;
    const wchar_t* end = std::find(name, name + libIDCardQuelby::CDeviceInfo::kNameLength, L'\0');
    std::copy(name, name + std::min<ptrdiff_t>(end - name, length), buffer);
}

int CProcess::GetCurrentDevice(wchar_t* buffer, int length)
{
    if (!DeviceReady())
        return kDeviceAbsent;
    CopyDeviceName(m_pDevice->Info(), buffer, length);
    return kDeviceNamed;
}

int CProcess::CheckDeviceOnline()
{
    return DeviceReady() ? m_pDevice->CheckDeviceOnline(m_strEngineDir.c_str()) : kDeviceAbsent;
}

int CProcess::GetButtonDownType()
{
    return DeviceReady() ? m_pDevice->GetButtonDownType() : kDeviceSignalAbsent;
}

int CProcess::GetGrabSignalType()
{
    return DeviceReady() ? m_pDevice->GetGrabSignalType() : kDeviceSignalAbsent;
}

int CProcess::IsCardOn()
{
    return DeviceReady() ? m_pDevice->IsCardOn() : kDeviceSignalAbsent;
}

int CProcess::GetDeviceSN(wchar_t* buffer, int length)
{
    return DeviceReady() ? m_pDevice->GetDeviceSN(buffer, length) : kDeviceRefused;
}

int CProcess::CheckDeviceSI(const wchar_t* text, int length)
{
    return DeviceReady() ? m_pDevice->CheckDeviceSI(text, length) : kDeviceRefused;
}

int CProcess::WriteDeviceSI(const wchar_t* text, int length)
{
    return DeviceReady() ? m_pDevice->WriteDeviceSI(text, length) : kDeviceRefused;
}

int CProcess::ReadDeviceSI(wchar_t* buffer, int length)
{
    return DeviceReady() ? m_pDevice->ReadDeviceSI(buffer, length) : kDeviceRefused;
}

int CProcess::SetIOStatus(int port, bool on)
{
    return DeviceReady() ? m_pDevice->SetIOStatus(port, on) : kDeviceRefused;
}

// The three setters go to the device whether or not the engine is initialised; with no device held they answer 1,
// as the other calls that would reach a device do.
int CProcess::SetAcquireImageType(int lightType, int imageType)
{
    return m_pDevice ? m_pDevice->SetAcquireImageType(lightType, imageType) : kDeviceRefused;
}

int CProcess::SetUserDefinedImageSize(int width, int height)
{
    return m_pDevice ? m_pDevice->SetUserDefinedImageSize(width, height) : kDeviceRefused;
}

int CProcess::SetAcquireImageResolution(int x, int y)
{
    return m_pDevice ? m_pDevice->SetAcquireImageResolution(x, y) : kDeviceRefused;
}

// No device delivers pictures: nothing is asked, 0.
int CProcess::AcquireImage(int)
{
    return kOk;
}

// The picture would come from the device; as AcquireImage takes none, the current images are recognised as the
// given document type.
int CProcess::AcquireAndRecogIDCard(int mainId, int subId, int option)
{
    if (!DeviceReady())
        return kAcquireNoDevice;
    if (AcquireImage(option) != kOk)
        return kAcquireFailed;
    return RecogIDCardEX(mainId, subId);
}
