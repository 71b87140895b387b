/*
 * Lets points vote for the lines through them and reads back the strongest one. Init sizes a flat
 * block of counts, row pointers into it and the sine and cosine tables; AddPoint raises at most
 * one cell per angle, and GetPeak turns the fullest cell back into an angle and distance. Init
 * must succeed first, as without angles and bins no vote is kept.
 */
#include "image/Hough.h"

#include <algorithm>
#include <cmath>
#include <new>

int CHough::Init(int angles, int bins, double maxDistance, double firstAngle, double lastAngle)
{
    m_accumulator.clear();
    m_ppAccumulator.clear();
    m_cos.clear();
    m_sin.clear();
    m_nAngles = 0;
    m_nBins = 0;
    // The negated test also refuses a NaN distance.
    if (angles < 1 || bins < 0 || !(maxDistance >= 0))
        return 0;
    const double binCount = bins != 0 ? bins : std::floor(2 * maxDistance);
    // Compared as doubles, so an oversized product is caught before the cast to int.
    if (binCount < 1 || binCount * angles > static_cast<double>(INT32_MAX))
        return 0;

    m_nAngles = angles;
    m_dMaxDistance = maxDistance;
    m_dFirstAngle = firstAngle;
    m_dLastAngle = lastAngle;
    // A single angle has no step.
    m_dAngleStep = angles > 1 ? (lastAngle - firstAngle) / (angles - 1) : 0.0;
    m_nBins = static_cast<int>(binCount);
    m_dBinWidth = bins != 0 ? 2 * maxDistance / bins : 1.0;
    try {
        m_accumulator.assign(static_cast<size_t>(m_nBins) * static_cast<size_t>(angles), 0);
        m_ppAccumulator.resize(static_cast<size_t>(m_nBins));
        for (int b = 0; b < m_nBins; ++b)
            m_ppAccumulator[static_cast<size_t>(b)] = m_accumulator.data() + static_cast<size_t>(b) * angles;
        m_cos.resize(static_cast<size_t>(angles));
        m_sin.resize(static_cast<size_t>(angles));
    } catch (const std::bad_alloc&) {
        m_accumulator.clear();
        m_ppAccumulator.clear();
        m_nAngles = 0;
        m_nBins = 0;
        return 0;
    }
    for (int i = 0; i < angles; ++i) {
        const double theta = firstAngle + i * m_dAngleStep;
        m_cos[static_cast<size_t>(i)] = std::cos(theta);
        m_sin[static_cast<size_t>(i)] = std::sin(theta);
    }
    return 1;
}

int CHough::AddPoint(tagPOINT point)
{
    const int half = m_nBins / 2;
    for (int i = 0; i < m_nAngles; ++i) {
        const double rho = point.y * m_sin[static_cast<size_t>(i)] + point.x * m_cos[static_cast<size_t>(i)];
        // Truncation goes toward zero, so the middle bin takes both signs: at width 1, rho -0.9
        // and 0.9 both land in bin half.
        const double offset = std::trunc(rho / m_dBinWidth);
        // Keeps NaN and huge offsets from the int cast; the exact bin test follows.
        if (!(offset >= -half - 1.0 && offset <= m_nBins))
            continue;
        const int bin = half + static_cast<int>(offset);
        if (bin < 0 || bin >= m_nBins)
            continue;
        ++m_ppAccumulator[static_cast<size_t>(bin)][i];
    }
    return 1;
}

int CHough::GetPeak(double& angle, double& distance)
{
    int best = 0;
    int bestBin = m_nBins - 1;
    int bestAngle = m_nAngles - 1;
    for (int b = 0; b < m_nBins; ++b) {
        const int32_t* row = m_ppAccumulator[static_cast<size_t>(b)];
        for (int i = 0; i < m_nAngles; ++i) {
            if (row[i] >= best) {
                best = row[i];
                bestBin = b;
                bestAngle = i;
            }
        }
    }
    // With no cells both indices are still -1, hence the clamps to 0.
    angle = m_dFirstAngle + std::max(bestAngle, 0) * m_dAngleStep;
    // Undoes AddPoint's shift: with 10 bins of width 2, bin 7 gives (7 - 5) * 2 = 4.
    distance = (std::max(bestBin, 0) - m_nBins / 2) * m_dBinWidth;
    return best;
}
