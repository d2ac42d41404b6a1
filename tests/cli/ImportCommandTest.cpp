/*
 * Checks the import command: each bad argument set or unreadable source must end with its exit
 * code and a message naming the cause, and must leave the output file unwritten. Then one valid
 * import of FRD set A at a 5 degree step is run, and the written balloon file is read back to
 * check its settings and which grid points hold data.
 */
#include "cli/ImportCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/BalloonFile.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;

// Binary mode writes the text byte for byte, and any file already at the path is replaced.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(ImportCommand, FrdFoldersAreTakenBySetAndEveryRefusalSaysWhy) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "frd");
  // The folder holds three curves whose names the importer takes as set A ("A_V-10.frd" among
  // them, since the successful import counts 3), one curve of set B, and "notes.txt", whose name
  // gives no orbit or angle.
  for (const char* name : {"A hor 0.frd", "A hor +10.frd", "A_V-10.frd", "B hor 0.frd", "notes.txt"})
    Write(dir.File(std::string("frd/") + name), "* a curve\n20 80 0\n20000 86 -90\n");
  // One malformed file serves both the --horizontal case and the --sofa case, which must refuse it
  // as not a SOFA file.
  Write(dir.File("bad orbit.txt"), "\"SPL Horizontal\"\nOn-Axis\t\tside\n");
  Write(dir.File("A hor 10.frd"), "20 80 0\n10 80 0\n");
  const std::string bal = dir.File("out.bal");
  struct Case {
    cli::Args args;
    int code;
    const char* told;
  };
  // Each case pairs the arguments with the exit code expected and a piece of text that must appear
  // in stderr.
  const Case cases[] = {
      {{"--out", bal}, cli::kExitUsage, "no source given"},
      {{"--frd", dir.File("frd")}, cli::kExitUsage, "no balloon file to write"},
      {{"x.txt", "--out", bal}, cli::kExitUsage, "unexpected argument"},
      {{"--frd", dir.File("frd"), "--out", bal, "--step", "7"}, cli::kExitUsage, "expected 5 or 10"},
      {{"--frd", dir.File("frd"), "--out", bal}, cli::kExitBadInput, "several FRD sets (\"A\", \"B\"): choose one with --name"},
      {{"--frd", dir.File("frd"), "--name", "C", "--out", bal}, cli::kExitBadInput, "no FRD set named \"C\""},
      {{"--frd", dir.File("frd/notes.txt"), "--out", bal}, cli::kExitBadInput, "cannot tell the orbit and angle"},
      {{"--frd", dir.File("A hor 10.frd"), "--out", bal}, cli::kExitBadInput, "A hor 10.frd': line 2: expected a frequency above 20 Hz"},
      {{"--horizontal", dir.File("bad orbit.txt"), "--out", bal}, cli::kExitBadInput, "bad orbit.txt': line 2: curve 2"},
      {{"--sofa", dir.File("bad orbit.txt"), "--out", bal}, cli::kExitBadInput, "not a SOFA"},
      {{"--sofa", dir.File("missing.sofa"), "--out", bal}, cli::kExitBadInput, "cannot open"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(cli::RunImportCommand(c.args), c.code) << ::testing::PrintToString(c.args);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
  }
  // None of the refused runs may have created the output file, not even partly.
  EXPECT_FALSE(fs::exists(bal));

  testing::internal::CaptureStdout();
  // Naming set A leaves out set B, so three curves are imported onto the finer 5 degree grid.
  ASSERT_EQ(cli::RunImportCommand({"--frd", dir.File("frd"), "--name", "A", "--step", "5", "--out", bal}), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("imported 3 curves onto 3 directions of a 5 degree balloon"),
            std::string::npos);
  auto matrix = std::make_unique<BalloonMatrix>();
  const BalloonReadResult read = ReadBalloonFile(bal, *matrix);
  ASSERT_EQ(read.status, BalloonReadStatus::kRead);
  EXPECT_EQ(read.settings.angleStep, static_cast<int>(kStep5));
  EXPECT_EQ(read.settings.fromIndex, 4);  // 20 Hz
  EXPECT_EQ(read.settings.toIndex, 5);    // 20 kHz
  EXPECT_EQ(read.settings.rateIndex, 4);  // 44100: its half covers 20 kHz
  EXPECT_NE(matrix->Value(18 + 2, 0, 0), std::complex<float>(0, 0));  // vertical -10 on the 5° grid
  EXPECT_EQ(matrix->Value(18 + 4, 0, 0), std::complex<float>(0, 0));  // nobody measured -20
}

}  // namespace
}  // namespace balloon
