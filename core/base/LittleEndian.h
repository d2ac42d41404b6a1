#pragma once
// Explicit little-endian encoding of the binary records (preferences, balloon trailer):
// every field is written and read byte by byte, never by dumping a struct.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace balloon::le {

inline std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) |
         static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}
inline std::int32_t ReadI32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::int32_t>(ReadU32(bytes, offset));
}
inline float ReadF32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return std::bit_cast<float>(ReadU32(bytes, offset));
}

inline void WriteU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  bytes[offset + 2] = static_cast<std::uint8_t>(value >> 16);
  bytes[offset + 3] = static_cast<std::uint8_t>(value >> 24);
}
inline void WriteI32(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value) {
  WriteU32(bytes, offset, static_cast<std::uint32_t>(value));
}
inline void WriteF32(std::span<std::uint8_t> bytes, std::size_t offset, float value) {
  WriteU32(bytes, offset, std::bit_cast<std::uint32_t>(value));
}

/// A float-stored whole number read back by truncation toward zero. NaN, infinities and
/// values outside int's range read as 0, so a damaged file cannot cause undefined behaviour.
inline int TruncateToInt(float value) {
  if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
  return static_cast<int>(value);
}

}  // namespace balloon::le
