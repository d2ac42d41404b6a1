// balloon-cli with sweeps: `record --stimulus sweep` makes a WAV recording on the simulated
// station, `analyze take.wav` gives the same level curve as the MLS form plus the
// distortion the simulated loudspeaker was told to make, and `plot` draws the THD maps of
// a balloon's distortion file.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/AnalyzeCommand.h"
#include "cli/PistonBalloonFile.h"
#include "cli/PlotCommand.h"
#include "cli/RecordCommand.h"
#include "files/DistortionFile.h"
#include "files/WavFile.h"
#include "sim/SimulatedAcoustics.h"
#include "support/StationFixture.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;

struct Row {
  double hz, spl, phase, h2Db, h3Db, thdDb, h2Percent, h3Percent, thdPercent;
};

std::vector<Row> Table(const std::string& path) {
  std::ifstream file(path);
  std::vector<Row> rows;
  for (std::string line; std::getline(file, line);) {
    std::istringstream in(line);
    std::vector<double> v;
    for (std::string item; in >> item;) v.push_back(item == "nan" ? std::nan("") : std::stod(item));
    if (v.size() == 3) v.resize(9, std::nan(""));  // the MLS form's target file
    EXPECT_EQ(v.size(), 9u) << line;
    if (v.size() == 9) rows.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]});
  }
  EXPECT_EQ(rows.size(), 750u);
  return rows;
}

// Recorded on axis at 96 kHz with 3 % and 1 % harmonics at the drive: the table's H2 and
// H3 are those times the loudspeaker's |R(kf)| / |R(f)|, and its levels are the MLS form's
// (at 96 kHz: at 48 kHz the MLS's own Ref ripple takes it to 0.21 dB, see SweepStation).
TEST(SweepCommands, RecordedSweepAnalysesToTheMlsCurveAndTheAskedDistortion) {
  test::TempDir dir;
  const std::string wav = dir.File("take.wav"), res = dir.File("take.res");
  ASSERT_EQ(cli::RunRecordCommand({"--stimulus", "sweep", "--out", wav, "--distortion", "3,1", "--rate", "96000"}), 0);
  ASSERT_EQ(cli::RunRecordCommand({"--out", res, "--stimulus", "mls", "--rate", "96000"}), 0);
  const WavReadResult read = ReadWavFile(wav);
  ASSERT_TRUE(read.recording) << read.error;
  EXPECT_EQ(read.recording->format, WavSampleFormat::kPcm24);
  EXPECT_EQ(read.recording->Frames(), 263'500u);

  ASSERT_EQ(cli::RunAnalyzeCommand({wav, "--out", dir.File("sweep.txt")}), 0);
  ASSERT_EQ(cli::RunAnalyzeCommand({res, "--out", dir.File("mls.txt")}), 0);
  const std::vector<Row> sweep = Table(dir.File("sweep.txt")), mls = Table(dir.File("mls.txt"));
  const SimulatedAcoustics world(LoudspeakerModel{}, AcousticSettings{});
  const auto path = [&](double hz) { return std::abs(world.AcousticResponse(hz, 96'000, 0, 0)); };
  int checked = 0;
  for (std::size_t j = 0; j < sweep.size(); ++j) {
    const Row& r = sweep[j];
    if (r.hz < 100 || 3 * r.hz > 20'000 / std::cbrt(2.0)) continue;  // H2 and H3 measured
    SCOPED_TRACE(r.hz);
    // The bent drive's fundamental is 1 + 3/4·a3·A² = 1 + 3u louder, u = r3 / (1 - 3 r3).
    EXPECT_NEAR(r.spl - mls[j].spl, 20 * std::log10(1 + 3 * 0.01 / 0.97), 0.2);
    EXPECT_NEAR(20 * std::log10(r.h2Percent / 100), 20 * std::log10(0.03 * path(2 * r.hz) / path(r.hz)), 0.5);
    EXPECT_NEAR(20 * std::log10(r.h3Percent / 100), 20 * std::log10(0.01 * path(3 * r.hz) / path(r.hz)), 0.5);
    EXPECT_NEAR(r.h2Db - r.spl, 20 * std::log10(r.h2Percent / 100), 0.05);  // both rounded to 0.01
    // THD is partial, "nan", where a harmonic up to the fifth lies above the sweep's stop.
    if (5 * r.hz <= 20'000 / std::cbrt(2.0)) {
      EXPECT_GE(r.thdPercent, r.h2Percent);
    } else {
      EXPECT_TRUE(std::isnan(r.thdPercent));
    }
    ++checked;
  }
  EXPECT_GT(checked, 300);
  EXPECT_TRUE(std::isnan(sweep.back().h2Percent));  // above half the stop frequency
}

TEST(SweepCommands, RefusesWhatCannotBeSweptOrReadWithoutWriting) {
  test::TempDir dir;
  const std::string out = dir.File("x.wav");
  struct Case {
    cli::Args args;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {{"--stimulus"}, 2, "--stimulus lacks its value"},
      {{"--stimulus", "noise", "--out", out}, 2, "--stimulus takes mls or sweep"},
      {{"--stimulus", "sweep", "--out", dir.File("x.res")}, 2, "must end in .wav"},
      {{"--stimulus", "sweep", "--out", out, "--sweep-stop", "30000"}, 2,
       "The sweep's stop frequency of 30000 Hz is above half the sampling rate (24000 Hz)."},
      {{"--stimulus", "sweep", "--out", out, "--sweep-length", "0.01"}, 2, "must last 4096 to"},
      {{"--stimulus", "sweep", "--out", out, "--distortion", "3"}, 2, "--distortion takes two"},
      {{"--stimulus", "sweep", "--out", out, "--order", "16"}, 2, "--order"},
      {{"--stimulus", "sweep", "--out", dir.File("no/such/x.wav")}, 1, "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    testing::internal::CaptureStderr();
    EXPECT_EQ(cli::RunRecordCommand(c.args), c.code);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos);
    EXPECT_FALSE(fs::exists(out));
  }

  // A WAV file that does not say which sweep it holds, and one that is not there.
  WavRecording foreign;
  foreign.samples.assign(2 * 48'000, 0.0f);
  ASSERT_TRUE(WriteWavFile(dir.File("foreign.wav"), foreign).ok);
  for (const char* name : {"foreign.wav", "missing.wav"}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(cli::RunAnalyzeCommand({dir.File(name), "--out", dir.File("c.txt")}), 1) << name;
    EXPECT_NE(testing::internal::GetCapturedStderr().find(dir.File(name)), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dir.File("c.txt")));
}

TEST(SweepCommands, PlotDrawsTheThdMapsOfADistortionFileBesideTheBalloon) {
  test::TempDir dir;
  const std::string bal = dir.File("Box.bal");
  ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep10));
  ASSERT_EQ(cli::RunPlotCommand({bal, "--out", dir.File("plain"), "--what", "maps"}), 0);
  EXPECT_FALSE(fs::exists(dir.File("plain/thd-map-hor.png")));  // measured with the MLS

  auto distortion = DistortionBalloon::Make(static_cast<int>(kStep10), 3, 6);
  ASSERT_TRUE(distortion);
  const std::vector<float> thd(750, 0.01f), h2(750, 0.008f), h3(750, 0.004f);
  for (int v = 0; v < distortion->Rows(); ++v)
    for (int h = 0; h < distortion->Columns(); ++h) distortion->SetPoint(v, h, thd, h2, h3);
  ASSERT_TRUE(WriteDistortionFile(DistortionSidecarPath(bal), *distortion).ok);
  ASSERT_EQ(cli::RunPlotCommand({bal, "--out", dir.File("swept"), "--what", "maps"}), 0);
  for (const char* name : {"thd-map-hor.png", "thd-map-ver.png", "polar-map-hor.png"})
    EXPECT_EQ(QImage(QString::fromStdString(dir.File("swept/") + name)).size(), QSize(1100, 650)) << name;
  const QRgb measured = QImage(QString::fromStdString(dir.File("swept/thd-map-hor.png"))).pixel(550, 325);

  // A THD not measured (or partial) has a colour of its own, not the scale's lowest.
  const std::vector<float> none(750, std::nanf(""));
  for (int v = 0; v < distortion->Rows(); ++v)
    for (int h = 0; h < distortion->Columns(); ++h) distortion->SetPoint(v, h, none, h2, h3);
  ASSERT_TRUE(WriteDistortionFile(DistortionSidecarPath(bal), *distortion).ok);
  ASSERT_EQ(cli::RunPlotCommand({bal, "--out", dir.File("partial"), "--what", "maps"}), 0);
  const QRgb missing = QImage(QString::fromStdString(dir.File("partial/thd-map-hor.png"))).pixel(550, 325);
  EXPECT_EQ(missing, qRgb(0xD8, 0xD8, 0xD8));
  EXPECT_NE(missing, measured);

  // A distortion file that does not fit the balloon is told, after the level maps.
  ASSERT_TRUE(WriteDistortionFile(DistortionSidecarPath(bal), *DistortionBalloon::Make(static_cast<int>(kStep5), 3, 6)).ok);
  testing::internal::CaptureStderr();
  EXPECT_EQ(cli::RunPlotCommand({bal, "--out", dir.File("unfit"), "--what", "maps"}), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("grid step or frequency range"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir.File("unfit/polar-map-hor.png")));
}

}  // namespace
}  // namespace balloon
