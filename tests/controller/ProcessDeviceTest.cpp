// The engine's device calls before start-up, with the null device of start-up, and after shutdown.
#include "ProcessFixture.h"
#include "TestData.h"
#include "controller/Process.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct DeviceAnswers
{
    int button, grab, cardOn, serial, checkSI, writeSI, readSI, io, online, current, errorCode;
};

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

void ExpectAnswers(const DeviceAnswers& got, const DeviceAnswers& want)
{
    EXPECT_EQ(got.button, want.button);
    EXPECT_EQ(got.grab, want.grab);
    EXPECT_EQ(got.cardOn, want.cardOn);
    EXPECT_EQ(got.serial, want.serial);
    EXPECT_EQ(got.checkSI, want.checkSI);
    EXPECT_EQ(got.writeSI, want.writeSI);
    EXPECT_EQ(got.readSI, want.readSI);
    EXPECT_EQ(got.io, want.io);
    EXPECT_EQ(got.online, want.online);
    EXPECT_EQ(got.current, want.current);
    EXPECT_EQ(got.errorCode, want.errorCode);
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
        ExpectAnswers(Ask(engine, buffer, 10), {-1, -1, -1, 1, 1, 1, 1, 1, 0, 0, -1});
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
        DeviceAnswers got = Ask(engine, buffer, 10);
        ExpectAnswers(got, {0, 0, -1, 2, 2, 2, 2, 2, 1, 1, 0});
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
        ExpectAnswers(Ask(engine, buffer, 10), {-1, -1, -1, 1, 1, 1, 1, 1, 0, 0, 0});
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
