// The classifier's grey sample record: construction, deep copies, refused sizes and saving as an image.
#include "classify/ImgData.h"
#include "image/Dib.h"

#include "TestData.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

TEST(ImgData, ConstructionCopiesAndRefusals)
{
    unsigned char row0[] = {1, 2}, row1[] = {3, 4}, row2[] = {5, 6};
    unsigned char* rows[] = {row0, row1, row2};
    // The constructor takes the width before the height, while access by (row, column) goes the
    // other way round: (2, 1) is the 6.
    CImgData sample(rows, 2, 3);
    ASSERT_FALSE(sample.IsEmpty());
    row0[0] = 99; // the sample holds its own pixels
    EXPECT_EQ(*sample(0, 0), 1);
    EXPECT_EQ(*sample(2, 1), 6);

    CImgData copy(sample);
    *copy(1, 0) = 42;
    EXPECT_EQ(*sample(1, 0), 3);
    CImgData assigned;
    assigned = copy;
    EXPECT_EQ(*assigned(1, 0), 42);
    // Equal pixels alone would not show a deep copy; two samples sharing their rows would also
    // free them twice.
    EXPECT_NE(assigned.Rows()[0], copy.Rows()[0]);
    // Assigning an empty sample must clear the old pixels and sizes too.
    assigned = CImgData();
    EXPECT_TRUE(assigned.IsEmpty());
    EXPECT_EQ(assigned.Width(), 0);

    unsigned char* holes[] = {row0, nullptr, row2};
    struct Case
    {
        const char* name;
        unsigned char** rows;
        int width, height;
    } refused[] = {
        {"null row table", nullptr, 2, 3},
        {"null row", holes, 2, 3},
        {"zero width", rows, 0, 3},
        {"negative height", rows, 2, -1},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // A constructor has no return value, so a refusal shows as an empty sample with both sizes
        // 0.
        CImgData bad(c.rows, c.width, c.height);
        EXPECT_TRUE(bad.IsEmpty());
        EXPECT_EQ(bad.Width(), 0);
        EXPECT_EQ(bad.Height(), 0);
    }

    CImgData created;
    ASSERT_EQ(created.Create(4, 2), 1);
    // A created sample starts with zero pixels.
    EXPECT_EQ(*created(1, 3), 0);
    EXPECT_EQ(created.Create(0, 5), 0); // refused: the sample stays as it was
    EXPECT_EQ(created.Width(), 4);
    created.Free();
    EXPECT_TRUE(created.IsEmpty());
}

TEST(ImgData, SavesAnEightBitImageOf300Dpi)
{
    CImgData sample;
    ASSERT_EQ(sample.Create(16, 8), 1);
    // Columns rise in steps of 16 from 0 to 240, which still fits a byte; column 10 holds 160.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            *sample(y, x) = static_cast<unsigned char>(x * 16);
    const std::string path = testdata::ScratchDir() + "/sample.jpg";
    // Widening byte by byte is right only for a plain ASCII path.
    const std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(sample.Save(wide.c_str()), 1);

    CDib back;
    // Load reports success with 0, whereas Save and Create do so with 1.
    ASSERT_EQ(back.Load(path.c_str()), 0);
    EXPECT_EQ(back.m_nWidth, 16);
    EXPECT_EQ(back.m_nHeight, 8);
    EXPECT_EQ(back.m_nBitCount, 8);
    EXPECT_EQ(back.m_nResolutionX, 300);
    // JPEG is lossy, so the pixel is compared with a tolerance.
    EXPECT_NEAR(back.Row(4)[10], 160, 8);

    EXPECT_EQ(CImgData().Save(wide.c_str()), 0);
}

} // namespace
