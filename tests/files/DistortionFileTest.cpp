// The distortion file beside a balloon file: its bytes are where the documented layout
// puts them, it reads back bit for bit (NaN for what was not measured included), and
// anything else is refused with a message.

#include "files/DistortionFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/LittleEndian.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

TEST(DistortionFile, BytesFollowTheDocumentedLayoutAndReadBackExactly) {
  test::TempDir dir;
  // Step 1 with From 3 and To 6 is accepted; the Make calls below show which values are refused.
  auto balloon = DistortionBalloon::Make(1, 3, 6);  // 10° grid: 19 rows x 37 columns
  ASSERT_TRUE(balloon);
  // Each point carries 750 values per quantity; the third quantity is all NaN, so not-a-number
  // values must survive the trip.
  std::vector<float> thd(750, 0.5f), h2(750, 0.004f), h3(750, std::nanf(""));
  thd[749] = 12.25f;
  // As a worked example, a ratio of 12.25 is stored as 1225 and 0.004 as 0.4.
  balloon->SetPoint(18, 36, thd, h2, h3);  // ratios in, percent stored
  // Copies the far corner's curves to row 0, column 0, so both positions hold 1225 at point 749.
  balloon->CopyPoint(18, 36, 0, 0);
  const std::string path = dir.File("take.distortion");
  ASSERT_TRUE(WriteDistortionFile(path, *balloon).ok);

  const std::vector<std::uint8_t> b = test::FileBytes(path);
  // 19 × 37 × 750 = 527,250 floats per quantity, × 3 quantities × 4 bytes = 6,327,000, plus the
  // 40-byte header.
  ASSERT_EQ(b.size(), 40u + 3u * 19 * 37 * 750 * 4);
  EXPECT_EQ(std::memcmp(b.data(), "BALDIST1", 8), 0);
  const int header[] = {1, 1, 19, 37, 750, 3, 6, 3};  // version, step, rows, columns, points, from, to, quantities
  for (int i = 0; i < 8; ++i) EXPECT_EQ(le::ReadI32(b, 8 + 4 * static_cast<std::size_t>(i)), header[i]) << i;
  // Quantity q, row v, column h, point k at 40 + 4·(((q·19 + v)·37 + h)·750 + k).
  const auto at = [&](int q, int v, int h, int k) {
    // For quantity 0, row 18, column 36, point 749: ((18·37 + 36)·750 + 749) = 527,249, so the
    // offset is 40 + 4·527,249 = 2,109,036.
    return le::ReadF32(b, 40 + 4 * static_cast<std::size_t>(((q * 19 + v) * 37 + h) * 750 + k));
  };
  EXPECT_EQ(at(0, 18, 36, 749), 1225.0f);
  EXPECT_EQ(at(0, 0, 0, 749), 1225.0f);
  EXPECT_FLOAT_EQ(at(1, 18, 36, 10), 0.4f);
  EXPECT_TRUE(std::isnan(at(2, 18, 36, 10)));
  EXPECT_TRUE(std::isnan(at(0, 5, 5, 5)));  // not measured

  const DistortionReadResult read = ReadDistortionFile(path);
  ASSERT_TRUE(read.balloon) << read.error;
  EXPECT_EQ(read.balloon->AngleStep(), 1);
  EXPECT_EQ(read.balloon->FromIndex(), 3);
  EXPECT_EQ(read.balloon->ToIndex(), 6);
  // A byte comparison, because NaN never equals NaN as a float.
  EXPECT_EQ(std::memcmp(read.balloon->Values().data(), balloon->Values().data(), balloon->Values().size() * 4), 0);
}

TEST(DistortionFile, SidecarStandsBesideTheBalloonFile) {
  EXPECT_EQ(DistortionSidecarPath("/data/box.bal"), "/data/box.distortion");
  // The extension is replaced even when it is upper case.
  EXPECT_EQ(DistortionSidecarPath("BOX.BAL"), "BOX.distortion");
  EXPECT_EQ(DistortionSidecarPath("box"), "box.distortion");
  // A step of 2, a From of 10 and a To of 8 are each refused with no balloon made.
  EXPECT_FALSE(DistortionBalloon::Make(2, 3, 6));
  EXPECT_FALSE(DistortionBalloon::Make(0, 10, 6));
  EXPECT_FALSE(DistortionBalloon::Make(0, 3, 8));
}

TEST(DistortionFile, RefusesEveryOtherFileWithAMessage) {
  test::TempDir dir;
  const std::string good = dir.File("good.distortion");
  ASSERT_TRUE(WriteDistortionFile(good, *DistortionBalloon::Make(1, 3, 6)).ok);
  const std::vector<std::uint8_t> bytes = test::FileBytes(good);
  // Copies the good file and overwrites one 32-bit header field, leaving everything else valid.
  const auto changed = [&](std::size_t offset, std::int32_t value) {
    std::vector<std::uint8_t> b = bytes;
    le::WriteI32(b, offset, value);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> longer = bytes;
  longer.push_back(0);
  // Each case breaks exactly one thing, either one header field or the length by a single byte, so
  // each check is tested alone.
  const Case cases[] = {
      {"mark", changed(0, 0x4C414258)},
      {"version", changed(8, 2)},
      {"step", changed(12, 0)},  // a 5° step with the 10° grid's rows
      {"rows", changed(16, 18)},
      {"points", changed(24, 749)},
      {"from", changed(28, 10)},
      {"to", changed(32, -1)},
      {"quantities", changed(36, 4)},
      {"shorter", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)},
      {"longer", longer},
      {"header only", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 40)},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".distortion");
    test::PutBytes(path, c.bytes);
    const DistortionReadResult read = ReadDistortionFile(path);
    EXPECT_FALSE(read.balloon);
    // Every refusal message must name the file's path.
    EXPECT_NE(read.error.find(path), std::string::npos) << read.error;
  }
  // A directory with the sidecar's name must not be read as a file.
  std::filesystem::create_directory(dir.File("folder.distortion"));
  EXPECT_FALSE(ReadDistortionFile(dir.File("folder.distortion")).balloon);
  EXPECT_FALSE(ReadDistortionFile(dir.File("missing.distortion")).balloon);
}

}  // namespace
}  // namespace balloon
