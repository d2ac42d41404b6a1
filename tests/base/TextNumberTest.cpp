// The operator's numbers are read without the C library's locale-bound readers, and must
// read exactly as strtod / strtoll do in the "C" locale: the same value to the last bit and
// the same length, for typical settings and for every odd text a file or an edit can hold.

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/TextNumber.h"

namespace balloon {
namespace {

// What the C library makes of the text in the "C" locale (the tests never change it).
NumberRead StrtodReads(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return {value, static_cast<std::size_t>(end - text.c_str())};
}

int AtoiReads(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

void ExpectReadsLikeTheCLibrary(const std::string& text) {
  SCOPED_TRACE("text '" + text + "'");
  const NumberRead expected = StrtodReads(text);
  const NumberRead read = ReadNumber(text);
  EXPECT_EQ(read.length, expected.length);
  if (std::isnan(expected.value)) {
    EXPECT_TRUE(std::isnan(read.value));
    EXPECT_EQ(std::signbit(read.value), std::signbit(expected.value));
  } else {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(read.value), std::bit_cast<std::uint64_t>(expected.value))
        << read.value << " against " << expected.value;
  }
  // An edit's number is read from its first 256 characters, as from a buffer of that size.
  const std::string edit = text.substr(0, 256);
  const double edited = StrtodReads(edit).value;
  const double atof = std::isfinite(edited) ? edited : 0.0;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(LeadingNumber(text)), std::bit_cast<std::uint64_t>(atof));
  EXPECT_EQ(LeadingInt(text), AtoiReads(edit));
}

TEST(TextNumber, ReadsLikeTheCLibraryInTheCLocale) {
  const std::vector<std::string> texts = {
      // Settings as the operator types them.
      "30000", "80.0 Hz", "  -6.5dB", "+12", "0.001", "1e3", "2.5E-2", "48000", "7,5",
      // No number, or a broken one.
      "", " ", "abc", ".", "-", "+", "--5", "+-4", "- 1", "e5", ".e1", "1e", "1e+", "1E-x",
      "1.2.3", "\t\n\v\f\r 42", "\x01" "5", "٣",
      // Hexadecimal numbers, and texts that only look like them.
      "0x1A", "0X1p3", "0x.8", "0x", "0xg", "0x.", "-0x10", "0x1.8p-1074", "0x1p99999",
      // Infinity and not-a-number.
      "inf", "-INF", "infinity", "infinit", "nan", "NaN(123)", "nan(", "-nan",
      // Out of range and at the edges of the double range.
      "1e400", "-1e400", "1e-400", "-1e-400", "4e-320", "1.7976931348623157e308",
      "1.7976931348623159e308", "2.2250738585072011e-308", "0.0000000001e-320", "1e-99999999999",
      "123456789012345678901234567890", "0." + std::string(400, '0') + "1",
      "1" + std::string(400, '0'), "-0", "-0.0e10",
      // Whole numbers at the edges of int.
      "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999999999999999",
      "-99999999999999999999999", "00000000000000000000000012"};
  for (const std::string& text : texts) ExpectReadsLikeTheCLibrary(text);
}

TEST(TextNumber, RandomTextsOfNumberCharactersReadLikeTheCLibrary) {
  // Texts made of the characters a number is built from, in every order.
  static constexpr char kAlphabet[] = "0123456789012345.eE+-xXpPaAfF infINFnN()\t";
  std::mt19937 random(20261214);
  std::uniform_int_distribution<std::size_t> length(0, 14);
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kAlphabet - 2);
  for (int i = 0; i < 20000; ++i) {
    std::string text(length(random), ' ');
    for (char& c : text) c = kAlphabet[letter(random)];
    ExpectReadsLikeTheCLibrary(text);
    if (HasFailure()) break;
  }
}

TEST(TextNumber, ReadingStopsAtTheEndOfTheViewAndAtALimitedEdit) {
  // A view into a longer text is read only to its end.
  const std::string text = "12345";
  EXPECT_EQ(ReadNumber(std::string_view(text).substr(0, 2)).value, 12.0);
  EXPECT_EQ(LeadingNumber(LimitText("1234567890123", 9)), 123456789.0);
  EXPECT_EQ(LeadingInt(std::string("7\0" "8", 3)), 7);
}

}  // namespace
}  // namespace balloon
