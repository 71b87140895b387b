/*
 * Finds a circle by voting: each pixel of value 0 adds a vote to the points lying one radius away
 * from it, and the true centre collects votes from the whole rim. The pixels are gathered once and
 * reused for each radius. Nothing is kept in the object between calls.
 */
#include "classify/HoughCircle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace libIDCardQuelby {

// Votes one radius at a time into a single grid and keeps the running best, which gives the answer a grid per
// radius would give (the scan order and the strict comparison are the same) in the memory of one grid.
int CHoughCircle::detect(unsigned char** rows, int width, int height, int radiusA, int radiusB, int steps,
                         tagPOINT& centre, int& radius, int& votes)
{
    if (radiusA < 0 || rows == nullptr)
        return 0;
    if (steps <= 0 || radiusB < 0 || width <= 0 || height <= 0)
        return 0;
    const int rMin = std::min(radiusA, radiusB), rMax = std::max(radiusA, radiusB);

    // The sines and cosines do not depend on the radius, so they are computed once. Entry steps is
    // almost a full turn and points nearly where entry 0 does.
    std::vector<double> cosines(static_cast<size_t>(steps) + 1), sines(cosines.size());
    for (int i = 0; i <= steps; ++i) {
        const double theta = i * 6.2831852 / steps;
        cosines[static_cast<size_t>(i)] = std::cos(theta);
        sines[static_cast<size_t>(i)] = std::sin(theta);
    }
    std::vector<tagPOINT> edges;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = rows[y];
        if (row == nullptr)
            return 0;
        for (int x = 0; x < width; ++x)
            if (row[x] == 0)
                edges.push_back(tagPOINT{x, y});
    }

    std::vector<uint32_t> grid(static_cast<size_t>(width) * static_cast<size_t>(height));
    std::vector<double> dx(cosines.size()), dy(cosines.size());
    uint32_t best = 0;
    tagPOINT bestCentre{0, 0};
    int bestRadius = 0;
    // Radii 20 and 23 try 20, 21 and 22; two equal radii try none, and the call returns 0.
    for (int r = rMin; r < rMax; ++r) {
        // Votes of the previous radius must go, or they would add to this one's counts.
        std::fill(grid.begin(), grid.end(), 0u);
        for (size_t i = 0; i < cosines.size(); ++i) {
            dx[i] = r * cosines[i];
            dy[i] = r * sines[i];
        }
        for (const tagPOINT& p : edges)
            for (size_t i = 0; i < dx.size(); ++i) {
                // The cast drops the fraction: x 10 with an offset of 2.5 votes for column 12.
                const int cx = static_cast<int>(p.x + dx[i]);
                const int cy = static_cast<int>(p.y + dy[i]);
                if (cx >= 0 && cx < width && cy >= 0 && cy < height)
                    ++grid[static_cast<size_t>(cy) * static_cast<size_t>(width) + static_cast<size_t>(cx)];
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t v = grid[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
                // On a tie the earlier cell stays: 40 votes at radius 20 are not replaced by 40 at
                // radius 21.
                if (v > best) {
                    best = v;
                    bestCentre = tagPOINT{x, y};
                    bestRadius = r;
                }
            }
    }
    if (best == 0)
        return 0;
    centre = bestCentre;
    radius = bestRadius;
    votes = static_cast<int>(best);
    return 1;
}

} // namespace libIDCardQuelby
