/*
 * Runs the render command end to end and checks its exit code and the PNG it writes. Each test
 * gets its own temporary folder, named after the process and the test. `Balloon` writes a flat 0
 * dB balloon file at a 5- or 10-degree step. Each test then passes argument lists to
 * `cli::RunRenderCommand` and samples pixels of the written image. Exit 0 means a picture was
 * drawn, 2 means wrong usage, and 1 means bad input or output; a refused run must leave no picture
 * behind.
 */
#include "cli/RenderCommand.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>

#include "files/BalloonFile.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;

class RenderCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs and separate tests from sharing one folder.
    dir_ = fs::temp_directory_path() /
           ("balloon_render_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }
  // A balloon at 0 dB relative to 90 dB everywhere (radius 40, the top colour).
  std::string Balloon(GridStep angleStep) {
    auto matrix = std::make_unique<BalloonMatrix>();
    for (int v = 0; v < kGridRows; ++v)
      for (int h = 0; h < kGridColumns; ++h)
        for (int k = 0; k < kUsedValuesPerPoint; ++k) matrix->SetValue(v, h, k, {1.0f, 0.0f});
    BalloonFileSettings settings;
    settings.angleStep = static_cast<int>(angleStep);
    // The name depends only on the step, so a second call with the same step overwrites the first
    // file.
    const std::string path = Path(angleStep == kStep10 ? "ten.bal" : "five.bal");
    // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that
    // returns a value.
    EXPECT_TRUE(WriteBalloonFile(path, *matrix, settings).ok);
    return path;
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // Pixels of the top colour (dark red) inside the balloon area.
  static int DarkRedInBalloonArea(const QImage& image) {
    int n = 0;
    // The bounds keep x below 685, left of the legend whose bar is checked at x 730.
    for (int y = 5; y < 710; ++y)
      for (int x = 5; x < 1100 - 415; ++x) n += image.pixelColor(x, y) == QColor(128, 0, 0);
    return n;
  }
  fs::path dir_;
};

TEST_F(RenderCommand, DrawsTheBalloonAreaAndLegendWithTheFilesGridStep) {
  const std::string five = Balloon(kStep5), ten = Balloon(kStep10);
  const std::string out = Path("view.png");
  ASSERT_EQ(cli::RunRenderCommand({five, "--out", out, "--mode", "raw", "--view", "360,360,90"}), 0);
  const QImage image(QString::fromStdString(out));
  // The picture is 795 by 720 for a default run.
  ASSERT_EQ(image.size(), QSize(795, 720));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(158, 194, 216));  // window background
  EXPECT_EQ(image.pixelColor(10, 10), QColor(255, 255, 255));  // inside the white area
  EXPECT_EQ(image.pixelColor(1145 - 415, 700), QColor(0, 0, 128));  // the legend's bottom bar
  EXPECT_GT(DarkRedInBalloonArea(image), 20000);

  // Column 40 lies beyond a 10-degree grid: the column view draws no cells there.
  ASSERT_EQ(cli::RunRenderCommand({ten, "--column", "40", "--mode", "raw", "--out", out}), 0);
  EXPECT_EQ(DarkRedInBalloonArea(QImage(QString::fromStdString(out))), 0);
  ASSERT_EQ(cli::RunRenderCommand({five, "--column", "40", "--mode", "raw", "--out", out}), 0);
  EXPECT_GT(DarkRedInBalloonArea(QImage(QString::fromStdString(out))), 500);
}

TEST_F(RenderCommand, EveryOptionIsAccepted) {
  const std::string five = Balloon(kStep5);
  // Every mode writes the same m.png, so the check after the loop shows only that some run wrote
  // it.
  for (const char* mode : {"measurement", "raw", "coarse", "fine", "test"}) {
    EXPECT_EQ(cli::RunRenderCommand({five, "--out", Path("m.png"), "--mode", mode, "--bin", "749",
                                     "--half", "left", "--slice", "0", "--colour-map", "100",
                                     "--view", "500,0,180"}),
              0)
        << mode;
  }
  EXPECT_TRUE(fs::exists(Path("m.png")));
}

TEST_F(RenderCommand, BadInputAndWrongUsageAreRefusedWithoutWritingAPicture) {
  const std::string five = Balloon(kStep5);
  // A plain text file that must be refused as a balloon with exit 1.
  std::ofstream(Path("short.bal")) << "not a balloon";
  const std::string out = Path("never.png");
  struct Case {
    std::vector<std::string> args;
    int exit;
  } cases[] = {
      {{five}, 2},
      {{"--out", out}, 2},
      {{five, "--out", out, "--frame", "1"}, 2},
      {{five, "--out"}, 2},
      {{five, Path("other.bal"), "--out", out}, 2},
      {{five, "--out", out, "--bin", "750"}, 2},
      {{five, "--out", out, "--bin", "12x"}, 2},
      {{five, "--out", out, "--mode", "Fine"}, 2},
      {{five, "--out", out, "--half", "top"}, 2},
      {{five, "--out", out, "--view", "1,2"}, 2},
      {{five, "--out", out, "--view", "1,2,181"}, 2},
      {{five, "--out", out, "--column", "-1"}, 2},
      {{Path("short.bal"), "--out", out}, 1},
      {{Path("missing.bal"), "--out", out}, 1},
      {{five, "--out", Path("no/such/folder.png")}, 1},
      {{five, "--out", Path("pipe.png")}, 1},  // a FIFO (or a device) is never replaced
      {{Path("pipe.png"), "--out", out}, 1},   // nor read, which would block
  };
  // The FIFO is made after the case table and before the loop, so both pipe cases meet it; an open
  // that blocked on it would hang the test.
  ASSERT_EQ(::mkfifo(Path("pipe.png").c_str(), 0644), 0);
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(cli::RunRenderCommand(c.args), c.exit) << line;
  }
  // No case, refused or not, may create the shared output path.
  EXPECT_FALSE(fs::exists(out));
  // The --out case left the FIFO in place instead of replacing it with a file.
  EXPECT_TRUE(fs::is_fifo(Path("pipe.png")));
}

}  // namespace
}  // namespace balloon
