// The processor features that choose between the vector kernels of the image operators and their plain loops.
#pragma once

// The AVX2 kernels (the *Avx2.cpp files beside their operators) run in x86-64 builds only: image/simd.cmake leaves
// the files out of builds for other processors, and on 32-bit x86 they compile empty. Elsewhere every operator runs
// its plain loops.
#if defined(__x86_64__) && defined(__GNUC__)
#define IDCARD_AVX2_KERNELS 1
#else
#define IDCARD_AVX2_KERNELS 0
#endif

namespace imagecpu {

// True when the AVX2 kernels run: the build has them, the processor has AVX2 (asked once) and the plain path is not
// forced. Both paths give the same pixels.
bool UseAvx2();

// With plain true every operator takes its plain loops from the next call on, whatever the processor has; the tests
// use it to compare the two paths.
void ForcePlainPath(bool plain);

} // namespace imagecpu
