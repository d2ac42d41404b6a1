#pragma once
// Runs the vector kernels' baseline copies for the lifetime of the guard, so that the tests
// cover them on processors where the AVX2 copies would otherwise be chosen.

#include <cstdlib>

namespace balloon::test {

class BaselineKernels {
 public:
  BaselineKernels() { setenv("BALLOON_NO_AVX2", "1", 1); }
  ~BaselineKernels() { unsetenv("BALLOON_NO_AVX2"); }
  BaselineKernels(const BaselineKernels&) = delete;
  BaselineKernels& operator=(const BaselineKernels&) = delete;
};

}  // namespace balloon::test
