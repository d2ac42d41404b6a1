// Nothing lost and nothing false on the command line: an interrupted run keeps its points
// in the file it names, a file beyond the size limit is a write error and not a silent
// death, every reader refuses numbers that are not numbers, and the round trips through
// the exports give back what went in.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/Commands.h"
#include "cli/ExportCommand.h"
#include "cli/ImportCommand.h"
#include "cli/InfoCommand.h"
#include "cli/PlotCommand.h"
#include "cli/RenderCommand.h"
#include "cli/SpinCommand.h"
#include "files/BalloonFile.h"
#include "support/TempDir.h"
#include "tests/cli/PistonBalloonFile.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::string kTool = std::string(BALLOON_BINARY_DIR) + "/cli/balloon-cli";

struct Finished {
  bool exited = false;   // ended by itself (not killed by a signal)
  int code = -1;         // its exit code
  std::string told;      // its stderr
};

// Runs balloon-cli with `args`, its stderr into a file, with a file-size limit when
// `fileLimit` is not zero; `whileRunning` is called with its process id until it returns
// or the program ends.
Finished RunTool(const std::vector<std::string>& args, const fs::path& folder, rlim_t fileLimit = 0,
                 const std::function<void(pid_t)>& whileRunning = {}) {
  const std::string errors = (folder / "stderr.txt").string();
  std::vector<char*> argv{const_cast<char*>(kTool.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) ::dup2(fd, STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    if (fileLimit != 0) {
      const rlimit limit{fileLimit, fileLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Finished result;
  if (pid < 0) return result;
  if (whileRunning) whileRunning(pid);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exited = WIFEXITED(status);
  result.code = result.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  result.told = text.str();
  return result;
}

int MeasuredPoints(const std::string& path) {
  auto matrix = std::make_unique<BalloonMatrix>();
  if (ReadBalloonFile(path, *matrix).status != BalloonReadStatus::kRead) return -1;
  int measured = 0;
  for (int v = 0; v < kGridRows; ++v)
    for (int h = 0; h < kGridColumns; ++h)
      if (matrix->Value(v, h, 300) != std::complex<float>(0, 0)) ++measured;
  return measured;
}

// Ctrl+C after the first rows: the points measured so far are in the file the message
// names, and info reads it.
TEST(NothingLost, InterruptedSimulateKeepsItsPointsInTheFileItNames) {
  test::TempDir dir;
  const std::string out = dir.File("t.bal"), partial = dir.File("t-partial.bal");
  const Finished run = RunTool({"simulate", "--step", "10", "--order", "13", "--out", out}, dir.path(), 0,
                               [&](pid_t pid) {
                                 // The first finished row is kept beside the target.
                                 const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
                                 while (!fs::exists(partial) && std::chrono::steady_clock::now() < deadline)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                 ::kill(pid, SIGINT);
                               });
  ASSERT_TRUE(run.exited) << run.told;
  EXPECT_EQ(run.code, 128 + SIGINT) << run.told;
  EXPECT_THAT(run.told, HasSubstr("interrupted after "));
  EXPECT_THAT(run.told, HasSubstr("kept in " + partial));
  EXPECT_FALSE(fs::exists(out));
  const int measured = MeasuredPoints(partial);
  EXPECT_GE(measured, 37);        // at least the first row
  EXPECT_LT(measured, 37 * 73);   // not the whole balloon

  testing::internal::CaptureStdout();
  EXPECT_EQ(cli::RunInfoCommand({partial}), cli::kExitOk);
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Measured points: "));
}

// With a file-size limit below what a file needs, the write fails with the system's reason
// and the program says so; simulate finds it out before measuring.
TEST(NothingLost, FileSizeLimitIsAWriteErrorThatIsTold) {
  test::TempDir dir;
  constexpr rlim_t kLimit = 1 << 20;
  const Finished simulate = RunTool({"simulate", "--out", dir.File("t.bal")}, dir.path(), kLimit);
  ASSERT_TRUE(simulate.exited) << simulate.code;
  EXPECT_EQ(simulate.code, cli::kExitBadInput);
  EXPECT_THAT(simulate.told, HasSubstr("file size limit (ulimit -f) is 1048576 bytes"));
  EXPECT_THAT(simulate.told, HasSubstr("nothing was measured"));

  const Finished record = RunTool({"record", "--order", "13", "--out", dir.File("r.res")}, dir.path(), kLimit);
  ASSERT_TRUE(record.exited) << record.code;  // not killed by SIGXFSZ
  EXPECT_EQ(record.code, cli::kExitBadInput);
  EXPECT_THAT(record.told, HasSubstr("File too large"));
  EXPECT_FALSE(fs::exists(dir.File("r.res")));
}

// A balloon file of the right length holding NaN or an infinity is refused by every
// command that reads one, naming the file and the reason.
TEST(NothingFalse, EveryBalloonReaderRefusesValuesThatAreNotNumbers) {
  test::TempDir dir;
  const float notNumbers[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
  for (const float bad : notNumbers) {
    const std::string bal = dir.File("bad.bal");
    ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep10));
    std::vector<std::uint8_t> bytes = test::FileBytes(bal);
    std::memcpy(bytes.data() + 4 * 123'457, &bad, 4);
    test::PutBytes(bal, bytes);
    using Run = int (*)(const cli::Args&);
    const std::pair<Run, cli::Args> commands[] = {
        {cli::RunInfoCommand, {bal}},
        {cli::RunRenderCommand, {bal, "--out", dir.File("view.png")}},
        {cli::RunPlotCommand, {bal, "--out", dir.File("plots")}},
        {cli::RunExportCommand, {bal, "--out", dir.File("export")}},
        {cli::RunSpinCommand, {bal, "--out", dir.File("spin")}},
    };
    for (const auto& [run, args] : commands) {
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      EXPECT_EQ(run(args), cli::kExitBadInput) << args[1];
      testing::internal::GetCapturedStdout();
      const std::string told = testing::internal::GetCapturedStderr();
      EXPECT_THAT(told, HasSubstr(bal)) << args[1];
      EXPECT_THAT(told, HasSubstr("1 values that are not numbers (NaN or infinity), the first at grid row 1"))
          << args[1];
    }
    for (const char* made : {"view.png", "plots", "export", "spin"}) EXPECT_FALSE(fs::exists(dir.File(made))) << made;
  }
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Imported curves: frequencies that are not numbers, not above 0 or not rising, and levels
// that are infinite or beyond what a balloon holds, are refused with the file and the
// place; nothing is written.
TEST(NothingFalse, ImportRefusesNumbersThatAreNotMeasurements) {
  test::TempDir dir;
  const std::string bal = dir.File("out.bal");
  struct Case {
    const char* lines;
    const char* told;
  };
  const Case cases[] = {
      {"100 80 0\nnan 80 0\n1000 80 0\n", "frequency point 2 is not a number"},
      {"100 80 0\ninf 80 0\n", "frequency point 2 is not a number"},
      {"0 80 0\n100 80 0\n", "is not a possible frequency"},
      {"-50 80 0\n100 80 0\n", "is not a possible frequency"},
      {"100 80 0\n1000 1e300 0\n", "is beyond +-500 dB"},
      {"100 80 0\n1000 inf 0\n", "is infinite"},
      {"100 80 0\n1000 80 nan\n", "the phase at frequency point 2 (1000 Hz) is not a number"},
  };
  for (const Case& c : cases) {
    const std::string frd = dir.File("A hor 0.frd");
    Write(frd, c.lines);
    testing::internal::CaptureStderr();
    EXPECT_EQ(cli::RunImportCommand({"--frd", frd, "--out", bal}), cli::kExitBadInput) << c.lines;
    const std::string told = testing::internal::GetCapturedStderr();
    if (std::string(told).find("line ") != std::string::npos) continue;  // the FRD reader refused it itself
    EXPECT_THAT(told, HasSubstr(frd)) << c.lines;
    EXPECT_THAT(told, HasSubstr(c.told)) << c.lines;
  }
  EXPECT_FALSE(fs::exists(bal));
}

// "--opt=value" is "--opt value"; useless values are usage errors everywhere.
TEST(NothingFalse, OptionsTakeTheirJoinedFormAndRefuseUselessValues) {
  test::TempDir dir;
  const std::string bal = dir.File("Box.bal");
  ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep10));
  const cli::Args usage[] = {
      {"simulate", "--out", dir.File("t.bal"), "--time-scale", "1e-300"},
      {"simulate", "--out=" + dir.File("t.bal"), "--step=7"},
      {"simulate", "--out", dir.File("t.bal"), "--fast=1"},
      {"record", "--out", dir.File("r.wav"), "--stimulus", "sweep", "--sweep-start", "1e-300"},
      {"analyze", dir.File("x.res"), "--out", dir.File("c.txt"), "--f3db", "0"},
      {"analyze", dir.File("x.res"), "--out", dir.File("c.txt"), "--q=0"},
      {"analyze", dir.File("x.res"), "--out", dir.File("c.txt"), "--slope", "99"},
      {"plot", bal, "--freqs", "1k,,2k"},
      {"export", bal, "--format", "frd,,csv"},
      {"export", bal, "--out", ""},
      {"export", bal, "--out="},
      {"spin", bal, "--er", "mean"},
      {"spin", bal, "--size=10x10"},
      {"import", "--frd", dir.File("x.frd"), "--out", bal, "--step", "7"},
  };
  for (const cli::Args& args : usage) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(cli::RunCli(args), cli::kExitUsage) << ::testing::PrintToString(args);
    testing::internal::GetCapturedStderr();
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(cli::RunCli({"export", bal, "--format=frd", "--out=" + dir.File("joined")}), cli::kExitOk);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(fs::exists(dir.File("joined/Box hor 0.frd")));
}

std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Export, import, export: the second export is the first, byte for byte (FRD and SOFA),
// also for quiet levels the shown level's floor would lift.
TEST(NothingFalse, FrdAndSofaRoundTripsAreExact) {
  test::TempDir dir;
  const std::string bal = dir.File("Box.bal");
  ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep10));
  // Quiet: 120 dB down, -30 dB SPL.
  {
    auto matrix = std::make_unique<BalloonMatrix>();
    const BalloonReadResult read = ReadBalloonFile(bal, *matrix);
    ASSERT_EQ(read.status, BalloonReadStatus::kRead);
    for (float& value : matrix->All().first(kMatrixValueFloats)) value *= 1e-6f;
    BalloonFileSettings settings = read.settings;
    ASSERT_TRUE(WriteBalloonFile(bal, *matrix, settings).ok);
  }
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(cli::RunExportCommand({bal, "--format", "frd,sofa", "--out", dir.File("one")}), 0);
  ASSERT_EQ(cli::RunImportCommand({"--frd", dir.File("one"), "--out", dir.File("frd.bal")}), 0);
  ASSERT_EQ(cli::RunImportCommand({"--sofa", dir.File("one/Box.sofa"), "--out", dir.File("sofa.bal")}), 0);
  ASSERT_EQ(cli::RunExportCommand({dir.File("frd.bal"), "--format", "frd", "--name", "Box", "--out", dir.File("two")}), 0);
  ASSERT_EQ(cli::RunExportCommand({dir.File("sofa.bal"), "--format", "frd", "--name", "Box", "--out", dir.File("three")}), 0);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.File("one"))) {
    if (entry.path().extension() != ".frd") continue;
    ++files;
    const std::string name = entry.path().filename().string();
    const std::string first = Text(entry.path().string());
    // The first comment line names the file it came from; the rest must agree.
    const auto body = [](const std::string& text) { return text.substr(text.find('\n') + 1); };
    EXPECT_EQ(body(Text(dir.File("two/" + name))), body(first)) << name;
    EXPECT_EQ(body(Text(dir.File("three/" + name))), body(first)) << name;
  }
  EXPECT_EQ(files, 36 + 36);
  // The balloons made from the exports claim the rate the original had.
  auto matrix = std::make_unique<BalloonMatrix>();
  EXPECT_EQ(ReadBalloonFile(dir.File("frd.bal"), *matrix).settings.rateIndex, 5);
  EXPECT_EQ(ReadBalloonFile(dir.File("sofa.bal"), *matrix).settings.rateIndex, 5);
}

// Two sources for one direction that disagree are told; mirroring leaves the vertical
// plane alone; the wide CSV layout has a row per frequency and a column per direction.
TEST(NothingFalse, OrbitConflictMirrorAndWideCsv) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "frd");
  Write(dir.File("frd/A hor 180.frd"), "100 80 0\n1000 80 0\n");
  Write(dir.File("frd/A ver 180.frd"), "100 86.8 0\n1000 86.8 0\n");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(cli::RunImportCommand({"--frd", dir.File("frd"), "--out", dir.File("a.bal")}), 0);
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("differ by up to 6.8 dB at tilt 0, horizontal 180"));

  const std::string bal = dir.File("Box.bal");
  ASSERT_TRUE(test::WritePistonBalloonFile(bal, kStep10));
  ASSERT_EQ(cli::RunExportCommand({bal, "--format", "frd,csv-wide", "--out", dir.File("plain")}), 0);
  ASSERT_EQ(cli::RunExportCommand({bal, "--format", "frd", "--mirror-horizontal", "--out", dir.File("mirrored")}), 0);
  testing::internal::GetCapturedStdout();
  for (const char* name : {"Box ver 0.frd", "Box ver 90.frd", "Box ver 150.frd", "Box ver -90.frd", "Box ver 180.frd"}) {
    const auto body = [](const std::string& text) { return text.substr(text.find('\n') + 1); };
    EXPECT_EQ(body(Text(dir.File(std::string("mirrored/") + name))), body(Text(dir.File(std::string("plain/") + name))))
        << name;
  }
  std::istringstream wide(Text(dir.File("plain/Box-hor.csv")));
  std::string header, row;
  std::getline(wide, header);
  EXPECT_EQ(header.rfind("frequency_hz,level_db_spl_-170,level_db_spl_-160,", 0), 0u);
  EXPECT_THAT(header, HasSubstr(",level_db_spl_180,phase_deg_-170,"));
  int rows = 0;
  while (std::getline(wide, row)) {
    ++rows;
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 2 * 36);
  }
  EXPECT_EQ(rows, 685);  // the 10 Hz .. 50 kHz axis below 24 kHz
  EXPECT_TRUE(fs::exists(dir.File("plain/Box-ver.csv")));
}

}  // namespace
}  // namespace balloon
