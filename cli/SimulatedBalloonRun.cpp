#include "cli/SimulatedBalloonRun.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <thread>
#include <unistd.h>

#include "app/MainWindowLayout.h"
#include "mls/MlsDialogControls.h"
#include "turntable/Turntables.h"

namespace balloon::cli {

namespace {

constexpr int kDefaultWindowWidth = 30'000;

SimulatedStationSettings SettingsFor(const SimulatedBalloonOptions& options) {
  SimulatedStationSettings settings;
  settings.acoustics.noiseRms = std::pow(10.0, options.noiseDbfs / 20.0);
  settings.timeScale = options.timeScale > 0 ? options.timeScale : 1.0;
  return settings;
}

std::filesystem::path MakeFolder() {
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
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double SecondsSince(double start) { return CpuNow() - start; }

}  // namespace

void SimulatedBalloonRun::TimedTimers::OnTimer(int timerId) {
  const double start = CpuNow();
  inner->OnTimer(timerId);
  *seconds += SecondsSince(start);
}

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

MessageAnswer RecordedMessages::Show(std::string_view text, std::string_view caption,
                                     MessageIcon, MessageButtons buttons) {
  texts.emplace_back(text);
  if (onShown) onShown(std::string(caption), texts.back());
  return buttons == MessageButtons::kYesNo ? MessageAnswer::kYes : MessageAnswer::kOk;
}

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
  station_->soundCard = &simulated_.Card();
  window_ = std::make_unique<MainWindowLogic>(*station_, windowControls_, canvas_);
  window_->Start();
  timedTimers_ = {};
  timedTimers_.inner = window_.get();
  timedTimers_.seconds = &stationSeconds_;
  loop.SetTimerTarget(&timedTimers_);
}

SimulatedBalloonRun::~SimulatedBalloonRun() {
  simulated_.Loop().SetTimerTarget(nullptr);
  station_->mlsDialog = nullptr;
  dialog_.reset();
  window_->Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void SimulatedBalloonRun::OpenDialog() {
  dialog_ = std::make_unique<MlsDialogLogic>(MlsDialogParts{
      dialogControls_,
      {{canvas_, 40, 200}, {canvas_, 752, 200}, {canvas_, 780, 18}, {canvas_, 752, 352},
       {canvas_, 30, 378}, {canvas_, 780, 18}},
      messages_, files_, simulated_.Loop(), simulated_.Card(), station_->stores, station_->axis,
      station_->mls, station_->measurement, station_->sequence, station_->display});
  dialog_->Initialise();
  station_->mlsDialog = dialog_.get();
  timedListener_.inner = dialog_.get();
  timedListener_.seconds = &stationSeconds_;
  simulated_.Card().SetListener(&timedListener_);

  // The operator's choices, made through the dialog's own controls.
  dialogControls_.SetListSelection(mls::kMlsLengthList, options_.order - 13);
  dialog_->OnCommand(mls::kMlsLengthList);
  if (station_->mls.savedIrOn) {
    dialogControls_.SetCheck(mls::kSavedIrCheck, false);
    dialog_->OnCommand(mls::kSavedIrCheck);
  }
  // The window must fit in one period of the sequence: at order 13 (8,191 samples) the
  // usual 30,000 is cut to 8,191.
  const int width = std::min(kDefaultWindowWidth, (1 << options_.order) - 1);
  dialogControls_.SetText(mls::kWindowWidthEdit, std::to_string(width));
  dialog_->OnCommand(mls::kWindowWidthEdit);
}

bool SimulatedBalloonRun::Run(const std::function<void(int, int)>& progress) {
  window_->onProgress = [&](int measured, int total, std::int64_t) {
    if (total > 0) measured_ = measured;
    if (progress && total > 0) progress(measured, total);
  };
  window_->OnCommand(turntable_control::kConnectTt1);
  window_->OnCommand(turntable_control::kConnectTt2);
  OpenDialog();
  window_->OnCommand(options_.stepDegrees == 5 ? cmd::kStep5 : cmd::kStep10);
  measured_ = 0;
  stationSeconds_ = 0;
  const double start = CpuNow();
  window_->OnCommand(cmd::kRunTest);
  stationSeconds_ += SecondsSince(start);

  const MeasurementSequenceState& sequence = station_->sequence;
  if (options_.timeScale > 0) {
    RunPaced();
  } else {
    simulated_.Loop().RunUntil([&] { return sequence.running == 0; },
                               std::numeric_limits<std::int64_t>::max());
  }
  window_->onProgress = nullptr;
  // A run that ended by itself says so; one left waiting (a refusal, a closed dialog)
  // is stopped here, as the operator would with "ABORT Test".
  const bool finished = sequence.running == 0 && measured_ == StopsInBalloon(station_->display.angleStep);
  if (sequence.running) window_->OnCommand(cmd::kAbortTest);
  return finished;
}

void SimulatedBalloonRun::RunPaced() {
  SimulationLoop& loop = simulated_.Loop();
  const auto start = std::chrono::steady_clock::now();
  while (station_->sequence.running) {
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    if (!loop.HasPostedWork() && !loop.NextDeadlineUs()) return;  // waiting for nothing
    const int waitMs = loop.Pace(wall.count());
    if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
  }
}

}  // namespace balloon::cli
