/*
 * Exercises the info command on balloon files written by WriteBalloonFile. It checks the summary
 * lines on stdout (grid, measured points, level range, rate, frequency span, acoustic centre),
 * warnings on stderr for limited settings, and the exit codes for bad input and bad usage.
 */
#include "cli/InfoCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>

#include "field/SphericalWaves.h"
#include "files/BalloonFile.h"
#include "support/ClosedFormBalloons.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

// Runs the command with stdout captured.
std::string RunInfo(const std::string& path, int* exitCode) {
  // Only stdout is captured here, so a test that wants the warnings must capture stderr around
  // this call itself.
  testing::internal::CaptureStdout();
  *exitCode = cli::RunInfoCommand({path});
  return testing::internal::GetCapturedStdout();
}

TEST(InfoCommand, CountsMeasuredPointsAndTheirLevelRange) {
  test::TempDir dir;
  auto matrix = std::make_unique<BalloonMatrix>();
  // Two measured points of a 10° balloon at 70 dB SPL, one of them 97 dB at one frequency.
  for (int k = 0; k < kUsedValuesPerPoint; ++k) {
    matrix->SetValue(0, 0, k, {0.1f, 0.0f});   // -20 dB re 90
    matrix->SetValue(5, 7, k, {0.0f, 0.1f});
  }
  matrix->SetValue(5, 7, 300, {std::sqrt(10.0f) * 0.5f, std::sqrt(10.0f) * 0.5f});  // |z|² = 5: +7 dB
  BalloonFileSettings settings;
  settings.angleStep = static_cast<int>(kStep10);
  settings.rateIndex = 6;
  const std::string path = dir.File("two.bal");
  ASSERT_TRUE(WriteBalloonFile(path, *matrix, settings).ok);

  int code = -1;
  const std::string out = RunInfo(path, &code);
  EXPECT_EQ(code, cli::kExitOk);
  EXPECT_NE(out.find("Grid step:       10 degrees (19 rows x 37 columns)"), std::string::npos) << out;
  // A 10 degree grid has 19 rows and 37 columns, 19 x 37 = 703 points, and only the two filled
  // ones count.
  EXPECT_NE(out.find("Measured points: 2 of 703"), std::string::npos) << out;
  // A magnitude of 0.1 is 20·log10(0.1) = -20 dB, so 90 - 20 = 70 dB; the single louder value has
  // |z|² = 5, 10·log10(5) ≈ 7 dB above that 90, so 97 dB, the top of the range.
  EXPECT_NE(out.find("Level range:     70.0 dB to 97.0 dB SPL"), std::string::npos) << out;
  EXPECT_NE(out.find("Sampling rate:   96000 Hz"), std::string::npos) << out;
  // The span printed comes from the settings' from and to indices, which this test leaves at their
  // defaults.
  EXPECT_NE(out.find("10.114 Hz to 50000.0 Hz"), std::string::npos) << out;
}

// A point source 30 mm in front of the axis and 20 mm above it: info finds it there and
// names the microphone distance it assumed.
TEST(InfoCommand, PrintsTheAcousticCentreOfAMonopoleOffTheAxis) {
  test::TempDir dir;
  auto matrix = std::make_unique<BalloonMatrix>();
  FrequencyAxis axis;
  // Indices 3 and 6 match fromIndex and toIndex written below, so axis[k] gives the same
  // frequencies the reader will see.
  axis.Compute(3, 6);
  const Vec3 source{0.03, 0.0, 0.02};
  test::FillBalloon(*matrix, kStep10, [&](int tilt, int horizontal, int k) {
    // The microphone sits 2 m out along each grid direction, the same distance info reports as
    // assumed.
    const double r = (2.0 * MicrophoneDirection(horizontal, tilt) - source).Norm();
    // Monopole field: magnitude falls as 1/r, and the phase lags by 2π·f·r/343, with 343 m/s as
    // the speed of sound.
    return std::polar(0.5 / r, -2 * std::numbers::pi * axis[k] / 343.0 * r);
  });
  BalloonFileSettings settings;
  settings.angleStep = static_cast<int>(kStep10);
  settings.fromIndex = 3;
  settings.toIndex = 6;
  const std::string path = dir.File("mono.bal");
  ASSERT_TRUE(WriteBalloonFile(path, *matrix, settings).ok);
  int code = -1;
  const std::string out = RunInfo(path, &code);
  EXPECT_EQ(code, cli::kExitOk);
  double x = 0, y = 0, z = 0;
  const std::size_t at = out.find("Acoustic centre: ");
  ASSERT_NE(at, std::string::npos) << out;
  // All three coordinates must parse, or the line's format has changed.
  ASSERT_EQ(std::sscanf(out.c_str() + at, "Acoustic centre: x %lf mm, y %lf mm, z %lf mm", &x, &y, &z), 3) << out;
  // A 2 mm tolerance for each coordinate around the source at x 30 mm, y 0, z 20 mm.
  EXPECT_NEAR(x, 30, 2);
  EXPECT_NEAR(y, 0, 2);
  EXPECT_NEAR(z, 20, 2);
  EXPECT_NE(out.find("Microphone:      2.00 m from the turntables' axis (assumed)"), std::string::npos) << out;
}

TEST(InfoCommand, LimitedTrailerValuesAreNamedOnStderrAsTheWindowNamesThem) {
  test::TempDir dir;
  auto matrix = std::make_unique<BalloonMatrix>();
  BalloonFileSettings settings;
  settings.rateIndex = -1;  // written as -1.0, read as 0 (11025 Hz)
  settings.toIndex = 12;
  const std::string path = dir.File("odd.bal");
  ASSERT_TRUE(WriteBalloonFile(path, *matrix, settings).ok);
  int code = -1;
  testing::internal::CaptureStderr();
  const std::string out = RunInfo(path, &code);
  const std::string errors = testing::internal::GetCapturedStderr();
  // Limited settings are only warned about, so the run still succeeds and prints its summary.
  EXPECT_EQ(code, cli::kExitOk);
  EXPECT_NE(out.find("Sampling rate:   11025 Hz"), std::string::npos) << out;
  EXPECT_NE(errors.find("balloon-cli info: Settings in this Balloon File are out of range and were limited:"),
            std::string::npos) << errors;
  EXPECT_NE(errors.find("Sample rate: -1 read as 0"), std::string::npos) << errors;
  EXPECT_NE(errors.find("To: 12 read as 7"), std::string::npos) << errors;
}

// A file too short to be a balloon and a missing file are bad input, while zero or two paths are
// usage errors.
TEST(InfoCommand, BadInputAndUsageHaveTheirExitCodes) {
  test::TempDir dir;
  std::ofstream(dir.File("short.bal")) << "not a balloon";
  int code = -1;
  RunInfo(dir.File("short.bal"), &code);
  EXPECT_EQ(code, cli::kExitBadInput);
  RunInfo(dir.File("missing.bal"), &code);
  EXPECT_EQ(code, cli::kExitBadInput);
  EXPECT_EQ(cli::RunInfoCommand({}), cli::kExitUsage);
  EXPECT_EQ(cli::RunInfoCommand({"a.bal", "b.bal"}), cli::kExitUsage);
}

}  // namespace
}  // namespace balloon
