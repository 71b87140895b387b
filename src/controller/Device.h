// The capture-device interface of the engine and its one implementation, the device without hardware.
#pragma once

#include <memory>

namespace libIDCardQuelby {

// Description of a capture device. Of its fields a device uses only the kind number and the name.
struct CDeviceInfo
{
    enum {
        kKindNew = 15,
        kKindNull = 20,
        kNameLength = 100,
    };
    int nDeviceKind = kKindNew;
    wchar_t szDeviceName[kNameLength] = {};
};

class CDevice
{
public:
    explicit CDevice(const CDeviceInfo& info) : m_info(info) {}
    virtual ~CDevice() = default;

    virtual int DeviceInit(const wchar_t* directory) = 0;
    virtual int DeviceFree() = 0;
    virtual int CheckDeviceOnline(const wchar_t* directory) = 0;
    virtual int GetButtonDownType() { return 0; }
    virtual int SetAcquireImageType(int, int) { return 0; }
    virtual int SetUserDefinedImageSize(int, int) { return 0; }
    virtual int SetAcquireImageResolution(int, int) { return 0; }
    virtual int AcquirePPAndInchPic(int) { return -1; }
    virtual int SaveImage(const wchar_t*) { return 0; }
    virtual int SaveGrayImage(const wchar_t*) { return 0; }
    virtual int GetResolution(int& x, int& y) = 0;
    virtual int GetDeviceSN(wchar_t*, int) { return 2; }
    virtual int WriteDeviceSI(const wchar_t*, int) { return 2; }
    virtual int ReadDeviceSI(wchar_t*, int) { return 2; }
    virtual int GetDeviceType() { return -1; }
    virtual int CheckDeviceSI(const wchar_t*, int) { return 2; }
    virtual int GetGrabSignalType() { return 0; }
    virtual int SetIOStatus(int, bool) { return 2; }
    virtual int SetFirstAcquireIRImage() { return 0; }
    virtual int SetSpeicalAttribute(int) { return 1; }
    virtual int ControlLoadRecogNum() { return 0; }
    virtual int IsCardOn() { return -1; }

    const CDeviceInfo& Info() const { return m_info; }

private:
    CDeviceInfo m_info;
};

// A device without hardware: every call answers at once and does nothing; pictures come from the image loaders.
class CDeviceNull : public CDevice
{
public:
    explicit CDeviceNull(const CDeviceInfo& info) : CDevice(info) {}
    int DeviceInit(const wchar_t*) override { return 0; }
    int DeviceFree() override { return 0; }
    int CheckDeviceOnline(const wchar_t*) override { return 1; }
    int GetResolution(int& x, int& y) override
    {
        x = 0;
        y = 0;
        return 0;
    }
    int GetDeviceType() override { return CDeviceInfo::kKindNull; }
    int ControlLoadRecogNum() override { return 0; }
};

class CDeviceFactory
{
public:
    // The null device for a record of kind 20; null for every other kind.
    std::unique_ptr<CDevice> CreateDevice(const CDeviceInfo& info) const;
};

} // namespace libIDCardQuelby
