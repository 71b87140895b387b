// An export whose inside throws (here: memory runs out while it stores what it was given) answers its documented
// failure code, never its success. This binary of its own replaces the global allocation functions so that
// allocations can be made to fail for the span of one call; it links the engine statically, so that every
// allocation and release of the process goes through the same pair.
#include "api/IDCardAPI.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

bool g_allocationsFail = false;

} // namespace

// The replacements pair malloc with free themselves; GCC, inlining them into a new-expression, takes the free for a
// release of the expression's memory by the wrong function.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    if (g_allocationsFail)
        throw std::bad_alloc();
    if (void* block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    ::operator delete(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    ::operator delete(block);
}

namespace {

struct GuardCase
{
    const char* name;
    // Called with a number that differs on every call, for a setting that must be new to need memory.
    int (*call)(int fresh);
    int failure;
};

// A list that still has room stores without allocating: the call is repeated with new settings, each with
// allocations failing, until one needs memory.
int AnswerWhenMemoryRunsOut(const GuardCase& c, int& fresh)
{
    int answer = idcard::kOk;
    for (int tries = 0; tries < 4096 && answer == idcard::kOk; ++tries) {
        g_allocationsFail = true;
        answer = c.call(fresh++);
        g_allocationsFail = false;
    }
    return answer;
}

} // namespace

TEST(ExportGuard, MemoryRunningOutInsideAnswersTheFailureCode)
{
    static const GuardCase kCases[] = {
        {"SetIDCardRejectType", [](int fresh) { return SetIDCardRejectType(700000 + fresh, true); },
         idcard::kNotStored},
        {"SetRecogID",
         [](int) {
             int sub = 0;
             return SetRecogID(1, &sub, 1);
         },
         idcard::kNotStored},
        {"AddRecogID",
         [](int) {
             int sub = 0;
             return AddRecogID(1, &sub, 1);
         },
         idcard::kNotStored},
    };
    int fresh = 0;
    for (const GuardCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.failure, AnswerWhenMemoryRunsOut(c, fresh));
        // With memory back the same call succeeds.
        EXPECT_EQ(idcard::kOk, c.call(fresh++));
    }
    ResetIDCardID();
}
