/*
 * Turns a grey image into a 1-bit image with one threshold for the whole page, placed where the
 * count of dark-to-bright neighbour steps hardly changes from level to level. Binarize builds the
 * contrast histogram, derives the plateau profile from it and lets GetThres pick a level; each
 * step reads member arrays filled by the one before, so the order is fixed. With several
 * candidates the lengths of the black runs they produce decide, and with none Otsu's method takes
 * over. The ratio methods at the end read run tables that GetThres fills and Binarize clears.
 */
#include "image/binarize/ConThld.h"

#include "image/binarize/BinarizeUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void CConThld::SetInImgBuf(int width, int height, unsigned char** rows)
{
    m_nWidth = width;
    m_nHeight = height;
    m_pGrayRows = rows;
}

void CConThld::SetOutImgBuf(int width, int height, unsigned char** rows)
{
    m_nOutWidth = width;
    m_nOutHeight = height;
    m_pOutRows = rows;
    // Binarize only sets black bits, so the target has to start white; a second Binarize without
    // this call adds to the earlier result.
    binarize::ClearRows(rows, width, height);
}

// Contrast histogram: for every pixel inside a 5% margin, each brighter left or upper neighbour adds 1 at every
// level from the pixel's level + 1 up to the neighbour's. The ranges are accumulated as differences.
void CConThld::GetRunHisto()
{
    // A neighbour at level 255 ends its range at index 256, so the array must reach past the 256
    // levels.
    int64_t diff[258] = {};
    const int mx = m_nMargin * m_nWidth / 100;
    const int my = m_nMargin * m_nHeight / 100;
    // Starting one past the margin keeps y - 1 and x - 1 inside the image even when the margin
    // rounds to 0.
    for (int y = my + 1; y <= m_nHeight - my - 1; ++y) {
        const unsigned char* p = m_pGrayRows[y];
        const unsigned char* up = m_pGrayRows[y - 1];
        for (int x = mx + 1; x <= m_nWidth - mx - 1; ++x) {
            const int v = p[x];
            const int g = p[x - 1];
            const int gu = up[x];
            if (g > v) {
                // For v = 100 and g = 130, +1 at 101 and -1 at 131 make the running sum count this
                // pair at 101 .. 130, exactly the thresholds that turn v black and leave g white.
                ++diff[v + 1];
                --diff[g + 1];
            }
            if (gu > v) {
                ++diff[v + 1];
                --diff[gu + 1];
            }
        }
    }
    int64_t run = 0;
    for (int i = 0; i < 256; ++i) {
        run += diff[i];
        m_contrast[i] = run;
    }
}

// Plateau profile: P(j) = 1000 exp(-s^2 / 2) with s the summed difference of H(j) from its 21-level neighbourhood
// over 3 * 10% of the histogram's maximum; high where the contrast histogram is flat.
void CConThld::GetSlideProfile()
{
    std::fill(std::begin(m_profile), std::end(m_profile), 0.0f);
    int64_t hmax = 0;
    m_nMaxLevel = 0;
    for (int i = 0; i < 256; ++i) {
        if (m_contrast[i] > hmax) {
            hmax = m_contrast[i];
            m_nMaxLevel = i;
        }
    }
    // Without any contrast the profile stays all zero, so GetThres finds no segment and goes to
    // OtsuFallback. This also keeps the division by denom below from dividing by zero.
    if (hmax == 0) {
        m_bValid = false;
        return;
    }
    const double denom = (m_nDrop * hmax) / 100.0 * m_nSpread;
    // Levels too near either end for a full window keep profile 0, so every segment GetThres opens
    // is also closed.
    for (int j = m_nHalfWindow + 1; j <= 255 - m_nHalfWindow - 1; ++j) {
        int64_t sum = 0;
        for (int k = j - m_nHalfWindow; k <= j + m_nHalfWindow; ++k)
            sum += std::llabs(m_contrast[j] - m_contrast[k]);
        const double s = static_cast<double>(sum) / denom;
        m_profile[j] = static_cast<float>(m_nScale * std::exp(-0.5 * s * s));
    }
}

void CConThld::GetHisto()
{
    std::fill(std::begin(m_grey), std::end(m_grey), 0);
    for (int y = 0; y < m_nHeight; ++y) {
        const unsigned char* p = m_pGrayRows[y];
        for (int x = 0; x < m_nWidth; ++x)
            ++m_grey[p[x]];
    }
}

// Otsu over the grey histogram, leaving out level 255 when it holds half of the image or more.
int CConThld::OtsuFallback()
{
    GetHisto();
    int64_t n = 0;
    for (int64_t c : m_grey)
        n += c;
    int levels = 256;
    // A dominant white background would otherwise outweigh the split between the darker levels.
    if (m_grey[255] * 2 >= n) {
        levels = 255;
        n -= m_grey[255];
    }
    if (n <= 0)
        return 0; // every pixel is white: nothing to separate, the image stays white
    double w[256], u[256];
    double cw = 0.0, cu = 0.0;
    for (int i = 0; i < levels; ++i) {
        cw += static_cast<double>(m_grey[i]) / static_cast<double>(n);
        cu += i * static_cast<double>(m_grey[i]) / static_cast<double>(n);
        w[i] = cw;
        u[i] = cu;
    }
    const double uT = u[levels - 1];
    bool scored = false;
    double best = 0.0;
    int level = 0;
    for (int k = 1; k < levels; ++k) {
        if (w[k] == 0.0 || w[k] == 1.0)
            continue;
        // This is the between-class variance of the split after level k, from the cumulative
        // weight w and the cumulative mean u.
        const double num = w[k] * uT - u[k];
        const double score = num * num / (w[k] * (1.0 - w[k]));
        // Ties go to the highest level. With equal counts at levels 50 and 200 only, every k from
        // 50 to 199 scores the same; 199 turns the pixels at 50 black, while 50 would turn none
        // black, as only levels below the threshold are.
        if (!scored || score >= best) {
            best = score;
            level = k;
            scored = true;
            m_bValid = true;
        }
    }
    if (scored)
        return level;
    // Reached when one level holds all the counted pixels. A page entirely at level 90 gives 89
    // and stays white; with 60% at 255 and 40% at 30 the peak is 255, so 254 turns the pixels at
    // 30 black.
    int peak = 0;
    for (int i = 1; i < 256; ++i)
        if (m_grey[i] > m_grey[peak])
            peak = i;
    return peak - 1;
}

// Counts the black run lengths every candidate would produce, in one pass over the image. A run is
// entered when a white pixel ends it, so a white pixel after another white one counts as length 0,
// and runs of 256 or more are dropped. The counters carry on across row ends.
void CConThld::GetThresHisto()
{
    m_runHist.assign(static_cast<size_t>(m_nCount), std::vector<int64_t>(256, 0));
    std::vector<int> runs(static_cast<size_t>(m_nCount), 0);
    for (int y = 0; y < m_nHeight; ++y) {
        const unsigned char* p = m_pGrayRows[y];
        for (int x = 0; x < m_nWidth; ++x) {
            const int v = p[x];
            for (int c = 0; c < m_nCount; ++c) {
                int& run = runs[static_cast<size_t>(c)];
                if (v < m_thres[c]) {
                    ++run;
                } else {
                    if (run < 256)
                        ++m_runHist[static_cast<size_t>(c)][static_cast<size_t>(run)];
                    run = 0;
                }
            }
        }
    }
}

// The stroke width of a candidate is its most frequent run length from 2 up, the shorter one on a
// tie. A candidate without such runs inherits the width of the candidate before it; the first then
// gets 0, which StrokeHisto rejects.
void CConThld::GetStrokeWidth()
{
    m_strokeWidth.assign(static_cast<size_t>(m_nCount), 0);
    int previous = 0;
    for (int c = 0; c < m_nCount; ++c) {
        const std::vector<int64_t>& rh = m_runHist[static_cast<size_t>(c)];
        int64_t best = 0;
        int width = previous;
        for (int len = 2; len < 256; ++len) {
            if (rh[static_cast<size_t>(len)] > best) {
                best = rh[static_cast<size_t>(len)];
                width = len;
            }
        }
        m_strokeWidth[static_cast<size_t>(c)] = width;
        previous = width;
    }
}

int CConThld::GetThres()
{
    const float high = static_cast<float>(m_nScale * m_nDrop / 100);
    // Run histograms of an earlier call do not describe these candidates.
    m_runHist.clear();
    m_strokeWidth.clear();
    // Segments where the profile stands at or above 10% of its scale.
    m_nCount = 0;
    bool open = false;
    for (int i = 1; i < 256; ++i) {
        if (m_profile[i - 1] < high && m_profile[i] >= high) {
            m_segStart[m_nCount] = i;
            // Provisional; the final level is chosen once the segments are narrowed and merged.
            m_thres[m_nCount] = i;
            open = true;
        } else if (open && m_profile[i - 1] >= high && m_profile[i] < high) {
            m_segEnd[m_nCount] = i;
            ++m_nCount;
            open = false;
        }
    }
    // Narrow each segment to where the profile stands above 90% of its peak.
    for (int s = 0; s < m_nCount; ++s) {
        float f = 0.0f;
        for (int j = m_segStart[s]; j < m_segEnd[s]; ++j)
            f = std::max(f, m_profile[j]);
        const float q = 0.9f * f;
        for (int j = m_segEnd[s]; j >= m_segStart[s]; --j) {
            if (j < 255 && m_profile[j] > q && m_profile[j + 1] < q) {
                // From here on the segment end is its last level, no longer the first level below
                // the limit.
                m_segEnd[s] = j;
                break;
            }
        }
        for (int j = m_segStart[s]; j <= m_segEnd[s]; ++j) {
            if (j > 0 && m_profile[j] > q && m_profile[j - 1] < q) {
                m_segStart[s] = j;
                break;
            }
        }
    }
    // Merge segments closer than the merge gap.
    for (int s = 1; s < m_nCount;) {
        if (m_segStart[s] - m_segEnd[s - 1] < m_nMergeGap) {
            // s stays put after a merge, so the widened segment is compared with the one that
            // follows next.
            m_segEnd[s - 1] = m_segEnd[s];
            for (int t = s; t + 1 < m_nCount; ++t) {
                m_segStart[t] = m_segStart[t + 1];
                m_segEnd[t] = m_segEnd[t + 1];
                m_thres[t] = m_thres[t + 1];
            }
            --m_nCount;
        } else {
            ++s;
        }
    }
    for (int s = 0; s < m_nCount; ++s) {
        int level = m_segEnd[s];
        float best = -1.0f;
        // Only the top 40 levels of a segment compete, and a tie takes the highest: a segment 100
        // .. 180 is searched from 141.
        for (int j = std::max(m_segStart[s], m_segEnd[s] - 39); j <= m_segEnd[s]; ++j) {
            if (m_profile[j] >= best) {
                best = m_profile[j];
                level = j;
            }
        }
        m_thres[s] = level;
    }
    // Drop weak or extreme candidates at either end.
    int64_t m10 = 0;
    for (int s = 0; s < m_nCount; ++s)
        m10 = std::max(m10, m_contrast[m_thres[s]]);
    m10 /= 10;
    // The first test spares a sole candidate, the two after it do not. With strong candidates at
    // 50, 130 and 225, 225 passes the limit of 235, 50 falls below 60, then 225 exceeds 219, and
    // 130 is left.
    if (m_nCount > 1 && (m_contrast[m_thres[m_nCount - 1]] < m10 || m_thres[m_nCount - 1] > 235))
        --m_nCount;
    if (m_nCount > 0 && (m_contrast[m_thres[0]] < m10 || m_thres[0] < 60)) {
        for (int s = 0; s + 1 < m_nCount; ++s)
            m_thres[s] = m_thres[s + 1];
        --m_nCount;
    }
    if (m_nCount > 0 && m_thres[m_nCount - 1] > 219)
        --m_nCount;

    if (m_nCount == 0) {
        m_bValid = false;
        return OtsuFallback();
    }
    if (m_nCount == 1)
        return m_thres[0];
    GetThresHisto();
    GetStrokeWidth();
    const int wL = m_strokeWidth[static_cast<size_t>(m_nCount - 1)];
    const int wP = m_strokeWidth[static_cast<size_t>(m_nCount - 2)];
    // The lower of the two highest candidates wins only if its stroke width is strictly nearer to
    // 3: widths 4 and 6 choose it, while 12 and 12 tie and end at 128 below.
    if (std::abs(wP - 3) < std::abs(wL - 3))
        return m_thres[m_nCount - 2];
    if (wL > 10)
        return 128;
    return m_thres[m_nCount - 1];
}

int CConThld::Binarize()
{
    if (m_pGrayRows == nullptr || m_pOutRows == nullptr || m_nWidth <= 0 || m_nHeight <= 0)
        return 1;
    GetRunHisto();
    GetSlideProfile();
    const int threshold = GetThres();
    // The two buffers may differ in size; only their common area is written.
    const int height = std::min(m_nHeight, m_nOutHeight);
    const int width = std::min(m_nWidth, m_nOutWidth);
    for (int y = 0; y < height; ++y)
        binarize::OrBelow(m_pGrayRows[y], width, threshold, m_pOutRows[y]);
    m_runHist.clear();
    m_strokeWidth.clear();
    return 1;
}

// Gives the run histogram of candidate k, or null if it was not measured or its stroke width
// cannot index the table. The ratio methods rely on this check before they index by width.
const std::vector<int64_t>* CConThld::StrokeHisto(int k) const
{
    if (k < 0 || static_cast<size_t>(k) >= m_runHist.size() || static_cast<size_t>(k) >= m_strokeWidth.size())
        return nullptr;
    const int width = m_strokeWidth[static_cast<size_t>(k)];
    if (width < 2 || width > 255)
        return nullptr;
    return &m_runHist[static_cast<size_t>(k)];
}

// Depth of the valley below the stroke width: the smallest non-zero count of a shorter run over
// the count at the width. Counts 40, 10, 0, 50 for lengths 1 .. 4 give 10 / 50 = 0.2. If no run of
// length 1 exists, b stays 0 and so does the result.
float CConThld::GetBC(int k) const
{
    const std::vector<int64_t>* rh = StrokeHisto(k);
    if (rh == nullptr)
        return 0.0f;
    const int width = m_strokeWidth[static_cast<size_t>(k)];
    if (width == 2)
        return 0.5f;
    int64_t b = (*rh)[1];
    for (int len = 1; len < width; ++len) {
        const int64_t c = (*rh)[static_cast<size_t>(len)];
        if (c != 0 && c <= b)
            b = c;
    }
    // An inherited width may have no runs of its own here, hence the divisor of at least 1.
    return static_cast<float>(static_cast<double>(b) /
                              static_cast<double>(std::max<int64_t>((*rh)[static_cast<size_t>(width)], 1)));
}

// Compares the peak run counts of the two highest candidates, lower over upper; with fewer than
// two measured the result is 0.
float CConThld::GetSPN() const
{
    const int last = static_cast<int>(m_runHist.size()) - 1;
    const std::vector<int64_t>* lower = StrokeHisto(last - 1);
    const std::vector<int64_t>* upper = StrokeHisto(last);
    if (lower == nullptr || upper == nullptr)
        return 0.0f;
    const int64_t cP = (*lower)[static_cast<size_t>(m_strokeWidth[static_cast<size_t>(last - 1)])];
    const int64_t cL = (*upper)[static_cast<size_t>(m_strokeWidth[static_cast<size_t>(last)])];
    return static_cast<float>(static_cast<double>(cP) / static_cast<double>(std::max<int64_t>(cL, 1)));
}

// Share of single-pixel runs relative to the runs at the stroke width.
float CConThld::GetURN(int k) const
{
    const std::vector<int64_t>* rh = StrokeHisto(k);
    if (rh == nullptr)
        return 0.0f;
    const int64_t stroke = (*rh)[static_cast<size_t>(m_strokeWidth[static_cast<size_t>(k)])];
    return static_cast<float>(static_cast<double>((*rh)[1]) / static_cast<double>(std::max<int64_t>(stroke, 1)));
}

float CConThld::GetLRN(int k) const
{
    const std::vector<int64_t>* rh = StrokeHisto(k);
    if (rh == nullptr)
        return 0.0f;
    const int width = m_strokeWidth[static_cast<size_t>(k)];
    int64_t sum = 0;
    // Long runs start 10 above the stroke width; from a width of 246 on none fit the table and the
    // result is 0.
    for (int len = width + 10; len < 256; ++len)
        sum += (*rh)[static_cast<size_t>(len)];
    return static_cast<float>(static_cast<double>(sum) /
                              static_cast<double>(std::max<int64_t>((*rh)[static_cast<size_t>(width)], 1)));
}
