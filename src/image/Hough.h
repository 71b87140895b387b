// CHough: an accumulator for straight-line voting in (angle, distance) space. A point (x, y) votes, for every
// angle θ, the distance ρ = x cos θ + y sin θ; angles are in radians, distance bins are centred on ρ = 0.
#pragma once

#include "image/ImageTypes.h"

#include <cstdint>
#include <vector>

class CHough
{
public:
    CHough() = default;
    virtual ~CHough() = default;

    // Sets up angles angle steps from firstAngle to lastAngle and the distance bins over ±maxDistance: bins of width
    // 2 × maxDistance / bins, or one-pixel bins (⌊2 × maxDistance⌋ of them) when bins is 0. The counts start at 0.
    // 1 on success; 0 when the sizes describe no accumulator or it cannot be had.
    int Init(int angles, int bins, double maxDistance, double firstAngle, double lastAngle);
    // Votes for every angle; distances whose bin falls outside the accumulator cast no vote. Returns 1.
    int AddPoint(tagPOINT point);
    // The largest count, the last cell scanned (bin by bin, angle by angle) among equal ones, with its angle and
    // distance.
    int GetPeak(double& angle, double& distance);

    int Count(int bin, int angleIndex) const { return m_ppAccumulator[static_cast<size_t>(bin)][angleIndex]; }
    int BinCount() const { return m_nBins; }
    int AngleCount() const { return m_nAngles; }
    double BinWidth() const { return m_dBinWidth; }
    double AngleStep() const { return m_dAngleStep; }

private:
    int m_nAngles = 0;
    double m_dMaxDistance = 0;
    double m_dAngleStep = 0;
    double m_dBinWidth = 1;
    double m_dFirstAngle = 0;
    double m_dLastAngle = 0;
    int m_nBins = 0;
    std::vector<int32_t> m_accumulator;
    std::vector<int32_t*> m_ppAccumulator;
    // cos θ and sin θ of every angle.
    std::vector<double> m_cos;
    std::vector<double> m_sin;
};
