#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "base/LittleEndian.h"
#include "sim/SimulatedAcoustics.h"
#include "sim/SoundFieldModel.h"

namespace balloon {
namespace {

using Complex = std::complex<double>;
double Db(Complex z) { return 20 * std::log10(std::abs(z)); }

// Far away, with the box on the turntables' axis, the field is the closed form's far field:
// the same pattern (the discs of point sources beam as the pistons do, the monopole and
// dipole shares give the baffle factor) and 1/r.
TEST(SoundFieldModel, FarAwayItIsTheClosedFormsFarField) {
  const LoudspeakerModel closed;
  const SoundFieldModel field(closed, {0, 0, 0});
  constexpr double kFar = 500.0;
  double worst = 0;
  for (double hz : {100.0, 700.0, 2500.0, 6000.0, 12000.0})
    for (double h : {0.0, 30.0, 90.0, 150.0, 250.0})
      for (double v : {-60.0, -20.0, 0.0, 40.0, 90.0}) {
        const Complex c = closed.Response(hz, h, v);
        if (Db(c) < -25) continue;  // notches: where the pattern's shape, not its level, decides
        const double k = 2 * std::numbers::pi * hz / 343.0;
        const Complex f = field.Pressure(hz, h, v, kFar) * kFar * std::polar(1.0, k * kFar);
        worst = std::max(worst, std::fabs(Db(f) - Db(c)));
        EXPECT_LT(std::abs(std::arg(f / c)), 0.05) << hz << " " << h << " " << v;
      }
  EXPECT_LT(worst, 0.3);
}

// Near the box the field is not the far field: at 2 m, with the box 0.15 m toward the
// microphone, the front is louder than the back by the distances (1.85 m against 2.15 m)
// on top of the box's own front-to-back difference; and 20 m away it is quieter by the
// distances' ratio.
TEST(SoundFieldModel, NearFieldFollowsEachSourcesDistance) {
  const LoudspeakerModel closed;
  const SoundFieldModel field(closed, {0.15, 0, 0});
  const double front = std::abs(field.Pressure(80, 0, 0, 2.0)), back = std::abs(field.Pressure(80, 180, 0, 2.0));
  const double ownDb = Db(closed.Response(80, 0, 0)) - Db(closed.Response(80, 180, 0));
  EXPECT_NEAR(20 * std::log10(front / back), 20 * std::log10(2.15 / 1.85) + ownDb, 0.05);
  EXPECT_NEAR(std::abs(field.Pressure(1000, 0, 0, 2.0)) / std::abs(field.Pressure(1000, 0, 0, 20.0)),
              19.85 / 1.85, 0.02);
}

TEST(SoundFieldModel, OffsetsAndDriversAreReadFromTheirTexts) {
  EXPECT_EQ(ParseFieldOffset("0.15,0,0.10"), (std::array<double, 3>{0.15, 0, 0.10}));
  EXPECT_EQ(ParseFieldOffset("-1,1,-0.5"), (std::array<double, 3>{-1, 1, -0.5}));
  for (const char* bad : {"", "0.1,0", "0.1,0,0,0", "1.5,0,0", "a,b,c", "0.1,,0", "nan,0,0", "0.1 ,0,0"})
    EXPECT_FALSE(ParseFieldOffset(bad)) << bad;
  EXPECT_EQ(ParseDriverSelection("low"), DriverSelection::kLow);
  EXPECT_EQ(ParseDriverSelection("high"), DriverSelection::kHigh);
  EXPECT_EQ(ParseDriverSelection("both"), DriverSelection::kBoth);
  EXPECT_FALSE(ParseDriverSelection("Low"));
}

// The simulated card renders the field (summed exactly every 32 bins, interpolated between)
// as the exact sum gives it: an impulse played, the In spectrum read by the plain sum. One
// driver alone, in either model, is that driver's share of the response.
TEST(SoundFieldModel, SimulatedCardRendersTheExactSum) {
  for (auto [field, drivers] : {std::pair{true, DriverSelection::kBoth}, std::pair{true, DriverSelection::kHigh},
                                std::pair{false, DriverSelection::kLow}}) {
    AcousticSettings settings{.noiseRms = 0.0};
    settings.soundField = field;
    settings.offsetM = {0.15, 0.0, 0.10};
    settings.microphoneDistanceM = 3.0;
    settings.drivers = drivers;
    SimulatedAcoustics acoustics(LoudspeakerModel{}, settings);
    constexpr int kFrames = 65'536, kImpulse = 100;
    std::vector<std::int32_t> play(2 * kFrames);
    play[2 * kImpulse + 1] = 1 << 30;
    std::vector<std::uint8_t> record(8 * kFrames);
    acoustics.Render(play, 0, 48'000, 40.0, -20.0, record, 0);
    // The drivers alone add up to both, in either model.
    for (double hz : {300.0, 2'500.0, 9'000.0}) {
      AcousticSettings one = settings;
      Complex sum = 0;
      for (DriverSelection d : {DriverSelection::kLow, DriverSelection::kHigh}) {
        one.drivers = d;
        sum += SimulatedAcoustics(LoudspeakerModel{}, one).AcousticResponse(hz, 48'000, 40.0, -20.0);
      }
      one.drivers = DriverSelection::kBoth;
      const Complex both = SimulatedAcoustics(LoudspeakerModel{}, one).AcousticResponse(hz, 48'000, 40.0, -20.0);
      EXPECT_LT(std::abs(sum - both), 1e-12) << hz;
    }
    for (double hz : {150.0, 1'234.5, 2'500.0, 7'000.0, 15'000.0}) {
      std::complex<long double> sum = 0;
      const long double step = -2.0L * std::numbers::pi_v<long double> * hz / 48'000.0L;
      for (int n = 0; n < kFrames; ++n) {
        const long double x = le::ReadI32(record, 8 * std::size_t(n) + 4) / 2147483648.0L;
        if (x != 0) sum += x * std::polar(1.0L, step * n);
      }
      const Complex expected = 0.5 * acoustics.AcousticResponse(hz, 48'000, 40.0, -20.0) *
                               std::polar(1.0, -2 * std::numbers::pi * hz * kImpulse / 48'000.0);
      // Within the 24-bit rounding of the recording, as the closed-form model's own check.
      EXPECT_LT(std::abs(Complex(sum) - expected), 1e-5) << hz << " field " << field;
    }
  }
}

}  // namespace
}  // namespace balloon
