/*
 * Runs a whole simulated balloon measurement with no window. The constructor builds the simulated
 * station, a Station on a fresh temporary folder and a MeasurementSequence on that station's
 * stores. It then puts TimedTimers between the loop and the station, and TimedListener between the
 * sound card and the engine, so the station's own CPU time is summed into stationSeconds_. Run
 * connects both turntables, applies the options through SetUp, starts the sequence and drives the
 * simulation loop, either paced to the wall clock or flat out, until the sequence stops running or
 * the stop flag is set. The destructor unhooks both go-betweens before anything they point at is
 * destroyed.
 */
#include "cli/SimulatedBalloonRun.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <thread>
#include <unistd.h>

#include "files/BalloonFile.h"
#include "turntable/Turntables.h"

namespace balloon::cli {

namespace {

// The window width used when one sequence period is long enough. Orders 13 and 14 (8,191 and
// 16,383 samples) are shorter, so SetUp cuts the width to the period for them.
constexpr int kDefaultWindowWidth = 30'000;

SimulatedStationSettings SettingsFor(const SimulatedBalloonOptions& options) {
  SimulatedStationSettings settings;
  // Turns dB below full scale into a linear RMS: the default of -100 dBFS gives 10^-5.
  settings.acoustics.noiseRms = std::pow(10.0, options.noiseDbfs / 20.0);
  // A zero or negative scale, meaning "as fast as possible" in the options, is stored as 1.0 here;
  // the loop itself gets the raw value in the constructor.
  settings.timeScale = options.timeScale > 0 ? options.timeScale : 1.0;
  settings.nonlinearity = options.nonlinearity;
  settings.acoustics.soundField = options.soundField;
  settings.acoustics.microphoneDistanceM = options.distanceM;
  settings.acoustics.offsetM = options.offsetM;
  settings.acoustics.drivers = options.drivers;
  return settings;
}

std::filesystem::path MakeFolder() {
  // mkdtemp rewrites the six trailing X's inside this string's buffer, so the edited string is the
  // folder's path.
  std::string pattern = (std::filesystem::temp_directory_path() / "balloon-simulate-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::filesystem::filesystem_error("cannot make a temporary folder", pattern,
                                            std::error_code(errno, std::generic_category()));
  return pattern;
}

// The station's share is counted in this thread's CPU time, which other programs on a
// busy machine do not inflate.
double CpuNow() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  // Whole seconds plus nanoseconds folded into one double, so differences of two readings give CPU
  // seconds.
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double SecondsSince(double start) { return CpuNow() - start; }

}  // namespace

// Each timer is offered first to the turntables, then to the engine; the sequence gets it only
// when neither returns true. Whoever handles it, its CPU time is added to the run's station
// seconds.
void SimulatedBalloonRun::TimedTimers::OnTimer(int timerId) {
  const double start = CpuNow();
  Station& station = *run->station_;
  if (!station.turntables.OnTimer(timerId) && !station.engine.OnTimer(timerId))
    run->sequence_->OnTimer(timerId);
  *seconds += SecondsSince(start);
}

// Forwards to the wrapped listener (the engine) and counts the time it spends as station time.
void SimulatedBalloonRun::TimedListener::OnPlaybackDone() {
  const double start = CpuNow();
  inner->OnPlaybackDone();
  *seconds += SecondsSince(start);
}

void SimulatedBalloonRun::TimedListener::OnRecordingDone(std::size_t bytesRecorded) {
  const double start = CpuNow();
  inner->OnRecordingDone(bytesRecorded);
  *seconds += SecondsSince(start);
}

// Keeps every text in order and passes it to onShown when one is set. The answer stands in for an
// operator: Yes for yes/no boxes, OK for every kind other than retry/skip/stop.
MessageAnswer RecordedMessages::Show(std::string_view text, std::string_view caption,
                                     MessageIcon, MessageButtons buttons) {
  texts.emplace_back(text);
  if (onShown) onShown(std::string(caption), texts.back());
  // Unattended, a paused run is stopped: the command reports that it did not finish.
  if (buttons == MessageButtons::kRetrySkipStop) return MessageAnswer::kStop;
  return buttons == MessageButtons::kYesNo ? MessageAnswer::kYes : MessageAnswer::kOk;
}

// Members are built in their declaration order, so the loop, message sink and file chooser exist
// before the Station that is given references to them.
SimulatedBalloonRun::SimulatedBalloonRun(const SimulatedBalloonOptions& options)
    : options_(options), simulated_(SettingsFor(options)), folder_(MakeFolder()) {
  SimulationLoop& loop = simulated_.Loop();
  loop.SetTimeScale(options.timeScale);
  try {
    station_ = std::make_unique<Station>(
        Outside{messages_, files_, loop, loop, simulated_.SerialPorts()}, folder_.string());
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    throw;
  }
  station_->engine.SetSoundCard(&simulated_.Card());
  station_->sequenceOptions.fast = options.fast;
  station_->sequenceOptions.settleMs = options.settleMs;
  SequenceHooks hooks;
  // Calls with a total of zero leave measured_ alone. Run later compares measured_ with the number
  // of stops in the grid.
  hooks.progress = [this](int measured, int total, std::int64_t) {
    if (total > 0) measured_ = measured;
    if (progress_ && total > 0) progress_(measured, total);
  };
  Station& s = *station_;
  // Autosave is wired only when a keep path is given; the saver writes the current matrix with
  // settings taken from the MLS and display state.
  if (!options.keepPath.empty()) {
    hooks.autosavePath = options.keepPath;
    hooks.saveBalloon = [this](const std::string& path) {
      return WriteBalloonFile(path, station_->stores.matrix,
                              BalloonSettingsOf(station_->mls, station_->display));
    };
  }
  sequence_ = std::make_unique<MeasurementSequence>(
      SequenceServices{s.sequence, s.display, s.mls, s.turntables, messages_, loop, loop,
                       s.engine, s.sequenceOptions},
      std::move(hooks));
  // Status boxes are drawn on a canvas that draws nothing.
  sequence_->SetEvents(&s.ShowPanelOn(canvas_));
  // Each turntable move that ends while the sequence runs triggers the measurement at that
  // position.
  s.turntables.onMoveDoneWhileRunning = [this](TurntableId) { sequence_->MeasureHere(); };
  // Reset, then aimed at this run and its counter; from here on every loop timer passes through
  // timedTimers_.
  timedTimers_ = {};
  timedTimers_.run = this;
  timedTimers_.seconds = &stationSeconds_;
  loop.SetTimerTarget(&timedTimers_);
  // Time the engine's processing of each recording too.
  timedListener_.inner = &s.engine;
  timedListener_.seconds = &stationSeconds_;
  simulated_.Card().SetListener(&timedListener_);
}

// The loop and card are pointed away from timedTimers_ and timedListener_ before those members
// die; the card gets the engine directly. The sequence is destroyed before the turntables close,
// and the folder is removed last.
SimulatedBalloonRun::~SimulatedBalloonRun() {
  simulated_.Loop().SetTimerTarget(nullptr);
  simulated_.Card().SetListener(&station_->engine);
  sequence_.reset();
  station_->turntables.CloseAtShutdown();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void SimulatedBalloonRun::SetUp() {
  // The operator's choices: a live measurement at the order, on the grid step, with the
  // analysis window fitting in one period of the sequence (at order 13, 8,191 samples,
  // the usual 30,000 is cut to 8,191).
  MlsSettings& mls = station_->mls;
  // The index counts from order 13: order 13 gives 0, order 18 gives 5.
  mls.mlsLengthIndex = options_.order - 13;
  mls.savedIrOn = false;
  const int width = std::min(kDefaultWindowWidth, (1 << options_.order) - 1);
  // A sweep keeps 30,000 whatever the order.
  mls.windowWidthText = std::to_string(options_.sweep ? kDefaultWindowWidth : width);
  // A sweep's responses are laid out like those of the longest sequence.
  mls.stimulus = options_.sweep ? kSweepStimulus : kMlsStimulus;
  mls.sweepStartText = options_.sweepStart;
  mls.sweepStopText = options_.sweepStop;
  mls.sweepLengthText = options_.sweepLength;
  // Any step other than 5 uses the 10-degree grid.
  station_->display.angleStep = options_.stepDegrees == 5 ? kStep5 : kStep10;
}

bool SimulatedBalloonRun::Run(const std::function<void(int, int)>& progress) {
  progress_ = progress;
  station_->turntables.Connect(TurntableId::kTt1);
  station_->turntables.Connect(TurntableId::kTt2);
  SetUp();
  measured_ = 0;
  stationSeconds_ = 0;
  // Starting the sequence is station work too, so it is timed into the same counter.
  const double start = CpuNow();
  sequence_->Start();
  stationSeconds_ += SecondsSince(start);

  const MeasurementSequenceState& sequence = station_->sequence;
  interrupted_ = false;
  // A positive time scale is paced against the wall clock. Otherwise the loop runs without a time
  // limit until the sequence stops running or a stop is asked.
  if (options_.timeScale > 0) {
    RunPaced();
  } else {
    simulated_.Loop().RunUntil([&] { return sequence.running == 0 || StopAsked(); },
                               std::numeric_limits<std::int64_t>::max());
  }
  progress_ = nullptr;
  // Counts as interrupted only when the sequence was still running as the flag was seen.
  interrupted_ = sequence.running != 0 && StopAsked();
  // A run that ended by itself says so; one left waiting (a refusal) is stopped here, as
  // the operator would with "ABORT Test".
  const bool finished = sequence.running == 0 && measured_ == StopsInBalloon(station_->display.angleStep);
  if (sequence.running) sequence_->Stop();
  return finished;
}

// Feeds the elapsed wall time in microseconds to the loop's Pace, which returns how long to wait.
// The loop returns early when the loop holds no posted work and no deadline; then Run finds the
// sequence still running and stops it.
void SimulatedBalloonRun::RunPaced() {
  SimulationLoop& loop = simulated_.Loop();
  const auto start = std::chrono::steady_clock::now();
  while (station_->sequence.running && !StopAsked()) {
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    if (!loop.HasPostedWork() && !loop.NextDeadlineUs()) return;  // waiting for nothing
    const int waitMs = loop.Pace(wall.count());
    // Short naps, so a stop asked for by a signal is seen at once.
    if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(waitMs, 100)));
  }
}

}  // namespace balloon::cli
