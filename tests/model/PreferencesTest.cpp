/*
 * Checks the preferences record: its bytes for the built-in settings, and how indexes stored as
 * floats and capped texts read back. It also covers a save and load round trip of the settings
 * with the 750-point calibration curve, and how a missing, unreadable, short or damaged file and a
 * failed save are reported. Each file test runs in a temporary folder of its own.
 */
#include "model/Preferences.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "base/LittleEndian.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;

class PreferencesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test name keep each test's folder apart from other runs and other
    // tests.
    dir_ = fs::temp_directory_path() /
           ("balloon_prefs_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    path_ = (dir_ / kPreferencesFileName).string();
  }
  void TearDown() override {
    std::error_code ec;
    // Owner rights are given back first so the removal can enter any folder a test left without
    // them. The error_code forms keep teardown from throwing.
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  std::string path_;
  std::vector<LevelPhase> curve_ = std::vector<LevelPhase>(750);
};

TEST(PreferencesRecord, BuiltInSettingsGiveTheKnownBytes) {
  const std::vector<LevelPhase> curve(750);
  const PreferencesRecord r = FillPreferences(MlsSettings{}, curve);
  std::span<const std::uint8_t> bytes(r);
  EXPECT_EQ(le::ReadF32(bytes, 8), 5.0f);
  EXPECT_EQ(le::ReadI32(bytes, 24), 5);
  // The window width text sits at byte 60, with zero bytes after it up to byte 70.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[60]), 5), "30000");
  for (int i = 65; i < 71; ++i) EXPECT_EQ(r[i], 0) << i;
  for (int offset : {4, 16, 36})
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[offset + i], 0) << offset;
  EXPECT_EQ(le::ReadF32(bytes, 12), 3.0f);
  EXPECT_EQ(le::ReadI32(bytes, 40), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[104])), "4.0");
}

TEST(PreferencesRecord, FloatStoredIndexesAreTruncatedAndTextsCappedAtNineCharacters) {
  std::vector<LevelPhase> curve(750);
  MlsSettings s;
  s.windowWidthText = "1234567890123";
  PreferencesRecord r = FillPreferences(s, curve);
  // The 13-character text is cut to its first nine characters.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[60])), "123456789");
  // Bytes 12 and 0 hold indexes as floats: 2.9 reads back as smoothing index 2, and a NaN window
  // type reads back as 0.
  le::WriteF32(r, 12, 2.9f);
  le::WriteF32(r, 0, std::numeric_limits<float>::quiet_NaN());
  MlsSettings back;
  ApplyPreferences(r, back, curve);
  EXPECT_EQ(back.smoothingIndex, 2);
  EXPECT_EQ(back.windowType, 0);
}

TEST_F(PreferencesFile, RoundTripKeepsSettingsAndCalibrationCurve) {
  MlsSettings s;
  s.rateIndex = 6;
  s.volume = 77;
  s.qText = "0.5";
  s.matchedFilterOn = true;
  for (int i = 0; i < 750; ++i) curve_[i] = {i * 0.5f, -i * 0.25f};
  ASSERT_TRUE(SavePreferences(path_, s, curve_).ok);
  EXPECT_EQ(fs::file_size(path_), kPreferencesBytes);

  MlsSettings back;
  std::vector<LevelPhase> curve(750);
  // Point 749 was written as 749 × 0.5 = 374.5 and −749 × 0.25 = −187.25.
  ASSERT_TRUE(LoadPreferences(path_, back, curve));
  EXPECT_EQ(back.rateIndex, 6);
  EXPECT_EQ(back.volume, 77);
  EXPECT_EQ(back.qText, "0.5");
  EXPECT_TRUE(back.matchedFilterOn);
  EXPECT_EQ(curve[749].level, 374.5f);
  EXPECT_EQ(curve[749].phase, -187.25f);
}

TEST_F(PreferencesFile, MissingFileIsAFirstStartAndAnUnreadableOneIsTold) {
  MlsSettings s;
  s.volume = 33;
  const PreferencesLoad missing = LoadPreferences(path_, s, curve_);
  // A missing file is a first start: it loads nothing and carries no warning, and the settings
  // keep what they held.
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.status, PreferencesStatus::kMissing);
  EXPECT_EQ(PreferencesWarning(missing.status), nullptr);
  EXPECT_EQ(s.volume, 33);

  fs::create_directory(path_);  // a folder by that name: there, but not a file
  const PreferencesLoad folder = LoadPreferences(path_, s, curve_);
  EXPECT_EQ(folder.status, PreferencesStatus::kUnreadable);
  EXPECT_NE(folder.error.find("folder"), std::string::npos) << folder.error;
  EXPECT_STREQ(PreferencesWarning(folder.status), "Unable To OPEN Preferences File");
  EXPECT_EQ(s.volume, 33);
}

TEST_F(PreferencesFile, ACalibrationCurveThatIsNotNumbersIsRefusedAndTheRestApplied) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    for (bool inPhase : {false, true}) {
      std::vector<LevelPhase> written(750, LevelPhase{1.5f, 10.0f});
      (inPhase ? written[300].phase : written[300].level) = bad;
      MlsSettings saved;
      saved.volume = 66;
      ASSERT_TRUE(SavePreferences(path_, saved, written).ok);
      MlsSettings s;
      std::vector<LevelPhase> curve(750, LevelPhase{-2.0f, 0.0f});
      const PreferencesLoad load = LoadPreferences(path_, s, curve);
      EXPECT_EQ(load.status, PreferencesStatus::kDamagedCalibration);
      // The load still counts as done: the settings are applied, while the whole curve, point 0 as
      // well as point 300, stays as it was.
      EXPECT_TRUE(load);
      EXPECT_NE(PreferencesWarning(load.status), nullptr);
      EXPECT_EQ(s.volume, 66);
      EXPECT_EQ(curve[0].level, -2.0f);  // the curve as it was
      EXPECT_EQ(curve[300].level, -2.0f);
    }
  }
}

TEST_F(PreferencesFile, ShortFileReadsTheRestAsZero) {
  // The file holds only four bytes. Everything past them must read as zero, which also overwrites
  // the 3 put into curve point 10.
  std::ofstream(path_, std::ios::binary).write("\0\0\0\0", 4);
  MlsSettings s;
  curve_[10].level = 3;
  ASSERT_TRUE(LoadPreferences(path_, s, curve_));
  EXPECT_EQ(s.rateIndex, 0);
  EXPECT_EQ(s.windowWidthText, "");
  EXPECT_FALSE(s.savedIrOn);
  EXPECT_EQ(curve_[10].level, 0.0f);
}

TEST_F(PreferencesFile, FailedSaveIsReportedAndLeavesNoTemporaryFile) {
  // A folder standing where the file should go: the rename fails (even for root).
  fs::create_directories(fs::path(path_) / "occupied");
  const WriteResult result = SavePreferences(path_, MlsSettings{}, curve_);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  EXPECT_TRUE(fs::is_directory(path_));
  int entries = 0;
  // Counts every entry except the blocking folder, so a leftover temporary file would make this
  // non-zero.
  for (const auto& entry : fs::directory_iterator(dir_)) entries += entry.path() != path_;
  EXPECT_EQ(entries, 0);
}

}  // namespace
}  // namespace balloon
