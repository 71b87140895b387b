// The engine's device calls before start-up, with the null device of start-up, and after shutdown.
#include "ProcessFixture.h"
#include "TestData.h"
#include "controller/Process.h"

#include <gtest/gtest.h>

#include <array>
#include <cwchar>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The answers of the device calls, in this order: GetButtonDownType, GetGrabSignalType, IsCardOn, GetDeviceSN,
// CheckDeviceSI, WriteDeviceSI, ReadDeviceSI, SetIOStatus, CheckDeviceOnline, GetCurrentDevice, GetDeviceErrorCode.
using DeviceAnswers = std::array<int, 11>;

DeviceAnswers Ask(CProcess& engine, wchar_t* buffer, int length)
{
    return {engine.GetButtonDownType(),
            engine.GetGrabSignalType(),
            engine.IsCardOn(),
            engine.GetDeviceSN(buffer, length),
            engine.CheckDeviceSI(L"si", 2),
            engine.WriteDeviceSI(L"si", 2),
            engine.ReadDeviceSI(buffer, length),
            engine.SetIOStatus(1, true),
            engine.CheckDeviceOnline(),
            engine.GetCurrentDevice(buffer, length),
            engine.GetDeviceErrorCode()};
}

} // namespace

TEST(ProcessDevice, AnswersBeforeStartUpWithTheNullDeviceAndAfterShutdown)
{
    fs::path dir = fs::path(testdata::ScratchDir()) / "device" / "engine";
    fs::remove_all(dir);
    processfixture::WriteEngineDirectory(dir);
    std::wstring engineDir = dir.wstring() + L"/";

    CProcess engine;
    wchar_t buffer[10] = L"keep";
    {
        SCOPED_TRACE("before start-up");
        EXPECT_EQ(Ask(engine, buffer, 10), (DeviceAnswers{-1, -1, -1, 1, 1, 1, 1, 1, 0, 0, -1}));
        EXPECT_EQ(engine.AcquireAndRecogIDCard(2, 1, 0), -4);
        EXPECT_EQ(engine.AcquireImage(1), 0);
        // No device held: the setters refuse rather than reach one.
        EXPECT_EQ(engine.SetAcquireImageType(1, 1), 1);
        EXPECT_EQ(engine.SetUserDefinedImageSize(640, 480), 1);
        EXPECT_EQ(engine.SetAcquireImageResolution(300, 300), 1);
    }
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, engineDir.c_str()), 0);
    {
        SCOPED_TRACE("null device");
        std::wcscpy(buffer, L"keep");
        // The serial number and SI calls answer 2 without touching the buffer; GetCurrentDevice, asked last,
        // clears it (the null device has no name).
        EXPECT_EQ(Ask(engine, buffer, 10), (DeviceAnswers{0, 0, -1, 2, 2, 2, 2, 2, 1, 1, 0}));
        EXPECT_STREQ(buffer, L"");
        std::wcscpy(buffer, L"keep");
        EXPECT_EQ(engine.GetDeviceSN(buffer, 10), 2);
        EXPECT_STREQ(buffer, L"keep");
        EXPECT_EQ(engine.AcquireImage(1), 0);
        EXPECT_EQ(engine.SetAcquireImageType(1, 1), 0);
        EXPECT_EQ(engine.SetUserDefinedImageSize(640, 480), 0);
        EXPECT_EQ(engine.SetAcquireImageResolution(300, 300), 0);
    }
    {
        SCOPED_TRACE("recognition through the device call");
        int sub[] = {0};
        ASSERT_EQ(engine.SetIDCardID(2, sub, 1), 0);
        // Without images both answer "no usable image"; with the same request both read the same.
        EXPECT_EQ(engine.AcquireAndRecogIDCard(2, 1, 0), engine.RecogIDCardEX(2, 1));
        EXPECT_EQ(engine.AcquireAndRecogIDCard(2, 1, 0), -4);
        EXPECT_EQ(engine.AcquireAndRecogIDCard(0, 0, 0), -101);
    }
    engine.FreeIDCard();
    {
        SCOPED_TRACE("after shutdown");
        // The device error code keeps its last value.
        EXPECT_EQ(Ask(engine, buffer, 10), (DeviceAnswers{-1, -1, -1, 1, 1, 1, 1, 1, 0, 0, 0}));
        EXPECT_EQ(engine.AcquireAndRecogIDCard(2, 1, 0), -4);
        EXPECT_EQ(engine.SetAcquireImageType(1, 1), 1);
    }
}

// The name is cut to the buffer: a name of the buffer's length or longer fills it without a terminator; a shorter
// one leaves the rest of the buffer cleared.
TEST(ProcessDevice, DeviceNameIsCutToTheBuffer)
{
    libIDCardQuelby::CDeviceInfo info;
    std::wcscpy(info.szDeviceName, L"TENLETTERS");
    struct
    {
        int length;
        const wchar_t* expected;
    } cases[] = {{4, L"TENL"}, {10, L"TENLETTERS"}, {12, L"TENLETTERS\0\0"}, {1, L"T"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        wchar_t buffer[14];
        std::wmemset(buffer, L'#', 14);
        CProcess::CopyDeviceName(info, buffer, c.length);
        EXPECT_EQ(std::wstring(buffer, c.length), std::wstring(c.expected, c.length));
        EXPECT_EQ(buffer[c.length], L'#'); // nothing written past the length
    }
    CProcess::CopyDeviceName(info, nullptr, 4); // no buffer: nothing written
}
