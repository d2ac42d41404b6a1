/*
 * Tests the balloon file reader and writer directly against bytes on disk. A full matrix of varied
 * finite bit patterns must round-trip exactly with its seven settings, and the trailer must sit at
 * fixed little-endian offsets. Wrong lengths, missing paths and non-numbers must be refused
 * without touching the target matrix, and out-of-range trailer fields must be truncated or
 * limited. A failed write must leave the earlier file as it was. Each test gets its own directory
 * under the system temp path, named after the process id and the test, and removes it afterwards.
 */
#include "files/BalloonFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include "base/LittleEndian.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;

class BalloonFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Adding the process id and the test name keeps parallel runs and separate tests out of each
    // other's files.
    dir_ = fs::temp_directory_path() /
           ("balloon_file_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    path_ = (dir_ / "test.bal").string();
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A file of the right length, all zero.
  std::vector<std::uint8_t> EmptyFile() { return std::vector<std::uint8_t>(kMatrixBytes); }

  fs::path dir_;
  std::string path_;
  // Created with make_unique because the matrix spans the whole multi-megabyte value region.
  std::unique_ptr<BalloonMatrix> matrix_ = std::make_unique<BalloonMatrix>();
};

TEST_F(BalloonFileTest, SaveAndLoadRestoreEveryValueBitForBit) {
  std::span<float> all = matrix_->All();
  for (std::size_t i = 0; i < kMatrixValueFloats; ++i) {
    // Every sign, exponent and mantissa but those of NaN and the infinities (refused below).
    std::uint32_t bits = static_cast<std::uint32_t>(i * 2654435761u);
    // An all-ones exponent would be NaN or infinity; clearing its lowest bit leaves a finite value
    // with the same sign and mantissa.
    if ((bits & 0x7f80'0000u) == 0x7f80'0000u) bits &= ~0x0080'0000u;
    all[i] = std::bit_cast<float>(bits);
  }
  // In order: window type, rate, smoothing, FFT window start, From, To and grid step.
  const BalloonFileSettings settings{7, 6, 2, 399, 8, 4, 1};
  ASSERT_TRUE(WriteBalloonFile(path_, *matrix_, settings).ok);

  const std::vector<std::uint8_t> bytes = test::FileBytes(path_);
  ASSERT_EQ(bytes.size(), 16'647'072u);
  // Little-endian on disk, whatever the machine: value (0, 0, 0) re first, then the
  // trailer with float-stored and integer fields.
  EXPECT_EQ(le::ReadU32(bytes, 4), 2654435761u);
  EXPECT_EQ(le::ReadF32(bytes, 16'647'040), 7.0f);
  // The trailer field at byte 16,647,052 is not set by these settings and is written as zero.
  EXPECT_EQ(le::ReadF32(bytes, 16'647'052), 0.0f);
  EXPECT_EQ(le::ReadF32(bytes, 16'647'056), 399.0f);
  EXPECT_EQ(le::ReadI32(bytes, 16'647'060), 8);
  EXPECT_EQ(le::ReadI32(bytes, 16'647'068), 1);

  auto loaded = std::make_unique<BalloonMatrix>();
  const BalloonReadResult read = ReadBalloonFile(path_, *loaded);
  ASSERT_EQ(read.status, BalloonReadStatus::kRead);
  EXPECT_EQ(std::memcmp(loaded->All().data(), matrix_->All().data(), kMatrixBytes), 0);
  const BalloonFileSettings& s = read.settings;
  EXPECT_EQ((std::array{s.windowType, s.rateIndex, s.smoothingIndex, s.fftWindowStart,
                        s.fromIndex, s.toIndex, s.angleStep}),
            (std::array{7, 6, 2, 399, 8, 4, 1}));

  // One value that is not a number refuses the file; the matrix read before stays.
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
    // The earlier write left finite values, so this single bad value is the only non-number in the
    // file.
    matrix_->SetValue(2, 3, 4, {0.5f, bad});
    ASSERT_TRUE(WriteBalloonFile(path_, *matrix_, settings).ok);
    const BalloonReadResult refused = ReadBalloonFile(path_, *loaded);
    EXPECT_EQ(refused.status, BalloonReadStatus::kNotNumbers);
    EXPECT_EQ(refused.error,
              "it holds 1 values that are not numbers (NaN or infinity), the first at grid row 2, "
              "column 3, frequency point 4");
    // The refused read must not have written the bad value into the matrix loaded before.
    EXPECT_TRUE(std::isfinite(loaded->Value(2, 3, 4).imag()));
  }
}

TEST_F(BalloonFileTest, OtherLengthsAndMissingFilesLeaveTheMatrixAlone) {
  matrix_->SetValue(3, 4, 5, {1.5f, -2.5f});
  struct Case {
    std::size_t length;
    BalloonReadStatus status;
  } cases[] = {{16'647'071, BalloonReadStatus::kNotRecognized},
               {16'647'073, BalloonReadStatus::kNotRecognized},
               {0, BalloonReadStatus::kNotRecognized}};
  for (const Case& c : cases) {
    // A fill of 0x7f in every byte gives finite values, so only the length causes the refusal.
    test::PutBytes(path_, std::vector<std::uint8_t>(c.length, 0x7f));
    EXPECT_EQ(ReadBalloonFile(path_, *matrix_).status, c.status) << c.length;
  }
  EXPECT_EQ(ReadBalloonFile((dir_ / "missing.bal").string(), *matrix_).status,
            BalloonReadStatus::kCannotOpen);
  // A directory path must fail, whichever status is reported.
  EXPECT_NE(ReadBalloonFile(dir_.string(), *matrix_).status, BalloonReadStatus::kRead);
  EXPECT_EQ(matrix_->Value(3, 4, 5), (std::complex<float>{1.5f, -2.5f}));
  // The file bytes were never copied in, so this entry keeps its zero.
  EXPECT_EQ(matrix_->Value(0, 0, 0), (std::complex<float>{0, 0}));
}

// A foreign or damaged trailer never yields an index outside its list.
TEST_F(BalloonFileTest, TrailerIndexesAreTruncatedAndKeptInsideTheirLists) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::uint8_t> bytes = EmptyFile();
  le::WriteF32(bytes, 16'647'040, nan);     // WindowType
  // A value beyond int range is limited to 0 rather than converted, which could overflow.
  le::WriteF32(bytes, 16'647'044, 1e30f);   // RateIndex beyond int
  le::WriteF32(bytes, 16'647'048, 3.7f);    // SmoothingIndex truncates to 3
  le::WriteF32(bytes, 16'647'056, 5000.f);  // FftWindowStart
  le::WriteI32(bytes, 16'647'060, 99);      // FromIndex
  le::WriteI32(bytes, 16'647'064, -5);      // ToIndex
  le::WriteI32(bytes, 16'647'068, 7);       // AngleStep
  test::PutBytes(path_, bytes);
  const BalloonReadResult read = ReadBalloonFile(path_, *matrix_);
  ASSERT_EQ(read.status, BalloonReadStatus::kRead);
  const BalloonFileSettings& s = read.settings;
  EXPECT_EQ((std::array{s.windowType, s.rateIndex, s.smoothingIndex, s.fftWindowStart,
                        s.fromIndex, s.toIndex, s.angleStep}),
            (std::array{0, 0, 3, 400, 9, 0, 1}));
}

TEST_F(BalloonFileTest, AFailedSaveIsReportedAndKeepsThePreviousFile) {
  test::PutBytes(path_, {1, 2, 3});
  const WriteResult into = WriteBalloonFile((dir_ / "no" / "such.bal").string(), *matrix_, {});
  EXPECT_FALSE(into.ok);
  EXPECT_FALSE(into.error.empty());
  // Removing write permission from the directory stops any new file from being created in it,
  // while the existing file stays readable.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  const WriteResult over = WriteBalloonFile(path_, *matrix_, {});
  // Write permission is restored before the checks, so TearDown can still remove the directory.
  fs::permissions(dir_, fs::perms::owner_all);
  // Root ignores these permissions, so the refusal is checked only for other users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(test::FileBytes(path_), (std::vector<std::uint8_t>{1, 2, 3}));
  }
  // Neither failed write left a temporary or partial file in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST(BalloonFileSettings, TravelBetweenTheStationAndTheFile) {
  MlsSettings mls;
  DisplaySettings display;
  // The grid step 1 must reach the display as kStep10 and come back out as 1.
  ApplyBalloonSettings({1, 2, 3, 4, 5, 6, 1}, mls, display);
  const BalloonFileSettings s = BalloonSettingsOf(mls, display);
  EXPECT_EQ((std::array{s.windowType, s.rateIndex, s.smoothingIndex, s.fftWindowStart,
                        s.fromIndex, s.toIndex, s.angleStep}),
            (std::array{1, 2, 3, 4, 5, 6, 1}));
  EXPECT_EQ(display.angleStep, kStep10);
  EXPECT_EQ(mls.fftWindowStart, 4);
}

}  // namespace
}  // namespace balloon
