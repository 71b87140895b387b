// AVX2 kernel of the template search (TemplateSearchAvx2.cpp, built for x86 only): the distance between a query
// and a stored vector under the trainer's distance table, sixteen components at a time.
#pragma once

#include <cstdint>

namespace avx2 {

// Sum over components 0 .. n - 1 (n a multiple of 16) of min((q[j] - 128 - v[j])^2, 900), which is the trainer's
// table cost of each component (DictDistanceCost).
int TrainerDistance(const uint8_t* q, const int8_t* v, int n);

} // namespace avx2
