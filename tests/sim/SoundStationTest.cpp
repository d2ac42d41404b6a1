// The simulated station measured the way the measurement dialog measures: the motors are
// turned through their serial ports, the MLS is played and recorded through the virtual
// sound card, and the recording goes through the real conversion, recovery and windows.
// The In response over the Ref response must then be the modelled loudspeaker at the
// angles the turntables reached.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/AnalysisWindows.h"
#include "dsp/ImpulseRecovery.h"
#include "dsp/MlsGenerator.h"
#include "mls/AudioRecording.h"
#include "mls/AudioRun.h"
#include "sim/SimulatedStation.h"
#include "support/Doubles.h"

namespace balloon {
namespace {

using Complex = std::complex<long double>;

class SoundStationTest : public ::testing::Test, public SoundCardListener {
 protected:
  void SetUp() override {
    station.Card().SetListener(this);
    tt1 = station.SerialPorts().Open("COM5");
    tt2 = station.SerialPorts().Open("COM4");
    ASSERT_TRUE(tt1 && tt2);
    for (auto* port : {tt1.get(), tt2.get()}) Send(*port, {"(.1", "S.1=100"});
  }

  static void Send(SerialPort& port, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      const std::string bytes = line + "\r\n";
      port.Write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }
  }
  // Turns a turntable by whole degrees and lets the move finish.
  void Turn(SerialPort& port, int degrees) {
    Send(port, {"P.1=" + std::to_string(degrees * 1389), "^.1"});
    station.Loop().RunUntil(station.Loop().NowUs() + 60'000'000);
  }

  void OnPlaybackDone() override { run.OnPlaybackDone(); }
  void OnRecordingDone(std::size_t bytes) override {
    recorded = run.OnRecordingDone(bytes, copy);
  }

  // One measurement as the dialog makes it.
  ImpulsePeaks Measure() {
    for (auto* store : {&work->recovery.hadamard, &work->recovery.response, &work->windows.ref, &work->windows.in})
      std::fill(store->begin(), store->end(), 0.0f);
    std::fill_n(work->recording.play.data(), 536'000, 0);
    GenerateMls({work->mls, work->recording.play.span(), work->preEmphasis, work->fft}, settings, kOrder);
    recorded = false;
    EXPECT_TRUE(run.StartPlayAndRecord(48'000));
    station.Loop().RunUntil([&] { return recorded && !run.RunInProgress(); }, INT64_MAX);
    ConvertRecording(copy, work->recording.ref.span(), work->recording.in.span(), settings);
    const ImpulsePeaks peaks = RecoverImpulseResponses(
        work->mls, work->recovery, work->recording.ref.span(), work->recording.in.span(), kOrder, settings.frontWindowText);
    ComputeAnalysisWindows(settings, work->windows);
    return peaks;
  }

  // The windowed response's spectrum at `hz`, by the plain sum.
  Complex Spectrum(const StoreArray<float>& response, const StoreArray<float>& window, double hz) {
    Complex sum = 0;
    const long double step = -2.0L * std::numbers::pi_v<long double> * hz / 48'000.0L;
    for (int k = 0; k < 30'000; ++k) {
      const long double x = static_cast<long double>(response[k]) * window[k];
      if (x != 0) sum += x * std::polar(1.0L, step * k);
    }
    return sum;
  }

  // In over Ref must be the acoustic path over the electrical one, where both pass alike.
  void ExpectModelAt(double horizontal, double vertical) {
    const AcousticSettings& a = station.Acoustics().Settings();
    const LoudspeakerModel model;
    const long double airDelay = a.microphoneDistanceM / model.Parameters().speedOfSoundMps -
                                 a.electricalDelaySamples / 48'000.0L;
    for (double hz : {200.0, 500.0, 1'000.0, 2'500.0, 5'000.0, 10'000.0, 16'000.0}) {
      SCOPED_TRACE(testing::Message() << hz << " Hz at H " << horizontal << ", V " << vertical);
      const std::complex<double> h = model.Response(hz, horizontal, vertical);
      const Complex expected = static_cast<long double>(a.microphoneGain / a.amplifierGain) *
                               Complex(h.real(), h.imag()) *
                               std::polar(1.0L, -2.0L * std::numbers::pi_v<long double> * hz * airDelay);
      const Complex measured = Spectrum(work->recording.in, work->windows.in, hz) /
                               Spectrum(work->recording.ref, work->windows.ref, hz);
      EXPECT_NEAR(20 * std::log10(std::abs(measured / expected)), 0.0, 0.1);
      EXPECT_NEAR(std::arg(measured / expected) * 180 / std::numbers::pi, 0.0, 1.0);
    }
  }

  static constexpr int kOrder = 18;
  SimulatedStation station;
  // The workspaces of one measurement at order 18: the recovery's for L + 100,000 samples.
  struct Workspaces {
    MlsTables mls = MlsTables::ForOrder(kOrder);
    Recording recording;
    RecoveryWork recovery{362'143, 536'000};
    AnalysisWindows windows{std::size_t{1} << kOrder};
    PreEmphasisWork preEmphasis;
    FftTables fft;
  };
  std::unique_ptr<Workspaces> work = std::make_unique<Workspaces>();
  MlsSettings settings;
  test::RecordingMessages messages;
  AudioRun run{station.Card(), messages, {work->recording.play.span(), work->recording.capture.span()}, settings};
  std::vector<std::uint8_t> copy = std::vector<std::uint8_t>(kCaptureCopyBytes);
  bool recorded = false;
  std::unique_ptr<SerialPort> tt1, tt2;
};

TEST_F(SoundStationTest, RecordingsAtTwoTurntableAnglesRecoverToTheModelAtThoseAngles) {
  Turn(*tt2, -90);  // from the rest position straight above to the axis
  EXPECT_NEAR(station.VerticalDegrees(), 0.0, 1e-9);
  const ImpulsePeaks onAxis = Measure();
  EXPECT_GT(onAxis.refPeak, 0);
  ExpectModelAt(0, 0);
  const float onAxisPeak = *std::max_element(work->recording.in.begin(), work->recording.in.begin() + 30'000);

  Turn(*tt1, 60);
  Turn(*tt2, 30);
  EXPECT_NEAR(station.HorizontalDegrees(), 60.0, 1e-9);
  EXPECT_NEAR(station.VerticalDegrees(), 30.0, 1e-9);
  Measure();
  ExpectModelAt(60, 30);
  // Off axis the tweeter's share is weaker: the In response's peak drops.
  EXPECT_LT(*std::max_element(work->recording.in.begin(), work->recording.in.begin() + 30'000), 0.9f * onAxisPeak);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace balloon
