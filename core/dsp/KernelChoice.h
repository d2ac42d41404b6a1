#pragma once
// Which copy of the vector kernels runs: the AVX2 one where the processor has it, unless the
// environment says otherwise. Kept apart from the vector helpers so that code without
// vector types (the tests' guards) can switch it.

#include <atomic>
#include <cstdlib>

// Marks the AVX2 copy of a kernel; empty where the run-time check is not available.
#if defined(__x86_64__) && defined(__GNUC__)
#define BALLOON_HAVE_AVX2_COPY 1
#define BALLOON_TARGET_AVX2 __attribute__((target("avx2,fma")))
#else
#define BALLOON_HAVE_AVX2_COPY 0
#define BALLOON_TARGET_AVX2
#endif

namespace balloon::simd {

/// Whether the AVX2 copies may run, as the processor and the environment say now.
inline bool AskForAvx2() {
#if BALLOON_HAVE_AVX2_COPY
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
         std::getenv("BALLOON_NO_AVX2") == nullptr;
#else
  return false;
#endif
}

/// The kernel choices once asked: -1 until then, else 0 or 1.
inline std::atomic<int> avx2Choice{-1};
inline std::atomic<int> avx512Choice{-1};

/// The choice kept in `kept`, asked through `ask` when it has not been asked yet.
inline bool KeptChoice(std::atomic<int>& kept, bool (*ask)()) {
  int choice = kept.load(std::memory_order_relaxed);
  if (choice < 0) {
    choice = ask() ? 1 : 0;
    kept.store(choice, std::memory_order_relaxed);
  }
  return choice != 0;
}

/// True when the AVX2 copies of the kernels may run on this processor. Setting the
/// environment variable BALLOON_NO_AVX2 keeps the baseline copies (the tests run both).
/// The processor and the environment are asked at the first call only (a measurement
/// dispatches some twenty kernels); a program that sets or clears the variable while it
/// runs calls RereadKernelChoice() after it.
inline bool UseAvx2() { return KeptChoice(avx2Choice, AskForAvx2); }

/// Whether, of the AVX2 copies, the one compiled for AVX-512 may run (the complex
/// transform has one): the processor has AVX-512 F and VL, and the environment variable
/// BALLOON_NO_AVX512 is not set (the tests compare the two copies).
inline bool AskForAvx512() {
#if BALLOON_HAVE_AVX2_COPY
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         std::getenv("BALLOON_NO_AVX512") == nullptr;
#else
  return false;
#endif
}

/// True when UseAvx2() and the AVX-512 copy may run; asked once, as UseAvx2() is.
inline bool UseAvx512() { return UseAvx2() && KeptChoice(avx512Choice, AskForAvx512); }

/// Makes the next UseAvx2() and UseAvx512() ask the environment again.
inline void RereadKernelChoice() {
  avx2Choice.store(-1, std::memory_order_relaxed);
  avx512Choice.store(-1, std::memory_order_relaxed);
}

}  // namespace balloon::simd
