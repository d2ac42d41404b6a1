#include "cli/SpinCommand.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ImportCommand.h"
#include "cli/PistonBalloonFile.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

TEST(SpinCommand, BalloonFileGivesTheTablesAndTheChart) {
  test::TempDir dir;
  const std::string bal = dir.File("Box.bal");
  ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep10));
  testing::internal::CaptureStdout();
  ASSERT_EQ(cli::RunSpinCommand({bal}), 0);
  testing::internal::GetCapturedStdout();
  const fs::path out = dir.path() / "Box-spin";
  EXPECT_EQ(QImage(QString::fromStdString((out / "spinorama.png").string())).size(), QSize(1100, 650));
  const auto spin = Lines(out / "spin.txt");
  const auto reflections = Lines(out / "reflections.txt");
  // The file's rate is 48 kHz: the axis points below 24 kHz, of 10 Hz .. 50 kHz.
  FrequencyAxis axis;
  axis.Compute(3, 6);
  int band = 0;
  while (band < 750 && axis[band] < 24000) ++band;
  // spin.txt first says which rule made Early Reflections, then names its columns.
  ASSERT_EQ(int(spin.size()), band + 2);
  ASSERT_EQ(int(reflections.size()), band + 1);
  EXPECT_EQ(spin[0].rfind("# Early Reflections: pooled (", 0), 0u);
  EXPECT_EQ(spin[1][0], '#');
  EXPECT_EQ(Fields(spin[2]).size(), 9u);
  EXPECT_EQ(Fields(reflections[1]).size(), 6u);
  // On axis is the piston's 90 dB; at low frequency it radiates into the half space in
  // front of its baffle, so its sound power lies 3 dB below (behind the baffle the fixture
  // holds a level far below, not nothing).
  const auto first = Fields(spin[2]);
  EXPECT_EQ(first[1], "90.000");
  EXPECT_NEAR(std::stod(first[4]), 90 - 10 * std::log10(2.0), 0.05);
  EXPECT_NE(Fields(reflections[1])[5], "nan");
}

TEST(SpinCommand, RefusesBadOptionsAndFiles) {
  test::TempDir dir;
  const std::string bal = dir.File("Box.bal");
  ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep10));
  std::ofstream(dir.File("short.bal")) << "not a balloon";
  struct Case {
    cli::Args args;
    int code;
  };
  const Case cases[] = {
      {{}, cli::kExitUsage},
      {{bal, "--colours", "x"}, cli::kExitUsage},
      {{bal, "--er", "mean"}, cli::kExitUsage},
      {{bal, "--size", "100x100"}, cli::kExitUsage},
      {{dir.File("missing.bal")}, cli::kExitBadInput},
      {{dir.File("short.bal")}, cli::kExitBadInput},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(cli::RunSpinCommand(c.args), c.code) << ::testing::PrintToString(c.args);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  }
  EXPECT_FALSE(fs::exists(dir.path() / "Box-spin"));
}

// A pair of published orbit files in, the spinorama a reviewer would publish out.
TEST(SpinCommand, ImportedOrbitFilesGiveTheSpinorama) {
  test::TempDir dir;
  // Every direction of both orbits at 80 dB up to 1 kHz and 86 dB at 10 kHz, on axis 3 dB
  // louder: the Listening Window and the rest follow by counting.
  auto orbit = [](const char* title) {
    std::string names, header, low, high;
    for (int a = -170; a <= 180; a += 10) {
      names += (a == 0 ? std::string("On-Axis") : std::to_string(a) + "\xB0") + "\t\t";
      header += "Frequency [Hz]\tSPL [dB]\t";
      low += std::string("20\t") + (a == 0 ? "83" : "80") + "\t";
      high += std::string("20,000\t") + (a == 0 ? "83" : "80") + "\t";
    }
    return std::string("\"") + title + "\"\r\n" + names + "\r\n" + header + "\r\n" + low + "\r\n" + high + "\r\n";
  };
  std::ofstream(dir.File("SPL Horizontal.txt"), std::ios::binary) << orbit("SPL Horizontal");
  std::ofstream(dir.File("SPL Vertical.txt"), std::ios::binary) << orbit("SPL Vertical");
  const std::string bal = dir.File("Review.bal");
  testing::internal::CaptureStdout();
  ASSERT_EQ(cli::RunImportCommand({"--horizontal", dir.File("SPL Horizontal.txt"), "--vertical",
                                   dir.File("SPL Vertical.txt"), "--out", bal}),
            0);
  ASSERT_EQ(cli::RunSpinCommand({bal, "--out", dir.File("spin"), "--er", "standard"}), 0);
  testing::internal::GetCapturedStdout();
  const auto spin = Lines(dir.path() / "spin" / "spin.txt");
  ASSERT_GT(spin.size(), 700u);  // 20 Hz .. 20 kHz, all measured
  const auto row = Fields(spin[spin.size() / 2]);
  auto db = [](double power) { return 10 * std::log10(power); };
  const double onAxis = std::pow(10.0, 0.3);  // 83 dB against 80
  EXPECT_NEAR(std::stod(row[1]), 83, 0.001);
  EXPECT_NEAR(std::stod(row[2]), 80 + db((onAxis + 8) / 9), 0.001);
  // Standard Early Reflections: the front wall bounce holds the on axis, a fifth of it.
  EXPECT_NEAR(std::stod(row[3]), 80 + db(((onAxis + 6) / 7 + 4) / 5), 0.001);
  EXPECT_NEAR(std::stod(row[4]), 80 + db((0.99637 + (onAxis - 1) * 0.000604486) / 0.99637), 0.001);
  EXPECT_EQ(row[8], "nan");  // the sphere was not measured off the orbits
  // The vertical file's title names its orbit: given as the horizontal one, it is refused.
  testing::internal::CaptureStderr();
  EXPECT_EQ(cli::RunImportCommand({"--horizontal", dir.File("SPL Vertical.txt"), "--out", bal}), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("line 1: the title"), std::string::npos);
}

}  // namespace
}  // namespace balloon
