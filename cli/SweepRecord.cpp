/*
 * Implements record with a sweep stimulus. TakeStimulusOption removes "--stimulus NAME" from the
 * arguments before the sweep command parses them. RunSweepRecordCommand parses and checks the
 * options, then builds an interleaved stereo play buffer holding the sweep. When harmonics are
 * asked for, it bends the speaker channel, then renders the buffer through the simulated acoustics
 * at the turntable angles. It stores the two recorded inputs as a WAV file whose comment describes
 * the sweep. Bad options return the usage code; a failed write goes through ReportBadInput.
 */
#include "cli/SweepRecord.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/LittleEndian.h"
#include "cli/Arguments.h"
#include "cli/BalloonInput.h"
#include "dsp/ExpSweep.h"
#include "files/WavFile.h"
#include "model/Settings.h"
#include "sim/DriveNonlinearity.h"
#include "sim/SimulatedAcoustics.h"

namespace balloon::cli {

namespace {

constexpr const char* kHelp =
    "Usage: balloon-cli record --stimulus sweep --out FILE.wav [--h DEG] [--v DEG] [options]\n"
    "\n"
    "Makes one exponential-sweep recording on the simulated station - the sweep played\n"
    "through the virtual sound card into the modelled loudspeaker at the given turntable\n"
    "angles, at the measurement dialog's volume - and stores it as a stereo WAV file: left\n"
    "the Ref input, right the In input, with the sweep's description as the file's comment.\n"
    "'balloon-cli analyze FILE.wav' turns it into the level curve and the distortion.\n"
    "\n"
    "Options:\n"
    "  --out FILE.wav       the recording to write (required; the name ends in .wav)\n"
    "  --h DEG              horizontal angle (TT1), 0..360 (default 0, on axis)\n"
    "  --v DEG              vertical angle (TT2), -90..90 (default 0)\n"
    "  --rate HZ            sampling rate: 48000 (default) or 96000\n"
    "  --noise DB           microphone noise in dB below full scale, -200..0 (default -100)\n"
    "  --sweep-start HZ     the sweep's start frequency (default 20)\n"
    "  --sweep-stop HZ      its stop frequency, at most half the rate (default 20000)\n"
    "  --sweep-length SEC   its length in seconds (default 240000 samples: 5 s at 48 kHz)\n"
    "  --distortion H2,H3   make the loudspeaker bend its drive so that, at the sweep's\n"
    "                       level, the cone's 2nd and 3rd harmonics are H2 and H3 percent\n"
    "                       of its fundamental (default 0,0: linear)\n"
    "  --float              32-bit float samples (default 24-bit, the station's own)\n"
    "  --help               this text\n";

// The sweep's first sample sits at this frame of the play buffer.
constexpr int kLeadInFrames = 25;         // where the MLS starts in the play buffer, too
// The shortest recording made, in frames; a longer sweep lengthens it.
constexpr int kStationRecordFrames = 263'500;
// 2^31, the full scale of the 32-bit samples; dividing by it maps them to −1..1.
constexpr double kFullScale = 2147483648.0;

int Usage(const std::string& problem) { return ReportUsage("record", problem, kHelp); }

// Looks only at the name after the last '/' and needs at least one character before the extension:
// "dir/Take.WAV" passes, a bare ".wav" does not.
bool EndsInWav(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() <= 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".wav";
}

}  // namespace

// Only the first "--stimulus" is taken; it and its value are erased so the sweep parser never sees
// them. Returning nullopt covers both a valid value and an absent option.
std::optional<int> TakeStimulusOption(Args& args, std::string& stimulus) {
  stimulus = "mls";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--stimulus") continue;
    if (i + 1 >= args.size()) return ReportUsage("record", "--stimulus lacks its value (mls or sweep)");
    stimulus = args[i + 1];
    if (stimulus != "mls" && stimulus != "sweep")
      return ReportUsage("record", "--stimulus takes mls or sweep, not '" + stimulus + "'");
    args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    return std::nullopt;
  }
  return std::nullopt;
}

int RunSweepRecordCommand(const Args& args) {
  std::string out;
  double horizontal = 0.0, vertical = 0.0, noiseDb = -100.0, h2 = 0.0, h3 = 0.0;
  std::optional<double> seconds;
  ExpSweepSettings sweepSettings;
  bool asFloat = false;
  CommandLine line(args, "record", kHelp, "argument", {"--float"},
                   {"--out", "--h", "--v", "--rate", "--noise", "--sweep-start", "--sweep-stop",
                    "--sweep-length", "--distortion"});
  while (line.Next()) {
    const std::string& arg = line.Option();
    const std::string& value = line.Value();
    // Parsed for every option, but only the numeric ones use it.
    const auto number = ParseDecimal(value);
    if (arg == "--float") {
      asFloat = true;
    } else if (arg == "--out") {
      out = value;
    } else if (arg == "--h") {
      if (!number || *number < 0 || *number > 360) return Usage("--h takes degrees from 0 to 360, not '" + value + "'");
      horizontal = *number;
    } else if (arg == "--v") {
      if (!number || *number < -90 || *number > 90) return Usage("--v takes degrees from -90 to 90, not '" + value + "'");
      vertical = *number;
    } else if (arg == "--rate") {
      // Compared as text, so "48000.0" is refused.
      if (value != "48000" && value != "96000") return Usage("--rate takes 48000 or 96000, not '" + value + "'");
      sweepSettings.sampleRate = value == "48000" ? 48'000 : 96'000;
    } else if (arg == "--noise") {
      if (!number || *number < -200 || *number > 0) return Usage("--noise takes dB from -200 to 0, not '" + value + "'");
      noiseDb = *number;
    } else if (arg == "--sweep-start" || arg == "--sweep-stop") {
      if (!number || *number < kLowestSweepHz || *number > 1e6)
        return Usage(arg + " takes a frequency in Hz from 1 to 1000000, not '" + value + "'");
      (arg == "--sweep-start" ? sweepSettings.startHz : sweepSettings.stopHz) = *number;
    } else if (arg == "--sweep-length") {
      // Seconds are kept and converted only after the loop, so a --rate given after --sweep-length
      // still sets the sample count.
      if (!number || *number <= 0 || *number > 100) return Usage("--sweep-length takes seconds above 0, not '" + value + "'");
      seconds = *number;
    } else if (arg == "--distortion") {
      // Needs exactly two list items, each 0..30 percent.
      const std::vector<std::string> parts = SplitList(value);
      const auto p2 = parts.size() == 2 ? ParseDecimal(parts[0]) : std::nullopt;
      const auto p3 = parts.size() == 2 ? ParseDecimal(parts[1]) : std::nullopt;
      if (!p2 || !p3 || *p2 < 0 || *p2 > 30 || *p3 < 0 || *p3 > 30)
        return Usage("--distortion takes two percentages of 0..30, H2,H3, not '" + value + "'");
      h2 = *p2;
      h3 = *p3;
    }
  }
  // Ended carries the exit code when parsing stopped early, for --help or a bad option.
  if (line.Ended()) return *line.Ended();
  if (!line.File().empty()) return Usage("unexpected argument '" + line.File() + "'");
  if (out.empty()) return Usage("--out FILE.wav is required");
  if (!EndsInWav(out)) return Usage("the recording's name must end in .wav, not '" + out + "'");
  if (seconds) sweepSettings.lengthSamples = SweepSamples(*seconds, sweepSettings.sampleRate);
  // Any problem SweepSettingsProblem reports is a usage error.
  if (const std::string problem = SweepSettingsProblem(sweepSettings); !problem.empty()) return Usage(problem);

  // The play buffer as the dialog fills it for an MLS: both channels, the volume's level,
  // from frame 25; the recording as long as the station's, or the sweep's transform.
  const ExpSweep sweep(sweepSettings);
  const MlsSettings dialog;
  // The next power of two at or above the sweep plus its minimum tail. For example, a sum of
  // 250000 rounds to 262144; 25 + 262144 = 262169 is below 263500, so the station's length wins.
  const auto transform = static_cast<int>(std::bit_ceil(static_cast<unsigned>(sweep.Length() + kSweepMinTailSamples)));
  const int frames = std::max(kStationRecordFrames, kLeadInFrames + transform);
  // Two interleaved 32-bit channels per frame.
  std::vector<std::int32_t> play(2 * static_cast<std::size_t>(frames));
  sweep.WritePlayFrames(play, dialog.volume, kLeadInFrames);
  // The sweep's peak as a fraction of full scale at the dialog's volume; the nonlinearity is
  // fitted to this level.
  const double amplitude = dialog.volume * 21'346'816.0 / kFullScale;
  // Skipped at the default 0,0, so a linear recording leaves the buffer as written.
  if (h2 > 0 || h3 > 0) DriveNonlinearity::ForHarmonics(h2, h3, amplitude).ApplyToSpeakerChannel(play);

  AcousticSettings acoustics;
  // dB below full scale to linear RMS: −100 dB gives 1e-5.
  acoustics.noiseRms = std::pow(10.0, noiseDb / 20.0);
  SimulatedAcoustics world(LoudspeakerModel{}, acoustics);
  // Eight bytes per frame: one little-endian 32-bit sample for each input.
  std::vector<std::uint8_t> record(8 * static_cast<std::size_t>(frames));
  world.Render(play, 0, sweepSettings.sampleRate, horizontal, vertical, record, 0);

  WavRecording wav;
  wav.sampleRate = sweepSettings.sampleRate;
  wav.format = asFloat ? WavSampleFormat::kFloat32 : WavSampleFormat::kPcm24;
  wav.comment = sweep.Describe();
  wav.samples.resize(2 * static_cast<std::size_t>(frames));
  // Byte offset 4·i reads interleaved sample i, so the left channel is the Ref input and the right
  // the In input, as the help states.
  for (std::size_t i = 0; i < wav.samples.size(); ++i)
    wav.samples[i] = static_cast<float>(le::ReadI32(record, 4 * i) / kFullScale);
  const WriteResult written = WriteWavFile(out, wav);
  // A failed write exits through ReportBadInput rather than the usage path.
  if (!written.ok) return ReportBadInput("record", "cannot write '" + out + "': " + written.error);
  std::printf("%s: sweep %g Hz to %g Hz, %d samples at %d Hz, H %g, V %g degrees\n", out.c_str(),
              sweepSettings.startHz, sweepSettings.stopHz, sweep.Length(), sweepSettings.sampleRate,
              horizontal, vertical);
  return kExitOk;
}

}  // namespace balloon::cli
