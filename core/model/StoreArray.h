#pragma once
// A fixed-size array allocated once and never resized. Large stores come from calloc so
// that zeroed pages cost nothing until they are touched.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

namespace balloon {

template <typename T>
class StoreArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>);

 public:
  StoreArray() = default;
  /// Allocates `count` zeroed elements; throws std::bad_alloc when memory is short.
  explicit StoreArray(std::size_t count)
      : data_(static_cast<T*>(std::calloc(count ? count : 1, sizeof(T)))), size_(count) {
    if (!data_) throw std::bad_alloc();
  }

  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return data_.get()[i]; }
  const T& operator[](std::size_t i) const { return data_.get()[i]; }
  std::span<T> span() { return {data_.get(), size_}; }
  std::span<const T> span() const { return {data_.get(), size_}; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T, Free> data_;
  std::size_t size_ = 0;
};

}  // namespace balloon
