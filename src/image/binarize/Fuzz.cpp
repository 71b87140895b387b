/*
 * Marks the dark pixels of a grey image in a bit image with a single global threshold. Two Otsu
 * cuts are taken from the grey histogram, the dark runs are counted under both, and ratios of
 * those counts decide between the first cut, the second, their mean or zero. The steps hand
 * results on through member arrays, so they have to run in the order Binarize uses: histogram,
 * thresholds, run histograms, stroke widths. Row pointers are kept without copying the pixels and
 * must stay valid until Binarize returns.
 */
#include "image/binarize/Fuzz.h"

#include "image/binarize/BinarizeUtil.h"

#include <algorithm>
#include <cmath>

void CFuzz::SetGrayImgBuf(int width, int height, unsigned char** rows)
{
    m_nWidth = width;
    m_nHeight = height;
    m_pGrayRows = rows;
}

void CFuzz::SetBzImgBuf(int width, int height, unsigned char** rows)
{
    m_nBzWidth = width;
    m_nBzHeight = height;
    m_pBzRows = rows;
}

void CFuzz::GetHisto()
{
    std::fill(std::begin(m_hist), std::end(m_hist), 0);
    for (int y = 0; y < m_nHeight; ++y) {
        const unsigned char* p = m_pGrayRows[y];
        for (int x = 0; x < m_nWidth; ++x)
            ++m_hist[p[x]];
    }
}

namespace {

// Otsu scores (uT * w - u)^2 / (w (1 - w)) over levels 0 .. count - 1 of hist, normalised by their total.
void OtsuScores(const int64_t* hist, int count, double* score)
{
    int64_t total = 0;
    for (int i = 0; i < count; ++i)
        total += hist[i];
    // An empty histogram divides by 1 instead of 0, which leaves the scores at 0.
    const double n = static_cast<double>(std::max<int64_t>(total, 1));
    double w = 0.0, u = 0.0;
    std::vector<double> ws(static_cast<size_t>(count)), us(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        w += static_cast<double>(hist[i]) / n;
        u += i * static_cast<double>(hist[i]) / n;
        ws[static_cast<size_t>(i)] = w;
        us[static_cast<size_t>(i)] = u;
    }
    const double uT = count > 0 ? us[static_cast<size_t>(count - 1)] : 0.0;
    for (int i = 0; i < count; ++i) {
        const double wi = ws[static_cast<size_t>(i)];
        const double d = wi * (1.0 - wi);
        const double num = uT * wi - us[static_cast<size_t>(i)];
        // The denominator vanishes where one side of the cut is empty, so such levels score 0.
        // With counts {1, 1}, level 0 has w = 0.5, u = 0 and uT = 0.5, giving 0.0625 / 0.25 =
        // 0.25.
        score[i] = std::fabs(d) < 0.000001 ? 0.0 : num * num / d;
    }
}

} // namespace

void CFuzz::GetThres()
{
    double score[256];
    OtsuScores(m_hist, 256, score);
    int t1 = 0;
    double best = score[0];
    for (int i = 1; i < 256; ++i) {
        // Ties go to the highest level: with equal numbers of pixels at 50 and 200, levels 50 to
        // 199 score alike and t1 becomes 199. A single-level image scores 0 throughout and yields
        // 255.
        if (score[i] >= best) {
            best = score[i];
            t1 = i;
        }
    }
    int t2 = t1;
    if (t1 > 0) {
        OtsuScores(m_hist, t1, score);
        best = score[0];
        for (int i = 1; i < t1; ++i) {
            // Here ties keep the lowest level, and t2 stays equal to t1 unless some level scores
            // above level 0.
            if (score[i] > best) {
                best = score[i];
                t2 = i;
            }
        }
    }
    m_nThres[0] = t1;
    m_nThres[1] = t2;
    m_nThresCount = 2;
}

// Dark runs (pixels below the threshold) in row order, continuing across row ends; each run closed by a brighter
// pixel is counted at its length, length 0 included.
void CFuzz::GetRunHisto()
{
    for (int k = 0; k < m_nThresCount; ++k) {
        std::vector<int64_t>& rh = m_runHist[k];
        rh.assign(static_cast<size_t>(m_nRunHistLength), 0);
        const int thr = m_nThres[k];
        int run = 0;
        for (int y = 0; y < m_nHeight; ++y) {
            const unsigned char* p = m_pGrayRows[y];
            for (int x = 0; x < m_nWidth; ++x) {
                // Under threshold 100 the pixels 50, 50, 120, 130 add one run of length 2 and one
                // of length 0.
                if (p[x] < thr) {
                    ++run;
                } else {
                    if (run < m_nRunHistLength)
                        ++rh[static_cast<size_t>(run)];
                    run = 0;
                }
            }
        }
    }
}

// One running maximum is carried through both run histograms, so the second width moves only when its histogram
// holds a count above the first's largest.
void CFuzz::GetStrokeWidth()
{
    int64_t maxCount = 0;
    int length = 0;
    for (int k = 0; k < m_nThresCount; ++k) {
        const std::vector<int64_t>& rh = m_runHist[k];
        // Starting at 2 keeps isolated dark pixels from setting the width, which is 0 if no longer
        // run was counted.
        for (int len = 2; len < m_nRunHistLength && len < static_cast<int>(rh.size()); ++len) {
            if (rh[static_cast<size_t>(len)] > maxCount) {
                maxCount = rh[static_cast<size_t>(len)];
                length = len;
            }
        }
        m_nStrokeWidth[k] = length;
    }
}

int CFuzz::Binarize()
{
    if (m_pGrayRows == nullptr || m_pBzRows == nullptr || m_nWidth <= 0 || m_nHeight <= 0)
        return 1;
    GetHisto();
    GetThres();
    GetRunHisto();
    GetStrokeWidth();

    const std::vector<int64_t>& c0 = m_runHist[0];
    const std::vector<int64_t>& c1 = m_runHist[1];
    const int w0 = m_nStrokeWidth[0];
    const int w1 = m_nStrokeWidth[1];
    auto at = [](const std::vector<int64_t>& c, int len) { return static_cast<double>(c[static_cast<size_t>(len)]); };

    const double spn = at(c1, w1) / std::max(at(c0, w0), 1.0);
    // Counts of 30, 12 and 0 at lengths 1 to 3 and 60 at width 4 give b = 12 and bc = 0.2; the
    // zero is skipped.
    double b = at(c1, 1);
    for (int len = 1; len < w1; ++len) {
        const double v = at(c1, len);
        if (v != 0.0 && v <= b)
            b = v;
    }
    const double bc = b / std::max(at(c1, w1), 1.0);
    auto lrn = [&](const std::vector<int64_t>& c, int w) {
        double sum = 0.0;
        for (int len = m_nLongRun; len < m_nRunHistLength; ++len)
            sum += at(c, len);
        return sum / std::max(at(c, w), 1.0);
    };
    const double lrn0 = lrn(c0, w0);
    const double lrn1 = lrn(c1, w1);

    // No grey level lies below 0, so a wider second stroke selects no pixels. Cuts of 160 and 90
    // that satisfy neither ratio test meet at 125.
    int threshold;
    if (w0 < w1)
        threshold = 0;
    else if (bc < 0.55 && lrn1 < 0.6)
        threshold = m_nThres[1];
    else if (bc > 0.55 && lrn0 < 1.0 && spn < 0.4)
        threshold = m_nThres[0];
    else
        threshold = (m_nThres[0] + m_nThres[1]) / 2;

    const int height = std::min(m_nHeight, m_nBzHeight);
    const int width = std::min(m_nWidth, m_nBzWidth);
    for (int y = 0; y < height; ++y)
        binarize::OrBelow(m_pGrayRows[y], width, threshold, m_pBzRows[y]);
    return 1;
}
