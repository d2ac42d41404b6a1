// Loading and saving a whole balloon (16.6 MB), each beside the floor the disk and the
// system's file cache set for the same bytes:
//   - load: ReadBalloonFile against one read() of the file into a buffer that is already
//     in memory (the file itself is in the system's cache in both);
//   - save: WriteBalloonFile against write + fsync + rename of the same bytes.
// Goals: the load at most 1.5 x its anchor; the save at most 1.2 x its anchor with the
// folder's fsync (BM_WriteFsyncRenameAnchor/folder:1).
//
// Run with the anchors interleaved, e.g.
//   BalloonFileBench --benchmark_min_time=0.5 --benchmark_repetitions=5
//                    --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/BalloonFile.h"

namespace balloon {
namespace {

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "balloon-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return folder;
}

std::unique_ptr<BalloonMatrix> SomeBalloon() {
  auto m = std::make_unique<BalloonMatrix>();
  std::span<float> all = m->All();
  for (std::size_t i = 0; i < kMatrixValueFloats; ++i) all[i] = static_cast<float>(std::sin(0.001 * i));
  return m;
}

const std::string& SavedBalloon() {
  static const std::string path = [] {
    const std::string p = Folder() + "/load.bal";
    auto m = SomeBalloon();
    if (!WriteBalloonFile(p, *m, {}).ok) std::abort();
    return p;
  }();
  return path;
}

void BM_ReadFileAnchor(benchmark::State& state) {
  const std::string& path = SavedBalloon();
  std::vector<std::uint8_t> buffer(kMatrixBytes + 1, 1);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done != kMatrixBytes) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_ReadFileAnchor)->Unit(benchmark::kMillisecond);

void BM_LoadBalloon(benchmark::State& state) {
  const std::string& path = SavedBalloon();
  auto m = std::make_unique<BalloonMatrix>();
  for (auto _ : state) {
    const BalloonReadResult r = ReadBalloonFile(path, *m);
    if (r.status != BalloonReadStatus::kRead) state.SkipWithError("not read");
    benchmark::DoNotOptimize(m->All().data());
  }
}
BENCHMARK(BM_LoadBalloon)->Unit(benchmark::kMillisecond);

// write + fsync + rename of the same bytes; with `folder` set, then the folder's fsync too,
// which the save does so that the rename itself is durable.
void BM_WriteFsyncRenameAnchor(benchmark::State& state) {
  const bool folderToo = state.range(0) != 0;
  const std::string path = Folder() + "/anchor.bal", temp = path + ".tmp";
  std::vector<std::uint8_t> bytes(kMatrixBytes, 7);
  for (auto _ : state) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    std::rename(temp.c_str(), path.c_str());
    if (folderToo) {
      const int dir = ::open(Folder().c_str(), O_RDONLY | O_DIRECTORY);
      ::fsync(dir);
      ::close(dir);
    }
  }
}
BENCHMARK(BM_WriteFsyncRenameAnchor)->ArgName("folder")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveBalloon(benchmark::State& state) {
  const std::string path = Folder() + "/save.bal";
  auto m = SomeBalloon();
  for (auto _ : state) {
    if (!WriteBalloonFile(path, *m, {}).ok) state.SkipWithError("not written");
  }
}
BENCHMARK(BM_SaveBalloon)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace balloon

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(balloon::Folder());
  return 0;
}
