// The acquisition-device calls of the engine. Start-up holds the null device, so every call gives its fixed answer
// and pictures come from the image loaders; without a device (before start-up, after shutdown) each call answers
// its own refusal.
#include "controller/Process.h"

#include <algorithm>
#include <cstddef>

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
        return 0;
    CopyDeviceName(m_pDevice->Info(), buffer, length);
    return 1;
}

int CProcess::CheckDeviceOnline()
{
    return DeviceReady() ? m_pDevice->CheckDeviceOnline(m_strEngineDir.c_str()) : 0;
}

int CProcess::GetButtonDownType()
{
    return DeviceReady() ? m_pDevice->GetButtonDownType() : -1;
}

int CProcess::GetGrabSignalType()
{
    return DeviceReady() ? m_pDevice->GetGrabSignalType() : -1;
}

int CProcess::IsCardOn()
{
    return DeviceReady() ? m_pDevice->IsCardOn() : -1;
}

int CProcess::GetDeviceSN(wchar_t* buffer, int length)
{
    return DeviceReady() ? m_pDevice->GetDeviceSN(buffer, length) : 1;
}

int CProcess::CheckDeviceSI(const wchar_t* text, int length)
{
    return DeviceReady() ? m_pDevice->CheckDeviceSI(text, length) : 1;
}

int CProcess::WriteDeviceSI(const wchar_t* text, int length)
{
    return DeviceReady() ? m_pDevice->WriteDeviceSI(text, length) : 1;
}

int CProcess::ReadDeviceSI(wchar_t* buffer, int length)
{
    return DeviceReady() ? m_pDevice->ReadDeviceSI(buffer, length) : 1;
}

int CProcess::SetIOStatus(int port, bool on)
{
    return DeviceReady() ? m_pDevice->SetIOStatus(port, on) : 1;
}

// The three setters go to the device whether or not the engine is initialised; with no device held they answer 1,
// as the other calls that would reach a device do.
int CProcess::SetAcquireImageType(int lightType, int imageType)
{
    return m_pDevice ? m_pDevice->SetAcquireImageType(lightType, imageType) : 1;
}

int CProcess::SetUserDefinedImageSize(int width, int height)
{
    return m_pDevice ? m_pDevice->SetUserDefinedImageSize(width, height) : 1;
}

int CProcess::SetAcquireImageResolution(int x, int y)
{
    return m_pDevice ? m_pDevice->SetAcquireImageResolution(x, y) : 1;
}

// No device delivers pictures: nothing is asked, 0.
int CProcess::AcquireImage(int)
{
    return 0;
}

// The picture would come from the device; as AcquireImage takes none, the current images are recognised as the
// given document type.
int CProcess::AcquireAndRecogIDCard(int mainId, int subId, int option)
{
    if (!DeviceReady())
        return -4;
    if (AcquireImage(option) != 0)
        return -5;
    return RecogIDCardEX(mainId, subId);
}
