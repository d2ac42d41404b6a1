#pragma once
// Runs the vector kernels' baseline copies for the lifetime of the guard, so that the tests
// cover them on processors where the AVX2 copies would otherwise be chosen.

#include <cstdlib>
#include <optional>
#include <string>

#include "dsp/KernelChoice.h"

namespace balloon::test {

class BaselineKernels {
 public:
  BaselineKernels() {
    if (const char* value = std::getenv("BALLOON_NO_AVX2")) previous_ = value;
    setenv("BALLOON_NO_AVX2", "1", 1);
    simd::RereadKernelChoice();
  }
  // Leaves the variable as it was: a run started with it set stays on the baseline copies.
  ~BaselineKernels() {
    if (previous_)
      setenv("BALLOON_NO_AVX2", previous_->c_str(), 1);
    else
      unsetenv("BALLOON_NO_AVX2");
    simd::RereadKernelChoice();
  }
  BaselineKernels(const BaselineKernels&) = delete;
  BaselineKernels& operator=(const BaselineKernels&) = delete;

 private:
  std::optional<std::string> previous_;
};

// Runs the AVX2 kernels' 16-register copy where the processor would take the 32-register
// one (AVX-512), for the lifetime of the guard.
class SixteenRegisterKernels {
 public:
  SixteenRegisterKernels() { setenv("BALLOON_NO_AVX512", "1", 1); }
  ~SixteenRegisterKernels() { unsetenv("BALLOON_NO_AVX512"); }
  SixteenRegisterKernels(const SixteenRegisterKernels&) = delete;
  SixteenRegisterKernels& operator=(const SixteenRegisterKernels&) = delete;
};

}  // namespace balloon::test
