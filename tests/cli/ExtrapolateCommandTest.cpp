/*
 * Tests the extrapolate command and the --far-field option of spin against the exact field of a
 * monopole sampled at 2 m. The balloon is extrapolated to 10 m directly, and also through its
 * coefficient file onto a finer grid, and both results are compared with the closed-form field.
 * The Extrapolate helper runs the command with both streams captured and returns its exit code.
 * The last test checks which usage and file errors are refused and with which exit code.
 */
#include "cli/ExtrapolateCommand.h"
#include "cli/SpinCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>

#include "field/SphericalWaves.h"
#include "files/BalloonFile.h"
#include "model/FrequencyAxis.h"
#include "support/ClosedFormBalloons.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

using Complex = std::complex<double>;

// A monopole 5 cm forward and 5 cm up, its exact field at 2 m on a 10° grid, 500 Hz .. 2 kHz.
const Vec3 kSource{0.05, 0.0, 0.05};
// The pressure is 0.2/r with a phase lag of 2π·f·r/343 at 343 m/s, so a point 2 m from the source
// gives a magnitude of 0.1.
Complex Monopole(double hz, Vec3 x) {
  const double r = (x - kSource).Norm();
  return std::polar(0.2 / r, -2 * std::numbers::pi * hz / 343.0 * r);
}

// Both streams are captured so messages stay out of the test log, and when out is given it
// receives stdout followed by stderr.
int Extrapolate(std::vector<std::string> args, std::string* out = nullptr) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int code = cli::RunExtrapolateCommand(args);
  const std::string text = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  if (out) *out = text;
  return code;
}

TEST(ExtrapolateCommand, WritesTheBalloonAtTheNewDistanceAndItsCoefficients) {
  test::TempDir dir;
  FrequencyAxis axis;
  ASSERT_TRUE(axis.Compute(8, 2));
  auto matrix = std::make_unique<BalloonMatrix>();
  test::FillBalloon(*matrix, kStep10, [&](int tilt, int horizontal, int k) {
    return Monopole(axis[k], 2.0 * MicrophoneDirection(horizontal, tilt));
  });
  BalloonFileSettings settings;
  // When the file is read back, an angleStep of 1 is taken as the 10° grid and any other value as
  // 5°.
  settings.angleStep = 1;
  settings.fromIndex = 8;
  settings.toIndex = 2;
  const std::string in = dir.File("mono.bal"), out = dir.File("far.bal"), field = dir.File("mono.field");
  ASSERT_TRUE(WriteBalloonFile(in, *matrix, settings).ok);

  std::string text;
  // A run that succeeds reports its chosen origin and that every frequency was held, alongside
  // writing the 10 m balloon and the coefficient file.
  ASSERT_EQ(Extrapolate({in, "--distance", "10", "--out", out, "--coefficients", field}, &text), cli::kExitOk) << text;
  EXPECT_NE(text.find("origin: x "), std::string::npos) << text;
  EXPECT_NE(text.find("held everywhere"), std::string::npos) << text;

  // From the coefficients, on the 5° grid: the field at 10 m with 8 m more air taken out.
  const std::string fine = dir.File("fine.bal");
  // The coefficient file is accepted as input in place of a balloon, and --step 5 samples the
  // field onto a 5° grid the measurement never had.
  ASSERT_EQ(Extrapolate({field, "--distance", "10", "--step", "5", "--out", fine}, &text), cli::kExitOk) << text;
  for (const std::string& path : {out, fine}) {
    auto back = std::make_unique<BalloonMatrix>();
    const BalloonReadResult read = ReadBalloonFile(path, *back);
    ASSERT_EQ(read.status, BalloonReadStatus::kRead);
    const int step = read.settings.angleStep == 1 ? 10 : 5;
    EXPECT_EQ(step, path == out ? 10 : 5);
    // The checks use frequency indices 0, 300 and 749, the 60° horizontal column, and the rows
    // that map through tilt = 90 − v·step; for example, with a step of 10 and v = 9, the tilt is
    // 0.
    for (int k : {0, 300, 749})
      for (int v : {0, 90 / step, 150 / step}) {
        const int h = 60 / step;
        const double hz = axis[k];
        const Complex exact = Monopole(hz, 10.0 * MicrophoneDirection(60, 90 - v * step)) *
                              std::polar(1.0, 2 * std::numbers::pi * hz / 343.0 * 8.0);
        // The tolerance is relative: 0.1% of the exact magnitude at that point.
        EXPECT_LT(std::abs(Complex(back->Value(v, h, k)) - exact), 1e-3 * std::abs(exact)) << path << " " << k;
      }
  }
}

// spin, plot and export take --far-field: the monopole's far field, 1/r from 2 m, puts its
// on-axis level where the source's 5 cm lead on the axis (1.95 m against 2 m) does not.
TEST(ExtrapolateCommand, SpinWorksFromTheFarField) {
  test::TempDir dir;
  FrequencyAxis axis;
  ASSERT_TRUE(axis.Compute(8, 2));
  auto matrix = std::make_unique<BalloonMatrix>();
  test::FillBalloon(*matrix, kStep10, [&](int tilt, int horizontal, int k) {
    return Monopole(axis[k], 2.0 * MicrophoneDirection(horizontal, tilt));
  });
  BalloonFileSettings settings;
  settings.angleStep = 1;
  settings.fromIndex = 8;
  settings.toIndex = 2;
  const std::string in = dir.File("mono.bal");
  ASSERT_TRUE(WriteBalloonFile(in, *matrix, settings).ok);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The far-field origin report goes to stderr, since the check for "mm; held everywhere" reads
  // the captured stderr.
  const int code = cli::RunSpinCommand({in, "--far-field", "--out", dir.File("spin")});
  testing::internal::GetCapturedStdout();
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_EQ(code, cli::kExitOk) << errors;
  EXPECT_NE(errors.find("mm; held everywhere"), std::string::npos) << errors;
  std::ifstream spin(dir.File("spin") + "/spin.txt");
  std::string row;
  // This skips the '#' header lines and leaves the first data row of spin.txt in row.
  while (std::getline(spin, row) && row.rfind('#', 0) == 0) {
  }
  // A monopole is the same in every direction far away: 0.2 Pa·m at 2 m is 0.1, −20 dB re 90.
  EXPECT_EQ(row.substr(row.find('\t') + 1, 6), "70.000") << row;
}

TEST(ExtrapolateCommand, WrongUsageAndBadFilesAreRefused) {
  test::TempDir dir;
  const std::string garbage = dir.File("bad.field");
  std::ofstream(garbage) << "balloon-field 1\norigin_m 0 0\n";
  // The first four calls name x.bal, which does not exist, yet each returns kExitUsage, so the
  // arguments are checked before the input is opened. The cases are a missing --distance, a
  // distance of 0.1, a missing --out, and an --origin with only two components.
  EXPECT_EQ(Extrapolate({"x.bal", "--out", dir.File("o.bal")}), cli::kExitUsage);
  EXPECT_EQ(Extrapolate({"x.bal", "--distance", "0.1", "--out", dir.File("o.bal")}), cli::kExitUsage);
  EXPECT_EQ(Extrapolate({"x.bal", "--distance", "10"}), cli::kExitUsage);
  EXPECT_EQ(Extrapolate({"x.bal", "--distance", "10", "--out", "o.bal", "--origin", "1,2"}), cli::kExitUsage);
  std::string text;
  // A coefficient file whose origin_m line holds two numbers is bad input, and the message names
  // the line it failed on.
  EXPECT_EQ(Extrapolate({garbage, "--distance", "10", "--out", dir.File("o.bal")}, &text), cli::kExitBadInput);
  EXPECT_NE(text.find("line 2"), std::string::npos) << text;
  EXPECT_EQ(Extrapolate({dir.File("missing.bal"), "--distance", "10", "--out", dir.File("o.bal")}), cli::kExitBadInput);
}

}  // namespace
}  // namespace balloon
