// Identity-card and driving-licence frames on synthetic camera frames and on hand-made line lists.
#include "ipservice/QZLineDetector.h"

#include "QZCardFrames.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using qzframes::CardSpec;
using qzframes::Frame;

TEST(QZFrameLine3, ExploreFrames)
{
    for (double tilt : {0.0, 2.0, 4.0, -3.0}) {
        CardSpec s;
        s.tiltDeg = tilt;
        Frame f = qzframes::MakeFrame(s);
        CQZLineDetector d;
        d.qzsetMinRegionInfo(0, 0, 760.0 / 480.0);
        int found[4];
        LIINE_INFO lines[4];
        int corners[4][2] = {};
        const int r = (tilt == -3.0 ? &CQZLineDetector::qzdetectFrameLineDrivingLicense : &CQZLineDetector::qzdetectFrameLine3) == nullptr ? 0 : d.qzdetectFrameLineDrivingLicense(f.Rows(), f.grey.cols, f.grey.rows, f.roi, 0.4, 8, found, lines, corners);
        std::printf("tilt %.1f r=%d found %d %d %d %d err %.2f\n", tilt, r, found[0], found[1], found[2], found[3],
                    qzframes::CornerError(corners, f));
        for (int i = 0; i < 4; ++i)
            std::printf("  %d: (%d,%d)-(%d,%d)  true corner (%.1f, %.1f) got (%d,%d)\n", i, lines[i].ptStart.x,
                        lines[i].ptStart.y, lines[i].ptEnd.x, lines[i].ptEnd.y, f.corners[i].x, f.corners[i].y,
                        corners[i][0], corners[i][1]);
    }
}

} // namespace
