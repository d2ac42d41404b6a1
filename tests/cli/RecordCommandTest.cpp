// balloon-cli record: a simulated recording stored as a "*.res" file, read back by
// balloon-cli analyze, must carry the loudspeaker's response at the angles asked for.

#include "cli/RecordCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/AnalyzeCommand.h"
#include "mls/ImpulseImport.h"
#include "sim/LoudspeakerModel.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

// Frequency -> level of the curve balloon-cli analyze writes for a recording.
std::map<double, double> Analyzed(const test::TempDir& dir, const std::string& recording) {
  const std::string curve = dir.File("curve.txt");
  EXPECT_EQ(cli::RunAnalyzeCommand({recording, "--out", curve}), 0);
  std::ifstream file(curve);
  std::map<double, double> levels;
  double hz, db, degrees;
  while (file >> hz >> db >> degrees) levels[hz] = db;
  EXPECT_EQ(levels.size(), 750u);
  return levels;
}

double LevelNear(const std::map<double, double>& levels, double hz) {
  return levels.lower_bound(hz)->second;
}

// Turning the box 60 degrees and tilting it 30 changes the level by what the model says,
// where the model is smooth enough for the 1/24-octave smoothing not to matter.
TEST(RecordCommandTest, RecordingCarriesTheModelsResponseAtTheAnglesAskedFor) {
  test::TempDir dir;
  const std::string axis = dir.File("axis.res"), off = dir.File("off.res");
  ASSERT_EQ(cli::RunRecordCommand({"--out", axis}), 0);
  ASSERT_EQ(cli::RunRecordCommand({"--out", off, "--h", "60", "--v", "30"}), 0);
  ASSERT_EQ(cli::RunRecordCommand({"--out", dir.File("LOUD.RES"), "--order", "13"}), 0);
  EXPECT_EQ(std::filesystem::file_size(axis), kImpulseFileBytes);

  const auto onAxis = Analyzed(dir, axis), offAxis = Analyzed(dir, off);
  const LoudspeakerModel model;
  for (double hz : {300.0, 1'000.0, 5'000.0, 10'000.0}) {
    SCOPED_TRACE(hz);
    const auto at = onAxis.lower_bound(hz);
    const double expected = 20 * std::log10(std::abs(model.Response(at->first, 60, 30)) /
                                            std::abs(model.Response(at->first, 0, 0)));
    EXPECT_NEAR(LevelNear(offAxis, hz) - LevelNear(onAxis, hz), expected, 0.3);
  }
}

TEST(RecordCommandTest, RefusesBadArgumentsWithoutWriting) {
  test::TempDir dir;
  const std::string out = dir.File("x.res");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {{}, 2},                                           // no --out
      {{"--out", dir.File("x.bal")}, 2},                 // not a recording's name
      {{"--out", dir.File("takeres")}, 2},
      {{"--out", out, "--h", "400"}, 2},
      {{"--out", out, "--v", "-91"}, 2},
      {{"--out", out, "--order", "12"}, 2},
      {{"--out", out, "--rate", "44100"}, 2},
      {{"--out", out, "--noise", "loud"}, 2},
      {{"--out", out, "--colour", "red"}, 2},
      {{"--out"}, 2},                                    // lacks its value
      {{"--out", dir.File("no/such/folder/x.res")}, 1},  // cannot be written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(cli::RunRecordCommand(c.args), c.exitCode);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace balloon
