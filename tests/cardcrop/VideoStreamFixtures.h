// Fixtures of the video-stream and still-image corner tests: a four-edge line source that hands out scripted lists
// and records which detector was asked, and generated frames with a region of interest near the card.
#pragma once

#include "CardFixtures.h"

#include <string>
#include <vector>

namespace cardtest {

// The four edge lists of corners TL, TR, BL, BR (left, top, right, bottom), each line cut 4 px short.
struct EdgeLines
{
    std::vector<LIINE_INFO> left, top, right, bottom;
};
inline EdgeLines EdgesOf(const std::array<tagPOINT, 4>& c)
{
    const SideLines s = LinesOf(c);
    return {{s.vertical[0]}, {s.horizontal[0]}, {s.vertical[1]}, {s.horizontal[1]}};
}

class FakeEdgeSource : public FakeLineSource
{
public:
    int setXY_offScale(int scale) override
    {
        offScale = scale;
        return scale >= 1 ? 1 : 0;
    }
    int qzDetectCardLineBaseRNFALines(CRawImage&, tagRECT roi, std::vector<LIINE_INFO>& left,
                                      std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                      std::vector<LIINE_INFO>& bottom, int* flags) override
    {
        asked += "R";
        lastRoi = roi;
        return Hand(left, top, right, bottom, flags);
    }
    int qzDetectCardLineBaseED(unsigned char**, int, int, tagRECT roi, double, std::vector<LIINE_INFO>& left,
                               std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                               std::vector<LIINE_INFO>& bottom, int* flags) override
    {
        asked += "E";
        lastRoi = roi;
        return Hand(left, top, right, bottom, flags);
    }

    EdgeLines edges;
    bool fail = false;
    std::string asked; // R for each RNFA search, E for each Edge Drawing search
    int offScale = 0;
    tagRECT lastRoi{};

private:
    int Hand(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
             std::vector<LIINE_INFO>& bottom, int* flags)
    {
        left.clear(), top.clear(), right.clear(), bottom.clear();
        if (fail)
            return 0;
        left = edges.left, top = edges.top, right = edges.right, bottom = edges.bottom;
        const bool all = !left.empty() && !top.empty() && !right.empty() && !bottom.empty();
        if (all && flags != nullptr)
            for (int i = 0; i < 4; ++i)
                flags[i] = 1;
        return all ? 1 : 0;
    }
};

// A generated frame with its truth and a region of interest off the card's box by up to 5 % of its size (the
// signs of dx and dy from the seed's two low bits).
struct RoiFrame
{
    CRawImage frame;
    cardgen::FrameTruth truth;
    tagRECT roi;
    cv::Size size;
};
inline RoiFrame MakeRoiFrame(cardgen::CardKind kind, int turns, uint32_t seed, cv::Size size = {1280, 720},
                             double slack = 0.05, double angle = 2.0, double tilt = 0.03)
{
    const cardgen::Card card = cardgen::RenderCard({kind, false, seed});
    cardgen::Placement p;
    p.frame = size;
    p.quarterTurns = turns;
    p.cardWidthShare = 0.55;
    p.angleDegrees = angle;
    p.tilt = tilt;
    cardgen::Degrade d;
    d.noiseSigma = 2.0;
    d.strayEdges = 2;
    std::mt19937 rng(seed);
    const cardgen::Frame f = cardgen::MakeFrame(card, p, d, rng);
    const cv::Rect r = f.truth.roi;
    const int dx = static_cast<int>(r.width * slack * ((seed & 1) ? 1 : -1));
    const int dy = static_cast<int>(r.height * slack * ((seed & 2) ? 1 : -1));
    return {matimage::FromMat(f.grey), f.truth, tagRECT{r.x - dx, r.y - dy, r.x + r.width + dx, r.y + r.height + dy},
            size};
}

// The largest distance of a found corner from the true one (same order), over the frame's diagonal; 1 when the
// list does not hold four corners.
inline double CornerError(const std::vector<tagPOINT>& found, const std::array<cv::Point2d, 4>& truth, cv::Size frame)
{
    if (found.size() != 4)
        return 1.0;
    double worst = 0.0;
    for (size_t i = 0; i < 4; ++i)
        worst = std::max(worst, std::hypot(found[i].x - truth[i].x, found[i].y - truth[i].y));
    return worst / std::hypot(frame.width, frame.height);
}

} // namespace cardtest
