/*
 * Tests the export command by running RunExportCommand on balloon files written into a temporary
 * folder and then checking what lands on disk. The tests cover the default set of output files and
 * their names, the options that choose formats, name and folder, and the refusal of bad input
 * without creating any output. They also cover horizontal mirroring against a mirrored loudspeaker
 * model, narrowing the frequency band, and referring phase to the acoustic centre. ReadFrd parses
 * the written FRD files back into numbers, so levels and phases can be compared with the model
 * that filled the balloon.
 */
#include "cli/ExportCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "cli/PistonBalloonFile.h"
#include "field/SphericalWaves.h"
#include "sim/LoudspeakerModel.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;

// With only the balloon given, output goes to a folder named "<stem>-export" beside it, holding
// one FRD per direction in each plane, named "<stem> hor|ver <angle>.frd", plus one CSV and one
// SOFA file.
TEST(ExportCommand, WritesFrdCsvAndSofaBesideTheBalloonByDefault) {
  test::TempDir dir;
  const std::string bal = dir.File("Box.bal");
  ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep10));
  ASSERT_EQ(cli::RunExportCommand({bal}), 0);
  const fs::path out = dir.path() / "Box-export";
  EXPECT_TRUE(fs::exists(out / "Box hor 0.frd"));
  EXPECT_TRUE(fs::exists(out / "Box hor -30.frd"));
  EXPECT_TRUE(fs::exists(out / "Box ver 150.frd"));
  EXPECT_TRUE(fs::exists(out / "Box.csv"));
  EXPECT_TRUE(fs::exists(out / "Box.sofa"));
  // 36 directions per plane, a table and a SOFA file.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 2 * 36 + 2);
}

TEST(ExportCommand, FormatNameAndFolderOptionsChooseWhatIsWrittenWhere) {
  test::TempDir dir;
  const std::string bal = dir.File("Box.bal");
  ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep10));
  const std::string out = dir.File("made/here");
  // Options may come before or after the balloon file, and --format sofa alone leaves exactly one
  // file in the --out folder, named after --name instead of the balloon's stem.
  ASSERT_EQ(cli::RunExportCommand({"--format", "sofa", "--name", "Woofer", "--out", out, bal,
                                   "--distance", "2.5", "--author", "me"}),
            0);
  EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 1);
  EXPECT_TRUE(fs::exists(fs::path(out) / "Woofer.sofa"));
}

// Every case must print something on stderr, and afterwards no export folder exists beside either
// input, so none of these refusals gets as far as creating its output folder.
TEST(ExportCommand, RefusesBadInputWithoutWritingAnything) {
  test::TempDir dir;
  const std::string bal = dir.File("Box.bal");
  ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep10));
  {
    std::ofstream shortFile(dir.File("short.bal"), std::ios::binary);
    shortFile << "not a balloon";
  }
  struct Case {
    cli::Args args;
    int code;
  };
  // Argument mistakes give kExitUsage: an unknown option, a missing value, a second file, an
  // unknown or empty format list, a name with a slash, a negative or NaN distance, fmin above fmax
  // (values with a k suffix), and a negative fmin. A missing or malformed file, or --out naming an
  // existing file, gives kExitBadInput.
  const Case cases[] = {
      {{}, cli::kExitUsage},
      {{bal, "--colour", "red"}, cli::kExitUsage},
      {{bal, "--out"}, cli::kExitUsage},
      {{bal, bal}, cli::kExitUsage},
      {{dir.File("missing.bal")}, cli::kExitBadInput},
      {{dir.File("short.bal")}, cli::kExitBadInput},
      {{bal, "--format", "wav"}, cli::kExitUsage},
      {{bal, "--format", ","}, cli::kExitUsage},
      {{bal, "--name", "a/b"}, cli::kExitUsage},
      {{bal, "--distance", "-1"}, cli::kExitUsage},
      {{bal, "--distance", "nan"}, cli::kExitUsage},
      {{bal, "--out", bal}, cli::kExitBadInput},  // a file, not a folder
      {{bal, "--fmin", "2k", "--fmax", "1k"}, cli::kExitUsage},
      {{bal, "--fmin", "-5"}, cli::kExitUsage},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(cli::RunExportCommand(c.args), c.code) << ::testing::PrintToString(c.args);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  }
  EXPECT_FALSE(fs::exists(dir.path() / "Box-export"));
  EXPECT_FALSE(fs::exists(dir.path() / "short-export"));
}

struct FrdRow {
  double f, level, phase;
};

// Blank lines and lines starting with '*' are skipped, and every other line is read as three
// whitespace-separated numbers; fields a line fails to supply stay at zero from the
// value-initialised row.
std::vector<FrdRow> ReadFrd(const fs::path& path) {
  std::ifstream in(path);
  std::vector<FrdRow> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '*') continue;
    FrdRow r{};
    std::istringstream(line) >> r.f >> r.level >> r.phase;
    rows.push_back(r);
  }
  return rows;
}

// The simulated loudspeaker stands right of the turntable's axis, so its horizontal plane
// tells a mirrored export from a plain one; a rig turning the other way measures the model
// standing on the left.
TEST(ExportCommand, AMirroredExportOfTheAsymmetricModelMatchesTheModelMirrored) {
  test::TempDir dir;
  const std::string bal = dir.File("Box.bal");
  const LoudspeakerModel model;
  // The mirrored model differs only by negating the woofer's and tweeter's lateral offsets, which
  // puts the speaker on the other side of the axis.
  LoudspeakerParameters otherWay = model.Parameters();
  otherWay.wooferSideM = -otherWay.wooferSideM;
  otherWay.tweeterSideM = -otherWay.tweeterSideM;
  const LoudspeakerModel mirroredModel(otherWay);
  {
    auto matrix = std::make_unique<BalloonMatrix>();
    FrequencyAxis axis;
    axis.Compute(3, 6);
    // The balloon is filled from the unmirrored model at each grid point, so the plain export
    // should reproduce the model and the mirrored export the mirrored model.
    test::FillBalloon(*matrix, kStep10, [&](int tilt, int horizontal, int k) {
      return model.Response(axis[k], horizontal, tilt);
    });
    BalloonFileSettings settings;
    settings.angleStep = static_cast<int>(kStep10);
    ASSERT_TRUE(WriteBalloonFile(bal, *matrix, settings).ok);
  }
  const std::string plain = dir.File("plain"), mirrored = dir.File("mirrored");
  ASSERT_EQ(cli::RunExportCommand({bal, "--format", "frd", "--out", plain}), 0);
  ASSERT_EQ(cli::RunExportCommand({bal, "--format", "frd", "--out", mirrored, "--mirror-horizontal"}), 0);

  double largestDifference = 0;
  for (int angle : {30, -60, 120}) {
    SCOPED_TRACE(angle);
    const std::string name = "Box hor " + std::to_string(angle) + ".frd";
    const auto asIs = ReadFrd(fs::path(plain) / name), flipped = ReadFrd(fs::path(mirrored) / name);
    ASSERT_EQ(asIs.size(), flipped.size());
    ASSERT_EQ(asIs.size(), 685u);  // the 10 Hz .. 50 kHz axis below 24 kHz
    // Every seventh row is checked, which still spans the whole band.
    for (std::size_t i = 0; i < asIs.size(); i += 7) {
      const std::complex<double> expected = model.Response(asIs[i].f, angle, 0);
      const std::complex<double> expectedMirrored = mirroredModel.Response(flipped[i].f, angle, 0);
      // An FRD level is 90 dB plus 20·log10 of the pressure magnitude; for example, a magnitude of
      // 0.1 reads 90 − 20 = 70 dB.
      EXPECT_NEAR(asIs[i].level, 90 + 20 * std::log10(std::abs(expected)), 0.002) << asIs[i].f;
      EXPECT_NEAR(flipped[i].level, 90 + 20 * std::log10(std::abs(expectedMirrored)), 0.002) << flipped[i].f;
      // Phase differences are wrapped by remainder(…, 360), so 179° against −179° counts as 2°
      // rather than 358°.
      EXPECT_NEAR(std::remainder(flipped[i].phase - std::arg(expectedMirrored) * 180 / std::numbers::pi, 360), 0, 0.01);
      // This tracks how far the plain and mirrored phases drift apart, proving the mirror actually
      // changes the horizontal files.
      largestDifference =
          std::max(largestDifference, std::abs(std::remainder(asIs[i].phase - flipped[i].phase, 360)));
    }
  }
  // At high frequencies the lead of the right side is tens of degrees.
  EXPECT_GT(largestDifference, 90.0);
  // The vertical plane has no left or right.
  EXPECT_EQ(ReadFrd(fs::path(plain) / "Box ver 30.frd").back().level,
            ReadFrd(fs::path(mirrored) / "Box ver 30.frd").back().level);
}

// Only the axis points inside 100 Hz .. 1 kHz are written; the bounds 101.2 and 985 check that the
// first and last rows are the axis points nearest the band edges, not merely inside it.
TEST(ExportCommand, FminAndFmaxNarrowTheExportedBand) {
  test::TempDir dir;
  const std::string bal = dir.File("Box.bal");
  ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep10));
  const std::string out = dir.File("band");
  ASSERT_EQ(cli::RunExportCommand({bal, "--format", "frd,csv", "--out", out, "--fmin", "100", "--fmax", "1k"}), 0);
  const auto rows = ReadFrd(fs::path(out) / "Box hor 0.frd");
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front().f, 100.0);
  EXPECT_LT(rows.front().f, 101.2);
  EXPECT_LE(rows.back().f, 1000.0);
  EXPECT_GT(rows.back().f, 985.0);
  testing::internal::CaptureStderr();
  // A well-formed fmin the file has no data for is bad input rather than a usage error.
  EXPECT_EQ(cli::RunExportCommand({bal, "--out", out, "--fmin", "30k"}), cli::kExitBadInput);  // above 24 kHz
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no measured frequency"), std::string::npos);
}

// A point source off the axis, exported with its phase referred to the acoustic centre:
// every direction reads the front's phase, and every file names the centre. The default
// export stays as it was: no origin line, the air's path in the phase.
TEST(ExportCommand, PhaseOriginCentreGivesAMonopoleOffTheAxisOnePhaseEverywhere) {
  test::TempDir dir;
  const std::string bal = dir.File("Mono.bal");
  {
    // The microphone sits at 2 m, and the pressure at each direction is 0.5/r with a phase lag of
    // 2π·f·r/343, where r is the distance from this off-axis point source.
    const Vec3 source{0.04, -0.02, 0.03};
    auto matrix = std::make_unique<BalloonMatrix>();
    FrequencyAxis axis;
    axis.Compute(3, 6);
    test::FillBalloon(*matrix, kStep10, [&](int tilt, int horizontal, int k) {
      const double r = (2.0 * MicrophoneDirection(horizontal, tilt) - source).Norm();
      return std::polar(0.5 / r, -2 * std::numbers::pi * axis[k] / 343.0 * r);
    });
    BalloonFileSettings settings;
    settings.angleStep = static_cast<int>(kStep10);
    settings.fromIndex = 3;
    settings.toIndex = 6;
    ASSERT_TRUE(WriteBalloonFile(bal, *matrix, settings).ok);
  }
  const std::string axisOut = dir.File("axis"), centreOut = dir.File("centre");
  ASSERT_EQ(cli::RunExportCommand({bal, "--format", "frd,csv", "--out", axisOut, "--fmax", "5k"}), 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(cli::RunExportCommand({bal, "--format", "frd,csv", "--out", centreOut, "--fmax", "5k",
                                   "--phase-origin", "centre"}),
            0);
  const std::string printed = testing::internal::GetCapturedStdout();
  // The source lies 0.04 m forward, and the printed centre reads x 40, so the command reports the
  // centre in millimetres.
  EXPECT_NE(printed.find("phase origin: acoustic centre at x 40."), std::string::npos) << printed;

  const auto front = ReadFrd(fs::path(centreOut) / "Mono hor 0.frd");
  ASSERT_FALSE(front.empty());
  // At 5 kHz the wavelength is 343/5000 ≈ 68.6 mm, so a 2° tolerance is about 0.38 mm of path.
  double worstCentre = 0, worstAxis = 0;
  for (const std::string plane : {"hor", "ver"}) {
    // The angles from −170 to 180 in 10° steps give the 36 directions of each plane.
    for (int angle = -170; angle <= 180; angle += 10) {
      const std::string name = "Mono " + plane + " " + std::to_string(angle) + ".frd";
      const auto centre = ReadFrd(fs::path(centreOut) / name), asIs = ReadFrd(fs::path(axisOut) / name);
      ASSERT_EQ(centre.size(), front.size()) << name;
      for (std::size_t i = 0; i < front.size(); ++i) {
        worstCentre = std::max(worstCentre, std::abs(std::remainder(centre[i].phase - front[i].phase, 360)));
        worstAxis = std::max(worstAxis, std::abs(std::remainder(asIs[i].phase - front[i].phase, 360)));
      }
    }
  }
  EXPECT_LT(worstCentre, 2.0);   // a fraction of a millimetre at 5 kHz
  EXPECT_GT(worstAxis, 90.0);    // 70 mm of path between front and back

  // The origin note goes into FRD files as a '*' line and into the CSV as a '#' line; ReadFrd
  // skips '*' lines, so the note does not disturb the parsed rows.
  std::ifstream frd(fs::path(centreOut) / "Mono ver 30.frd"), csv(fs::path(centreOut) / "Mono.csv"),
      plain(fs::path(axisOut) / "Mono hor 0.frd");
  std::stringstream frdText, csvText, plainText;
  frdText << frd.rdbuf();
  csvText << csv.rdbuf();
  plainText << plain.rdbuf();
  EXPECT_NE(frdText.str().find("\n* phase origin: acoustic centre at x 40."), std::string::npos);
  EXPECT_NE(csvText.str().find("# phase origin: acoustic centre at x 40."), std::string::npos);
  EXPECT_EQ(plainText.str().find("phase origin"), std::string::npos);

  testing::internal::CaptureStderr();
  // Any --phase-origin value other than axis or centre is a usage error.
  EXPECT_EQ(cli::RunExportCommand({bal, "--out", centreOut, "--phase-origin", "middle"}), cli::kExitUsage);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("expected axis or centre"), std::string::npos);
}

}  // namespace
}  // namespace balloon
