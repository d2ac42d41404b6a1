// balloon-cli simulate end to end: a whole 10-degree balloon measured on the simulated
// station through the real sequence, measurement engine and stores, read back from its
// file and held against the loudspeaker model's closed form at the angles the motors were
// told.

#include "cli/SimulateCommand.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/PlotCommand.h"
#include "cli/SimulatedBalloonRun.h"
#include "files/BalloonFile.h"
#include "files/DistortionFile.h"
#include "model/FrequencyAxis.h"
#include "sim/LoudspeakerModel.h"
#include "turntable/MotorProtocol.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

// The band and tolerance docs/simulation.md states for a simulated balloon.
constexpr double kLowHz = 200.0, kHighHz = 16'000.0;
constexpr double kToleranceDb = 0.5;
constexpr int kOrder = 18;  // the simulated recording costs the same at every order

// The closed form as the station reads a spectrum: the level at frequency point j is the
// mean of the complex spectrum over the FFT bins from point j - 1 to point j (at most six),
// in dB, then the mean over five points ("1/24 oct"). Without the averaging a deep notch
// would be compared at a slightly different frequency than the one measured.
std::vector<double> ModelAsMeasured(const LoudspeakerModel& model, const FrequencyAxis& axis,
                                    double horizontal, double vertical) {
  const double binHz = 48'000.0 / (1 << kOrder);
  std::vector<double> mean(kUsedValuesPerPoint), smoothed(kUsedValuesPerPoint);
  for (int j = 1; j < kUsedValuesPerPoint; ++j) {
    const long lo = long(axis[j - 1] / binHz);
    const long hi = std::min(long(axis[j] / binHz), lo + 5);
    std::complex<long double> sum = 0;
    for (long bin = lo; bin <= hi; ++bin) {
      const std::complex<double> h = model.Response(bin * binHz, horizontal, vertical);
      sum += std::complex<long double>(h.real(), h.imag());
    }
    mean[j] = double(20 * std::log10(std::abs(sum) / (hi - lo + 1)));
  }
  for (int j = 3; j < kUsedValuesPerPoint - 2; ++j)
    smoothed[j] = (mean[j - 2] + mean[j - 1] + mean[j] + mean[j + 1] + mean[j + 2]) / 5;
  return smoothed;
}

class SimulatedBalloon : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    const std::string path = dir_->File("simulated.bal");
    exitCode_ = cli::RunSimulateCommand(
        {"--step", "10", "--order", std::to_string(kOrder), "--out", path});
    matrix_ = new BalloonMatrix;
    read_ = ReadBalloonFile(path, *matrix_);
  }
  static void TearDownTestSuite() {
    delete matrix_;
    delete dir_;
  }
  void SetUp() override {
    ASSERT_EQ(exitCode_, 0);
    ASSERT_EQ(read_.status, BalloonReadStatus::kRead);
  }

  static inline test::TempDir* dir_ = nullptr;
  static inline int exitCode_ = -1;
  static inline BalloonMatrix* matrix_ = nullptr;
  static inline BalloonReadResult read_;
};

TEST_F(SimulatedBalloon, EveryMeasuredPointFollowsTheLoudspeakerModel) {
  EXPECT_EQ(read_.settings.angleStep, static_cast<int>(kStep10));
  EXPECT_EQ(read_.settings.smoothingIndex, 3);  // "1/24 oct", as the reference assumes
  FrequencyAxis axis;
  ASSERT_TRUE(axis.Compute(read_.settings.fromIndex, read_.settings.toIndex));

  // Level differences from the model at rows V = 90 .. -80 and H = 0 .. 360, at the
  // angles the sequence told the motors (the simulated box turns by what they received).
  const LoudspeakerModel model;
  struct Difference {
    int v, h, k;
    double db;
  };
  std::vector<Difference> differences;
  for (int v = 0; v < 18; ++v) {
    for (int h = 0; h <= 36; ++h) {
      const std::vector<double> expected = ModelAsMeasured(model, axis, 10.0 * h, 90.0 - 10.0 * v);
      for (int k = 3; k < kUsedValuesPerPoint - 2; ++k) {
        if (axis[k] < kLowHz || axis[k] > kHighHz) continue;
        const std::complex<double> measured(matrix_->Value(v, h, k));
        differences.push_back({v, h, k, 20 * std::log10(std::abs(measured)) - expected[k]});
      }
    }
  }
  // The station's levels carry one constant (the Ref level, 90 dB): take it as the median.
  std::vector<double> dbs;
  for (const Difference& d : differences) dbs.push_back(d.db);
  std::nth_element(dbs.begin(), dbs.begin() + dbs.size() / 2, dbs.end());
  const double offset = dbs[dbs.size() / 2];

  const Difference* worst = &differences[0];
  for (const Difference& d : differences)
    if (std::abs(d.db - offset) > std::abs(worst->db - offset)) worst = &d;
  EXPECT_LE(std::abs(worst->db - offset), kToleranceDb)
      << "row " << worst->v << ", column " << worst->h << ", " << axis[worst->k] << " Hz";
  std::printf("level offset %.3f dB; worst deviation %.3f dB at row %d, column %d, %.1f Hz\n",
              offset, worst->db - offset, worst->v, worst->h, double(axis[worst->k]));
}

// The model's drivers sit at different heights, so straight below the box sounds unlike
// straight above it: the bottom row must be the measurement made there, not the top.
TEST_F(SimulatedBalloon, BottomRowHoldsTheMeasurementBelowAndUnusedValuesStayZero) {
  FrequencyAxis axis;
  ASSERT_TRUE(axis.Compute(read_.settings.fromIndex, read_.settings.toIndex));
  for (int h = 0; h <= 36; ++h)
    for (int k = 0; k < kUsedValuesPerPoint; ++k)
      ASSERT_EQ(matrix_->Value(18, h, k), matrix_->Value(18, 0, k)) << h << ", " << k;
  // At 3 kHz both drivers play: their path lead turns the other way below the box.
  const LoudspeakerModel model;
  int k3 = 0;
  while (axis[k3] < 3000.0) ++k3;
  const double modelTurn =
      std::arg(model.Response(axis[k3], 0, -90) / model.Response(axis[k3], 0, 90));
  const double measuredTurn = std::arg(std::complex<double>(matrix_->Value(18, 0, k3)) /
                                       std::complex<double>(matrix_->Value(0, 0, k3)));
  ASSERT_GT(std::abs(modelTurn), 0.5);  // the model's poles differ
  EXPECT_NEAR(std::remainder(measuredTurn - modelTurn, 2 * M_PI), 0.0, 0.2);
  for (int v = 0; v < kGridRows; ++v) {
    for (int h = 0; h < kGridColumns; ++h) {
      const bool used = v <= 18 && h <= 36;
      for (int k = used ? kUsedValuesPerPoint : 0; k < kValuesPerPoint; ++k)
        ASSERT_EQ(matrix_->Value(v, h, k), 0.0f) << v << ", " << h << ", " << k;
      if (used) {
        ASSERT_NE(matrix_->Value(v, h, 400), 0.0f) << v << ", " << h;
      }
    }
  }
}

TEST(SimulateCommand, RefusesBadArgumentsWithoutMeasuring) {
  test::TempDir dir;
  const std::string out = dir.File("x.bal");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const Case cases[] = {
      {{"--step", "10", "--order", "16"}, 2},  // no --out
      {{"--out", out, "--step", "15"}, 2},
      {{"--out", out, "--order", "12"}, 2},
      {{"--out", out, "--order", "16x"}, 2},
      {{"--out", out, "--noise", "5"}, 2},
      {{"--out", out, "--time-scale", "0"}, 2},
      {{"--out", out, "--time-scale", "nan"}, 2},
      {{"--out", out, "--colour"}, 2},
      {{"--out", out, "--stimulus", "chirp"}, 2},
      {{"--out", out, "--stimulus", "sweep", "--sweep-stop", "30000"}, 2},  // above 24 kHz
      {{"--out", out, "--stimulus", "sweep", "--sweep-length", "6"}, 2},    // longer than the recording
      {{"--out", out, "--distortion", "3"}, 2},
      {{"--out", dir.File("missing/x.bal")}, 1},
      {{"--out", dir.path().string()}, 1},  // a folder: found before measuring
      {{"--out", dir.File("pipe.bal")}, 1},  // a FIFO is never replaced
  };
  ASSERT_EQ(::mkfifo(dir.File("pipe.bal").c_str(), 0644), 0);
  for (const Case& c : cases) {
    EXPECT_EQ(cli::RunSimulateCommand(c.args), c.exitCode) << c.args.back();
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("pipe.bal")));
}

}  // namespace
}  // namespace balloon

namespace balloon {
namespace {

// A whole simulated balloon measured with a short sweep (0.5 s) and a bent drive: the
// balloon file is as an MLS one, the distortion of every point is in the sidecar beside it
// (3 % H2 at the cone, the point below in the whole last row), and plot draws its THD maps.
TEST(SimulateCommand, SweepBalloonWritesItsDistortionBesideTheBalloon) {
  test::TempDir dir;
  const std::string out = dir.File("swept.bal");
  ASSERT_EQ(cli::RunSimulateCommand({"--out", out, "--stimulus", "sweep", "--sweep-length", "0.5",
                                     "--distortion", "3,1", "--fast", "--settle", "0"}),
            0);
  auto matrix = std::make_unique<BalloonMatrix>();
  ASSERT_EQ(ReadBalloonFile(out, *matrix).status, BalloonReadStatus::kRead);
  const DistortionReadResult read = ReadDistortionFile(dir.File("swept.distortion"));
  ASSERT_TRUE(read.balloon.has_value()) << read.error;
  const DistortionBalloon& d = *read.balloon;
  EXPECT_EQ(d.AngleStep(), static_cast<int>(kStep10));
  FrequencyAxis axis;
  axis.Compute(d.FromIndex(), d.ToIndex());
  int j = 0;
  while (axis[j] < 500) ++j;
  for (int v = 0; v < d.Rows(); ++v)
    for (int h = 0; h < d.Columns(); ++h) {
      // On the axis the path's |R(2f)| / |R(f)| is near 1 at 500 Hz; off it, it is not.
      const float h2 = d.At(DistortionQuantity::kH2, v, h, j);
      ASSERT_TRUE(h2 > 0.3f && h2 < 30.0f) << v << "," << h << ": " << h2;
    }
  EXPECT_EQ(d.At(DistortionQuantity::kThd, 18, 0, j), d.At(DistortionQuantity::kThd, 18, 36, j));

  const std::string folder = dir.File("plots");
  ASSERT_EQ(cli::RunPlotCommand({out, "--out", folder}), 0);
  EXPECT_TRUE(std::filesystem::exists(folder + "/thd-map-hor.png"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/thd-map-ver.png"));
}

}  // namespace
}  // namespace balloon

namespace balloon {
namespace {

// The fast sequence on the virtual clock: at every recording's start both motors stand
// still, and the last move began at least its motor travel plus the settle before.
TEST(SimulateCommand, FastSequenceNeverRecordsBeforeAMovesStepsAreDone) {
  cli::SimulatedBalloonOptions options;
  options.order = 13;
  options.fast = true;
  options.settleMs = 300;
  cli::SimulatedBalloonRun run(options);
  struct Watch : MeasurementListener {
    explicit Watch(SimulatedStation& s) : station(s) {}
    void OnRunStarted(const std::string&) override {
      ++starts;
      const std::int64_t now = station.Loop().NowUs() / 1000;
      for (const VirtualMotor* motor : {&station.Tt1Motor(), &station.Tt2Motor()}) {
        if (motor->IsMoving()) ++whileMoving;
        std::int64_t executed = -1;
        for (const VirtualMotor::Received& line : motor->Log())
          if (line.text == "^.1" && line.understood) executed = line.atMs;
        // The first stop follows the motors' initialisation, not a move.
        if (executed >= 0 && starts > 1) shortestSinceMove = std::min(shortestSinceMove, now - executed);
      }
    }
    SimulatedStation& station;
    int starts = 0, whileMoving = 0;
    std::int64_t shortestSinceMove = 1'000'000;
  } watch(run.Simulated());
  run.StationOf().engine.AddListener(&watch);

  ASSERT_TRUE(run.Run());
  run.StationOf().engine.RemoveListener(&watch);

  EXPECT_EQ(watch.starts, 667);
  EXPECT_EQ(watch.whileMoving, 0);
  EXPECT_GE(watch.shortestSinceMove, MotorTravelMs(10) + options.settleMs);
}

}  // namespace
}  // namespace balloon
