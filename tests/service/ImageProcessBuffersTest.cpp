#include "service/ImageProcessBuffers.h"
#include "service/IPExports.h"
#include "service/ImageProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A caller frame in a heap block of exactly h rows of (w x bits + 7) / 8 bytes, every byte telling its place, so
// that a read past the end is seen by the address checker and a row read at the wrong stride by its bytes.
std::unique_ptr<unsigned char[]> ExactFrame(int w, int h, int bits, size_t& rowBytes)
{
    rowBytes = (static_cast<size_t>(w) * static_cast<size_t>(bits) + 7) / 8;
    std::unique_ptr<unsigned char[]> frame(new unsigned char[rowBytes * static_cast<size_t>(h)]);
    for (size_t i = 0; i < rowBytes * static_cast<size_t>(h); ++i)
        frame[i] = static_cast<unsigned char>((i * 7 + i / rowBytes) % 251);
    return frame;
}

} // namespace

// Caller frames have rows of exactly the bytes of their pixels, whatever the width: the image gets each row at the
// caller's stride, and copying the image out writes no byte past the caller's rows.
TEST(PackedCallerFrames, RowsOfExactlyTheirPixels)
{
    const struct
    {
        int w, h, bits;
    } cases[] = {{101, 60, 8}, {101, 60, 24}, {101, 60, 1}, {99, 7, 8}, {100, 5, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.bits);
        size_t rowBytes = 0;
        std::unique_ptr<unsigned char[]> frame = ExactFrame(c.w, c.h, c.bits, rowBytes);
        CRawImage image;
        ASSERT_TRUE(ipservice::ImageFromPacked(frame.get(), c.w, c.h, c.bits, image));
        ASSERT_EQ(image.m_nWidth, c.w);
        ASSERT_EQ(image.m_nHeight, c.h);
        for (int y = 0; y < c.h; ++y)
            for (size_t x = 0; x < rowBytes; ++x)
                ASSERT_EQ(image.Row(y)[x], frame[static_cast<size_t>(y) * rowBytes + x])
                    << "row " << y << " byte " << x;

        std::vector<std::unique_ptr<unsigned char[]>> out;
        std::vector<unsigned char*> rows;
        for (int y = 0; y < c.h; ++y) {
            out.emplace_back(new unsigned char[rowBytes]);
            rows.push_back(out.back().get());
        }
        ipservice::CopyRowsOut(image, rows.data());
        for (int y = 0; y < c.h; ++y)
            ASSERT_EQ(std::vector<unsigned char>(rows[y], rows[y] + rowBytes),
                      std::vector<unsigned char>(frame.get() + static_cast<size_t>(y) * rowBytes,
                                                 frame.get() + static_cast<size_t>(y + 1) * rowBytes));
    }
}

// The flat functions that take a packed frame read nothing past a 101 x 60 frame of width-byte rows (the address
// checker of the sanitizer build stops the test otherwise).
TEST(PackedCallerFrames, FlatFunctionsStayInsideTheFrame)
{
    size_t rowBytes = 0;
    std::unique_ptr<unsigned char[]> grey = ExactFrame(101, 60, 8, rowBytes);
    std::unique_ptr<unsigned char[]> colour = ExactFrame(101, 60, 24, rowBytes);
    float a1 = 0, a2 = 0, a3 = 0, a4 = 0, angle = 0;
    int direction = 0;
    IPSetROI(0, 0, 101, 60);
    for (unsigned char* frame : {grey.get(), colour.get()}) {
        const int bits = frame == grey.get() ? 8 : 24;
        IPConfirmSideLine(frame, 101, 60, bits, a1, a2, a3, a4);
        IPConfirmSideByID(frame, 101, 60, bits, angle);
        IPConfirmPhotoSide(frame, 101, 60, bits);
        IPJudgeTextDirect(frame, 101, 60, bits, 1, direction);
        IPGetRegionGradient(frame, 101, 60, bits, 0);
    }
    IPResetInit();
}
