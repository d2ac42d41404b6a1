// The directivity of a 5-degree balloon is computed and drawn once per export or plot, and
// the GUI runs it on the UI thread: the directivity index (2,522 directions × 750
// frequencies), both beamwidth curves, a polar map's data, contours and picture, and the
// CSV text of the whole balloon (about 2 million rows). Goal: each picture well under a
// second, the whole "balloon-cli plot" within a few seconds.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Beamwidth.h"
#include "analysis/Contours.h"
#include "analysis/CsvExport.h"
#include "analysis/DirectivityIndex.h"
#include "analysis/ExportSet.h"
#include "analysis/FrdExport.h"
#include "analysis/SofaExport.h"
#include "analysis/PolarMap.h"
#include "platform/DirectivityPlots.h"

namespace balloon {
namespace {

// A piston-like balloon that narrows with frequency, so contours have work to do.
struct Fixture {
  Fixture() {
    for (int v = 0; v <= 36; ++v)
      for (int h = 0; h <= 72; ++h) {
        const double c = std::cos((90 - v * 5) * M_PI / 180) * std::cos(h * 5 * M_PI / 180);
        for (int k = 0; k < kUsedValuesPerPoint; ++k) {
          const double ka = 0.02 * std::pow(1.008, k);
          const double x = ka * std::sqrt(std::max(0.0, 1 - c * c));
          const double d = c < 0 ? 0.01 : (x < 1e-9 ? 1.0 : 2 * std::cyl_bessel_j(1.0, x) / x);
          matrix->SetValue(v, h, k, {float(d), 0.0f});
        }
      }
    balloon = OpenMeasuredBalloon(*matrix, kStep5, 3, 6).balloon;
  }
  std::unique_ptr<BalloonMatrix> matrix = std::make_unique<BalloonMatrix>();
  std::optional<MeasuredBalloon> balloon;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void DirectivityIndex5Deg(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DirectivityIndex(*Shared().balloon));
}
BENCHMARK(DirectivityIndex5Deg)->Unit(benchmark::kMillisecond);

void BeamwidthBothPlanes5Deg(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(BeamwidthOverFrequency(*Shared().balloon, Plane::kHorizontal));
    benchmark::DoNotOptimize(BeamwidthOverFrequency(*Shared().balloon, Plane::kVertical));
  }
}
BENCHMARK(BeamwidthBothPlanes5Deg)->Unit(benchmark::kMillisecond);

void PolarMapContours5Deg(benchmark::State& state) {
  const PolarMap map = MakePolarMap(*Shared().balloon, Plane::kHorizontal);
  std::vector<double> levels;
  for (int l = -3; l >= -30; l -= 3) levels.push_back(l);
  for (auto _ : state) benchmark::DoNotOptimize(ContourSegments(map.relativeDb, map.Rows(), 750, levels));
}
BENCHMARK(PolarMapContours5Deg)->Unit(benchmark::kMillisecond);

void PolarMapPicture5Deg(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        DrawPolarMap(MakePolarMap(*Shared().balloon, Plane::kHorizontal), "bench", PlotOptions{}));
}
BENCHMARK(PolarMapPicture5Deg)->Unit(benchmark::kMillisecond);

void CsvText5Deg(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CsvText(*Shared().balloon));
}
BENCHMARK(CsvText5Deg)->Unit(benchmark::kMillisecond);

// The whole export of the 5-degree balloon, as "balloon-cli export" writes it (146 FRD
// files, the CSV table and the SOFA file, through ExportFormats), in wall time, beside the
// disk's floor: the same number of bytes written into one file with one fsync. Goal: at most 1 s of wall time.
// The peak memory (goal 80 MB) is the command's maximum resident size, taken with
// /usr/bin/time -v around "balloon-cli export".
std::string ExportFolder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "balloon-export-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return folder;
}

std::uintmax_t ExportedBytes() {
  std::uintmax_t total = 0;
  for (const auto& e : std::filesystem::directory_iterator(ExportFolder()))
    if (e.is_regular_file() && e.path().filename() != "floor.bin") total += e.file_size();
  return total;
}

void ExportAll5Deg(benchmark::State& state) {
  const MeasuredBalloon& balloon = *Shared().balloon;
  SofaDetails details;
  details.dateCreated = "2026-01-01 00:00:00";
  for (auto _ : state) {
    ExportChoice choice;
    choice.sofaDetails = details;
    const std::vector<ExportResult> results = ExportFormats(balloon, ExportFolder(), "bench", choice);
    if (results.size() != 3 || !results.back().ok) state.SkipWithError("export failed");
  }
  state.counters["MB"] = double(ExportedBytes()) / 1e6;
}
BENCHMARK(ExportAll5Deg)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each format of that export on its own (0: the FRD set, 1: the CSV table, 2: the SOFA
// file), to see where the whole export's time goes.
void ExportFormat5Deg(benchmark::State& state) {
  const MeasuredBalloon& balloon = *Shared().balloon;
  SofaDetails details;
  details.dateCreated = "2026-01-01 00:00:00";
  for (auto _ : state) {
    bool ok = false;
    switch (state.range(0)) {
      case 0: ok = ExportFrdFiles(balloon, ExportFolder(), "bench").ok; break;
      case 1: ok = ExportCsv(balloon, ExportFolder() + "/bench.csv").ok; break;
      default: ok = ExportSofa(balloon, ExportFolder() + "/bench.sofa", details).ok; break;
    }
    if (!ok) state.SkipWithError("export failed");
  }
}
BENCHMARK(ExportFormat5Deg)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void ExportDiskFloorAnchor(benchmark::State& state) {
  std::uintmax_t bytes = ExportedBytes();
  if (bytes == 0) bytes = 91'000'000;  // run alone: the size of the 5-degree export
  const std::vector<char> block(1 << 20, 'x');
  const std::string path = ExportFolder() + "/floor.bin";
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::uintmax_t done = 0; done < bytes;) {
      const std::size_t n = std::size_t(std::min<std::uintmax_t>(block.size(), bytes - done));
      if (::write(fd, block.data(), n) != ssize_t(n)) break;
      done += n;
    }
    ::fsync(fd);
    ::close(fd);
  }
  state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(ExportDiskFloorAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace balloon

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(balloon::ExportFolder());
  return 0;
}
