// The measurement dialog's hot paths at order 18 (262,143 samples at 48 kHz):
// ComputeSplCurve with and without the matched filter, and the whole completion of a run
// during the automated sequence - the recording copied and converted, both responses
// recovered, the windows, the impulse plot, the SPL curve, its store into the slots and
// the balloon matrix, and the SPL plot - on canvases that draw nothing.
//
// Anchor: FFTW's two forward complex transforms of 2^18 points, the transforms the curve
// needs without the matched filter (planned with FFTW_MEASURE outside the timed loop).
//
// Goal: the whole completion under 50 ms, so the dialog never visibly freezes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "base/LittleEndian.h"
#include "dsp/AnalysisWindows.h"
#include "dsp/ImpulseRecovery.h"
#include "dsp/MlsGenerator.h"
#include "mls/MlsDialogControls.h"
#include "engine/BalloonPointWriter.h"
#include "engine/MeasurementEngine.h"
#include "engine/StageParts.h"
#include "mls/MlsDialogLogic.h"
#include "mls/SplCurve.h"

#if BALLOON_HAVE_FFTW
#include <fftw3.h>
#endif

namespace balloon {
namespace {

class NullCanvas : public Canvas {
 public:
  void FillRect(int, int, int, int, Rgb) override {}
  void Rectangle(int, int, int, int, const Pen&, const Brush&) override {}
  void Line(int, int, int, int, const Pen&) override {}
  void Polyline(std::span<const Point> points, const Pen&) override {
    benchmark::DoNotOptimize(points.data());
  }
  void SetPixel(int, int, Rgb) override {}
  void Text(int, int, std::string_view, const TextStyle&) override {}
};

class NullControls : public Controls {
 public:
  void SetText(int, std::string_view) override {}
  std::string GetText(int) const override { return {}; }
  void SetCheck(int, bool) override {}
  bool GetCheck(int) const override { return false; }
  void SetListItems(int, const std::vector<std::string>&) override {}
  void SetListSelection(int, int) override {}
  int GetListSelection(int) const override { return -1; }
  void SetScrollRange(int, int, int) override {}
  void SetScrollPosition(int, int) override {}
  int GetScrollPosition(int) const override { return 0; }
};

class CountingMessages : public OperatorMessages {
 public:
  MessageAnswer Show(std::string_view, std::string_view, MessageIcon, MessageButtons) override {
    ++shown;
    return MessageAnswer::kOk;
  }
  void Beep(BeepKind) override {}
  int shown = 0;
};

class NoFiles : public FileChooser {
 public:
  std::optional<std::string> ChooseOpen(const FileChoice&) override { return std::nullopt; }
  std::optional<std::string> ChooseSave(const FileChoice&) override { return std::nullopt; }
};

class NoTimers : public Timers {
 public:
  void Start(int, int) override {}
  void Stop(int) override {}
};

// A sound card that accepts every step; the benchmark reports the completions.
class BenchCard : public SoundCard {
 public:
  void SetListener(SoundCardListener* l) override { listener = l; }
  int DeviceCount(AudioDirection) const override { return 1; }
  AudioResult GetCaps(AudioDirection, int, AudioDeviceCaps& caps) override {
    caps = {"Bench", 2};
    return kAudioOk;
  }
  AudioResult Open(AudioDirection, int, const AudioFormat&) override { return kAudioOk; }
  AudioResult Prepare(AudioDirection, std::span<std::uint8_t>) override { return kAudioOk; }
  AudioResult AddBuffer(AudioDirection) override { return kAudioOk; }
  AudioResult Start(AudioDirection) override { return kAudioOk; }
  AudioResult Stop(AudioDirection) override { return kAudioOk; }
  AudioResult Reset(AudioDirection) override { return kAudioOk; }
  AudioResult Unprepare(AudioDirection) override { return kAudioOk; }
  AudioResult Close(AudioDirection) override { return kAudioOk; }
  std::string ErrorText(AudioDirection, AudioResult) const override { return "bench"; }
  SoundCardListener* listener = nullptr;
};

// What the inputs hear while the play buffer sounds: the Ref loop delays the drive 3
// frames, the In path 23 frames and a short reflection 40 frames later.
void RecordKnownSystem(MeasurementStores& stores) {
  const std::int32_t* play = stores.recording.play.data();
  const auto sample = [&](int channel, long frame) -> double {
    return frame < 0 || frame >= 268'000 ? 0.0 : play[2 * frame + channel];
  };
  const std::span<std::uint8_t> record(stores.recording.capture.data(), kRecordBytes);
  for (long i = 0; i < 263'500; ++i) {
    const double in = sample(1, i - 23) + 0.3 * sample(1, i - 63);
    le::WriteI32(record, 8 * i, static_cast<std::int32_t>(std::lround(0.25 * sample(0, i - 3))));
    le::WriteI32(record, 8 * i + 4, static_cast<std::int32_t>(std::lround(0.25 * in)));
  }
}

struct Bench {
  std::unique_ptr<MeasurementStores> stores = std::make_unique<MeasurementStores>();
  FrequencyAxis axis;
  MlsSettings settings;
  MeasurementResults results;
  CountingMessages messages;

  Bench() {
    axis.Compute(settings.fromIndex, settings.toIndex);
    GenerateMls({stores->mls, stores->recording.play.span(), stores->preEmphasis, stores->fft}, settings, 18);
    RecordKnownSystem(*stores);
    std::vector<std::uint8_t> copy(stores->recording.capture.data(),
                                   stores->recording.capture.data() + kRecordBytes);
    ConvertRecording(copy, stores->recording.ref.span(), stores->recording.in.span(), settings);
    ComputeAnalysisWindows(settings, stores->windows);
    results.peaks = RecoverImpulseResponses(stores->mls, stores->recovery, stores->recording.ref.span(), stores->recording.in.span(), 18,
                                           settings.frontWindowText);
  }
};

void SplCurve(benchmark::State& state, bool matchedFilter) {
  Bench b;
  b.settings.matchedFilterOn = matchedFilter;
  for (auto _ : state) {
    const bool ok = ComputeSplCurve({SplWorkOf(*b.stores), b.axis, b.settings, b.messages,
                                     b.results.refCorrection, b.results.peaks})
                        .computed;
    benchmark::DoNotOptimize(ok);
  }
  if (b.messages.shown != 0) state.SkipWithError("the computation was refused");
}

void BM_ComputeSplCurve(benchmark::State& state) { SplCurve(state, false); }
void BM_ComputeSplCurveMatchedFilter(benchmark::State& state) { SplCurve(state, true); }

// One measurement's processing: the recovery of both responses from the recording, then
// the curve (argument 1: with the matched filter). Goal with the filter: at most 6 ms.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

#if BALLOON_HAVE_FFTW
// The anchor of one measurement, run between its iterations so that both meet the same
// load: FFTW's two forward transforms of 2^18 points (planned outside the timed loop).
class FftwAnchor {
 public:
  FftwAnchor() : data_(fftwf_alloc_complex(kPoints)) {
    plan_ = fftwf_plan_dft_1d(kPoints, data_, data_, FFTW_FORWARD, FFTW_MEASURE);
    for (int i = 0; i < kPoints; ++i) data_[i][0] = data_[i][1] = 0;
    data_[8][0] = 1;
  }
  ~FftwAnchor() {
    fftwf_destroy_plan(plan_);
    fftwf_free(data_);
  }
  FftwAnchor(const FftwAnchor&) = delete;
  FftwAnchor& operator=(const FftwAnchor&) = delete;
  void Run() {
    fftwf_execute(plan_);
    fftwf_execute(plan_);
    benchmark::DoNotOptimize(data_[1][0]);
  }

 private:
  static constexpr int kPoints = 1 << 18;
  fftwf_complex* data_;
  fftwf_plan plan_;
};
#endif

// Reports beside the time the anchor's CPU time (anchor_ms) and the measurement's CPU time
// as a multiple of it (per_anchor), both taken in the same iterations.
void BM_Measurement(benchmark::State& state) {
#if BALLOON_HAVE_FFTW
  FftwAnchor anchor;
#endif
  double anchorSeconds = 0, measuredSeconds = 0;
  Bench b;
  b.settings.matchedFilterOn = state.range(0) != 0;
  MeasurementStores& st = *b.stores;
  GenerateMls({st.mls, st.recording.play.span(), st.preEmphasis, st.fft}, b.settings, 18);
  RecordKnownSystem(st);
  std::vector<std::uint8_t> copy(st.recording.capture.data(), st.recording.capture.data() + kRecordBytes);
  ConvertRecording(copy, st.recording.ref.span(), st.recording.in.span(), b.settings);
  const std::vector<float> ref(st.recording.ref.begin(), st.recording.ref.begin() + 268'000);
  const std::vector<float> in(st.recording.in.begin(), st.recording.in.begin() + 268'000);
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(ref.begin(), ref.end(), st.recording.ref.begin());
    std::copy(in.begin(), in.end(), st.recording.in.begin());
#if BALLOON_HAVE_FFTW
    const double anchorStart = ThreadCpuSeconds();
    anchor.Run();
    anchorSeconds += ThreadCpuSeconds() - anchorStart;
#endif
    state.ResumeTiming();
    const double start = ThreadCpuSeconds();
    b.results.peaks = RecoverImpulseResponses(st.mls, st.recovery, st.recording.ref.span(), st.recording.in.span(), 18,
                                               b.settings.frontWindowText);
    const bool ok = ComputeSplCurve(
                        {SplWorkOf(st), b.axis, b.settings, b.messages, b.results.refCorrection, b.results.peaks})
                        .computed;
    benchmark::DoNotOptimize(ok);
    measuredSeconds += ThreadCpuSeconds() - start;
  }
  if (b.messages.shown != 0) state.SkipWithError("the computation was refused");
  if (anchorSeconds > 0) {
    state.counters["anchor_ms"] = 1e3 * anchorSeconds / static_cast<double>(state.iterations());
    state.counters["per_anchor"] = measuredSeconds / anchorSeconds;
  }
}

// From "recording done" to the stored, drawn curve, as during the automated sequence.
void BM_RunCompletion(benchmark::State& state) {
  auto stores = std::make_unique<MeasurementStores>();
  NullControls controls;
  NullCanvas canvas;
  CountingMessages messages;
  NoFiles files;
  NoTimers timers;
  BenchCard card;
  FrequencyAxis axis;
  MlsSettings settings;
  settings.savedIrOn = false;
  MeasurementResults results;
  MeasurementSequenceState sequence;
  sequence.running = 1;
  sequence.horizontal = 120;
  sequence.vertical = -30;
  DisplaySettings display;
  const PlotArea area{canvas, 752, 352};
  MlsDialogLogic dialog({controls, {area, area, area, area, area, area}, messages, files, timers,
                         card, *stores, axis, settings, results, sequence, display});
  dialog.Initialise();
  dialog.OnCommand(mls::kRunMlsButton);
  RecordKnownSystem(*stores);
  card.listener->OnPlaybackDone();
  card.listener->OnRecordingDone(kRecordBytes);

  for (auto _ : state) {
    state.PauseTiming();
    dialog.OnCommand(mls::kRunMlsButton);  // generates the sequence and starts the devices
    card.listener->OnPlaybackDone();
    state.ResumeTiming();
    card.listener->OnRecordingDone(kRecordBytes);
  }
  if (messages.shown != 0 || !stores->curves.Slot(0).look.shown)
    state.SkipWithError("the run did not complete");
}

// The same completion without a dialog: the engine and the matrix writer alone, as
// balloon-cli simulate runs it: from the capture bytes to the point stored in the matrix
// (the copy, the conversion, both recoveries, the curve, the slots). The point lands at its
// captured place. Argument 1: the matched filter on. Goal with the filter: at most 5 ms;
// BM_Measurement/1 (the stages alone) is its anchor in the same run.
void BM_EngineRunCompletion(benchmark::State& state) {
  auto stores = std::make_unique<MeasurementStores>();
  CountingMessages messages;
  NoFiles files;
  NoTimers timers;
  BenchCard card;
  FrequencyAxis axis;
  MlsSettings settings;
  settings.savedIrOn = false;
  settings.matchedFilterOn = state.range(0) != 0;
  MeasurementResults results;
  MeasurementEngine engine({messages, files, timers, *stores, axis, settings, results}, &card);
  BalloonPointWriter writer(stores->matrix);
  engine.AddListener(&writer);
  const MeasurementPlace place = MeasurementPlace::At(120, -30, kStep10);
  engine.StartMeasurement(place);
  RecordKnownSystem(*stores);
  card.listener->OnPlaybackDone();
  card.listener->OnRecordingDone(kRecordBytes);

  for (auto _ : state) {
    state.PauseTiming();
    engine.StartMeasurement(place);  // generates the sequence and starts the devices
    card.listener->OnPlaybackDone();
    state.ResumeTiming();
    card.listener->OnRecordingDone(kRecordBytes);
  }
  if (messages.shown != 0 || writer.UnsavedPoints() == 0)
    state.SkipWithError("the run did not complete");
}

#if BALLOON_HAVE_FFTW
void BM_FftwTwoForwardTransforms(benchmark::State& state) {
  constexpr int kPoints = 1 << 18;
  auto* data = fftwf_alloc_complex(kPoints);
  const fftwf_plan plan = fftwf_plan_dft_1d(kPoints, data, data, FFTW_FORWARD, FFTW_MEASURE);
  for (int i = 0; i < kPoints; ++i) data[i][0] = data[i][1] = 0;
  data[8][0] = 1;
  for (auto _ : state) {
    fftwf_execute(plan);
    fftwf_execute(plan);
    benchmark::DoNotOptimize(data[1][0]);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(data);
}
BENCHMARK(BM_FftwTwoForwardTransforms)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_ComputeSplCurve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeSplCurveMatchedFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Measurement)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunCompletion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineRunCompletion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace balloon

BENCHMARK_MAIN();
