/*
 * Runs the simulate subcommand. It parses the options into SimulatedBalloonOptions, checks up
 * front that the target can take a balloon file, then drives a SimulatedBalloonRun with a progress
 * line on stderr and a signal handler that asks the run to stop. gInterruptSignal is the shared
 * state: OnInterrupt sets it, the run watches it, and it decides whether the run counts as
 * interrupted and what the exit code is. An interrupted, unfinished or troubled run keeps its
 * points in the partial file (or a temporary file) and never writes the target. A clean run writes
 * the target, deletes the partial file and writes the distortion and timing sidecars.
 */
#include "cli/SimulateCommand.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/Arguments.h"
#include "files/TimingFile.h"
#include "cli/BalloonInput.h"
#include "cli/SimulatedBalloonRun.h"
#include "base/AtomicFile.h"
#include "engine/Stimulus.h"
#include "files/BalloonFile.h"
#include "files/BalloonFileCommands.h"
#include "sim/DriveNonlinearity.h"
#include "sequence/MeasurementSequence.h"

namespace balloon::cli {

namespace {

constexpr const char* kHelp =
    "Usage: balloon-cli simulate --out FILE.bal [--step 10|5] [--order 13..18] [options]\n"
    "\n"
    "Measures a whole balloon on the simulated station - two virtual turntables, a\n"
    "virtual sound card and a modelled two-way loudspeaker - through the station's own\n"
    "automated sequence and measurement engine, and writes the balloon file. Time is\n"
    "virtual: by default the run goes as fast as the processor allows, every event in\n"
    "its real order.\n"
    "\n"
    "Options:\n"
    "  --out FILE.bal    the balloon file to write (required)\n"
    "  --step D          grid step in degrees: 10 (667 points, default) or 5 (2,629)\n"
    "  --order N         MLS order: 13 (8191 samples) to 18 (262143); default 16\n"
    "  --noise DB        microphone noise in dB below full scale, -200..0 (default -100)\n"
    "  --time-scale X    virtual seconds per real second, 0.001..1e6 (default: unpaced)\n"
    "  --fast            fast sequence: record only a lead-in and one period at each\n"
    "                    stop, and wait out each move's motor travel plus the settle\n"
    "  --settle MS       the settle time of --fast in milliseconds (default 1000)\n"
    "  --stimulus mls|sweep  the test signal (default mls); with sweep the THD, H2 and H3\n"
    "                    of every point go to FILE.distortion beside the balloon file\n"
    "  --sweep-start HZ  the sweep's start frequency (default 20)\n"
    "  --sweep-stop HZ   its stop frequency, at most half the rate (default 20000)\n"
    "  --sweep-length SEC  its length in seconds (default 240000 samples: 5 s)\n"
    "  --distortion H2,H3  the loudspeaker bends its drive so that, at the measurement's\n"
    "                    volume, its cone's 2nd and 3rd harmonics are H2 and H3 percent\n"
    "                    of the fundamental (default 0,0: linear)\n"
    "  --field           the loudspeaker as a sound field: each driver a set of point\n"
    "                    sources over its area, the exact sum of their spherical waves at\n"
    "                    the microphone, levels as SPL at 1 m falling with distance\n"
    "                    (default: the far-field closed form)\n"
    "  --distance M      the microphone's distance from the turntables' axis in metres,\n"
    "                    0.3..100 (default 2)\n"
    "  --offset X,Y,Z    where the box's reference point sits relative to the turntables'\n"
    "                    axis in metres: x toward the microphone at H=0, V=0, y to the\n"
    "                    loudspeaker's left, z up; each within +-1 (implies --field)\n"
    "  --driver low|high|both  the drivers that play (default both): one alone, as for\n"
    "                    a crossover design\n"
    "  --help            this text\n"
    "\n"
    "Progress goes to stderr when it is a terminal; a line with the time taken goes to\n"
    "stdout at the end.\n";

int Usage(const std::string& problem) { return ReportUsage("simulate", problem, kHelp); }

int Failed(const std::string& problem) { return ReportBadInput("simulate", problem); }

// What a balloon file needs on the disk, so a full disk is found before the measurement.
constexpr std::uintmax_t kBalloonFileBytes = 16'647'072;

// The file-size limit (ulimit -f) in bytes; 0 when there is none.
std::uintmax_t FileSizeLimit() {
  rlimit limit{};
  // A failed getrlimit is treated like an unlimited size, so it never stops the run.
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return limit.rlim_cur;
}

// Whether `out` can be written once the measurement is done: the writer's own check (a
// folder, device or FIFO, a missing or read-only folder) and the free space.
std::string CheckTarget(const std::string& out) {
  // The writer's own checks come first, so their message wins over the space and size-limit
  // checks.
  if (std::string problem = CheckSaveTarget(out); !problem.empty()) return problem;
  std::string error;
  // The path the writer would actually use; free space is measured on that path's folder, or on
  // "." when it has none.
  const std::string target = SaveTarget(out, error);
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  std::error_code ignored;
  const auto space = std::filesystem::space(folder.empty() ? "." : folder, ignored);
  // When the free space cannot be read, the check is skipped rather than failing the run.
  if (!ignored && space.available < kBalloonFileBytes)
    return "no space for a balloon file (16.6 MB) in " + (folder.empty() ? std::string(".") : folder.string());
  // A limit of 0 from FileSizeLimit means no limit and skips this check.
  if (const std::uintmax_t limit = FileSizeLimit(); limit != 0 && limit < kBalloonFileBytes)
    return "the file size limit (ulimit -f) is " + std::to_string(limit) +
           " bytes; a balloon file needs 16,647,072";
  return {};
}

// Where a measured balloon goes when its file cannot be written: a new file in the
// temporary folder, so the measurement is not lost.
std::string KeepBalloon(Station& station) {
  // mkstemps replaces the six X's with a unique name while keeping the four-character ".bal"
  // suffix, and creates the file so no other run can take the same name.
  std::string path = (std::filesystem::temp_directory_path() / "balloon-simulate-XXXXXX.bal").string();
  const int fd = ::mkstemps(path.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  const WriteResult kept =
      WriteBalloonFile(path, station.stores.matrix, BalloonSettingsOf(station.mls, station.display));
  if (!kept.ok) {
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

// Ctrl+C or SIGTERM stops the run as "ABORT Test" would: the handler only raises the flag
// the run watches; the points measured so far are then written beside the target. A
// second signal ends the program at once.
volatile int gInterruptSignal = 0;

void OnInterrupt(int signal) {
  // The second signal leaves through _exit with the shell's 128 + signal code, e.g. 130 for
  // SIGINT, without running any further cleanup.
  if (gInterruptSignal != 0) ::_exit(128 + signal);
  gInterruptSignal = signal;
}

void StopOnInterrupt(bool on) {
  struct sigaction action {};
  // Off restores the default action, so a signal after the run ends the program normally.
  action.sa_handler = on ? OnInterrupt : SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

// Where the points of an unfinished run are kept: "NAME-partial.bal" beside NAME.bal.
std::string PartialPath(const std::string& out) {
  std::string stem = out;
  // "run.bal" and "run" both give "run-partial.bal"; only the exact lower-case ending ".bal" is
  // stripped.
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".bal") == 0) stem.resize(stem.size() - 4);
  return stem + "-partial.bal";
}

std::string Clock(double seconds) {
  // Clamped to 0..359999 seconds, i.e. at most 99:59:59; 3725 s prints as "1:02:05" and 125 s as
  // "2:05".
  const long whole = std::lround(std::max(0.0, std::min(seconds, 359'999.0)));
  char text[32];
  if (whole >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

// One line redrawn in place: the bar, the points and the time left by the wall clock.
class ProgressLine {
 public:
  explicit ProgressLine(bool shown) : shown_(shown) {}
  void Show(int measured, int total, double elapsedSeconds) {
    if (!shown_ || total <= 0) return;
    constexpr int kWidth = 30;
    // Integer division rounds down: 100 of 667 points fills 100 * 30 / 667 = 4 of the 30 places.
    const int filled = measured * kWidth / total;
    std::string bar(filled, '#');
    bar.append(kWidth - filled, '-');
    std::string left = "estimating";
    if (measured > 0)
      left = "about " + Clock(elapsedSeconds * (total - measured) / measured) + " left";
    // The leading '\r' redraws the same terminal line, and the trailing spaces cover a longer text
    // from the previous draw.
    std::fprintf(stderr, "\r[%s] %d / %d points, %s   ", bar.c_str(), measured, total,
                 left.c_str());
    std::fflush(stderr);
    // Recorded so that Break ends the line only when something was drawn, and a run with no
    // progress line adds no blank line.
    dirty_ = true;
  }
  /// Ends the line so that what follows starts on its own line.
  void Break() {
    if (dirty_) std::fputc('\n', stderr);
    dirty_ = false;
  }

 private:
  bool shown_;
  bool dirty_ = false;
};

}  // namespace

int RunSimulateCommand(const Args& args) {
  SimulatedBalloonOptions options;
  std::string out;
  std::pair<double, double> distortion{0.0, 0.0};
  CommandLine command(args, "simulate", kHelp, "argument", {"--fast", "--field"},
                   {"--out", "--step", "--order", "--noise", "--time-scale", "--settle", "--stimulus",
                    "--sweep-start", "--sweep-stop", "--sweep-length", "--distortion", "--distance",
                    "--offset", "--driver"});
  while (command.Next()) {
    const std::string& arg = command.Option();
    const std::string& value = command.Value();
    if (arg == "--out") {
      out = value;
    } else if (arg == "--step") {
      const std::optional<int> step = ParseWholeNumber(value);
      if (!step || (*step != 10 && *step != 5)) return Usage("--step takes 10 or 5, not '" + value + "'");
      options.stepDegrees = *step;
    } else if (arg == "--order") {
      const std::optional<int> order = ParseWholeNumber(value);
      if (!order || *order < 13 || *order > 18)
        return Usage("--order takes a whole number from 13 to 18, not '" + value + "'");
      options.order = *order;
    } else if (arg == "--noise") {
      const std::optional<double> db = ParseDecimal(value);
      if (!db || *db < -200 || *db > 0) return Usage("--noise takes dB from -200 to 0, not '" + value + "'");
      options.noiseDbfs = *db;
    } else if (arg == "--fast") {
      options.fast = true;
    } else if (arg == "--field") {
      options.soundField = true;
    } else if (arg == "--distance") {
      const std::optional<double> m = ParseDecimal(value);
      if (!m || *m < 0.3 || *m > 100) return Usage("--distance takes metres from 0.3 to 100, not '" + value + "'");
      options.distanceM = *m;
    } else if (arg == "--offset") {
      const auto offset = ParseFieldOffset(value);
      if (!offset) return Usage("--offset takes X,Y,Z in metres, each within +-1, not '" + value + "'");
      options.offsetM = *offset;
      options.soundField = true;
    } else if (arg == "--driver") {
      const auto drivers = ParseDriverSelection(value);
      if (!drivers) return Usage("--driver takes low, high or both, not '" + value + "'");
      options.drivers = *drivers;
    } else if (arg == "--settle") {
      const std::optional<int> ms = ParseWholeNumber(value);
      if (!ms || *ms < 0 || *ms > 60'000)
        return Usage("--settle takes milliseconds from 0 to 60000, not '" + value + "'");
      options.settleMs = *ms;
    } else if (arg == "--stimulus") {
      if (value != "mls" && value != "sweep") return Usage("--stimulus takes mls or sweep, not '" + value + "'");
      options.sweep = value == "sweep";
    } else if (arg == "--sweep-start" || arg == "--sweep-stop") {
      const std::optional<double> hz = ParseDecimal(value);
      if (!hz || *hz < kLowestSweepHz || *hz > 1e6)
        return Usage(arg + " takes a frequency in Hz from 1 to 1000000, not '" + value + "'");
      (arg == "--sweep-start" ? options.sweepStart : options.sweepStop) = value;
    } else if (arg == "--sweep-length") {
      const std::optional<double> seconds = ParseDecimal(value);
      if (!seconds || !(*seconds > 0) || *seconds > 100)
        return Usage("--sweep-length takes seconds above 0, not '" + value + "'");
      // The seconds become a sample count at 48000 Hz, stored as text like the other sweep
      // settings.
      options.sweepLength = std::to_string(SweepSamples(*seconds, 48'000));
    } else if (arg == "--distortion") {
      const std::vector<std::string> parts = SplitList(value);
      const auto h2 = parts.size() == 2 ? ParseDecimal(parts[0]) : std::nullopt;
      const auto h3 = parts.size() == 2 ? ParseDecimal(parts[1]) : std::nullopt;
      if (!h2 || !h3 || *h2 < 0 || *h2 > 30 || *h3 < 0 || *h3 > 30)
        return Usage("--distortion takes two percentages of 0..30, H2,H3, not '" + value + "'");
      distortion = {*h2, *h3};
    } else if (arg == "--time-scale") {
      const std::optional<double> scale = ParseDecimal(value);
      // Below a thousandth of the wall clock a run would not get anywhere.
      if (!scale || *scale < 1e-3 || *scale > 1e6)
        return Usage("--time-scale takes a number from 0.001 to 1e6, not '" + value + "'");
      options.timeScale = *scale;
    }
  }
  if (command.Ended()) return *command.Ended();
  if (!command.File().empty()) return Usage("unexpected argument '" + command.File() + "'");
  if (out.empty()) return Usage("--out FILE.bal is required");
  if (options.sweep) {
    // Only the sweep texts are set here; the station's own check decides whether start, stop and
    // length fit together, and its message is reported as usage.
    MlsSettings sweepSettings;
    sweepSettings.sweepStartText = options.sweepStart;
    sweepSettings.sweepStopText = options.sweepStop;
    sweepSettings.sweepLengthText = options.sweepLength;
    if (const std::string problem = StationSweepProblem(sweepSettings); !problem.empty()) return Usage(problem);
  }
  // The drive is bent only when a harmonic above 0 is asked for, fitted at the volume of default
  // MLS settings so the percentages hold at the measurement's level.
  if (distortion.first > 0 || distortion.second > 0)
    options.nonlinearity = DriveNonlinearity::ForHarmonics(distortion.first, distortion.second,
                                                           DriveAmplitude(MlsSettings{}.volume));
  // Found out now rather than after the whole measurement.
  if (const std::string problem = CheckTarget(out); !problem.empty())
    return Failed("cannot write " + out + ": " + problem + "; nothing was measured");

  // The progress bar is drawn only when stderr is a terminal, so redirected output gets no
  // carriage-return lines.
  ProgressLine line(::isatty(STDERR_FILENO) == 1);
  const auto started = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  // The points measured so far are kept beside the target after every finished row, as
  // the window's autosave keeps them, so neither a signal nor a failing disk loses them.
  const std::string partial = PartialPath(out);
  // Tells the run where to keep its rows as it goes; the same path is reused below for the final
  // keep or removed on success.
  options.keepPath = partial;
  std::unique_ptr<SimulatedBalloonRun> run;
  try {
    // Allocation and file-system errors while building the run stop the command before anything is
    // measured.
    run = std::make_unique<SimulatedBalloonRun>(options);
  } catch (const std::bad_alloc&) {
    return Failed("not enough memory for the measurement stores");
  } catch (const std::filesystem::filesystem_error& e) {
    return Failed(e.what());
  }
  std::vector<std::string> problems;
  // Every message the run shows is printed; apart from the completion message, a failed row keep
  // and the abort that follows a signal, each one also counts as a problem that stops the target
  // from being written.
  run->MessageLog().onShown = [&](const std::string& caption, const std::string& text) {
    if (text == "Process Completed") return;
    // Ends the progress line first so the message starts on its own line.
    line.Break();
    std::fprintf(stderr, "balloon-cli simulate: %s: %s\n", caption.c_str(), text.c_str());
    // A row that could not be kept is told; the run goes on, and its end says where the
    // balloon went.
    if (text.rfind("The measured points could not be kept in", 0) == 0) return;
    // "Aborted at ..." after a signal is the stop the operator asked for.
    if (gInterruptSignal != 0 && text.rfind("Aborted at", 0) == 0) return;
    problems.push_back(text);
  };
  // Cleared before the run starts watching it and before the handler is installed, so only signals
  // from this run count.
  gInterruptSignal = 0;
  run->StopWhen(&gInterruptSignal);
  StopOnInterrupt(true);
  const std::clock_t cpuStarted = std::clock();
  const bool finished =
      run->Run([&](int measured, int total) { line.Show(measured, total, elapsed()); });
  // Moves past the progress line before the result or any error is printed.
  line.Break();
  const double seconds = elapsed();
  const double cpuSeconds = static_cast<double>(std::clock() - cpuStarted) / CLOCKS_PER_SEC;

  Station& station = run->StationOf();
  // Writes the balloon as it stands to `path`, or, when that fails, to a new file in the
  // temporary folder; says where it went, or why nowhere.
  const auto keep = [&](const std::string& path, std::string& where) {
    const WriteResult kept =
        WriteBalloonFile(path, station.stores.matrix, BalloonSettingsOf(station.mls, station.display));
    if (kept.ok) {
      where = path;
      return std::string();
    }
    where = KeepBalloon(station);
    return kept.error;
  };
  const auto keptText = [&](const std::string& where, const std::string& error) {
    if (where.empty()) return "; the points could not be kept (" + error + ")";
    return "; the points measured so far are kept in " + where;
  };
  const int stored = run->Sequence().StoredPoints();
  const int total = StopsInBalloon(station.display.angleStep);
  const bool interrupted = gInterruptSignal != 0;
  // Any of the three cases keeps the points aside and leaves out the target, so a partial or
  // troubled balloon never takes the target's name.
  if (interrupted || !finished || !problems.empty()) {
    const std::string how = interrupted ? "interrupted" : !finished ? "the measurement did not finish"
                                                                    : "the measurement was not clean";
    const std::string counted = " after " + std::to_string(stored) + " of " + std::to_string(total) + " points";
    std::string text;
    if (stored == 0) {
      std::error_code ignored;
      // With no points stored, a leftover partial file from the run's own keeping is deleted
      // instead of kept.
      std::filesystem::remove(partial, ignored);
      text = how + " before any point was measured; nothing was kept";
    } else {
      std::string where;
      const std::string error = keep(partial, where);
      text = how + counted + keptText(where, error) + " (not written to " + out + ")";
    }
    // Read before the handler is switched off, so the exit code reflects the signal that stopped
    // the run.
    const int signal = gInterruptSignal;
    StopOnInterrupt(false);
    std::fprintf(stderr, "balloon-cli simulate: %s\n", text.c_str());
    // An interrupted run exits with 128 + signal, e.g. 143 for SIGTERM; any other failure exits as
    // bad input.
    return signal != 0 ? 128 + signal : kExitBadInput;
  }
  // The handler is switched off before the final write, so a signal during it ends the program by
  // the default action.
  StopOnInterrupt(false);

  const WriteResult written = WriteBalloonFile(out, station.stores.matrix,
                                               BalloonSettingsOf(station.mls, station.display));
  if (!written.ok) {
    std::string where;
    // A complete measurement that cannot go to the target is still saved to the partial path or
    // the temporary folder.
    const std::string error = keep(partial, where);
    return Failed("cannot write " + out + ": " + written.error +
                  (where.empty() ? "; the measured balloon could not be kept either (" + error + ")"
                                 : "; the measured balloon is kept in " + where));
  }
  {
    std::error_code ignored;
    // Once the target holds the whole balloon, the rows kept during the run are no longer needed.
    std::filesystem::remove(partial, ignored);
  }
  // The sidecars are written only after the balloon itself, so a failure here still leaves a full
  // balloon at out.
  const WriteResult sidecar = SaveDistortionSidecar(out, station.distortionWriter.Balloon());
  if (!sidecar.ok) return Failed("the balloon was written to " + out + ", but not its distortion: " + sidecar.error);
  const WriteResult timing = SaveTimingSidecar(out, station.stores.balloonTiming);
  if (!timing.ok) return Failed("the balloon was written to " + out + ", but not its timing reference: " + timing.error);
  const int points = run->MeasuredPoints();
  const double stationSeconds = run->StationSeconds();
  // CPU per point is split between the station's processing time, as the run reports it, and the
  // rest, credited to the simulated world; the station clock shows the virtual time a real station
  // would have needed.
  std::printf(
      "%d points (%d-degree grid, %s) in %.1f s (CPU %.1f s): %.1f ms of CPU per "
      "point, of which the station's processing %.1f ms and the simulated world %.1f ms; "
      "%s on the station's clock (a real station's time); %s\n",
      points, options.stepDegrees,
      (options.sweep ? "sweep of " + options.sweepLength + " samples"
                     : "order " + std::to_string(options.order)).c_str(),
      seconds, cpuSeconds,
      1000.0 * cpuSeconds / points, 1000.0 * stationSeconds / points,
      1000.0 * (cpuSeconds - stationSeconds) / points,
      Clock(run->Simulated().Loop().NowUs() / 1e6).c_str(), out.c_str());
  return kExitOk;
}

}  // namespace balloon::cli
