// The sound path's per-measurement work: turning a recording into the Ref and In records
// (on the UI thread after every recording), and the simulated station rendering one
// recording (what bounds a headless simulated balloon's speed).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base/LittleEndian.h"
#include "mls/AudioRecording.h"
#include "mls/AudioRun.h"
#include "model/Workspaces.h"
#include "sim/SimulatedAcoustics.h"

namespace balloon {
namespace {

void BM_ConvertRecording(benchmark::State& state) {
  Recording recording;  // the station's records: the conversion clears 536,000 entries of each
  MlsSettings settings;
  settings.refSign = -1;
  std::vector<std::uint8_t> copy(kCaptureCopyBytes);
  for (std::size_t i = 0; i < kRecordBytes / 4; ++i)
    le::WriteI32(copy, 4 * i, static_cast<std::int32_t>((i * 2654435761u) & 0xFFFFFF00u));
  for (auto _ : state) {
    const LevelPeaks peaks = ConvertRecording(copy, recording.ref.span(), recording.in.span(), settings);
    benchmark::DoNotOptimize(peaks);
  }
  state.SetItemsProcessed(state.iterations() * 263'499);
}
BENCHMARK(BM_ConvertRecording)->Unit(benchmark::kMillisecond);

void BM_LoudspeakerResponse(benchmark::State& state) {
  const LoudspeakerModel model;
  double hz = 20.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(model.Response(hz, 40.0, 20.0));
    hz = hz < 24'000.0 ? hz * 1.001 : 20.0;
  }
}
BENCHMARK(BM_LoudspeakerResponse);

// One recording rendered by the simulated sound card. Argument 0: the same sound again, as
// the sequence plays it at every stop; 1: a new sound each time, so the forward transform
// runs too (the first recording of a run).
void BM_SimulatedRecording(benchmark::State& state) {
  const bool newSound = state.range(0) != 0;
  SimulatedAcoustics acoustics{LoudspeakerModel{}, AcousticSettings{}};
  std::vector<std::int32_t> play(2 * 268'000);
  for (std::size_t i = 0; i < play.size(); ++i) play[i] = (i * 2654435761u) & 0x0FFFFF00;
  std::vector<std::uint8_t> record(kRecordBytes);
  std::uint64_t number = 0;
  for (auto _ : state) {
    if (newSound) play[0] = static_cast<std::int32_t>(number << 8);
    acoustics.Render(play, 0, 48'000, 30.0, 10.0, record, number++);
    benchmark::DoNotOptimize(record.data());
  }
}
BENCHMARK(BM_SimulatedRecording)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace balloon

BENCHMARK_MAIN();
