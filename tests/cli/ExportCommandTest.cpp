#include "cli/ExportCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/PistonBalloonFile.h"
#include "support/StationFixture.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;

TEST(ExportCommand, WritesFrdCsvAndSofaBesideTheBalloonByDefault) {
  test::TempDir dir;
  const std::string bal = dir.File("Box.bal");
  ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep10));
  ASSERT_EQ(cli::RunExportCommand({bal}), 0);
  const fs::path out = dir.path() / "Box-export";
  EXPECT_TRUE(fs::exists(out / "Box hor 0.frd"));
  EXPECT_TRUE(fs::exists(out / "Box hor -30.frd"));
  EXPECT_TRUE(fs::exists(out / "Box ver +150.frd"));
  EXPECT_TRUE(fs::exists(out / "Box.csv"));
  EXPECT_TRUE(fs::exists(out / "Box.sofa"));
  // 37 angles per plane, a table and a SOFA file.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 2 * 37 + 2);
}

TEST(ExportCommand, FormatNameAndFolderOptionsChooseWhatIsWrittenWhere) {
  test::TempDir dir;
  const std::string bal = dir.File("Box.bal");
  ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep10));
  const std::string out = dir.File("made/here");
  ASSERT_EQ(cli::RunExportCommand({"--format", "sofa", "--name", "Woofer", "--out", out, bal,
                                   "--distance", "2.5", "--author", "me"}),
            0);
  EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 1);
  EXPECT_TRUE(fs::exists(fs::path(out) / "Woofer.sofa"));
}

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
  const Case cases[] = {
      {{}, cli::kExitUsage},
      {{bal, "--colour", "red"}, cli::kExitUsage},
      {{bal, "--out"}, cli::kExitUsage},
      {{bal, bal}, cli::kExitUsage},
      {{dir.File("missing.bal")}, cli::kExitBadInput},
      {{dir.File("short.bal")}, cli::kExitBadInput},
      {{bal, "--format", "wav"}, cli::kExitBadInput},
      {{bal, "--format", ","}, cli::kExitBadInput},
      {{bal, "--name", "a/b"}, cli::kExitBadInput},
      {{bal, "--distance", "-1"}, cli::kExitBadInput},
      {{bal, "--distance", "nan"}, cli::kExitBadInput},
      {{bal, "--out", bal}, cli::kExitBadInput},  // a file, not a folder
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(cli::RunExportCommand(c.args), c.code) << ::testing::PrintToString(c.args);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  }
  EXPECT_FALSE(fs::exists(dir.path() / "Box-export"));
  EXPECT_FALSE(fs::exists(dir.path() / "short-export"));
}

}  // namespace
}  // namespace balloon
