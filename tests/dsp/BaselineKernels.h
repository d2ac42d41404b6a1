#pragma once
// Guards that switch the vector kernels' copies for their lifetime, so that the tests cover
// the baseline and the AVX2 copies on processors where a wider copy would otherwise be
// chosen.

#include <cstdlib>
#include <optional>
#include <string>

#include "dsp/KernelChoice.h"

namespace balloon::test {

// Sets the environment variable `name` for the lifetime of the guard and leaves it as it
// found it (a run started with it set stays switched); the kernel choices are asked again
// on the way in and on the way out.
class KernelSwitch {
 public:
  explicit KernelSwitch(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) previous_ = value;
    setenv(name, "1", 1);
    simd::RereadKernelChoice();
  }
  ~KernelSwitch() {
    if (previous_)
      setenv(name_, previous_->c_str(), 1);
    else
      unsetenv(name_);
    simd::RereadKernelChoice();
  }
  KernelSwitch(const KernelSwitch&) = delete;
  KernelSwitch& operator=(const KernelSwitch&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

// The baseline copies.
class BaselineKernels : KernelSwitch {
 public:
  BaselineKernels() : KernelSwitch("BALLOON_NO_AVX2") {}
};

// The AVX2 copies where the processor would take the AVX-512 copy.
class SixteenRegisterKernels : KernelSwitch {
 public:
  SixteenRegisterKernels() : KernelSwitch("BALLOON_NO_AVX512") {}
};

}  // namespace balloon::test
