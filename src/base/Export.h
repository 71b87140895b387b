// The one export macro of libidcard.so and the one guard of every export. Everything is built with hidden
// visibility; only declarations that carry IDCARD_API leave the shared library.
#pragma once

#define IDCARD_API __attribute__((visibility("default")))

#ifdef __cplusplus
namespace idcard {

// Runs the body of an exported function: nothing thrown inside (an allocation failure, a bad input caught late)
// crosses the export; it becomes the export's documented failure value.
template <typename R, typename F> R ExportGuard(R failure, F&& call) noexcept
{
    try {
        return call();
    } catch (...) {
        return failure;
    }
}

} // namespace idcard
#endif
