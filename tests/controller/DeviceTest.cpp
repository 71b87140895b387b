/*
 * Fixes the behaviour of the device layer when no scanner is attached: which device kinds the
 * factory turns into an object, and what the null device answers to each call. A descriptor goes
 * into the factory or straight into the device, which keeps its kind and name.
 */
#include "controller/Device.h"

#include <gtest/gtest.h>

#include <cwchar>

using namespace libIDCardQuelby;

// A fresh descriptor has kind 15, for which the factory returns null, so a caller has to set a
// kind and check the pointer. Kind 20 yields the null device.
TEST(Device, FactoryBuildsOnlyTheNullDevice)
{
    CDeviceFactory factory;
    CDeviceInfo fresh;
    EXPECT_EQ(fresh.nDeviceKind, 15);
    EXPECT_EQ(factory.CreateDevice(fresh), nullptr);

    CDeviceInfo null;
    null.nDeviceKind = 20;
    std::wcscpy(null.szDeviceName, L"none");
    auto device = factory.CreateDevice(null);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDeviceType(), 20);
    EXPECT_STREQ(device->Info().szDeviceName, L"none");
}

// The null device's fixed answers, and that it leaves the caller's buffers untouched.
TEST(Device, NullDeviceAnswers)
{
    CDeviceInfo info;
    info.nDeviceKind = 20;
    CDeviceNull device(info);
    wchar_t buffer[8] = L"keep";
    // The calls run in the order listed, all on the same device, while the table is being
    // initialised; the loop below only compares the stored answers.
    struct
    {
        const char* call;
        int got, expected;
    } answers[] = {
        {"DeviceInit", device.DeviceInit(L"/x/"), 0},
        {"DeviceFree", device.DeviceFree(), 0},
        {"CheckDeviceOnline", device.CheckDeviceOnline(L"/x/"), 1},
        {"GetButtonDownType", device.GetButtonDownType(), 0},
        {"SetAcquireImageType", device.SetAcquireImageType(1, 2), 0},
        {"SetUserDefinedImageSize", device.SetUserDefinedImageSize(1, 2), 0},
        {"SetAcquireImageResolution", device.SetAcquireImageResolution(1, 2), 0},
        {"AcquirePPAndInchPic", device.AcquirePPAndInchPic(1), -1},
        {"SaveImage", device.SaveImage(L"/nonexistent/a.jpg"), 0},
        {"SaveGrayImage", device.SaveGrayImage(L"/nonexistent/a.jpg"), 0},
        {"GetDeviceSN", device.GetDeviceSN(buffer, 8), 2},
        {"WriteDeviceSI", device.WriteDeviceSI(L"abc", 3), 2},
        {"ReadDeviceSI", device.ReadDeviceSI(buffer, 8), 2},
        {"CheckDeviceSI", device.CheckDeviceSI(L"abc", 3), 2},
        {"GetGrabSignalType", device.GetGrabSignalType(), 0},
        {"SetIOStatus", device.SetIOStatus(1, true), 2},
        {"SetFirstAcquireIRImage", device.SetFirstAcquireIRImage(), 0},
        {"SetSpeicalAttribute", device.SetSpeicalAttribute(3), 1},
        {"ControlLoadRecogNum", device.ControlLoadRecogNum(), 0},
        {"IsCardOn", device.IsCardOn(), -1},
    };
    for (const auto& a : answers)
        EXPECT_EQ(a.got, a.expected) << a.call;
    EXPECT_STREQ(buffer, L"keep");
    // Starting from 5 proves that GetResolution really writes zeros, unlike the calls given the
    // text buffer.
    int x = 5, y = 5;
    EXPECT_EQ(device.GetResolution(x, y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}
