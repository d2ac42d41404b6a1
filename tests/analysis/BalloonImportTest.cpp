/*
 * Tests importing measured balloons from scanner orbit text, FRD files named by orbit and angle,
 * and SOFA files. The parser tests feed byte strings and expect either curves or an error that
 * names the line and column. The round-trip tests fill a matrix with a known pattern, export it as
 * FRD or SOFA, read it back, rebuild a matrix through FillImportedBalloon, and compare level and
 * phase point by point. The last test feeds junk and cut-short files and requires each reader to
 * either refuse or read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "analysis/BalloonImport.h"
#include "analysis/FrdExport.h"
#include "analysis/FrdImport.h"
#include "analysis/OrbitTextImport.h"
#include "analysis/SofaExport.h"
#include "analysis/SofaImport.h"
#include "support/ClosedFormBalloons.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

// Views the string's bytes in place, so the string must outlive the span.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

double LevelAt(const BalloonMatrix& m, int v, int h, int k) {
  const auto z = m.Value(v, h, k);
  // Level in dB of the stored value: 10·log10(|z|²) + 90. This undoes FillPattern's −90 offset, so
  // a magnitude of 1 reads 90 dB.
  return 10 * std::log10(double(z.real()) * z.real() + double(z.imag()) * z.imag()) + 90;
}

// A scanner's horizontal orbit as it comes: CRLF, Windows-1252 degree signs, each name over
// its two columns, "," between thousands.
const std::string kHorizontalOrbit =
    "\"SPL Horizontal\"\r\n"
    "On-Axis\t\t10\xB0\t\t-10\xB0\t\t180\xB0\t\r\n"
    "Frequency [Hz]\tSPL [dB]\tFrequency [Hz]\tSPL [dB]\tFrequency [Hz]\tSPL [dB]\tFrequency [Hz]\tSPL [dB]\r\n"
    "100\t80.5\t100\t80\t100\t79.5\t100\t60\r\n"
    "1,000\t85.25\t1,000\t84\t1,000\t83\t1,000\t65\r\n"
    "10,000\t90\t10,000\t88\t10,000\t86\t10,000\t70\r\n";

// The vertical orbit in UTF-8 with LF, one name per curve.
const std::string kVerticalOrbit =
    "\"SPL Vertical\"\n"
    "On Axis\t10\xC2\xB0\t-10\xC2\xB0\t90\xC2\xB0\t100\xC2\xB0\n"
    "Freq\tdB\tFreq\tdB\tFreq\tdB\tFreq\tdB\tFreq\tdB\n"
    "100\t80.5\t100\t81\t100\t79\t100\t70\t100\t69\n"
    "10,000\t90\t10,000\t89\t10,000\t87\t10,000\t71\t10,000\t68\n";

TEST(OrbitTextImport, ScannerFilesLandOnTheirGridPointsInterpolatedInLogFrequency) {
  const OrbitTextResult h = ParseOrbitText(Bytes(kHorizontalOrbit), Plane::kHorizontal, false, "hor.txt");
  const OrbitTextResult v = ParseOrbitText(Bytes(kVerticalOrbit), Plane::kVertical, false, "ver.txt");
  ASSERT_EQ(h.error, "");
  ASSERT_EQ(v.error, "");
  ASSERT_EQ(h.curves.size(), 4u);
  ASSERT_EQ(v.curves.size(), 5u);
  EXPECT_EQ(h.curves[1].hz, (std::vector<double>{100, 1000, 10000}));
  std::vector<ImportedCurve> curves = h.curves;
  curves.insert(curves.end(), v.curves.begin(), v.curves.end());
  auto matrix = std::make_unique<BalloonMatrix>();
  const ImportSummary summary = FillImportedBalloon(curves, std::nullopt, *matrix);
  ASSERT_TRUE(summary.ok) << summary.error;
  EXPECT_EQ(summary.settings.angleStep, static_cast<int>(kStep10));
  EXPECT_EQ(summary.settings.fromIndex, 6);  // 100 Hz
  EXPECT_EQ(summary.settings.toIndex, 4);    // 10 kHz
  EXPECT_EQ(summary.pointsFilled, 8);        // on axis twice, the top once
  FrequencyAxis axis;
  axis.Compute(6, 4);
  const int mid = 374;  // 1 kHz
  ASSERT_NEAR(axis[mid], 1000, 0.01);
  struct Point {
    int v, h;
    double at100, at1k, at10k;  // dB SPL
  };
  // The vertical file has no 1 kHz row: its curves are straight over both decades there;
  // both files' on-axis curves agree.
  const Point points[] = {
      {9, 0, 80.5, 85.25, 90},  {9, 36, 80.5, 85.25, 90},      {9, 1, 80, 84, 88},
      {9, 35, 79.5, 83, 86}, {9, 18, 60, 65, 70},        {8, 0, 81, 85, 89},
      {10, 0, 79, 83, 87},   {0, 0, 70, 70.5, 71},       {0, 23, 70, 70.5, 71},
      {1, 18, 69, 68.5, 68},
  };
  // Row 9, column 36 repeats column 0 at the seam, and row 0, column 23 repeats the pole, so both
  // carry a measured curve. Vertical 100° lands on row 1, column 18, the back of the grid.
  for (const Point& p : points) {
    EXPECT_NEAR(LevelAt(*matrix, p.v, p.h, 749), p.at10k, 1e-4) << p.v << "," << p.h;
    EXPECT_NEAR(LevelAt(*matrix, p.v, p.h, mid), p.at1k, 1e-3) << p.v << "," << p.h;
    // Linear in log frequency between the given points: a third of the way to 1 kHz.
    const double f = axis[mid / 3];
    // Row 9 has a 1 kHz point, so t runs over one decade from 100 Hz. The other rows come only
    // from the vertical file, whose next point is 10 kHz, so t is halved over two decades.
    const double t = p.v == 9 ? std::log10(f / 100) : std::log10(f / 100) / 2;
    const double upper = p.v == 9 ? p.at1k : p.at10k;
    EXPECT_NEAR(LevelAt(*matrix, p.v, p.h, mid / 3), p.at100 + t * (upper - p.at100), 1e-3) << p.v << "," << p.h;
    EXPECT_EQ(matrix->Value(p.v, p.h, 0).imag(), 0.0f);  // no phase given: zero
  }
  // Nobody measured 20° or anything off the orbits.
  for (auto [row, column] : {std::pair{9, 2}, std::pair{5, 9}, std::pair{18, 0}})
    EXPECT_EQ(matrix->Value(row, column, mid), std::complex<float>(0, 0));
}

TEST(OrbitTextImport, MalformedFilesAreRefusedWithTheirLine) {
  // A valid three-line header of title, names and column headers. The cases below append rows to
  // it.
  const std::string names = "\"SPL Horizontal\"\nOn-Axis\t\t10\xC2\xB0\t\nHz\tdB\tHz\tdB\n";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"SPL Horizontal\n", "line 1: expected a quoted title"},
      {"", "line 1: expected a quoted title such as \"SPL Horizontal\", found nothing"},
      {"\"SPL Horizontal\"\nOn-Axis\t\tside\t\n", "line 2: curve 2: expected a curve name such as \"On-Axis\" or \"-10\xC2\xB0\", found 'side'"},
      {"\"SPL Horizontal\"\nOn-Axis\t\t270\xB0\n", "line 2: curve 2: expected a curve name"},
      {"\"SPL Horizontal\"\nOn-Axis\n", "line 3: expected the column headers, found the end of the file"},
      {"\"SPL Horizontal\"\nOn-Axis\t\t10\xB0\n100\t80\t100\t80\n", "line 3: expected the column headers, found numbers"},
      {names, "line 4: expected rows of frequencies and levels"},
      {names + "100\t80\t100\t80\n1,00\t80\t200\t80\n", "line 5: column 1: expected a frequency in Hz, found '1,00'"},
      {names + "100\t80\t100\t80\t5\n", "line 4: expected at most 4 columns"},
      {names + "100\t80\t100\n", "line 4: column 4: expected a level in dB, found nothing"},
      {names + "100\t80\t100\tloud\n", "line 4: column 4: expected a level in dB, found 'loud'"},
      {names + "1000\t80\t100\t80\r\n\r\n900\t80\t200\t80\r\n", "line 6: column 1: expected a frequency above 1000 Hz, found '900'"},
      {names + "100\t80\t-5\t80\n", "line 4: column 3: expected a frequency in Hz, found '-5'"},
      {"\"SPL Vertical\"\n" + names.substr(names.find('\n') + 1) + "100\t80\t100\t80\n",
       "line 1: the title '\"SPL Vertical\"' names the vertical orbit, but the file was given as the horizontal one"},
  };
  for (const Case& c : cases) {
    const OrbitTextResult r = ParseOrbitText(Bytes(c.text), Plane::kHorizontal, false, "x.txt");
    // Only the leading part of the message is compared, as long as the expected text.
    EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << r.error;
    // A refused file gives no curves at all, not even those before the bad line.
    EXPECT_TRUE(r.curves.empty());
  }
  // The other orbit's title is taken when the operator says so.
  const std::string vertical = "\"SPL Vertical\"\n" + names.substr(names.find('\n') + 1) + "100\t80\t100\t80\n";
  // Without force, the other orbit's title is flagged and refused, as the last case shows. With
  // force, the curves are read as the horizontal orbit, so curve 1 is 10° horizontal at tilt 0.
  EXPECT_TRUE(ParseOrbitText(Bytes(vertical), Plane::kHorizontal, false, "x").titleNamesOtherPlane);
  const OrbitTextResult forced = ParseOrbitText(Bytes(vertical), Plane::kHorizontal, true, "x");
  ASSERT_EQ(forced.error, "");
  EXPECT_EQ(forced.curves[1].horizontalDeg, 10);
  EXPECT_EQ(forced.curves[1].tiltDeg, 0);
}

TEST(FrdImport, FileNamesOfEveryNamingGiveOrbitAndAngle) {
  struct Case {
    const char* file;
    bool ok;
    const char* name;
    Plane plane;
    int angle;
  };
  // Two namings are accepted: a name, "hor" or "ver" and an angle with an optional sign, or an
  // underscore and an H or V letter. Letter and extension case do not matter, leading directories
  // are dropped, and 200 or a letter O in the angle is refused.
  const Case cases[] = {
      {"Box hor +10.frd", true, "Box", Plane::kHorizontal, 10},
      {"Box hor 10.frd", true, "Box", Plane::kHorizontal, 10},
      {"out/My Box ver -170.frd", true, "My Box", Plane::kVertical, -170},
      {"Box ver 0.frd", true, "Box", Plane::kVertical, 0},
      {"Box_H10.frd", true, "Box", Plane::kHorizontal, 10},
      {"box_v-10.FRD", true, "box", Plane::kVertical, -10},
      {"Box.frd", false, "", Plane::kHorizontal, 0},
      {"Box hor.frd", false, "", Plane::kHorizontal, 0},
      {"Box hor 200.frd", false, "", Plane::kHorizontal, 0},
      {"Box_X10.frd", false, "", Plane::kHorizontal, 0},
      {"Box hor 10.txt", false, "", Plane::kHorizontal, 0},
      {"Box hor 1O.frd", false, "", Plane::kHorizontal, 0},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseFrdFileName(c.file);
    ASSERT_EQ(parsed.has_value(), c.ok) << c.file;
    if (!parsed) continue;
    EXPECT_EQ(parsed->name, c.name);
    EXPECT_EQ(parsed->plane, c.plane) << c.file;
    EXPECT_EQ(parsed->angleDeg, c.angle) << c.file;
  }
}

TEST(FrdImport, TextIsReadWithOrWithoutPhaseAndRefusedWithItsLine) {
  // The header line and lines starting with '*' are skipped, and both spaces and tabs separate
  // columns.
  const FrdReadResult good = ParseFrdText(Bytes("Freq SPL Phase\r\n* comment\r\n20 80.5 -10\r\n40\t81\t-20\r\n"), "a.frd");
  ASSERT_EQ(good.error, "");
  EXPECT_EQ(good.curve.hz, (std::vector<double>{20, 40}));
  EXPECT_EQ(good.curve.phaseDeg, (std::vector<double>{-10, -20}));
  // With only two columns, the phase vector stays empty.
  EXPECT_TRUE(ParseFrdText(Bytes("20 80\n40 81\n"), "b.frd").curve.phaseDeg.empty());
  struct Case {
    const char* text;
    const char* error;
  };
  // The first data line decides whether phase is present, so a later line with a different column
  // count is refused either way. Frequencies must rise, so 10 after 20 is refused.
  const Case cases[] = {
      {"", "line 1: expected lines of frequency, level and phase, found none"},
      {"20 80 0\n40 loud 0\n", "line 2: expected a level in dB, found 'loud'"},
      {"20 80 0\n40\n", "line 2: expected a level in dB after the frequency, found nothing"},
      {"20 80 0\n40 81\n", "line 2: expected a phase in degrees, found nothing"},
      {"20 80\n40 81 5\n", "line 2: expected two columns, found a third"},
      {"20 80 0\n10 81 0\n", "line 2: expected a frequency above 20 Hz, found '10'"},
      {"20 80 0\nend\n", "line 2: expected a frequency in Hz, found 'end'"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFrdText(Bytes(c.text), "c.frd").error, c.error);
}

// Levels 60 + v + h/100 + k/1000 dB SPL, phases in the station's degrees.
void FillPattern(BalloonMatrix& matrix, GridStep step) {
  const int s = step == kStep10 ? 10 : 5;
  test::FillBalloon(matrix, step, [s](int tilt, int horizontal, int k) {
    // For example, tilt 30 and horizontal 40 at step 10 give v = 6 and h = 4, so the level at k =
    // 0 is 66.04 dB. Horizontal 360 wraps to column 0.
    const int v = (90 - tilt) / s, h = (horizontal % 360) / s;
    // The phase steps through 300 values by (v + h + k) mod 300, shifted by 150, so neighbouring
    // points and frequencies get different phases.
    return std::polar(std::pow(10.0, (60 + v + h / 100.0 + k / 1000.0 - 90) / 20),
                      ((v + h + k) % 300 - 150) / 57.288);
  });
}

// Point (v, h) of `b` against point (v, ah) of `a`, at every frequency.
void ExpectSamePoint(const BalloonMatrix& a, int ah, const BalloonMatrix& b, int v, int h, double phaseTolerance) {
  // Every frequency index is checked, and ASSERT stops at the first mismatch of a point.
  for (int k = 0; k < FrequencyAxis::kPoints; ++k) {
    ASSERT_NEAR(LevelAt(b, v, h, k), LevelAt(a, v, ah, k), 0.01) << v << "," << h << " k " << k;
    const double phaseA = std::arg(std::complex<double>(a.Value(v, ah, k))) * 57.288;
    const double phaseB = std::arg(std::complex<double>(b.Value(v, h, k))) * 57.288;
    const double turn = 2 * std::numbers::pi * 57.288;
    // The difference is taken modulo one full turn in the same units, so a phase that wrapped
    // around still matches.
    ASSERT_NEAR(std::remainder(phaseB - phaseA, turn), 0, phaseTolerance) << v << "," << h << " k " << k;
  }
}

TEST(BalloonImport, FrdExportReadsBackWithinAHundredthOfADecibel) {
  for (GridStep step : {kStep10, kStep5}) {
    auto original = std::make_unique<BalloonMatrix>();
    FillPattern(*original, step);
    // Opens the pattern over axis indices 3 to 6, which the import must report back as fromIndex
    // and toIndex.
    const auto opened = OpenMeasuredBalloon(*original, step, 3, 6);
    test::TempDir dir;
    const ExportResult exported = ExportFrdFiles(*opened.balloon, dir.path().string(), "Box");
    ASSERT_TRUE(exported.ok) << exported.error;
    std::vector<ImportedCurve> curves;
    for (const std::string& path : exported.written) {
      std::ifstream in(path, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      FrdReadResult read = ParseFrdText(Bytes(text), path);
      ASSERT_EQ(read.error, "") << path;
      const auto name = ParseFrdFileName(path);
      ASSERT_TRUE(name) << path;
      // The file name gives the orbit and angle. OrbitDirection turns them into the tilt and
      // horizontal angle that FillImportedBalloon needs to place the curve.
      OrbitDirection(name->plane, name->angleDeg, read.curve.tiltDeg, read.curve.horizontalDeg);
      curves.push_back(std::move(read.curve));
    }
    auto imported = std::make_unique<BalloonMatrix>();
    const ImportSummary summary = FillImportedBalloon(curves, std::nullopt, *imported);
    ASSERT_TRUE(summary.ok) << summary.error;
    EXPECT_EQ(summary.settings.angleStep, static_cast<int>(step));
    EXPECT_EQ(summary.settings.fromIndex, 3);
    EXPECT_EQ(summary.settings.toIndex, 6);
    // Phases went through three decimals of frequency and phase.
    for (Plane plane : {Plane::kHorizontal, Plane::kVertical})
      for (const PlanePoint& p : PlaneCut(opened.balloon->Grid(), plane))
        ExpectSamePoint(*original, p.h, *imported, p.v, p.h, 0.5);
  }
}

TEST(BalloonImport, SofaExportReadsBackWithinAHundredthOfADecibel) {
  for (GridStep step : {kStep10, kStep5}) {
    auto original = std::make_unique<BalloonMatrix>();
    FillPattern(*original, step);
    const auto opened = OpenMeasuredBalloon(*original, step, 3, 6);
    const SofaBytes file = MakeSofaBytes(*opened.balloon, SofaDetails{});
    ASSERT_EQ(file.error, "");
    const SofaReadResult read = ParseSofa(file.bytes, "box.sofa");
    ASSERT_EQ(read.error, "");
    // Every direction in the written file sits on the grid.
    EXPECT_EQ(read.offGrid, 0);
    auto imported = std::make_unique<BalloonMatrix>();
    const ImportSummary summary = FillImportedBalloon(read.curves, std::nullopt, *imported);
    ASSERT_TRUE(summary.ok) << summary.error;
    EXPECT_EQ(summary.settings.angleStep, static_cast<int>(step));
    const int s = step == kStep10 ? 10 : 5;
    // The file holds each pole once (column 0), which fills its whole row; the seam
    // column is column 0 again.
    for (int v = 0; v <= 180 / s; ++v)
      for (int h = 0; h <= 360 / s; ++h) {
        const bool pole = v == 0 || v == 180 / s;
        // For example, at step 10, points (0, 7) and (5, 36) are both compared with column 0 of
        // their rows. The phase tolerance here is 0.01, against 0.5 for the FRD round trip.
        ExpectSamePoint(*original, pole || h == 360 / s ? 0 : h, *imported, v, h, 0.01);
      }
  }
}

TEST(BalloonImport, RefusesWhatIsNotASofaDirectivityFileAndSurvivesAnyBytes) {
  std::vector<std::uint8_t> junk(300);
  // A fixed arithmetic pattern, so the junk is the same on every run.
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = std::uint8_t(i * 37 + 11);
  EXPECT_NE(ParseSofa(junk, "x").error, "");
  // An empty span is refused as well.
  EXPECT_NE(ParseSofa({}, "x").error, "");
  // A real SOFA file cut short.
  auto matrix = std::make_unique<BalloonMatrix>();
  FillPattern(*matrix, kStep10);
  const SofaBytes file = MakeSofaBytes(*OpenMeasuredBalloon(*matrix, kStep10, 3, 6).balloon, SofaDetails{});
  // Cut short it is refused, or (its last byte being padding) read whole.
  for (std::size_t size : {std::size_t(16), file.bytes.size() / 2, file.bytes.size() - 1}) {
    const SofaReadResult r = ParseSofa(std::span(file.bytes).first(size), "x");
    // 614 is the step-10 direction count, (18 − 1)·36 + 2, so a whole read means every direction
    // came back.
    EXPECT_TRUE(!r.error.empty() || r.curves.size() == 614u) << size;
  }
  // Text readers: every prefix of a good file is read or refused, never more.
  for (std::size_t size = 0; size <= kHorizontalOrbit.size(); ++size) {
    const OrbitTextResult r = ParseOrbitText(Bytes(kHorizontalOrbit.substr(0, size)), Plane::kHorizontal, false, "x");
    // Each prefix, from empty to the whole file, must give exactly one of an error or curves.
    EXPECT_TRUE(r.error.empty() == !r.curves.empty()) << size;
  }
}

}  // namespace
}  // namespace balloon
