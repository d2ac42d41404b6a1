// The fixed-size store arrays: zeroed, aligned to a cache line, moved without copying.

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <utility>

#include "model/StoreArray.h"

namespace balloon {
namespace {

template <typename T>
void ExpectZeroedAndAligned(std::size_t count) {
  StoreArray<T> a(count);
  SCOPED_TRACE(count);
  ASSERT_EQ(a.size(), count);
  ASSERT_NE(a.data(), nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data()) % 64, 0u);
  for (const T& v : a) ASSERT_EQ(v, T{});
}

// Small blocks come from the heap's bins, large ones (from 128 KiB) straight from mmap,
// 16 bytes past a page boundary: both start on a 64-byte boundary.
TEST(StoreArray, EverySizeStartsZeroedOnACacheLine) {
  for (std::size_t count : {0u, 1u, 3u, 750u, 8192u, 262'144u, 1'072'000u}) {
    ExpectZeroedAndAligned<float>(count);
    ExpectZeroedAndAligned<std::uint8_t>(count);
    ExpectZeroedAndAligned<std::complex<double>>(count);
  }
}

TEST(StoreArray, MovingHandsOverTheSameElementsAndEmptiesTheSource) {
  StoreArray<float> a(1000), b(10);
  a[999] = 3.0f;
  float* const elements = a.data();
  StoreArray<float> c(std::move(a));
  EXPECT_EQ(c.data(), elements);
  EXPECT_EQ(c.size(), 1000u);
  EXPECT_EQ(c[999], 3.0f);
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_EQ(a.size(), 0u);
  std::swap(b, c);  // what a load does with the balloon's matrix
  EXPECT_EQ(b.data(), elements);
  EXPECT_EQ(b.size(), 1000u);
  EXPECT_EQ(c.size(), 10u);
}

TEST(StoreArray, AnImpossibleSizeThrowsInsteadOfWrapping) {
  EXPECT_THROW(StoreArray<float>(SIZE_MAX / 2), std::bad_alloc);
  EXPECT_THROW(StoreArray<double>(SIZE_MAX / 8 - 1), std::bad_alloc);
}

}  // namespace
}  // namespace balloon
