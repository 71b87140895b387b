/*
 * Pins the return codes of a CSIDDetector slot around its state field. A new slot holds -1 and
 * refuses detection with -1. State 0 lets the call reach the channel check (-2) and then the
 * failure for a slot that has no model (-3).
 */
#include "multidoc/SIDDetector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SIDDetector, AnswersNoModelWithoutWritingAnything)
{
    unsigned char pixels[2][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    unsigned char* rows[2] = {pixels[0], pixels[1]};
    int corners[8] = {42, 42, 42, 42, 42, 42, 42, 42};
    CSIDDetector slot;
    EXPECT_EQ(slot.m_nState, -1);
    EXPECT_EQ(slot.DetectSID(rows, 2, 2, 3, corners), -1);
    // One channel also gives -1 here, so the state is tested before the channel count.
    EXPECT_EQ(slot.DetectSID(rows, 2, 2, 1, corners), -1);
    EXPECT_EQ(slot.LoadModel(L"/no/such/model"), -1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(slot.DetectSID_AutoLoad(rows, 2, 2, 3, corners), -1);
    EXPECT_EQ(slot.DetectSID_AutoLoad(rows, 2, 2, 3, corners), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (int c : corners) {
        EXPECT_EQ(c, 42);
    }
}

TEST(SIDDetector, ReadySlotChecksChannelsAndSeparatesPlanes)
{
    unsigned char pixels[2][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    unsigned char* rows[2] = {pixels[0], pixels[1]};
    int corners[8] = {};
    CSIDDetector slot;
    slot.m_nState = 0; // as a provider's loader would leave it
    EXPECT_EQ(slot.DetectSID(rows, 2, 2, 4, corners), -2);
    EXPECT_EQ(slot.DetectSID(rows, 2, 2, 3, corners), -3);
    // Interleaved pixels become three planes, each row by row: the first takes bytes 1, 4 from row
    // 0 and 7, 10 from row 1.
    EXPECT_EQ(CSIDDetector::SeparateChannels(rows, 2, 2),
              (std::vector<unsigned char>{1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12}));
    slot.m_hModel[2] = &slot;
    slot.FreeModel();
    EXPECT_EQ(slot.m_nState, -1);
    EXPECT_EQ(slot.m_hModel[2], nullptr);
}

} // namespace
