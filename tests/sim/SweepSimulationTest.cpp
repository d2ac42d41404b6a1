// The sweep on the simulated station: played into the modelled loudspeaker like the MLS,
// its linear curve must agree with the MLS's, and the drive nonlinearity's harmonics must
// come out as their closed form says.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/LittleEndian.h"
#include "base/SoundCard.h"
#include "dsp/AnalysisWindows.h"
#include "dsp/ExpSweep.h"
#include "dsp/ImpulseRecovery.h"
#include "dsp/MlsGenerator.h"
#include "dsp/SweepDeconvolution.h"
#include "mls/AudioRecording.h"
#include "mls/SplCurve.h"
#include "sim/DriveNonlinearity.h"
#include "sim/SimulatedAcoustics.h"
#include "support/Doubles.h"

namespace balloon {
namespace {

constexpr int kRate = 48'000;
constexpr double kHorizontal = 30.0, kVertical = 20.0;  // off axis: the response has shape
constexpr int kRecordFrames = static_cast<int>(kRecordBytes / 8);

struct SweepStation : ::testing::Test {
  SimulatedAcoustics world{LoudspeakerModel{}, AcousticSettings{}};
  // The workspaces of one measurement at order 18 (the sweep's layout needs records and a
  // copy of 536,000 samples), and what the curve reads besides them.
  struct Workspaces {
    MlsTables mls = MlsTables::ForOrder(18);
    Recording recording;
    RecoveryWork recovery{362'143, 536'000};
    AnalysisWindows windows{std::size_t{1} << 18};
    PreEmphasisWork preEmphasis;
    FftTables fft;
    SpectrumWork spectrum{std::size_t{2} << 18};
    std::array<LevelPhase, kFrequencyPoints> calibration{};
    std::array<float, kFrequencyPoints> windowCurve{};
  };
  std::unique_ptr<Workspaces> work = std::make_unique<Workspaces>();
  MlsSettings settings;  // the dialog's built-in settings: order 18, 48 kHz, volume 10
  FrequencyAxis axis;
  test::RecordingMessages messages;
  std::array<float, kFrequencyPoints> refCorrection{};

  SweepStation() { axis.Compute(settings.fromIndex, settings.toIndex); }

  int rate = kRate;

  std::vector<std::uint8_t> Record(std::span<const std::int32_t> play) {
    std::vector<std::uint8_t> record(kRecordBytes);
    world.Render(play, 0, rate, kHorizontal, kVertical, record, 0);
    return record;
  }

  std::vector<LevelPhase> SplCurve(ImpulsePeaks peaks) {
    Workspaces& w = *work;
    const SplWork parts{w.recording.ref.span(), w.recording.in.span(), w.recovery.inResponseCopy.span(),
                        w.windows, w.fft, w.spectrum, w.calibration, w.windowCurve};
    EXPECT_TRUE(ComputeSplCurve({parts, axis, settings, messages, refCorrection, peaks}).computed);
    return {work->spectrum.responseCurve.begin(), work->spectrum.responseCurve.begin() + kFrequencyPoints};
  }

  // The sweep's play buffer as the dialog's volume and lead-in would make it.
  std::vector<std::int32_t> SweepPlay(const ExpSweep& sweep) const {
    std::vector<std::int32_t> play(kPlayBytes / 4);
    sweep.WritePlayFrames(play, settings.volume, kPlayLeadInSamples / 2);
    return play;
  }

  // The recording in the dialog's units (sample / 42000), per channel.
  static void Channels(const std::vector<std::uint8_t>& record, std::vector<float>& ref, std::vector<float>& in) {
    ref.resize(kRecordFrames);
    in.resize(kRecordFrames);
    for (int i = 0; i < kRecordFrames; ++i) {
      ref[i] = static_cast<float>(le::ReadI32(record, 8 * static_cast<std::size_t>(i)) / 42'000.0);
      in[i] = static_cast<float>(le::ReadI32(record, 8 * static_cast<std::size_t>(i) + 4) / 42'000.0);
    }
  }
};

// The same point measured with the MLS and with the sweep, both through the dialog's own
// frequency response computation: at 96 kHz the curves agree within 0.2 dB where the
// sweep plays, and the sweep's own curve (its windows, no smoothing) within 0.4 dB. At
// 48 kHz the MLS's Ref level ripples by about 0.15 dB (its recovery clears the
// converters' band-limit ringing before the Ref peak, and its last 1000 frames are
// silent) while the sweep's stays flat; the Ref correction carries that ripple into the
// MLS curve, so there they agree within 0.25 dB (0.21 dB at worst, near 240 Hz).
TEST_F(SweepStation, MlsAndSweepOfTheSamePointAgree) {
  for (const int measuredRate : {96'000, 48'000}) {
    SCOPED_TRACE(measuredRate);
    rate = measuredRate;
    settings.rateIndex = measuredRate == 96'000 ? 6 : 5;
    const double tolerance = measuredRate == 96'000 ? 0.2 : 0.25;
    GenerateMls({work->mls, work->recording.play.span(), work->preEmphasis, work->fft}, settings, 18);
    const auto mlsRecord = Record(std::span(work->recording.play.data(), kPlayBytes / 4));
    ConvertRecording(mlsRecord, work->recording.ref.span(), work->recording.in.span(), settings);
    ComputeAnalysisWindows(settings, work->windows);
    const std::vector<LevelPhase> mls = SplCurve(RecoverImpulseResponses(
        work->mls, work->recovery, work->recording.ref.span(), work->recording.in.span(), 18, settings.frontWindowText));

    ExpSweepSettings sweepSettings;
    sweepSettings.sampleRate = rate;
    const ExpSweep sweep(sweepSettings);
    std::vector<float> ref, in;
    Channels(Record(SweepPlay(sweep)), ref, in);
    SweepDeconvolution deconvolution(sweep);
    deconvolution.Deconvolve(ref, in);
    const std::vector<LevelPhase> swept = SplCurve(deconvolution.PlaceInStores(
        work->recording.ref.span(), work->recording.in.span(), work->recovery.inResponseCopy.span(), settings.frontWindowText));
    SweepCurves curves;
    deconvolution.ComputeCurves(axis.Values(), curves);

    int checked = 0;
    for (int j = 0; j < kFrequencyPoints; ++j) {
      if (axis[j] < 50 || axis[j] > 16'000) continue;
      SCOPED_TRACE(axis[j]);
      ASSERT_NEAR(swept[j].level, mls[j].level, tolerance);
      if (axis[j] >= 100) {
        ASSERT_NEAR(curves.level[j], mls[j].level, tolerance + 0.2);
      }
      ++checked;
    }
    EXPECT_GT(checked, 450);
  }
}

// The loudspeaker bends its drive by a polynomial: at the microphone the 2nd and 3rd
// harmonics are the cone's closed-form ratios times the acoustic path's |R(kf)| / |R(f)|.
TEST_F(SweepStation, DriveNonlinearityGivesItsClosedFormHarmonics) {
  const ExpSweep sweep{ExpSweepSettings{}};
  const double amplitude = settings.volume * 21'346'816.0 / 2147483648.0;
  const DriveNonlinearity bend = DriveNonlinearity::ForHarmonics(3.0, 1.0, amplitude);
  EXPECT_NEAR(bend.SecondHarmonicRatio(amplitude), 0.03, 1e-12);
  EXPECT_NEAR(bend.ThirdHarmonicRatio(amplitude), 0.01, 1e-12);
  std::vector<std::int32_t> play = SweepPlay(sweep);
  bend.ApplyToSpeakerChannel(play);
  std::vector<float> ref, in;
  Channels(Record(play), ref, in);
  SweepDeconvolution deconvolution(sweep);
  deconvolution.Deconvolve(ref, in);
  SweepCurves curves;
  deconvolution.ComputeCurves(axis.Values(), curves);

  const auto path = [&](double hz) { return std::abs(world.AcousticResponse(hz, kRate, kHorizontal, kVertical)); };
  int checked = 0;
  for (int j = 0; j < kFrequencyPoints; ++j) {
    const double f = axis[j];
    if (f < 100 || 3 * f > 20'000 / std::cbrt(2.0)) continue;  // both measured
    const double h2 = bend.SecondHarmonicRatio(amplitude) * path(2 * f) / path(f);
    const double h3 = bend.ThirdHarmonicRatio(amplitude) * path(3 * f) / path(f);
    EXPECT_NEAR(RatioDb(curves.Harmonic(2, j)), 20 * std::log10(h2), 0.5) << f << " Hz";
    EXPECT_NEAR(RatioDb(curves.Harmonic(3, j)), 20 * std::log10(h3), 0.5) << f << " Hz";
    ++checked;
  }
  EXPECT_GT(checked, 300);
}

// Off unless asked for: a polynomial of zeros leaves the drive alone, bit for bit.
TEST(DriveNonlinearity, DoesNothingUntilGivenCoefficients) {
  std::vector<std::int32_t> frames = {1 << 30, -(1 << 30), 123 << 8, -(77 << 8)};
  const std::vector<std::int32_t> before = frames;
  DriveNonlinearity{}.ApplyToSpeakerChannel(frames);
  EXPECT_EQ(frames, before);
  DriveNonlinearity{0.5, 0.0}.ApplyToSpeakerChannel(frames);
  EXPECT_EQ(frames[0], before[0]);  // the Ref's channel is never bent
  EXPECT_EQ(frames[1], static_cast<std::int32_t>(-(1 << 30) + 0.5 * 0.25 * 2147483648.0));
}

}  // namespace
}  // namespace balloon
