#pragma once
// A property a fuzz target checks beyond "no crash": when it does not hold,
// the reason is printed and the program aborts, which the fuzzer (and the
// replay of saved inputs) reports as a failure with the input that did it.
#include <cstdio>
#include <cstdlib>

#define ZXREEL_FUZZ_CHECK(cond, what)                                                                        \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n  (%s)\n", __FILE__, __LINE__, what, #cond); \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

// Reading memory that was never written (a decoder leaving part of a picture
// unfilled) shows only when that memory holds something else next time.
// Outside the address checker (which has its own allocator) glibc can fill
// every new block with a chosen byte: a target decodes twice, with two
// different fills, and the results must agree.
#if defined(__SANITIZE_ADDRESS__)
#define ZXREEL_FUZZ_FILL_CHECKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZXREEL_FUZZ_FILL_CHECKS 0
#endif
#endif
#if !defined(ZXREEL_FUZZ_FILL_CHECKS) && defined(__GLIBC__)
#define ZXREEL_FUZZ_FILL_CHECKS 1
#endif
#if !defined(ZXREEL_FUZZ_FILL_CHECKS)
#define ZXREEL_FUZZ_FILL_CHECKS 0
#endif

#if ZXREEL_FUZZ_FILL_CHECKS
#include <malloc.h>
// New blocks are filled with ~fill, freed ones with fill; 0 turns it off.
inline void setFreshMemoryFill(int fill) { mallopt(M_PERTURB, fill); }
#endif
