#include "cli/AnalyzeCommand.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "base/LittleEndian.h"
#include "dsp/MlsGenerator.h"
#include "filters/TargetFile.h"
#include "mls/ImpulseImport.h"
#include "mls/MlsDialogControls.h"
#include "mls/MlsDialogLogic.h"
#include "model/FrequencyAxis.h"
#include "support/Doubles.h"
#include "support/ScriptedSoundCard.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

struct CurvePoint {
  double frequency, level, phase;
};

// A stored recording of a known system at 48 kHz, order 15: the Ref loop delays the drive
// 3 frames, the In path 23 frames and filters it by 1 + 0.5 z^-1.
std::string WriteKnownRecording(const test::TempDir& dir) {
  // The generator's workspace for order 15; the play buffer holds the 268,000 frames read.
  MlsTables tables = MlsTables::ForOrder(15);
  std::vector<std::int32_t> playBuffer(2 * 268'000);
  PreEmphasisWork preEmphasis(std::size_t{2} << 15);
  FftTables fft;
  MlsSettings settings;
  GenerateMls({tables, playBuffer, preEmphasis, fft}, settings, 15);
  const std::int32_t* play = playBuffer.data();
  const auto sample = [&](int channel, long frame) -> double {
    return frame < 0 || frame >= 268'000 ? 0.0 : play[2 * frame + channel];
  };
  std::vector<std::uint8_t> bytes(kImpulseFileBytes, 0);
  for (long i = 0; 8 * i + 8 <= static_cast<long>(kImpulseSampleBlockBytes); ++i) {
    const double in = sample(1, i - 23) + 0.5 * sample(1, i - 24);
    le::WriteI32(bytes, 8 * i, static_cast<std::int32_t>(std::lround(0.25 * sample(0, i - 3))));
    le::WriteI32(bytes, 8 * i + 4, static_cast<std::int32_t>(std::lround(0.25 * in)));
  }
  bytes[kImpulseSampleBlockBytes] = '5';      // 48000
  bytes[kImpulseSampleBlockBytes + 4] = '2';  // 32767
  const std::string path = dir.File("known.res");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<CurvePoint> ReadCurve(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  std::vector<CurvePoint> points;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    std::istringstream line(text.substr(start, end - start));
    CurvePoint p{};
    line >> p.frequency >> p.level >> p.phase;
    points.push_back(p);
    start = end + 2;
  }
  EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
  return points;
}

class AnalyzeCommandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<test::TempDir>();
    recording_ = WriteKnownRecording(*dir_);
  }
  static void TearDownTestSuite() { dir_.reset(); }

  // Runs the command with the recording and an output file; returns the exit code.
  int Analyze(std::vector<std::string> options, std::string* errors = nullptr) {
    cli::Args args = {recording_, "--out", out};
    args.insert(args.end(), options.begin(), options.end());
    testing::internal::CaptureStderr();
    const int code = cli::RunAnalyzeCommand(args);
    const std::string captured = testing::internal::GetCapturedStderr();
    if (errors) *errors = captured;
    return code;
  }

  static std::unique_ptr<test::TempDir> dir_;
  static std::string recording_;
  std::string out = dir_->File("curve.txt");
};
std::unique_ptr<test::TempDir> AnalyzeCommandTest::dir_;
std::string AnalyzeCommandTest::recording_;

TEST_F(AnalyzeCommandTest, WritesTheKnownSystemsCurveOnTheAxis) {
  // No smoothing, and the In path's 20 frames taken out as the timing reference. The In
  // window would start at the response's onset, which the recording's start-up floor (45 dB
  // down) puts at the record's start: started 30 samples later it begins 8 samples before
  // the In response, as the Ref's does.
  ASSERT_EQ(Analyze({"--smoothing", "5", "--timing", "0.4166667", "--start", "30"}), cli::kExitOk);
  const std::vector<CurvePoint> curve = ReadCurve(out);
  ASSERT_EQ(curve.size(), 750u);
  FrequencyAxis axis;
  axis.Compute(3, 6);
  EXPECT_NEAR(curve[0].frequency, axis[0], 0.006);
  EXPECT_NEAR(curve[749].frequency, 50'000, 0.006);

  // The levels follow the filter up to a constant (the largest Ref level); the phase is
  // the filter's. Each point holds the mean of up to six bins: the response at their middle.
  const double delta = 48'000.0 / 32'768;
  const auto filter = [&](int j) {
    const long lo = static_cast<long>(axis[j - 1] / delta);
    const long hi = std::min(static_cast<long>(axis[j] / delta), lo + 5);
    const double w = 2 * std::numbers::pi * (lo + hi) / 2 * delta / 48'000;
    return 1.0 + 0.5 * std::polar(1.0, -w);
  };
  int j1k = 0;
  while (axis[j1k] < 1000) ++j1k;
  const double offset = curve[j1k].level - 20 * std::log10(std::abs(filter(j1k)));
  for (int j = 1; axis[j] < 20'000; ++j) {
    SCOPED_TRACE(axis[j]);
    EXPECT_NEAR(curve[j].level, 20 * std::log10(std::abs(filter(j))) + offset, 0.06);
    EXPECT_NEAR(curve[j].phase, std::arg(filter(j)) * 57.288, 0.5);
  }
}

TEST_F(AnalyzeCommandTest, GivesTheSameCurveAsTheDialogForTheSameFileAndSettings) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    void (*settings)(MlsSettings&);
  };
  const Case cases[] = {
      {"built-in settings", {}, [](MlsSettings&) {}},
      {"matched filter, Add, Hann",
       {"--matched-filter", "--slope", "2", "--add", "2.5", "--window", "hanning"},
       [](MlsSettings& s) {
         s.matchedFilterOn = true;
         s.slopeText = "2";
         s.addDbText = "2.5";
         s.windowType = 1;
       }},
      {"symmetric window", {"--window", "Hanning Symm", "--width", "60", "--start", "10"},
       [](MlsSettings& s) {
         s.windowType = 6;
         s.windowWidthText = "60";
         s.fftWindowStart = 10;
       }},
      {"typed timing reference", {"--timing", "0.3"}, [](MlsSettings& s) { s.timingText = "0.3"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Analyze(c.options), cli::kExitOk);
    const std::vector<CurvePoint> curve = ReadCurve(out);
    ASSERT_EQ(curve.size(), 750u);

    // The dialog: "Saved IR" on, "Run MLS" picks the file, then "IR -> SPL".
    auto stores = std::make_unique<MeasurementStores>();
    test::FakeControls controls;
    test::RecordingCanvas canvas;
    test::RecordingMessages messages;
    test::ScriptedFileChooser files;
    test::ManualClock clock;
    test::ScriptedSoundCard card;
    FrequencyAxis axis;
    MlsSettings settings;
    c.settings(settings);
    MeasurementResults results;
    MeasurementSequenceState sequence;
    DisplaySettings display;
    const PlotArea area{canvas, 752, 352};
    MlsDialogLogic dialog({controls, {area, area, area, area, area, area}, messages, files, clock,
                           card, *stores, axis, settings, results, sequence, display});
    dialog.Initialise();
    files.answers.push_back(recording_);
    dialog.OnCommand(mls::kRunMlsButton);
    dialog.OnCommand(mls::kIrToSplButton);
    ASSERT_TRUE(messages.shown.empty());
    const auto level = stores->curves.Slot(0).values, phase = stores->curves.Slot(10).values;
    for (int j = 0; j < 750; ++j) {
      ASSERT_NEAR(curve[j].level, level[j] + 90.0, 0.0051) << j;
      ASSERT_NEAR(curve[j].phase, phase[j], 0.0051) << j;
    }
  }
}

TEST_F(AnalyzeCommandTest, OptionsChangeTheCurveAsTheDialogsSettingsDo) {
  ASSERT_EQ(Analyze({}), cli::kExitOk);
  const std::vector<CurvePoint> plain = ReadCurve(out);
  const std::string calibration = dir_->File("cal.trg");
  {
    std::vector<LevelPhase> curve(750, LevelPhase{3.0f, 10.0f});
    FrequencyAxis axis;
    axis.Compute(3, 6);
    ASSERT_TRUE(WriteTargetFile(calibration, axis.Values(), curve).ok);
  }
  // Inverting a channel moves every wrap of its phase, and each whole turn the unwrapping
  // adds (360) differs a little from the turn the arctangent folds (2π × 57.288), so the
  // phases agree less closely there and are compared at the lower frequencies only.
  struct Case {
    std::vector<std::string> options;
    double levelShift, phaseShift, phaseTolerance, phaseUpTo;
  };
  const Case cases[] = {
      {{"--add", "3"}, 3, 0, 0.011, 20'000},
      {{"--calibration", calibration}, -3, -10, 0.011, 20'000},
      {{"--invert-in"}, 0, std::numbers::pi * 57.288, 0.2, 2'000},  // half a turn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0]);
    ASSERT_EQ(Analyze(c.options), cli::kExitOk);
    const std::vector<CurvePoint> curve = ReadCurve(out);
    for (int j = 0; plain[j].frequency < 20'000; ++j) {
      EXPECT_NEAR(curve[j].level, plain[j].level + c.levelShift, 0.011) << j;
      if (plain[j].frequency > c.phaseUpTo) continue;
      EXPECT_NEAR(std::remainder(curve[j].phase - plain[j].phase - c.phaseShift,
                                 2 * std::numbers::pi * 57.288),
                  0, c.phaseTolerance)
          << j;
    }
  }
}

TEST_F(AnalyzeCommandTest, DashWritesTheCurveToStandardOutput) {
  testing::internal::CaptureStdout();
  const int code = cli::RunAnalyzeCommand({recording_, "--out", "-"});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, cli::kExitOk);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 750);
  EXPECT_EQ(out.rfind("wrote"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST_F(AnalyzeCommandTest, RefusalsUseTheDialogsMessagesAndWriteNothing) {
  const std::string missing = dir_->File("missing.res");
  const std::string aiff = dir_->File("take.aiff");  // a .wav is a sweep recording now
  const std::string shortFile = dir_->File("short.res");
  std::ofstream(aiff) << "x";
  std::ofstream(shortFile) << "not a recording";
  const std::string fifo = dir_->File("pipe.res");
  ::mkfifo(fifo.c_str(), 0644);
  std::filesystem::create_directory(dir_->File("folder.res"));
  struct Case {
    cli::Args args;
    int code;
    std::string message;  // the start of stderr
  };
  const std::string out = dir_->File("refused.txt");
  const Case cases[] = {
      {{recording_, "--out", out, "--timing", "soon"}, cli::kExitUsage,
       "balloon-cli analyze: bad value 'soon' for --timing: expected auto, none or milliseconds"},
      {{recording_, "--out", out, "--timing", "7000"}, cli::kExitUsage,
       "balloon-cli analyze: bad value '7000' for --timing"},
      {{}, cli::kExitUsage, "balloon-cli analyze: no recording given"},
      {{recording_}, cli::kExitUsage, "balloon-cli analyze: no output file given"},
      {{recording_, "--out", out, "--colour"}, cli::kExitUsage, "balloon-cli analyze: unknown option"},
      {{recording_, "--out"}, cli::kExitUsage, "balloon-cli analyze: option --out needs a value"},
      {{missing, "--out", out}, cli::kExitBadInput,
       "balloon-cli analyze: cannot read the recording " + missing + ": No such file or directory"},
      {{dir_->File("folder.res"), "--out", out}, cli::kExitBadInput,
       "balloon-cli analyze: cannot read the recording " + dir_->File("folder.res") + ": it is a folder"},
      {{fifo, "--out", out}, cli::kExitBadInput,
       "balloon-cli analyze: cannot read the recording " + fifo + ": it is a FIFO, not a regular file"},
      {{shortFile, "--out", out}, cli::kExitBadInput,
       "balloon-cli analyze: Accepting 24bit files only: " + shortFile + " is 15 bytes long"},
      {{aiff, "--out", out}, cli::kExitBadInput,
       "balloon-cli analyze: Not an MLS impulse file (*.res):\n" + aiff},
      {{recording_, "--out", out, "--width", "32768"}, cli::kExitBadInput,
       "balloon-cli analyze: Please reduce Timw Window Length\n"},
      {{recording_, "--out", out, "--window", "5"}, cli::kExitBadInput,
       "balloon-cli analyze: Please reduce Time Window Length\n OR Re-position the Time Window\n"},
      {{recording_, "--out", out, "--matched-filter", "--f3db", "4.99"}, cli::kExitBadInput,
       "balloon-cli analyze: Filter Cut-Off Frequency Out Of Range (5-1000Hz)\n"},
      {{recording_, "--out", out, "--calibration", dir_->File("none.trg")}, cli::kExitBadInput,
       "balloon-cli analyze: " + dir_->File("none.trg")},
      {{recording_, "--out", dir_->File("no/such/folder/curve.txt")}, cli::kExitBadInput,
       "balloon-cli analyze: cannot write"},
      {{recording_, "--out", dir_->File("folder.res")}, cli::kExitBadInput,
       "balloon-cli analyze: cannot write " + dir_->File("folder.res") + ": it is a folder"},
      // Option values that can give no curve are usage errors, as in every command.
      {{recording_, "--out", out, "--from", "8", "--to", "0"}, cli::kExitUsage,
       "balloon-cli analyze: The From frequency must be below the To frequency."},
      {{recording_, "--out", out, "--smoothing", "6"}, cli::kExitUsage,
       "balloon-cli analyze: bad value '6' for --smoothing: expected 0..5"},
      {{recording_, "--out", out, "--width", "wide"}, cli::kExitUsage,
       "balloon-cli analyze: bad value 'wide' for --width: expected a number of at least 1"},
      {{recording_, "--out", out, "--width", "0"}, cli::kExitUsage,
       "balloon-cli analyze: bad value '0' for --width: expected a number of at least 1"},
      {{recording_, "--out", out, "--width", "-5"}, cli::kExitUsage,
       "balloon-cli analyze: bad value '-5' for --width"},
      {{recording_, "--out", out, "--add", "1e308"}, cli::kExitUsage,
       "balloon-cli analyze: bad value '1e308' for --add: expected a number from -1000 to 1000"},
      {{recording_, "--out", out, "--front", "6.000000001"}, cli::kExitUsage,
       "balloon-cli analyze: bad value '6.000000001' for --front: at most 9 characters"},
      {{recording_, "--out", out, "--window", "Gauss"}, cli::kExitUsage,
       "balloon-cli analyze: unknown window 'Gauss'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    testing::internal::CaptureStderr();
    EXPECT_EQ(cli::RunAnalyzeCommand(c.args), c.code);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.rfind(c.message, 0), 0u) << errors;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

}  // namespace
}  // namespace balloon

namespace balloon {
namespace {

// A 300 Hz high-pass (Q 0.707) and a +6 dB peak at 3 kHz (Q 1) at 48 kHz, the loudspeaker
// of the recording below.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Step(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
  std::complex<double> At(double omega) const {
    const std::complex<double> z = std::polar(1.0, -omega);
    return (b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z);
  }
};

std::vector<Biquad> KnownLoudspeaker() {
  const double pi = std::numbers::pi;
  double w = 2 * pi * 300 / 48'000, alpha = std::sin(w) / (2 * 0.7071), c = std::cos(w), a0 = 1 + alpha;
  const Biquad highPass{(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
  const double a = std::pow(10.0, 6.0 / 40);
  w = 2 * pi * 3000 / 48'000, alpha = std::sin(w) / 2, c = std::cos(w), a0 = 1 + alpha / a;
  const Biquad peak{(1 + alpha * a) / a0, -2 * c / a0, (1 - alpha * a) / a0, -2 * c / a0, (1 - alpha / a) / a0};
  return {highPass, peak};
}

// A stored recording, order 15 at 48 kHz: the Ref loop delays the drive 3 frames, the In
// path hears it through the loudspeaker 336 frames (7 ms, 2.4 m) later still.
std::string WriteLoudspeakerRecording(const test::TempDir& dir) {
  MlsTables tables = MlsTables::ForOrder(15);
  std::vector<std::int32_t> playBuffer(2 * 268'000);
  PreEmphasisWork preEmphasis(std::size_t{2} << 15);
  FftTables fft;
  MlsSettings settings;
  GenerateMls({tables, playBuffer, preEmphasis, fft}, settings, 15);
  const auto sample = [&](int channel, long frame) -> double {
    return frame < 0 || frame >= 268'000 ? 0.0 : playBuffer[static_cast<std::size_t>(2 * frame + channel)];
  };
  std::vector<Biquad> speaker = KnownLoudspeaker();
  std::vector<std::uint8_t> bytes(kImpulseFileBytes, 0);
  for (long i = 0; 8 * i + 8 <= static_cast<long>(kImpulseSampleBlockBytes); ++i) {
    double in = sample(1, i - 339);
    for (Biquad& b : speaker) in = b.Step(in);
    le::WriteI32(bytes, 8 * i, static_cast<std::int32_t>(std::lround(0.25 * sample(0, i - 3))));
    le::WriteI32(bytes, 8 * i + 4, static_cast<std::int32_t>(std::lround(0.25 * in)));
  }
  bytes[kImpulseSampleBlockBytes] = '5';      // 48000
  bytes[kImpulseSampleBlockBytes + 4] = '2';  // 32767
  const std::string path = dir.File("speaker.res");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The loudspeaker heard 7 ms late: the flight time is found and taken out, and with it
// out the curve holds the loudspeaker's own phase from 100 Hz to 20 kHz.
TEST(AnalyzeTiming, KnownLoudspeakerHeardSevenMillisecondsLateGivesItsOwnPhase) {
  test::TempDir dir;
  const std::string recording = WriteLoudspeakerRecording(dir);
  const std::string out = dir.File("curve.txt");
  const auto analyze = [&](std::vector<std::string> options) {
    cli::Args args = {recording, "--out", out};
    args.insert(args.end(), options.begin(), options.end());
    testing::internal::CaptureStdout();
    EXPECT_EQ(cli::RunAnalyzeCommand(args), cli::kExitOk);
    return testing::internal::GetCapturedStdout();
  };
  const std::string automatic = analyze({});
  const std::size_t at = automatic.find("timing reference: ");
  ASSERT_NE(at, std::string::npos) << automatic;
  const double found = std::stod(automatic.substr(at + 18));
  EXPECT_NEAR(found, 7.0, 0.25 / 48) << automatic;  // within a quarter of a sample
  EXPECT_NE(automatic.find(" ms removed\n"), std::string::npos);
  EXPECT_NE(analyze({"--timing", "none"}).find("timing reference: 0.000 ms removed"), std::string::npos);

  // The default 1/24-octave smoothing: the closed form's points (each the mean of its
  // bins), unwrapped and averaged over five points as the curve's are.
  // The recording's start-up leaves a floor 45 dB down before the arrival, which the In
  // window's onset takes in; started at the arrival (8 samples before it, as the Ref's) the
  // window holds the loudspeaker alone.
  EXPECT_NE(analyze({"--timing", "7", "--start", "346"}).find("timing reference: 7.000 ms removed"),
            std::string::npos);
  const std::vector<CurvePoint> curve = ReadCurve(out);
  ASSERT_EQ(curve.size(), 750u);
  FrequencyAxis axis;
  axis.Compute(3, 6);
  const std::vector<Biquad> speaker = KnownLoudspeaker();
  const double delta = 48'000.0 / 32'768;
  std::vector<double> truth(750, 0.0);
  for (int j = 1; j < 749; ++j) {
    const long lo = static_cast<long>(axis[j - 1] / delta);
    const long hi = std::min(static_cast<long>(axis[j] / delta), lo + 5);
    std::complex<double> sum = 0;
    for (long k = lo; k <= hi; ++k) {
      std::complex<double> h = 1;
      for (const Biquad& b : speaker) h *= b.At(2 * std::numbers::pi * k / 32'768);
      sum += h;
    }
    truth[j] = std::arg(sum);
  }
  for (int j = 2; j < 749; ++j) truth[j] -= 2 * std::numbers::pi * std::round((truth[j] - truth[j - 1]) / (2 * std::numbers::pi));
  for (int j = 0; j < 750; ++j) {
    if (axis[j] < 100 || axis[j] > 20'000) continue;
    double mean = 0;
    for (int i = j - 2; i <= j + 2; ++i) mean += truth[i];
    mean = mean / 5 * 57.288;
    EXPECT_NEAR(std::remainder(curve[j].phase - mean, 360.0), 0.0, 2.0) << "at " << axis[j] << " Hz";
  }
}

}  // namespace
}  // namespace balloon
