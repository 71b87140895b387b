#include "image/LayerRedBlack.h"

#include "image/BitRow.h"
#include "image/OperatorTarget.h"

#include <vector>

// A pixel is red when its red byte exceeds 1.1 times both others; its grey level is then the red byte, and
// (30 R + 59 G + 11 B) / 100 otherwise. Pixels at or below the histogram valley are the text layer.
int CLayerRedBlack::Layer(CRawImage* red, CRawImage* black)
{
    if (!imageops::HasPixels(m_pSource) || m_pSource->m_nBitCount != 24 || red == nullptr || black == nullptr)
        return 0;
    const CRawImage& src = *m_pSource;
    const int w = src.m_nWidth, h = src.m_nHeight;
    if (red->Init(w, h, 1, CDib::kDefaultResolution) != 1 || black->Init(w, h, 1, CDib::kDefaultResolution) != 1)
        return 0;
    std::vector<unsigned char> grey(static_cast<size_t>(w) * h);
    int histogram[256] = {};
    int redCount = 0;
    for (int y = 0; y < h; ++y) {
        const unsigned char* p = src.Row(y);
        unsigned char* g = grey.data() + static_cast<size_t>(y) * w;
        unsigned char* redRow = red->Row(y);
        for (int x = 0; x < w; ++x, p += 3) {
            const int B = p[0], G = p[1], R = p[2];
            if (R > 1.1 * B && R > 1.1 * G) {
                bitrow::SetBlack(redRow, x);
                g[x] = static_cast<unsigned char>(R);
                ++redCount;
            } else {
                g[x] = static_cast<unsigned char>((30 * R + 59 * G + 11 * B) / 100);
            }
            ++histogram[g[x]];
        }
    }
    const int t = GetThreshold(histogram, 256);
    for (int y = 0; y < h; ++y) {
        const unsigned char* g = grey.data() + static_cast<size_t>(y) * w;
        unsigned char* row = black->Row(y);
        for (int x = 0; x < w; ++x)
            if (g[x] <= t)
                bitrow::SetBlack(row, x);
    }
    return redCount;
}

// The histogram is smoothed by a recursive filter; from its highest peak P the walk goes down P's left flank, the
// highest point left of there (not below index 51) is the second peak Q (looked for further left when it lies
// within 50 of P), the lowest smoothed point between them is the valley M, and the answer is the emptiest raw bin
// within 10 of M.
int CLayerRedBlack::GetThreshold(const int* h, int n)
{
    if (h == nullptr || n < 3)
        return 0;
    std::vector<int> s(static_cast<size_t>(n), 0);
    for (int i = 1; i <= n - 2; ++i)
        s[i] = static_cast<int>(0.06 * h[i - 1] + 0.05 * h[i] + 0.9 * s[i - 1]);
    int P = 0;
    for (int i = 1; i < n; ++i)
        if (s[i] > s[P])
            P = i;
    auto downLeftFlank = [&](int i) {
        while (i > 1 && s[i - 1] <= s[i])
            --i;
        return i;
    };
    // Largest s from start down to index 51, the rightmost on ties; 0 when none is positive.
    auto highestLeft = [&](int start) {
        int best = 0, bestValue = 0;
        for (int i = start; i >= 51; --i)
            if (i < n && s[i] > bestValue) {
                bestValue = s[i];
                best = i;
            }
        return best;
    };
    const int V = downLeftFlank(P);
    int Q = highestLeft(V);
    if (P - Q < 50)
        Q = highestLeft(downLeftFlank(Q));
    int M = P;
    for (int i = Q; i <= P - 1; ++i)
        if (M == P || s[i] < s[M])
            M = i;
    int best = M;
    for (int i = M - 10; i <= M + 10; ++i)
        if (i >= 0 && i < n && i <= 255 && h[i] < h[best])
            best = i;
    return best;
}

int CRawImage::LayerRedBlack(CRawImage* red, CRawImage* black)
{
    CLayerRedBlack op(this);
    return op.Layer(red, black);
}
