/*
 * Tests the simulated sound card, and the acoustics behind it, on the simulation loop's virtual
 * clock. The fixture's PlayAndRecord fills a play buffer and takes both directions through open,
 * prepare, queue and start. It then runs the loop ten virtual seconds, tears the card down and
 * returns the record buffer along with a guard tail. The tests check when the listener is called
 * and compare the Ref and In channels with closed-form spectra. They also check that spectra kept
 * inside the acoustics match a fresh instance, and cover 24-bit clipping, microphone noise
 * statistics, and refusals of out-of-order steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "base/LittleEndian.h"
#include "mls/AudioRun.h"
#include "sim/VirtualSoundCard.h"
#include "support/Doubles.h"

namespace balloon {
namespace {

using Complex = std::complex<long double>;

struct LoggingListener : SoundCardListener {
  explicit LoggingListener(SimulationLoop& l) : loop(l) {}
  // Times are logged in virtual microseconds, so the expected strings give the exact moment each
  // callback ran.
  void OnPlaybackDone() override { log.push_back("playback@" + std::to_string(loop.NowUs())); }
  void OnRecordingDone(std::size_t bytes) override {
    log.push_back("recording " + std::to_string(bytes) + "@" + std::to_string(loop.NowUs()));
  }
  SimulationLoop& loop;
  std::vector<std::string> log;
};

class SoundCardSimulationTest : public ::testing::Test {
 protected:
  // Plays `play` (interleaved frames) and records, straight through the card's steps.
  std::vector<std::uint8_t> PlayAndRecord(std::vector<std::int32_t> play) {
    // The play list is padded with zeros, or cut, to the card's play length, then stored as
    // little-endian 32-bit words.
    play.resize(kPlayBytes / 4);
    playBytes.resize(kPlayBytes);
    for (std::size_t i = 0; i < play.size(); ++i) le::WriteI32(playBytes, 4 * i, play[i]);
    // The 8 bytes past the record buffer hold 0xEE and are left out of Prepare, so a write past
    // the end would show there.
    std::vector<std::uint8_t> record(kRecordBytes + 8, 0xEE);
    const auto in = AudioDirection::kInput, out = AudioDirection::kOutput;
    const AudioFormat format{.sampleRate = 48'000};
    EXPECT_EQ(card.Open(out, 0, format), kAudioOk);
    EXPECT_EQ(card.Prepare(out, playBytes), kAudioOk);
    EXPECT_EQ(card.Open(in, 0, format), kAudioOk);
    EXPECT_EQ(card.Prepare(in, std::span(record).first(kRecordBytes)), kAudioOk);
    EXPECT_EQ(card.AddBuffer(in), kAudioOk);
    // Input starts before output, and afterStart runs only once both are going, so a test can
    // change the angles after playback began.
    EXPECT_EQ(card.Start(in), kAudioOk);
    EXPECT_EQ(card.Start(out), kAudioOk);
    afterStart();
    // Ten virtual seconds outlast both the 5.49 s recording and the 5.58 s playback.
    loop.RunUntil(10'000'000);
    for (auto d : {in, out}) {
      card.Reset(d);
      card.Unprepare(d);
      card.Close(d);
    }
    return record;
  }

  static long double Sample(const std::vector<std::uint8_t>& record, std::size_t frame, int channel) {
    // A frame is two 32-bit channels in 8 bytes: Ref at offset 0 and In at 4. Dividing by 2^31
    // turns full scale into 1.
    return le::ReadI32(record, 8 * frame + 4 * channel) / 2147483648.0L;
  }

  // The recorded channel's spectrum at `hz`, by the plain sum.
  static Complex Spectrum(const std::vector<std::uint8_t>& record, int channel, double hz) {
    Complex sum = 0;
    // A single DFT bin at any frequency: each sample is multiplied by e^(−i·2π·hz·n/48000). Zero
    // samples add nothing and are skipped.
    const long double step = -2.0L * std::numbers::pi_v<long double> * hz / 48'000.0L;
    for (std::size_t n = 0; n < kRecordBytes / 8; ++n) {
      const long double x = Sample(record, n, channel);
      if (x != 0) sum += x * std::polar(1.0L, step * n);
    }
    return sum;
  }

  SimulationLoop loop;
  // With no noise, the recording is exactly the model's output and can be compared to within 1e-5.
  AcousticSettings settings{.noiseRms = 0.0};
  SimulatedAcoustics acoustics{LoudspeakerModel{}, settings};
  double horizontal = 30.0, vertical = 10.0;
  // The card reads the angles through these callbacks, so a test can change them at any moment.
  VirtualSoundCard card{loop, acoustics, [this] { return horizontal; }, [this] { return vertical; }};
  LoggingListener listener{loop};
  std::vector<std::uint8_t> playBytes;
  std::function<void()> afterStart = [] {};
};

TEST_F(SoundCardSimulationTest, RunCompletesAfterTheRealDurationsRecordingFirst) {
  card.SetListener(&listener);
  std::vector<std::int32_t> play(kPlayBytes / 4);
  std::vector<std::uint8_t> capture(kRecordBytes);
  test::RecordingMessages messages;
  MlsSettings mls;
  AudioRun run(card, messages, {play, capture}, mls);

  ASSERT_TRUE(run.StartPlayAndRecord(48'000));
  // One microsecond before 263,500 frames / 48 kHz = 5,489,583.3 µs, nothing has ended yet.
  loop.RunUntil(5'489'582);
  EXPECT_TRUE(listener.log.empty());
  loop.RunUntil(10'000'000);
  // 263,500 and 268,000 frames at 48 kHz.
  EXPECT_EQ(listener.log,
            (std::vector<std::string>{"recording 2108000@5489583", "playback@5583333"}));
  EXPECT_TRUE(messages.shown.empty());
}

// An impulse on both outputs: the Ref input holds the electrical loop's response and the
// In input the loudspeaker's at the angles the turntables had when playback started.
TEST_F(SoundCardSimulationTest, RecordingHoldsEachPathsResponseToTheDrive) {
  std::vector<std::int32_t> play(2 * 268'000);
  constexpr int kImpulseFrame = 100;
  play[2 * kImpulseFrame] = play[2 * kImpulseFrame + 1] = 1 << 30;  // half of full scale
  afterStart = [this] { horizontal = vertical = 0; };  // turned after playback began: unheard

  const auto record = PlayAndRecord(play);

  EXPECT_EQ(record[kRecordBytes], 0xEE);  // nothing past the record buffer
  const LoudspeakerParameters p;
  // Time for the sound to travel from the loudspeaker to the microphone; it delays only the In
  // channel.
  const long double airDelay = settings.microphoneDistanceM / p.speedOfSoundMps;
  for (double hz : {200.0, 1'000.0, 3'000.0, 12'000.0, 21'000.0, 23'900.0}) {
    SCOPED_TRACE(hz);
    const long double w = 2.0L * std::numbers::pi_v<long double> * hz;
    // The converters' raised-cosine roll-off from 20 kHz to 24 kHz.
    const long double band =
        hz <= 20'000 ? 1.0L : 0.5L * (1 + std::cos(std::numbers::pi_v<long double> * (hz - 20'000) / 4'000));
    // Ref is the amplifier gain times the roll-off, delayed by the impulse's 100 frames plus the
    // electrical delay in samples. The impulse was half of full scale, hence the 0.5 in the check.
    const Complex loop = static_cast<long double>(settings.amplifierGain) * band *
                         std::polar(1.0L, -w * (kImpulseFrame + settings.electricalDelaySamples) / 48'000.0L);
    const Complex ref = Spectrum(record, 0, hz);
    EXPECT_LT(std::abs(ref - 0.5L * loop), 1e-5L);

    // Taken at 30° and 10°, the angles before afterStart set them to 0, so a match shows the card
    // used the angles from the start of playback.
    const std::complex<double> speaker = LoudspeakerModel{}.Response(hz, 30.0, 10.0);
    const Complex air = static_cast<long double>(settings.microphoneGain) * band *
                        Complex(speaker.real(), speaker.imag()) *
                        std::polar(1.0L, -w * (kImpulseFrame / 48'000.0L + airDelay));
    const Complex in = Spectrum(record, 1, hz);
    EXPECT_LT(std::abs(in - 0.5L * air), 1e-5L);
  }
}

// The card keeps the played sound's spectrum and the fixed paths between recordings; a
// different sound, place or setting must still give what a fresh card renders.
TEST_F(SoundCardSimulationTest, KeptSpectraNeverOutliveWhatWasPlayedOrTheSettings) {
  std::vector<std::int32_t> first(2 * 268'000), second(2 * 268'000);
  first[2 * 100] = first[2 * 100 + 1] = 1 << 28;
  // A different sound: one impulse on the second channel only, at frame 900.
  second[2 * 900 + 1] = 1 << 29;
  auto render = [](SimulatedAcoustics& a, const std::vector<std::int32_t>& play, std::int64_t at) {
    std::vector<std::uint8_t> record(kRecordBytes);
    a.Render(play, at, 48'000, 40.0, -20.0, record, 0);
    return record;
  };
  // This render leaves the acoustics holding the first sound's data; every later render must still
  // match a new instance.
  render(acoustics, first, 0);
  EXPECT_EQ(render(acoustics, second, 0), render(*std::make_unique<SimulatedAcoustics>(
                                                     LoudspeakerModel{}, settings), second, 0));
  // The same sound rendered from position 500 instead of 0 must not reuse what was kept either.
  EXPECT_EQ(render(acoustics, second, 500), render(*std::make_unique<SimulatedAcoustics>(
                                                       LoudspeakerModel{}, settings), second, 500));
  // Settings changed in place after earlier renders must give what a fresh instance built with
  // them gives.
  acoustics.Settings().microphoneGain = 0.25;
  acoustics.Settings().electricalDelaySamples = 7;
  EXPECT_EQ(render(acoustics, second, 500),
            render(*std::make_unique<SimulatedAcoustics>(LoudspeakerModel{}, acoustics.Settings()),
                   second, 500));
}

TEST_F(SoundCardSimulationTest, SamplesAre24BitsInTheUpperBitsAndClipAtFullScale) {
  std::vector<std::int32_t> play(2 * 268'000);
  for (std::size_t f = 1000; f < 1100; ++f) play[2 * f] = play[2 * f + 1] = INT32_MAX;
  // Full-scale input at four times the gain drives the output past full scale.
  acoustics.Settings().amplifierGain = 4.0;
  const auto record = PlayAndRecord(play);
  std::int32_t largest = 0;
  for (std::size_t i = 0; i < kRecordBytes; i += 4) {
    const std::int32_t sample = le::ReadI32(record, i);
    // The low byte of every sample word is zero, leaving 24 bits of data in the upper bits.
    ASSERT_EQ(sample & 0xFF, 0) << "at byte " << i;
    largest = std::max(largest, sample);
  }
  // The largest 24-bit value shifted up by 8 bits is where the output clips.
  EXPECT_EQ(largest, 0x7FFFFF00);
}

TEST_F(SoundCardSimulationTest, MicrophoneNoiseHasItsLevelAndRepeatsForTheSameSeed) {
  const std::vector<std::int32_t> silence(2 * 268'000);
  acoustics.Settings().noiseRms = 1e-3;
  const auto first = PlayAndRecord(silence);
  long double power = 0;
  for (std::size_t f = 0; f < kRecordBytes / 8; ++f) {
    // Ref stays exactly 0 in silence, so the noise is added to the In channel alone.
    EXPECT_EQ(Sample(first, f, 0), 0.0L);
    power += Sample(first, f, 1) * Sample(first, f, 1);
  }
  EXPECT_NEAR(std::sqrt(power / (kRecordBytes / 8)), 1e-3L, 2e-5L);
  // Normal and white: the shares within one and two RMS of zero, no mean, and neighbours
  // (the two deviates of one draw among them) uncorrelated.
  const std::size_t frames = kRecordBytes / 8;
  long double sum = 0, lagged = 0;
  std::size_t withinOne = 0, withinTwo = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    const long double x = Sample(first, f, 1) / 1e-3L;
    sum += x;
    withinOne += std::fabs(x) < 1;
    withinTwo += std::fabs(x) < 2;
    if (f + 1 < frames) lagged += x * Sample(first, f + 1, 1) / 1e-3L;
  }
  EXPECT_NEAR(sum / frames, 0.0L, 0.01L);
  // For normal noise, about 68.27% of values lie within one RMS of zero and 95.45% within two.
  EXPECT_NEAR(static_cast<double>(withinOne) / frames, 0.6827, 0.005);
  EXPECT_NEAR(static_cast<double>(withinTwo) / frames, 0.9545, 0.003);
  // The average product of neighbouring samples stays near 0 only when the samples are
  // uncorrelated.
  EXPECT_NEAR(lagged / frames, 0.0L, 0.01L);

  const auto second = PlayAndRecord(silence);
  EXPECT_NE(first, second);  // every recording has noise of its own

  // A new instance with the same settings and no sound reproduces the first recording byte for
  // byte. So each new instance starts the noise at the same point, while the second recording on
  // this instance differs.
  SimulatedAcoustics same{LoudspeakerModel{}, acoustics.Settings()};
  std::vector<std::uint8_t> record(kRecordBytes);
  same.Render({}, 0, 48'000, 0, 0, record, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(first.begin(), first.begin() + kRecordBytes), record);
}

TEST_F(SoundCardSimulationTest, StepsOutOfOrderAreRefusedWithAText) {
  const auto in = AudioDirection::kInput;
  // Device 1 is refused, and so is 16-bit audio; the error text for the format names the 24 bits
  // the card wants.
  EXPECT_NE(card.Open(in, 1, AudioFormat{}), kAudioOk);
  const AudioResult badFormat = card.Open(in, 0, AudioFormat{.validBits = 16});
  EXPECT_NE(badFormat, kAudioOk);
  EXPECT_NE(card.ErrorText(in, badFormat).find("24 bits"), std::string::npos);
  ASSERT_EQ(card.Open(in, 0, AudioFormat{}), kAudioOk);
  // A second Open of an open direction is refused, as is Start with no buffer queued.
  EXPECT_NE(card.Open(in, 0, AudioFormat{}), kAudioOk);
  EXPECT_NE(card.Start(in), kAudioOk);  // nothing queued
  EXPECT_EQ(card.Close(in), kAudioOk);
}

}  // namespace
}  // namespace balloon
