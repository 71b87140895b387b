// The binomial tail P[X >= k], X ~ B(n, p), summed term by term from std::lgamma: the reference of the
// detectors' false-alarm sums.
#pragma once

#include <cmath>

inline double BinomialTailByLgamma(int n, int k, double p)
{
    double tail = 0.0;
    for (int i = k; i <= n; ++i)
        tail += std::exp(std::lgamma(n + 1.0) - std::lgamma(i + 1.0) - std::lgamma(n - i + 1.0) + i * std::log(p) +
                         (n - i) * std::log(1 - p));
    return tail;
}
