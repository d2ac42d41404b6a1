/*
 * Turns a stored recording into an SPL curve file from the command line. Parse reads the options
 * into an MlsSettings: switches set fields directly, indices are checked against their lists, and
 * free numbers are kept as text, as the dialog's edits hold them. RunAnalyzeCommand then takes one
 * of two paths. A sweep recording goes to AnalyzeSweepRecording. An MLS recording is checked,
 * loaded, windowed and recovered, then passed to ComputeSplCurve. The curve is then written as a
 * target file, and the timing delay taken out is reported.
 */
#include "cli/AnalyzeCommand.h"

#include <QString>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "base/TextNumber.h"
#include "cli/Arguments.h"
#include "cli/SweepAnalyze.h"
#include "dsp/AnalysisWindows.h"
#include "dsp/ImpulseRecovery.h"
#include "engine/StageParts.h"
#include "filters/TargetFile.h"
#include "mls/AudioRun.h"
#include "mls/ImpulseImport.h"
#include "mls/MeasurementResults.h"
#include "mls/MlsDialogControls.h"
#include "mls/MlsDialogLogic.h"
#include "mls/SplCurve.h"
#include "mls/TimingReference.h"

namespace balloon::cli {

namespace {

// Given to CommandLine and to every Usage message. The ranges it states for --start, --width,
// --front and --add are the ones Parse enforces, so a change on one side must be made on the
// other.
constexpr const char* kHelp =
    "Usage: balloon-cli analyze FILE.res --out CURVE.txt [options]\n"
    "\n"
    "Analyses a stored MLS recording as the measurement dialog does with \"Saved IR\" and\n"
    "\"IR -> SPL\": the sampling rate and MLS length come from the file, every other setting\n"
    "is the dialog's built-in one unless changed below. Writes the 750 points of the SPL\n"
    "curve as a target file: frequency (Hz), SPL (dB), phase (degrees), CR LF line ends.\n"
    "A sweep recording (FILE.wav, from 'record --stimulus sweep') gets six more columns:\n"
    "H2, H3 and THD as levels (dB), then H2, H3 and THD in % of the fundamental.\n"
    "\n"
    "Options:\n"
    "  --out FILE          the curve to write (required); - writes it to standard output\n"
    "  --window TYPE       analysis window: 0..9 or its name, e.g. \"Hanning Symm\" (default 0,\n"
    "                      \"Blackmann-Harris\")\n"
    "  --width SAMPLES     window width, 1 or more (default 30000)\n"
    "  --front SAMPLES     front window length, 0 or more (default 6)\n"
    "  --front-on          use the front window (\"Front Wnd\")\n"
    "  --start SAMPLES     FFT window start, 0..400 (default 0)\n"
    "  --smoothing INDEX   0..5: 1/3, 1/6, 1/12, 1/24, 1/48 octave, none (default 3)\n"
    "  --from INDEX        lower frequency limit, 0..9: 1, 2, 5, 10, 20, 50, 100, 200, 500,\n"
    "                      1000 Hz (default 3)\n"
    "  --to INDEX          upper frequency limit, 0..7: 500 Hz .. 100 kHz (default 6, 50 kHz)\n"
    "  --add DB            added to every level, -1000..1000 (default 0.0)\n"
    "  --invert-ref        invert the Ref channel (\"Invert REF\")\n"
    "  --invert-in         invert the In channel (\"Invert IN\")\n"
    "  --matched-filter    divide by the matched filter's high-pass before windowing\n"
    "  --f3db HZ           its cut-off, 5..1000 (default 80.0)\n"
    "  --q Q               its Q, 0.25..2.0 (default 0.70)\n"
    "  --slope N           its slope in 6 dB/octave, 1.0..6.0 (default 4.0)\n"
    "  --calibration FILE  divide out the curve of a calibration target file\n"
    "  --timing REF        the timing reference taken out of the In response before its bins\n"
    "                      are averaged: auto (its own arrival after the Ref's), none, or a\n"
    "                      delay in milliseconds (default auto); the delay taken out is printed\n"
    "  --help              this text\n";

// The exit code comes from ReportUsage; Parse hands it back wrapped in an optional so that the
// caller stops.
int Usage(const std::string& problem) { return ReportUsage("analyze", problem, kHelp); }

// Used for input that parsed but cannot be used, such as an unreadable file, a bad calibration
// file or a non-finite curve.
int BadInput(const std::string& message) { return ReportBadInput("analyze", message); }

// What is wrong with a recording before the dialog's reader sees it: a folder or a FIFO
// would not be read as a file at all, and a wrong length is named with the length.
std::string RecordingProblem(const std::string& path) {
  // CheckReadableFile gives an empty reason when the path is fine.
  if (std::string why = CheckReadableFile(path); !why.empty())
    return "cannot read the recording " + path + ": " + why;
  // The error_code overload keeps a failed size query from throwing. When the size cannot be had,
  // the length check is skipped and the loader reports the file itself.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size != kImpulseFileBytes && size != kImpulseFileLongBytes)
    return std::string(kWrongImpulseLengthMessage) + ": " + path + " is " + std::to_string(size) +
           " bytes long; a recording is " + std::to_string(kImpulseFileBytes) + " bytes (" +
           std::to_string(kImpulseFileLongBytes) + " also read); a shorter one was cut off";
  return {};
}

// The dialog's message boxes, as lines on stderr.
class StderrMessages : public OperatorMessages {
 public:
  // Every message box is answered kOk, so the dialog logic's questions all take their OK branch.
  // Only the text is printed; the caption is dropped.
  MessageAnswer Show(std::string_view text, std::string_view, MessageIcon,
                     MessageButtons) override {
    std::fprintf(stderr, "balloon-cli analyze: %.*s\n", static_cast<int>(text.size()), text.data());
    return MessageAnswer::kOk;
  }
  void Beep(BeepKind) override {}
};

// The input and output paths are required by Parse; an empty calibration path means no
// calibration.
struct AnalyzeOptions {
  std::string input, output, calibration;
  MlsSettings settings;
};

// What the dialog's edits hold; a value typed longer is cut there.
constexpr std::size_t kMostEditCharacters = 9;
// Beyond this the levels leave the range of a float and the curve becomes infinite.
constexpr double kMostAddedDb = 1000;
// Used as a bound, this stands for no limit, and the error message then leaves that side out. For
// example, --width is checked against (1, kLargest) and is described as "of at least 1", while --q
// with ±kLargest gets no range at all.
constexpr double kLargest = 1e9;

// Uses %g, so 1000 prints as "1000" and 0.25 as "0.25", with no trailing zeros.
std::string Shortest(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The whole text must be read and the value must be finite. "12x" fails because only 2 of its 3
// characters are read.
bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  const NumberRead read = ReadNumber(text);
  return read.length == text.size() && std::isfinite(read.value);
}

// Accepts only whole values in [0, count). "3.0" gives 3, while "3.5", "-1" and "count" itself are
// refused.
std::optional<int> Index(const std::string& text, int count) {
  if (!IsNumber(text)) return std::nullopt;
  const double value = ReadNumber(text).value;
  if (value != std::floor(value) || value < 0 || value >= count) return std::nullopt;
  return static_cast<int>(value);
}

// A number is tried first, then a case-insensitive match against each window name, so "hanning
// symm" selects the same index as its listed spelling.
std::optional<int> WindowType(const std::string& text) {
  if (const auto index = Index(text, static_cast<int>(kWindowTypeTexts.size()))) return index;
  for (std::size_t i = 0; i < kWindowTypeTexts.size(); ++i)
    if (QString::fromStdString(text).compare(
            QString::fromUtf8(kWindowTypeTexts[i].data(), static_cast<int>(kWindowTypeTexts[i].size())),
            Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  return std::nullopt;
}

// Returns nullopt when the run should go on, or the exit code to return. Options are applied in
// order, so a repeated option keeps its last value.
std::optional<int> Parse(const Args& args, AnalyzeOptions& o) {
  MlsSettings& s = o.settings;
  CommandLine line(args, "analyze", kHelp, "recording",
                   {"--front-on", "--invert-ref", "--invert-in", "--matched-filter"},
                   {"--out", "--calibration", "--window", "--start", "--smoothing", "--from",
                    "--to", "--width", "--front", "--add", "--f3db", "--q", "--slope", "--timing"});
  while (line.Next()) {
    const std::string& a = line.Option();
    const std::string& value = line.Value();
    if (a == "--front-on") { s.frontWindowOn = true; continue; }
    if (a == "--invert-ref") { s.refSign = -1; continue; }
    if (a == "--invert-in") { s.inSign = -1; continue; }
    if (a == "--matched-filter") { s.matchedFilterOn = true; continue; }
    // Writes the setting and returns nullopt on success; otherwise it returns Usage's code and
    // leaves the setting unchanged.
    const auto index = [&](int count, int& setting) -> std::optional<int> {
      const auto parsed = Index(value, count);
      if (!parsed)
        return Usage("bad value '" + value + "' for " + a + ": expected 0.." + std::to_string(count - 1));
      setting = *parsed;
      return std::nullopt;
    };
    // The dialog keeps what its edits hold, at most 9 characters: a longer value would be
    // cut silently, and a value outside [low, high] can give no curve at all.
    const auto number = [&](std::string& setting, double low, double high) -> std::optional<int> {
      const std::string expected = "bad value '" + value + "' for " + a + ": expected a number" +
                                   (high != kLargest ? " from " + Shortest(low) + " to " + Shortest(high)
                                    : low != -kLargest ? " of at least " + Shortest(low)
                                                       : "");
      // The range is checked before the length. "--add 1001" reports the range -1000 to 1000, not
      // the length.
      if (!IsNumber(value) || ReadNumber(value).value < low || ReadNumber(value).value > high)
        return Usage(expected);
      // An in-range value such as "1234567890" (10 characters) is still refused, because the
      // dialog's edit would cut it.
      if (value.size() > kMostEditCharacters)
        return Usage("bad value '" + value + "' for " + a + ": at most 9 characters, as the dialog's edit holds");
      setting = value;
      return std::nullopt;
    };
    std::optional<int> stop;
    if (a == "--out") {
      o.output = value;
    } else if (a == "--calibration") {
      o.calibration = value;
    } else if (a == "--timing") {
      const auto timing = ParseTimingText(value);
      if (!timing)
        return Usage("bad value '" + value + "' for --timing: expected auto, none or milliseconds from -6000 to 6000");
      s.timingText = TimingText(*timing);
    } else if (a == "--window") {
      const auto type = WindowType(value);
      if (!type) return Usage("unknown window '" + value + "': expected 0..9 or a window name");
      s.windowType = *type;
    } else if (a == "--start") {
      // A count of 401 allows starts 0..400.
      stop = index(401, s.fftWindowStart);
    } else if (a == "--smoothing") {
      stop = index(static_cast<int>(kSmoothingTexts.size()), s.smoothingIndex);
    } else if (a == "--from") {
      stop = index(static_cast<int>(kFromTexts.size()), s.fromIndex);
    } else if (a == "--to") {
      stop = index(static_cast<int>(kToTexts.size()), s.toIndex);
    } else if (a == "--width") {
      stop = number(s.windowWidthText, 1, kLargest);
    } else if (a == "--front") {
      stop = number(s.frontWindowText, 0, kLargest);
    } else if (a == "--add") {
      stop = number(s.addDbText, -kMostAddedDb, kMostAddedDb);
    } else if (a == "--f3db") {
      // These three are only checked as finite numbers of at most 9 characters here.
      stop = number(s.f3dbText, -kLargest, kLargest);
    } else if (a == "--q") {
      stop = number(s.qText, -kLargest, kLargest);
    } else if (a == "--slope") {
      stop = number(s.slopeText, -kLargest, kLargest);
    }
    if (stop) return stop;
  }
  // Ended holds an exit code when CommandLine has stopped the parse itself.
  if (line.Ended()) return line.Ended();
  // The single positional argument, the recording.
  o.input = line.File();
  if (o.input.empty()) return Usage("no recording given");
  if (o.output.empty()) return Usage("no output file given (--out CURVE.txt)");
  return std::nullopt;
}

}  // namespace

int RunAnalyzeCommand(const Args& args) {
  AnalyzeOptions o;
  if (const auto stop = Parse(args, o)) return *stop;
  MlsSettings& settings = o.settings;

  // The stores are allocated on the heap; running out of memory is reported as bad input instead
  // of ending the program with an exception.
  std::unique_ptr<MeasurementStores> stores;
  try {
    stores = std::make_unique<MeasurementStores>();
  } catch (const std::bad_alloc&) {
    return BadInput("not enough memory for the measurement stores");
  }
  FrequencyAxis axis;
  // The from/to indices must give an axis that Compute accepts before any file is read.
  if (!axis.Compute(settings.fromIndex, settings.toIndex)) return Usage(kAxisRefusedMessage);
  // Read before the two paths split, so the sweep and MLS analyses both divide it out.
  // useCalibration is set only after a successful read.
  if (!o.calibration.empty()) {
    const TargetFileStatus status = ReadTargetFile(o.calibration, stores->calibrationCurve.span());
    if (status != TargetFileStatus::kRead) return BadInput(TargetFileMessage(status, o.calibration));
    settings.useCalibration = true;
  }

  // The sweep check comes first. Its analysis works in the same stores' buffers through
  // SweepAnalysisWork, and its exit code is returned as is.
  if (IsSweepRecordingName(o.input)) {
    StderrMessages sweepMessages;
    const SplWork spl = SplWorkOf(*stores);
    const SweepAnalysisWork work{stores->recording.ref.span(), stores->recording.in.span(),
                                 stores->recovery.inResponseCopy.span(), spl.windows, spl.fft, spl.spectrum,
                                 spl.calibration, spl.windowCurve};
    return AnalyzeSweepRecording(o.input, o.output, work, axis, settings, sweepMessages);
  }
  // The dialog's "Saved IR" run, then "IR -> SPL".
  if (!IsImpulseFileName(o.input)) return BadInput(kNotImpulseFileMessage + o.input);
  // Checked before loading so that a folder or a file of the wrong length is named with its size,
  // not with the loader's general message.
  if (const std::string why = RecordingProblem(o.input); !why.empty()) return BadInput(why);
  std::vector<std::uint8_t> captureCopy(kCaptureCopyBytes);
  std::string text, caption;
  const ImportResult imported = LoadImpulseFile(o.input, ImportTargetOf(*stores), settings, captureCopy, text, caption);
  // Only an open failure gets its caption in front; other refusals print the text alone.
  if (imported.status != ImportStatus::kImported)
    return BadInput(caption == kUnableToOpenCaption ? caption + ": " + text : text);
  // The windows are computed after the load because the load fills the settings from the file,
  // among them the MLS length used just below.
  ComputeAnalysisWindows(settings, stores->windows);
  MeasurementResults results;
  results.peaks = RecoverImpulseResponses(stores->mls, stores->recovery, stores->recording.ref.span(), stores->recording.in.span(),
                                          MlsOrder(settings.mlsLengthIndex), settings.frontWindowText);
  StderrMessages messages;
  const SplOutcome outcome =
      ComputeSplCurve({SplWorkOf(*stores), axis, settings, messages, results.refCorrection, results.peaks});
  // ComputeSplCurve has already printed its refusal through StderrMessages, so only the exit code
  // is left to return.
  if (!outcome.computed) return kExitBadInput;

  // The written curve is the first kFrequencyPoints entries of the response curve, one per axis
  // value.
  const std::span<const LevelPhase> curve(stores->spectrum.responseCurve.data(), kFrequencyPoints);
  int notFinite = 0;
  for (const LevelPhase& point : curve)
    if (!std::isfinite(point.level) || !std::isfinite(point.phase)) ++notFinite;
  // If any point is NaN or infinite, nothing is written, so an output file never holds
  // non-numbers.
  if (notFinite > 0)
    return BadInput(std::to_string(notFinite) +
                    " points of the curve are not finite numbers; nothing was written");

  const std::string curveText = FormatTargetFile(axis.Values(), curve);
  const WriteResult written = WriteFileOrStdout(
      o.output, {reinterpret_cast<const std::uint8_t*>(curveText.data()), curveText.size()});
  if (!written.ok) return BadInput("cannot write " + o.output + ": " + written.error);
  // No confirmation is printed when writing to "-", so standard output holds only the curve.
  if (o.output != "-") std::printf("wrote %s\n", o.output.c_str());
  // The curve itself may be on standard output: the line then goes beside it, to stderr.
  std::fprintf(o.output == "-" ? stderr : stdout, "%s\n", TimingRemovedLine(outcome.timingMs).c_str());
  return kExitOk;
}

}  // namespace balloon::cli
