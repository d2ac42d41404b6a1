/*
 * Tests the exporters for a measured balloon: per-angle FRD files, one CSV table, SOFA, all
 * formats written together, and the three-decimal number text they share. Most tests build a
 * TaggedBalloon, whose every stored value encodes its own grid position and frequency index. They
 * export it into a fresh temporary folder, parse the files back and check each row against the tag
 * it should carry. Other tests check that bad names and folders are refused, that a failed format
 * stops the later ones without leaving temporary files behind, and that output stops below half
 * the capture rate.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <charconv>
#include <random>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/CsvExport.h"
#include "analysis/DirectivitySummary.h"
#include "analysis/ExportSet.h"
#include "analysis/FrdExport.h"
#include "analysis/NumberText.h"
#include "analysis/SofaExport.h"
#include "support/ClosedFormBalloons.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

// Every point's level and phase tell where it sits: level 60 + v + h/100 + k/1000 dB SPL,
// phase ((7v + 3h + k) mod 340) − 170 true degrees, stored as complex values.
double TaggedLevel(int v, int h, int k) { return 60 + v + h / 100.0 + k / 1000.0; }
// The sum is never negative, so the remainder lies in 0..339 and the phase in −170..169, clear of
// the ±180° wrap. A printed phase can therefore be compared directly. Example: v 2, h 3, k 5 gives
// 14 + 9 + 5 = 28, so the phase is −142°.
double TaggedPhase(int v, int h, int k) { return (7 * v + 3 * h + k) % 340 - 170; }

// The level tag of v 18, h 9, k 100 is 60 + 18 + 0.09 + 0.1 = 78.19 dB, so a row read back names
// the point and frequency it came from.
struct TaggedBalloon {
  // Measured at `rate` (0: no limit) on the 10 Hz .. 50 kHz axis.
  explicit TaggedBalloon(GridStep step, double rate = 0) {
    const int s = step == kStep10 ? 10 : 5;
    test::FillBalloon(matrix, step, [&](int tilt, int horizontal, int k) {
      // v counts grid rows down from the top pole and h counts columns. On the 10° grid, tilt 90
      // gives v 0, tilt 0 gives v 9 and tilt −90 gives v 18.
      const int v = (90 - tilt) / s, h = horizontal / s;
      // The magnitude 10^((L − 90)/20) reads back as L, because a magnitude of 1 reads as 90 dB
      // (see MeasuredBalloonTest). The phase is turned into radians for std::polar.
      return std::polar(std::pow(10.0, (TaggedLevel(v, h, k) - 90) / 20),
                        TaggedPhase(v, h, k) * std::numbers::pi / 180);
    });
    // 3 and 6 select the 10 Hz .. 50 kHz axis. A rate of 48 000 limits the band to below 24 kHz.
    opened = OpenMeasuredBalloon(matrix, step, 3, 6, rate);
  }
  // Tests change matrix after the balloon is opened and expect balloon() to see those changes.
  const MeasuredBalloon& balloon() const { return *opened.balloon; }
  BalloonMatrix matrix;
  BalloonOpening opened;
};

struct Row {
  double f, level, phase;
};

// Blank lines and lines starting with '*' are skipped as header text. A row that does not parse as
// three numbers fails the running test, but it is still returned.
std::vector<Row> ReadFrd(const std::string& path) {
  std::ifstream in(path);
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '*') continue;
    std::istringstream fields(line);
    Row r{};
    fields >> r.f >> r.level >> r.phase;
    EXPECT_FALSE(fields.fail()) << line;
    rows.push_back(r);
  }
  return rows;
}

TEST(FrdExport, FileNamesCarryPlaneAndSignedAngleWithoutPlus) {
  EXPECT_EQ(FrdFileName("Box", Plane::kHorizontal, -30), "Box hor -30.frd");
  EXPECT_EQ(FrdFileName("Box", Plane::kVertical, 30), "Box ver 30.frd");
  EXPECT_EQ(FrdFileName("Box", Plane::kHorizontal, 0), "Box hor 0.frd");
}

// 10° steps give 0..180 and −10..−170 per plane, 19 + 17 = 36 files, and 72 for both planes. −180
// is the same direction as 180 and gets no file of its own.
TEST(FrdExport, ATenDegreeSetHoldsEachDirectionOfEachPlaneOnceAndNothingAboveNyquist) {
  TaggedBalloon tagged(kStep10, 48'000);
  test::TempDir dir;
  const ExportResult result = ExportFrdFiles(tagged.balloon(), dir.path().string(), "Box");
  ASSERT_TRUE(result.ok) << result.error;
  // Written out independently: 0 .. 180, then -10 .. -170, in each plane.
  std::vector<std::string> expected;
  for (const char* plane : {"hor", "ver"}) {
    for (int a = 0; a <= 180; a += 10) expected.push_back(dir.File(std::string("Box ") + plane + " " + std::to_string(a) + ".frd"));
    for (int a = -10; a >= -170; a -= 10) expected.push_back(dir.File(std::string("Box ") + plane + " " + std::to_string(a) + ".frd"));
  }
  EXPECT_EQ(result.written, expected);
  // Counting the folder's entries also shows that no extra or temporary file remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 72);
  for (const std::string& path : result.written) {
    const auto rows = ReadFrd(path);
    ASSERT_FALSE(rows.empty());
    // The last row lying just under 24 kHz shows that the band stops below half the 48 kHz rate.
    EXPECT_LT(rows.back().f, 24'000.0) << path;
    EXPECT_GT(rows.back().f, 23'500.0) << path;
  }
}

TEST(FrdExport, NeverMeasuredValuesAndDirectionsAreLeftOut) {
  TaggedBalloon tagged(kStep10);
  // On the 10° grid, row 9 is tilt 0, so column 3 is horizontal 30°. Zeroing its every value
  // leaves a direction that was never measured, and its file must be missing.
  for (int k = 0; k < 750; ++k) tagged.matrix.SetValue(9, 3, k, {0, 0});  // hor 30 never measured
  tagged.matrix.SetValue(9, 0, 100, {0, 0});                              // one gap in hor 0
  test::TempDir dir;
  const ExportResult result = ExportFrdFiles(tagged.balloon(), dir.path().string(), "Box");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.written.size(), 71u);
  EXPECT_FALSE(std::filesystem::exists(dir.File("Box hor 30.frd")));
  const auto rows = ReadFrd(dir.File("Box hor 0.frd"));
  // The single zero at k 100 drops only that row, so row 100 holds frequency index 101.
  ASSERT_EQ(rows.size(), 749u);
  EXPECT_NEAR(rows[100].f, tagged.balloon().Frequencies()[101], 0.001);
}

TEST(FrdExport, EachAngleFileHoldsItsGridPointToThePrintedPrecision) {
  struct Case {
    GridStep step;
    Plane plane;
    int angle, v, h;
  };
  // Each case names a file and the grid point it must hold. On the 5° grid, hor −30 is v 18 (tilt
  // 0) with h 66 (330°). Ver −150 is v 24 (tilt −30) with h 36 (180°), the back half of the
  // vertical circle. Ver 90 is v 0, the top pole.
  const Case cases[] = {
      {kStep5, Plane::kHorizontal, 0, 18, 0},    {kStep5, Plane::kHorizontal, -30, 18, 66},
      {kStep5, Plane::kHorizontal, 45, 18, 9},   {kStep5, Plane::kHorizontal, 180, 18, 36},
      {kStep5, Plane::kVertical, 30, 12, 0},     {kStep5, Plane::kVertical, -150, 24, 36},
      {kStep5, Plane::kVertical, 90, 0, 0},      {kStep10, Plane::kVertical, 150, 6, 18},
      {kStep10, Plane::kHorizontal, -10, 9, 35},
  };
  for (GridStep step : {kStep5, kStep10}) {
    TaggedBalloon tagged(step);
    test::TempDir dir;
    const ExportResult result = ExportFrdFiles(tagged.balloon(), dir.path().string(), "Box");
    ASSERT_TRUE(result.ok) << result.error;
    // 5° steps give 72 angles per plane and 144 files; 10° steps give 36 and 72.
    const int angles = 360 / (step == kStep5 ? 5 : 10);  // -180 is +180
    EXPECT_EQ(result.written.size(), std::size_t(2 * angles));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2 * angles);
    for (const Case& c : cases) {
      if (c.step != step) continue;
      const auto rows = ReadFrd(dir.File(FrdFileName("Box", c.plane, c.angle)));
      ASSERT_EQ(rows.size(), 750u) << c.angle;
      for (int k = 0; k < 750; ++k) {
        const Row& r = rows[std::size_t(k)];
        EXPECT_NEAR(r.f, tagged.balloon().Frequencies()[std::size_t(k)], 0.0005 + 1e-6);
        // Printed to three decimals; the stored float adds a few millionths of a dB.
        EXPECT_NEAR(r.level, TaggedLevel(c.v, c.h, k), 0.0005 + 1e-5) << c.angle << " k " << k;
        // Also checking against SplDb to within rounding shows that the file prints the balloon's
        // own level, not a recomputed one.
        EXPECT_NEAR(r.level, tagged.balloon().SplDb(c.v, c.h, k), 0.0005 + 1e-9);
        EXPECT_NEAR(r.phase, TaggedPhase(c.v, c.h, k), 0.0005 + 1e-4) << c.angle << " k " << k;
      }
    }
  }
}

TEST(FrdExport, RefusesNamesThatAreNotPlainFileNamesAndWritesNothing) {
  TaggedBalloon tagged(kStep10);
  test::TempDir dir;
  // Each name is refused before anything is written, so the folder stays empty across all four
  // attempts.
  for (const char* name : {"", ".", "..", "sub/Box"}) {
    const ExportResult result = ExportFrdFiles(tagged.balloon(), dir.path().string(), name);
    EXPECT_FALSE(result.ok) << name;
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(result.written.empty());
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(FrdExport, AFolderThatCannotTakeTheFilesIsReported) {
  TaggedBalloon tagged(kStep10);
  test::TempDir dir;
  // The target folder does not exist, and the error text must name it.
  const ExportResult result = ExportFrdFiles(tagged.balloon(), dir.File("missing"), "Box");
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("missing"), std::string::npos) << result.error;
  EXPECT_TRUE(result.written.empty());
}

// The exports' three-decimal numbers take a quick path away from halfway points; the text
// must be the exact conversion's in every case, ties and their neighbours above all.
TEST(NumberText, ThreeDecimalsAreTheExactConversionsText) {
  // std::to_chars in fixed format with precision 3 serves as the reference text.
  const auto exact = [](double x) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 3);
    return std::string(buffer, r.ptr);
  };
  // Hand-picked values include signed zeros, apparent halfway cases such as 0.0005 and 179.9995,
  // large magnitudes, and a value with an exactly representable binary fraction.
  std::vector<double> values = {0.0, -0.0, 0.0004, -0.0004, 0.0005, -0.0005, 0.0015, 2.5e-4,
                                179.9995, -179.9995, 999999.9995, 1e6, -1e6, 123456789.0625};
  // Every seventh thousandth across ±200 adds a near-tie at k + 0.5 thousandths, the doubles just
  // below and above it, and the whole thousandth k/1000.
  for (long k = -200000; k <= 200000; k += 7) {
    const double tie = (double(k) + 0.5) / 1000;
    values.insert(values.end(), {tie, std::nextafter(tie, -1e9), std::nextafter(tie, 1e9), k / 1000.0});
  }
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  // The exponent 3.5·(u + 1) − 1 spans −1..6, so the random values reach about ±1e6 with either
  // sign.
  for (int i = 0; i < 200000; ++i) values.push_back(unit(random) * std::pow(10.0, 3.5 * (unit(random) + 1) - 1));
  for (double x : values) {
    std::string text;
    AppendFixed(text, x, 3);
    // std::hexfloat prints a failing value's exact bits.
    ASSERT_EQ(text, exact(x)) << std::hexfloat << x;
  }
  // A value whose text is longer than any short buffer is written whole, not left out.
  std::string huge;
  AppendFixed(huge, -1e100, 3);
  // −1e100 has 101 integer digits, so the text is the sign, 101 digits and ".000": 1 + 101 + 4
  // characters.
  EXPECT_EQ(huge.size(), 1 + 101 + 4u);
  EXPECT_TRUE(huge.starts_with("-1000000000") && huge.ends_with(".000")) << huge;
}

TEST(CsvExport, OneRowPerGridPointOfTheStepAndFrequency) {
  TaggedBalloon tagged(kStep10);
  test::TempDir dir;
  const ExportResult result = ExportCsv(tagged.balloon(), dir.File("box.csv"));
  ASSERT_TRUE(result.ok) << result.error;
  std::ifstream in(dir.File("box.csv"));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line + "\n", kCsvHeader);
  std::size_t rows = 0;
  while (std::getline(in, line)) {
    ++rows;
    // A sample of rows is checked: rows 1, 998, 1995 and so on.
    if (rows % 997 != 1) continue;  // a spread of rows, each checked against its tag
    double tilt, horizontal, f, level, phase;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf", &tilt, &horizontal, &f, &level, &phase), 5)
        << line;
    // The printed angles are turned back into v and h the same way TaggedBalloon built them, and k
    // is recovered from the printed frequency.
    const int v = (90 - int(tilt)) / 10, h = int(horizontal) / 10;
    const int k = tagged.balloon().NearestIndex(f);
    EXPECT_NEAR(level, TaggedLevel(v, h, k), 0.0005 + 1e-5) << line;
    EXPECT_NEAR(phase, TaggedPhase(v, h, k), 0.0005 + 1e-4) << line;
  }
  // 19 rows × 37 columns (360° included) × 750 frequencies.
  EXPECT_EQ(rows, 19u * 37u * 750u);
}

// The rows are made on two threads and written as they come: the file must hold the table
// in its own order wherever directions are empty (at even and odd places, a whole row,
// the last one), and a file that cannot be written is reported without one left behind.
TEST(CsvExport, TheFileHoldsTheTableInOrderAndAFailedWriteIsReported) {
  TaggedBalloon tagged(kStep10);
  const auto clear = [&](int v, int h) {
    for (int k = 0; k < kUsedValuesPerPoint; ++k) tagged.matrix.SetValue(v, h, k, {0.0f, 0.0f});
  };
  // The cleared points cover row 0 at even and odd columns, three neighbours in row 3, and the
  // last point (18, 36). Row 5 is then cleared whole; it overlaps none of these.
  for (const auto& [v, h] : {std::pair{0, 0}, {0, 1}, {3, 7}, {3, 8}, {3, 9}, {18, 36}}) clear(v, h);
  for (int h = 0; h <= 36; ++h) clear(5, h);
  test::TempDir dir;
  const ExportResult result = ExportCsv(tagged.balloon(), dir.File("box.csv"));
  ASSERT_TRUE(result.ok) << result.error;
  const std::vector<std::uint8_t> bytes = test::FileBytes(dir.File("box.csv"));
  const std::string text = CsvText(tagged.balloon());
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
  // 19 × 37 = 703 points, less the 6 single points and the 37 of row 5, leaves 660 points × 750
  // rows, plus the header line.
  EXPECT_EQ(std::size_t(std::count(text.begin(), text.end(), '\n')), 1 + (19u * 37u - 6u - 37u) * 750u);

  const ExportResult failed = ExportCsv(tagged.balloon(), dir.File("missing/box.csv"));
  EXPECT_FALSE(failed.ok);
  EXPECT_NE(failed.error.find("missing"), std::string::npos) << failed.error;
  EXPECT_TRUE(failed.written.empty());
  // A missing parent folder is reported and is not created.
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));

  // A write that fails part-way (the file may not grow past 100 kB), with the second
  // thread's rows waiting to be written: reported, and the export does not hang.
  rlimit had{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &had), 0);
  // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of ending
  // the process. The limit and the old handler are restored straight after the export, before any
  // check can return early.
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = had;
  small.rlim_cur = 100'000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const ExportResult cut = ExportCsv(tagged.balloon(), dir.File("cut.csv"));
  ::setrlimit(RLIMIT_FSIZE, &had);
  std::signal(SIGXFSZ, oldSignal);
  EXPECT_FALSE(cut.ok);
  EXPECT_NE(cut.error.find("cut.csv"), std::string::npos) << cut.error;
  // The partly written file must not remain.
  EXPECT_FALSE(std::filesystem::exists(dir.File("cut.csv")));
}

// The bytes are copied into a string, so files compare byte for byte.
std::string FileText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = test::FileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// All formats written together, their work overlapping: the same files as each format's
// own export, reported in order.
TEST(ExportFormats, WritesTheSameFilesAsEachFormatAlone) {
  TaggedBalloon tagged(kStep10);
  const MeasuredBalloon& balloon = tagged.balloon();
  ExportChoice choice;
  // A fixed creation stamp in the SOFA details lets the two SOFA files be compared byte for byte.
  choice.sofaDetails.dateCreated = "2024-05-06 07:08:09";
  test::TempDir together, alone;
  // The results come in the order FRD, CSV, SOFA.
  const std::vector<ExportResult> results = ExportFormats(balloon, together.path().string(), "box", choice);
  ASSERT_EQ(results.size(), 3u);
  for (const ExportResult& r : results) ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(results[1].written, std::vector<std::string>{together.File("box.csv")});
  EXPECT_EQ(results[2].written, std::vector<std::string>{together.File("box.sofa")});

  const ExportResult frd = ExportFrdFiles(balloon, alone.path().string(), "box");
  ASSERT_TRUE(ExportCsv(balloon, alone.File("box.csv")).ok);
  ASSERT_TRUE(ExportSofa(balloon, alone.File("box.sofa"), choice.sofaDetails).ok);
  ASSERT_EQ(results[0].written.size(), frd.written.size());
  // Each FRD file is matched to its namesake in the other folder.
  for (const std::string& path : frd.written) {
    const std::string file = std::filesystem::path(path).filename().string();
    EXPECT_EQ(FileText(together.File(file)), FileText(path)) << file;
  }
  for (const char* file : {"box.csv", "box.sofa"})
    EXPECT_EQ(FileText(together.File(file)), FileText(alone.File(file))) << file;
}

// A format that fails ends the export: the ones before it are in place, none after it.
TEST(ExportFormats, AFailedFormatLeavesTheLaterOnesUnwritten) {
  struct Case {
    const char* blocked;  // a folder where this format's file would go
    std::size_t results;  // formats attempted
    std::vector<const char*> present, absent;
  };
  // Creating a folder under a file's name makes that format fail. Blocking the first FRD file
  // yields one result; blocking the CSV yields two, with the FRD set complete; blocking the SOFA
  // yields all three.
  const Case cases[] = {
      {"box hor 0.frd", 1, {}, {"box hor 10.frd", "box.csv", "box.sofa"}},
      {"box.csv", 2, {"box hor 0.frd", "box ver -80.frd"}, {"box.sofa"}},
      {"box.sofa", 3, {"box hor 0.frd", "box.csv"}, {}},
  };
  TaggedBalloon tagged(kStep10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked);
    test::TempDir dir;
    std::filesystem::create_directory(dir.File(c.blocked));
    const std::vector<ExportResult> results =
        ExportFormats(tagged.balloon(), dir.path().string(), "box", ExportChoice{});
    ASSERT_EQ(results.size(), c.results);
    EXPECT_FALSE(results.back().ok);
    EXPECT_NE(results.back().error.find(c.blocked), std::string::npos) << results.back().error;
    for (std::size_t i = 0; i + 1 < results.size(); ++i) EXPECT_TRUE(results[i].ok);
    for (const char* file : c.present) EXPECT_TRUE(std::filesystem::is_regular_file(dir.File(file))) << file;
    for (const char* file : c.absent) EXPECT_FALSE(std::filesystem::exists(dir.File(file))) << file;
    // No ".tmp" name may remain after a failed export.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "left behind: " << e.path();
  }
}

TEST(CsvExport, HoldsOnlyTheMeasuredBand) {
  TaggedBalloon tagged(kStep10, 48'000);
  const std::string text = CsvText(tagged.balloon());
  // The header line is not counted.
  const std::size_t rows = std::size_t(std::count(text.begin(), text.end(), '\n')) - 1;
  // Every grid point has one row per frequency index below BandEnd.
  EXPECT_EQ(rows, 19u * 37u * std::size_t(tagged.balloon().BandEnd()));
  double highest = 0;
  for (std::size_t at = text.find('\n') + 1; at < text.size(); at = text.find('\n', at) + 1) {
    double tilt, horizontal, f;
    // One line at a time: sscanf measures the whole rest of the text on every call.
    const std::string line = text.substr(at, text.find('\n', at) - at);
    std::sscanf(line.c_str(), "%lf,%lf,%lf", &tilt, &horizontal, &f);
    highest = std::max(highest, f);
  }
  EXPECT_LT(highest, 24'000.0);
}

TEST(DirectivityTable, ListsTheMeasuredBandWithNanWhereThereIsNoBeamwidth) {
  BalloonMatrix matrix;
  // Equal values everywhere make the balloon omnidirectional: the index is 0 dB, and neither plane
  // has a beamwidth, which prints as "nan".
  test::FillBalloon(matrix, kStep10, [](int, int, int) { return 1.0; });
  const auto opened = OpenMeasuredBalloon(matrix, kStep10, 3, 6, 48'000);
  const std::string text = DirectivityTable(SummariseDirectivity(*opened.balloon));
  std::istringstream lines(text);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    // Lines starting with '#' are header text and are skipped.
    if (line[0] == '#') continue;
    ++rows;
    std::istringstream fields(line);
    double f, di;
    std::string hor, ver;
    fields >> f >> di >> hor >> ver;
    EXPECT_EQ(di, 0.0);
    EXPECT_EQ(hor, "nan");
    EXPECT_EQ(ver, "nan");
    EXPECT_LT(f, 24'000.0);
  }
  EXPECT_EQ(rows, opened.balloon->BandEnd());
}

}  // namespace
}  // namespace balloon
