// The measurement engine measuring with the sweep on the simulated station: the settings
// choose the stimulus, the linear curve goes where an MLS curve goes, and the distortion
// slots hold the harmonics of the loudspeaker's drive nonlinearity (hooked into the
// virtual sound card) as their closed form says.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/DistortionPointWriter.h"
#include "engine/MeasurementEngine.h"
#include "files/BalloonFileCommands.h"
#include "mls/CurveStore.h"
#include "sim/SimulatedStation.h"
#include "support/Doubles.h"
#include "support/StationFixture.h"

namespace balloon {
namespace {

constexpr double kH2Percent = 3.0, kH3Percent = 1.0;

struct Published : MeasurementListener {
  void OnPointMeasured(const MeasuredPoint& point) override {
    curve.assign(point.curve.begin(), point.curve.end());
    distortion = point.distortion != nullptr;
  }
  void OnRunEnded(RunEnd e) override {
    end = e;
    ended = true;
  }
  std::vector<LevelPhase> curve;
  bool distortion = false;
  bool ended = false;
  RunEnd end = RunEnd::kFailed;
};

SimulatedStationSettings Bent(bool bent) {
  SimulatedStationSettings s;
  s.acoustics.noiseRms = 0.0;
  s.verticalAtRestDegrees = 20.0;  // off axis: the response has shape
  if (bent)
    s.nonlinearity = DriveNonlinearity::ForHarmonics(kH2Percent, kH3Percent, DriveAmplitude(MlsSettings{}.volume));
  return s;
}

struct SweepEngine : ::testing::Test {
  explicit SweepEngine(bool bent = false) : station(Bent(bent)) {
    settings.savedIrOn = false;
    axis.Compute(settings.fromIndex, settings.toIndex);
    engine.AddListener(&published);
    engine.AddListener(&distortion);
  }

  // One run at `place`, to its end on the virtual clock.
  MeasurementRunner::Start Measure(MeasurementPlace place = MeasurementPlace::At(0, 0, kStep10)) {
    published = {};
    const MeasurementRunner::Start start = engine.Begin(place, true);
    if (start == MeasurementRunner::Start::kStarted)
      station.Loop().RunUntil([&] { return published.ended && !engine.RunInProgress(); },
                               station.Loop().NowUs() + 20'000'000);
    return start;
  }

  SimulatedStation station;
  test::RecordingMessages messages;
  test::ScriptedFileChooser files;
  std::unique_ptr<MeasurementStores> stores = std::make_unique<MeasurementStores>();
  FrequencyAxis axis;
  MlsSettings settings;  // the dialog's built-in settings: MLS of order 18 at 48 kHz
  MeasurementResults results;
  MeasurementEngine engine{EngineParts{messages, files, station.Loop(), *stores, axis, settings, results},
                           &station.Card()};
  Published published;
  DistortionPointWriter distortion;
};

struct BentSweepEngine : SweepEngine {
  BentSweepEngine() : SweepEngine(true) {}
};

// The same point measured with the MLS and with the sweep, at 96 kHz where both are valid
// from 50 Hz to 16 kHz: within 0.2 dB. The sweep's curve goes to the level slot after the
// MLS's, the balloon point carries it, and only the sweep publishes distortion.
TEST_F(SweepEngine, MlsAndSweepOfOnePointAgreeAndFillTheSameSlots) {
  settings.rateIndex = 6;  // 96000
  ASSERT_EQ(Measure(), MeasurementRunner::Start::kStarted);
  ASSERT_EQ(published.end, RunEnd::kStored);
  EXPECT_FALSE(published.distortion);
  const std::vector<LevelPhase> mls = published.curve;
  EXPECT_EQ(settings.nextSplSlot, 1);
  EXPECT_FALSE(stores->curves.DistortionSlot(kThdDbSlot).look.shown);

  settings.stimulus = kSweepStimulus;
  ASSERT_EQ(Measure(), MeasurementRunner::Start::kStarted);
  ASSERT_EQ(published.end, RunEnd::kStored) << ::testing::PrintToString(messages.Texts());
  EXPECT_TRUE(published.distortion);
  EXPECT_TRUE(engine.LastRunWasSweep());
  const std::vector<LevelPhase> swept = published.curve;
  EXPECT_EQ(settings.nextSplSlot, 2);
  EXPECT_TRUE(stores->curves.Slot(1).look.shown);
  const auto slot = stores->curves.Slot(1).values;
  int checked = 0;
  double largest = 0;
  for (int j = 0; j < kFrequencyPoints; ++j) {
    if (axis[j] < 50 || axis[j] > 16'000) continue;
    ASSERT_NEAR(swept[j].level, mls[j].level, 0.2) << axis[j] << " Hz";
    largest = std::max(largest, std::fabs(double{swept[j].level} - mls[j].level));
    ASSERT_FLOAT_EQ(slot[j], swept[j].level - 90.0f);
    ++checked;
  }
  EXPECT_GT(checked, 450);
  RecordProperty("largest_difference_mdb", static_cast<int>(std::lround(1000 * largest)));
  // A linear loudspeaker: no harmonic comes near 0.1 % (-60 dB).
  for (int j = 0; j < kFrequencyPoints; ++j) {
    const float thd = stores->curves.DistortionSlot(kThdPercentSlot).values[j];
    if (std::isfinite(thd)) {
      ASSERT_LT(thd, 0.1f) << axis[j] << " Hz";
    }
  }
  EXPECT_TRUE(messages.Texts().empty());
}

// The loudspeaker bends its drive: at the microphone the harmonics are the cone's closed
// form times the path's |R(kf)| / |R(f)|. The dB slots hold them below the SPL curve, the
// percent slots relative to the fundamental, and the THD is their root sum of squares
// (H4 and H5 of a cubic are zero).
TEST_F(BentSweepEngine, DistortionSlotsHoldTheClosedFormHarmonics) {
  settings.stimulus = kSweepStimulus;
  ASSERT_EQ(Measure(), MeasurementRunner::Start::kStarted);
  ASSERT_EQ(published.end, RunEnd::kStored);
  const double amplitude = DriveAmplitude(settings.volume);
  const DriveNonlinearity bend = DriveNonlinearity::ForHarmonics(kH2Percent, kH3Percent, amplitude);
  const auto path = [&](double hz) {
    return std::abs(station.Acoustics().AcousticResponse(hz, 48'000, 0.0, 20.0));
  };
  int checked = 0;
  double largest = 0;
  for (int j = 0; j < kFrequencyPoints; ++j) {
    const double f = axis[j];
    if (f < 100 || 3 * f > 20'000 / std::cbrt(2.0)) continue;  // H2 and H3 both measured
    SCOPED_TRACE(f);
    const double h2 = 100 * bend.SecondHarmonicRatio(amplitude) * path(2 * f) / path(f);
    const double h3 = 100 * bend.ThirdHarmonicRatio(amplitude) * path(3 * f) / path(f);
    const auto dB = [](double percent) { return 20 * std::log10(percent / 100); };
    ASSERT_NEAR(dB(stores->curves.DistortionSlot(kH2PercentSlot).values[j]), dB(h2), 0.5);
    ASSERT_NEAR(dB(stores->curves.DistortionSlot(kH3PercentSlot).values[j]), dB(h3), 0.5);
    // THD sums every harmonic up to the fifth: partial, and not given, where one lies above
    // the sweep.
    const float thd = stores->curves.DistortionSlot(kThdPercentSlot).values[j];
    if (5 * f <= 20'000 / std::cbrt(2.0)) {
      ASSERT_NEAR(dB(thd), dB(std::hypot(h2, h3)), 0.5);
    } else {
      ASSERT_TRUE(std::isnan(thd));
    }
    ASSERT_NEAR(stores->curves.DistortionSlot(kH2DbSlot).values[j],
                stores->spectrum.responseCurve[j].level - 90 + dB(stores->curves.DistortionSlot(kH2PercentSlot).values[j]), 1e-3);
    for (const auto& [slot, expected] : {std::pair{kH2PercentSlot, h2}, std::pair{kH3PercentSlot, h3},
                                         std::pair{kThdPercentSlot, std::hypot(h2, h3)}})
      if (std::isfinite(stores->curves.DistortionSlot(slot).values[j])) largest = std::max(largest, std::fabs(dB(stores->curves.DistortionSlot(slot).values[j]) - dB(expected)));
    ++checked;
  }
  EXPECT_GT(checked, 300);
  RecordProperty("largest_error_mdb", static_cast<int>(std::lround(1000 * largest)));
}

// Settings the sweep cannot be made with are refused before anything plays, with the
// reason; nothing is stored.
TEST_F(SweepEngine, SweepSettingsThatCannotBePlayedAreRefused) {
  settings.stimulus = kSweepStimulus;
  const struct {
    const char* stop;
    const char* length;
    const char* says;
  } cases[] = {
      {"30000", "240000", "above half the sampling rate (24000 Hz)"},
      {"20000", "262000", "does not fit the recording"},
      {"20000", "1000", "must last"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    messages.shown.clear();
    settings.sweepStopText = c.stop;
    settings.sweepLengthText = c.length;
    EXPECT_EQ(Measure(), MeasurementRunner::Start::kRefused);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find(c.says), std::string::npos) << messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].caption, "MLS Control");
    EXPECT_FALSE(engine.RunInProgress());
  }
  EXPECT_EQ(settings.nextSplSlot, 0);
}

// A few points of a sweep balloon (a short sweep): each one's distortion is collected at
// its grid place, the point below fills the whole last row, an MLS point clears its place,
// and the sidecar written beside the balloon file reads back as it was.
TEST_F(BentSweepEngine, CollectedDistortionIsWrittenBesideTheBalloonAndReadBack) {
  settings.stimulus = kSweepStimulus;
  settings.sweepLengthText = "24000";  // 0.5 s
  ASSERT_EQ(Measure(MeasurementPlace::At(0, 90, kStep10)), MeasurementRunner::Start::kStarted);
  ASSERT_EQ(Measure(MeasurementPlace::At(10, 0, kStep10)), MeasurementRunner::Start::kStarted);
  ASSERT_EQ(Measure(MeasurementPlace::At(0, -90, kStep10)), MeasurementRunner::Start::kStarted);
  ASSERT_TRUE(distortion.Balloon().has_value());
  const DistortionBalloon& d = *distortion.Balloon();
  EXPECT_EQ(d.AngleStep(), static_cast<int>(kStep10));
  int j1k = 0;
  while (axis[j1k] < 1000) ++j1k;
  for (const GridIndex g : {GridIndex{0, 0}, GridIndex{9, 1}, GridIndex{18, 0}, GridIndex{18, 36}}) {
    SCOPED_TRACE(::testing::Message() << g.v << "," << g.h);
    EXPECT_NEAR(d.At(DistortionQuantity::kH2, g.v, g.h, j1k), 3.0, 1.5);
    EXPECT_GT(d.At(DistortionQuantity::kThd, g.v, g.h, j1k), d.At(DistortionQuantity::kH2, g.v, g.h, j1k));
  }
  EXPECT_TRUE(std::isnan(d.At(DistortionQuantity::kThd, 9, 0, j1k)));  // never measured

  settings.stimulus = kMlsStimulus;
  ASSERT_EQ(Measure(MeasurementPlace::At(10, 0, kStep10)), MeasurementRunner::Start::kStarted);
  ASSERT_EQ(published.end, RunEnd::kStored) << ::testing::PrintToString(messages.Texts());
  EXPECT_FALSE(published.distortion);
  EXPECT_TRUE(std::isnan(distortion.Balloon()->At(DistortionQuantity::kThd, 9, 1, j1k)));

  test::TempDir dir;
  const std::string balloon = dir.File("take.bal");
  ASSERT_TRUE(SaveDistortionSidecar(balloon, distortion.Balloon()).ok);
  std::optional<DistortionBalloon> read;
  ASSERT_EQ(LoadDistortionSidecar(balloon, read), "");
  ASSERT_TRUE(read.has_value());
  const std::span<const float> a = distortion.Balloon()->Values(), b = std::as_const(*read).Values();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    ASSERT_TRUE(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))) << i;

  // Saved again without distortion, the old sidecar goes: it would be read with the new one.
  ASSERT_TRUE(SaveDistortionSidecar(balloon, std::nullopt).ok);
  EXPECT_FALSE(std::filesystem::exists(dir.File("take.distortion")));
  EXPECT_EQ(LoadDistortionSidecar(balloon, read), "");
  EXPECT_FALSE(read.has_value());
}

}  // namespace
}  // namespace balloon
