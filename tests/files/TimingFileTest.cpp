/*
 * Checks the timing sidecar that sits beside a balloon file. Its path takes a .timing extension, a
 * known delay saves and loads back exactly, and saving an unknown delay deletes the old file.
 * Reading arbitrary bytes either yields a delay or refuses with a non-empty error.
 */
#include "files/TimingFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "support/TempDir.h"

namespace balloon {
namespace {

TEST(TimingFile, SidecarRoundTripsAndAnUnknownReferenceRemovesAnOldOne) {
  test::TempDir dir;
  const std::string balloon = dir.File("box.BAL");
  EXPECT_EQ(TimingSidecarPath(balloon), dir.File("box.timing"));
  EXPECT_EQ(TimingSidecarPath("take"), "take.timing");
  ASSERT_TRUE(SaveTimingSidecar(balloon, BalloonTiming{7.125}).ok);
  BalloonTiming read;
  EXPECT_EQ(LoadTimingSidecar(balloon, read), "");
  ASSERT_TRUE(read.ms);
  EXPECT_DOUBLE_EQ(*read.ms, 7.125);

  // A default BalloonTiming carries no delay, and saving it must remove the sidecar written just
  // before, so the stale 7.125 cannot be loaded again.
  ASSERT_TRUE(SaveTimingSidecar(balloon, BalloonTiming{}).ok);
  EXPECT_FALSE(std::filesystem::exists(dir.File("box.timing")));
  EXPECT_EQ(LoadTimingSidecar(balloon, read), "");  // none there: not known
  EXPECT_FALSE(read.ms);
}

TEST(TimingFile, AnyBytesAreReadOrRefusedWithAReason) {
  test::TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
    bool read;
    double ms;  // NaN: not known
  };
  const double unknown = std::numeric_limits<double>::quiet_NaN();
  // Each case pairs raw bytes with the expected outcome. The header mark alone reads with the
  // delay unknown, other keys such as centre-mm are skipped, and CR LF endings are accepted.
  const Case cases[] = {
      {"CR LF and another key", "balloon-station timing 1\r\ncentre-mm 1 2 3\r\ndelay-ms -0.5\r\n", true, -0.5},
      {"mark only", "balloon-station timing 1\n", true, unknown},
      {"empty", "", false, unknown},
      {"another mark", "balloon-station timing 2\ndelay-ms 1\n", false, unknown},
      {"not a number", "balloon-station timing 1\ndelay-ms soon\n", false, unknown},
      {"beyond 6 s", "balloon-station timing 1\ndelay-ms 6001\n", false, unknown},
      {"NaN", "balloon-station timing 1\ndelay-ms nan\n", false, unknown},
      {"binary", std::string("\0\xff\x01\n", 4), false, unknown},
      {"too long", std::string("balloon-station timing 1\n") + std::string(5000, 'x'), false, unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("t.timing");
    std::ofstream(path, std::ios::binary) << c.bytes;
    const TimingReadResult result = ReadTimingFile(path);
    EXPECT_EQ(result.read, c.read);
    // A read must come with an empty error and a refusal with a message, so the emptiness of the
    // error always equals read.
    EXPECT_EQ(result.error.empty(), c.read) << result.error;
    if (std::isnan(c.ms)) {
      EXPECT_FALSE(result.timing.ms);
    } else {
      ASSERT_TRUE(result.timing.ms);
      EXPECT_EQ(*result.timing.ms, c.ms);
    }
  }
  // A directory named like a sidecar must be refused, not read.
  std::filesystem::create_directory(dir.File("folder.timing"));
  EXPECT_FALSE(ReadTimingFile(dir.File("folder.timing")).read);
}

}  // namespace
}  // namespace balloon
