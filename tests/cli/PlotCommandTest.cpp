/*
 * Exercises the plot command on piston balloon files. It checks that a bare file path gives four
 * PNG pictures of a fixed size plus a directivity table in a folder named after the file, that
 * options narrow the pictures and set their size, and that bad options or files are refused with a
 * message and no output folder.
 */
#include "cli/PlotCommand.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/PistonBalloonFile.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;

TEST(PlotCommand, BalloonFileAloneGivesTheFourPicturesAndTheTable) {
  test::TempDir dir;
  const std::string bal = dir.File("Box.bal");
  ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep5));
  // With no --out, the pictures go into a folder beside the file, named after its stem plus
  // "-plots".
  ASSERT_EQ(cli::RunPlotCommand({bal}), 0);
  const fs::path out = dir.path() / "Box-plots";
  for (const char* name : {"polar-map-hor.png", "polar-map-ver.png", "polar-plots.png",
                           "directivity-index.png"}) {
    const QImage image(QString::fromStdString((out / name).string()));
    // 1100 x 650 is the picture size used when --size is not given.
    EXPECT_EQ(image.size(), QSize(1100, 650)) << name;
  }
  std::ifstream table(out / "directivity.txt");
  // Every axis point below half the file's 48 kHz, each line all numbers.
  int rows = 0;
  for (std::string line; std::getline(table, line);) {
    // Lines starting with '#' are header comments, not data rows.
    if (line[0] == '#') continue;
    ++rows;
    double f, di, hor, ver;
    // Each data row holds frequency, directivity index, and the horizontal and vertical values.
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf %lf", &f, &di, &hor, &ver), 4) << line;
    EXPECT_LT(f, 24'000.0);
  }
  EXPECT_EQ(rows, 685);  // the 10 Hz .. 50 kHz axis below 24 kHz
}

TEST(PlotCommand, OptionsPickPicturesSizeAndFrequencies) {
  test::TempDir dir;
  const std::string bal = dir.File("Box.bal");
  ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep10));
  const std::string out = dir.File("pictures");
  ASSERT_EQ(cli::RunPlotCommand({bal, "--out", out, "--what", "polar", "--freqs", "1k,2500,8k",
                                 "--size", "800x600", "--range", "40"}),
            0);
  // Asking only for polar plots must produce exactly one file in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 1);
  EXPECT_EQ(QImage(QString::fromStdString(out + "/polar-plots.png")).size(), QSize(800, 600));
}

TEST(PlotCommand, RefusesBadOptionsAndFiles) {
  test::TempDir dir;
  const std::string bal = dir.File("Box.bal");
  ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep10));
  struct Case {
    cli::Args args;
    int code;
  };
  // Each case is either a usage error (missing path, unknown option, size too small or not a whole
  // number, range, frequency or kind out of bounds, fmin above fmax) or bad input for a missing
  // file.
  const Case cases[] = {
      {{}, cli::kExitUsage},
      {{bal, "--colours"}, cli::kExitUsage},
      {{bal, "--size", "100x100"}, cli::kExitUsage},
      {{bal, "--size", "800x"}, cli::kExitUsage},
      {{bal, "--size", "800.5x600"}, cli::kExitUsage},
      {{bal, "--range", "2"}, cli::kExitUsage},
      {{bal, "--freqs", "1k,-5"}, cli::kExitUsage},
      {{bal, "--freqs", "inf"}, cli::kExitUsage},
      {{bal, "--what", "bars"}, cli::kExitUsage},
      {{bal, "--fmin", "5000", "--fmax", "100"}, cli::kExitUsage},
      {{dir.File("missing.bal")}, cli::kExitBadInput},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(cli::RunPlotCommand(c.args), c.code) << ::testing::PrintToString(c.args);
    // Every refusal has to explain itself on stderr.
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  }
  // No case gave --out, so any output would have landed in the default folder; it must not exist.
  EXPECT_FALSE(fs::exists(dir.path() / "Box-plots"));
}

}  // namespace
}  // namespace balloon
