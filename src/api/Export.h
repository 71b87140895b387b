// The one export macro of libidcard.so. Everything is built with hidden visibility; only declarations that carry
// IDCARD_API leave the shared library.
#pragma once

#define IDCARD_API __attribute__((visibility("default")))
