#pragma once
// Runs the vector kernels' baseline copies for the lifetime of the guard, so that the tests
// cover them on processors where the AVX2 copies would otherwise be chosen.

#include <cstdlib>

#include "dsp/ComplexFft.h"

namespace balloon::test {

class BaselineKernels {
 public:
  BaselineKernels() {
    setenv("BALLOON_NO_AVX2", "1", 1);
    RereadFftKernelSwitches();
  }
  ~BaselineKernels() {
    unsetenv("BALLOON_NO_AVX2");
    RereadFftKernelSwitches();
  }
  BaselineKernels(const BaselineKernels&) = delete;
  BaselineKernels& operator=(const BaselineKernels&) = delete;
};

// Runs the AVX2 kernels where the processor would take the AVX-512 copy, for the lifetime of
// the guard.
class SixteenRegisterKernels {
 public:
  SixteenRegisterKernels() {
    setenv("BALLOON_NO_AVX512", "1", 1);
    RereadFftKernelSwitches();
  }
  ~SixteenRegisterKernels() {
    unsetenv("BALLOON_NO_AVX512");
    RereadFftKernelSwitches();
  }
  SixteenRegisterKernels(const SixteenRegisterKernels&) = delete;
  SixteenRegisterKernels& operator=(const SixteenRegisterKernels&) = delete;
};

}  // namespace balloon::test
