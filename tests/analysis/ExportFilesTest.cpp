#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/CsvExport.h"
#include "analysis/DirectivitySummary.h"
#include "analysis/FrdExport.h"
#include "support/ClosedFormBalloons.h"
#include "support/StationFixture.h"

namespace balloon {
namespace {

// Every point's level and phase tell where it sits: level 60 + v + h/100 + k/1000 dB SPL,
// phase ((7v + 3h + k) mod 340) − 170 degrees, stored as the measurement stores them.
double TaggedLevel(int v, int h, int k) { return 60 + v + h / 100.0 + k / 1000.0; }
double TaggedPhase(int v, int h, int k) { return (7 * v + 3 * h + k) % 340 - 170; }

struct TaggedBalloon {
  explicit TaggedBalloon(int step) {
    const int s = step == kStep10 ? 10 : 5;
    test::FillBalloon(matrix, step, [&](int tilt, int horizontal, int k) {
      const int v = (90 - tilt) / s, h = horizontal / s;
      return std::polar(std::pow(10.0, (TaggedLevel(v, h, k) - 90) / 20),
                        TaggedPhase(v, h, k) / 57.288);
    });
    opened = OpenMeasuredBalloon(matrix, step, 3, 6);
  }
  const MeasuredBalloon& balloon() const { return *opened.balloon; }
  BalloonMatrix matrix;
  BalloonOpening opened;
};

struct Row {
  double f, level, phase;
};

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

TEST(FrdExport, FileNamesCarryPlaneAndSignedAngle) {
  EXPECT_EQ(FrdFileName("Box", Plane::kHorizontal, -30), "Box hor -30.frd");
  EXPECT_EQ(FrdFileName("Box", Plane::kVertical, 30), "Box ver +30.frd");
  EXPECT_EQ(FrdFileName("Box", Plane::kHorizontal, 0), "Box hor 0.frd");
}

TEST(FrdExport, EachAngleFileHoldsItsGridPointToThePrintedPrecision) {
  struct Case {
    int step;
    Plane plane;
    int angle, v, h;
  };
  const Case cases[] = {
      {kStep5, Plane::kHorizontal, 0, 18, 0},    {kStep5, Plane::kHorizontal, -30, 18, 66},
      {kStep5, Plane::kHorizontal, 45, 18, 9},   {kStep5, Plane::kHorizontal, -180, 18, 36},
      {kStep5, Plane::kVertical, 30, 12, 0},     {kStep5, Plane::kVertical, -150, 24, 36},
      {kStep5, Plane::kVertical, 90, 0, 0},      {kStep10, Plane::kVertical, 150, 6, 18},
      {kStep10, Plane::kHorizontal, -10, 9, 35},
  };
  for (int step : {kStep5, kStep10}) {
    TaggedBalloon tagged(step);
    test::TempDir dir;
    const ExportResult result = ExportFrdFiles(tagged.balloon(), dir.path().string(), "Box");
    ASSERT_TRUE(result.ok) << result.error;
    const int angles = 360 / (step == kStep5 ? 5 : 10) + 1;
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
        EXPECT_NEAR(r.level, tagged.balloon().SplDb(c.v, c.h, k), 0.0005 + 1e-9);
        EXPECT_NEAR(r.phase, TaggedPhase(c.v, c.h, k), 0.0005 + 1e-4) << c.angle << " k " << k;
      }
    }
  }
}

TEST(FrdExport, RefusesNamesThatAreNotPlainFileNamesAndWritesNothing) {
  TaggedBalloon tagged(kStep10);
  test::TempDir dir;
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
  const ExportResult result = ExportFrdFiles(tagged.balloon(), dir.File("missing"), "Box");
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("missing"), std::string::npos) << result.error;
  EXPECT_TRUE(result.written.empty());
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
    if (rows % 997 != 1) continue;  // a spread of rows, each checked against its tag
    double tilt, horizontal, f, level, phase;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf", &tilt, &horizontal, &f, &level, &phase), 5)
        << line;
    const int v = (90 - int(tilt)) / 10, h = int(horizontal) / 10;
    const int k = tagged.balloon().NearestIndex(f);
    EXPECT_NEAR(level, TaggedLevel(v, h, k), 0.0005 + 1e-5) << line;
    EXPECT_NEAR(phase, TaggedPhase(v, h, k), 0.0005 + 1e-4) << line;
  }
  // 19 rows × 37 columns (360° included) × 750 frequencies.
  EXPECT_EQ(rows, 19u * 37u * 750u);
}

TEST(DirectivityTable, ListsEveryFrequencyWithNoneWhereThereIsNoBeamwidth) {
  BalloonMatrix matrix;
  test::FillBalloon(matrix, kStep10, [](int, int, int) { return 1.0; });
  const auto opened = OpenMeasuredBalloon(matrix, kStep10, 3, 6);
  const std::string text = DirectivityTable(SummariseDirectivity(*opened.balloon));
  std::istringstream lines(text);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    if (line[0] == '*') continue;
    ++rows;
    std::istringstream fields(line);
    double f, di;
    std::string hor, ver;
    fields >> f >> di >> hor >> ver;
    EXPECT_EQ(di, 0.0);
    EXPECT_EQ(hor, "none");
    EXPECT_EQ(ver, "none");
  }
  EXPECT_EQ(rows, 750);
}

}  // namespace
}  // namespace balloon
