#pragma once
// What the hot loops may use beyond the x86-64 baseline, decided once at run
// time. Every kernel that has a wider version also has a plain one, and all
// give the same results bit for bit; tests and benchmarks can hold the
// kernels to a lower level to compare them.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZXREEL_X86 1
#include <immintrin.h>
#else
#define ZXREEL_X86 0
#endif

// Attributes for the functions that use the wider instructions.
#define ZXREEL_TARGET_AVX2 __attribute__((target("avx2,popcnt")))
#define ZXREEL_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx2,popcnt")))

namespace zxreel {

enum class SimdLevel {
    Baseline,  // x86-64 (SSE2), or plain C++ elsewhere
    Avx2,      // AVX2 and the bit-count instruction
    Avx512,    // and AVX-512 F and BW
};

// The level in use: what the processor (and the system) allows, unless
// limited.
SimdLevel simdLevel();
inline bool cpuHasAvx2() { return simdLevel() >= SimdLevel::Avx2; }
inline bool cpuHasAvx512() { return simdLevel() >= SimdLevel::Avx512; }

// The best level the processor allows.
SimdLevel detectedSimdLevel();

// Uses at most `level` from now on (the detected level when it is lower).
void limitSimd(SimdLevel level);

}  // namespace zxreel
