/*
 * Computes the spinorama curves from a measured balloon and writes them as tab-separated tables.
 * Each curve is a set of orbit directions with weights. Resolve turns each set into grid points
 * once. Then, for each frequency point of the measured band, MeanPower takes the weighted mean of
 * |p|² and Spl turns it into dB. The derived curves (the DIs and the in-room estimate) come from
 * the same powers in the same pass, so one missing direction makes every curve built from it NaN
 * at that frequency. SpinTable and ReflectionsTable print only the band's rows, and
 * ExportSpinTables writes both.
 */
#include "analysis/Spinorama.h"

#include "model/BalloonTiming.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "analysis/NumberText.h"
#include "base/AtomicFile.h"
#include "base/PathText.h"

namespace balloon {

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr int kPoints = FrequencyAxis::kPoints;

// The standard's table for 0°, 10°, … 90° from the front; 100° … 180° mirror it.
constexpr std::array<double, 10> kWeightTable = {
    0.000604486, 0.004730189, 0.008955027, 0.012387354, 0.014989611,
    0.016868154, 0.018165962, 0.019006744, 0.019477638, 0.019629156};

// An orbit direction with its share in an average: 1 in the equally weighted groups, the table's
// weight in sound power.
struct Weighted {
  OrbitAngle angle;
  double weight = 1;
};

constexpr OrbitAngle H(int a) { return {Plane::kHorizontal, a}; }
constexpr OrbitAngle V(int a) { return {Plane::kVertical, a}; }

std::vector<Weighted> Equal(std::initializer_list<OrbitAngle> angles) {
  std::vector<Weighted> set;
  for (OrbitAngle a : angles) set.push_back({a, 1});
  return set;
}

std::vector<Weighted> ListeningWindow() {
  return Equal({H(0), V(10), V(-10), H(10), H(-10), H(20), H(-20), H(30), H(-30)});
}

// Any number other than the first four, kRearWall included, falls to the default group of ±90° and
// 180° on the horizontal orbit.
std::vector<Weighted> Reflection(int curve) {
  switch (curve) {
    case kFloorBounce: return Equal({V(-20), V(-30), V(-40)});
    case kCeilingBounce: return Equal({V(40), V(50), V(60)});
    case kFrontWall: return Equal({H(0), H(10), H(-10), H(20), H(-20), H(30), H(-30)});
    case kSideWall:
      return Equal({H(40), H(-40), H(50), H(-50), H(60), H(-60), H(70), H(-70), H(80), H(-80)});
    default: return Equal({H(90), H(-90), H(180)});
  }
}

// The 70 distinct orbit directions: both orbits all round, on axis and straight behind once.
std::vector<Weighted> SoundPowerPoints() {
  std::vector<Weighted> set;
  // These are the 36 horizontal directions, −170 .. 180. Each weight comes from the angle's
  // distance from the front, so −170 and 170 share one weight.
  for (int a = -170; a <= 180; a += 10) set.push_back({H(a), SoundPowerWeight(std::abs(a))});
  // There are 34 vertical directions. 0 is skipped because H(0) already stands for on axis, and
  // ±180 is never reached because H(180) stands for straight behind, so 36 + 34 = 70.
  for (int a = -170; a <= 170; a += 10)
    if (a != 0) set.push_back({V(a), SoundPowerWeight(std::abs(a))});
  return set;
}

struct ResolvedPoint {
  GridIndex point;
  double weight = 1;
};

std::vector<ResolvedPoint> Resolve(const BalloonGrid& grid, const std::vector<Weighted>& set) {
  std::vector<ResolvedPoint> points;
  for (const Weighted& w : set) points.push_back({OrbitPoint(grid, w.angle), w.weight});
  return points;
}

// The weighted mean of |p|² over the points at value k; NaN when a point has no data.
double MeanPower(const BalloonMatrix& matrix, std::span<const ResolvedPoint> points, int k) {
  double sum = 0, weights = 0;
  for (const ResolvedPoint& p : points) {
    const auto z = matrix.Value(p.point.v, p.point.h, k);
    const double power = double(z.real()) * z.real() + double(z.imag()) * z.imag();
    // `!(power > 0)` is true both for zero and for NaN, so an unmeasured point and a NaN value
    // each end the average at once; isfinite catches the infinite case.
    if (!(power > 0) || !std::isfinite(power)) return kNan;
    sum += p.weight * power;
    weights += p.weight;
  }
  return sum / weights;
}

// dB SPL of a power relative to 90 dB; NaN stays NaN.
double Spl(double power) { return 10.0 * std::log10(power) + 90.0; }

void AppendRow(std::string& text, double hz, std::initializer_list<double> values) {
  AppendFixed(text, hz, 3);
  for (double v : values) {
    text += '\t';
    AppendFixed(text, v, 3);
  }
  text += '\n';
}

// A view of the string's own storage, valid only while `text` lives unchanged; ExportSpinTables
// keeps each text alive through its write.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

GridIndex OrbitPoint(const BalloonGrid& grid, OrbitAngle angle) {
  const int s = grid.stepDeg;
  const int a = angle.angleDeg;
  // The horizontal orbit lies on the equator row. The angle is first folded into 0 .. 359, so on a
  // 5° grid −30 becomes 330 and column 66.
  if (angle.plane == Plane::kHorizontal) return {grid.EquatorRow(), ((a % 360 + 360) % 360) / s};
  // The front half of the vertical orbit is column 0, with rows counted down from the top: +90 is
  // row 0, and +30 is row 60/s (12 on a 5° grid).
  if (a >= -90 && a <= 90) return {(90 - a) / s, 0};
  // Over the top (or under the bottom) to the back: +150° is 30° up at 180°.
  const int tilt = a > 0 ? 180 - a : -180 - a;
  // Column 180/s is the back. +150 gives tilt 30 and −150 gives tilt −30, which are rows 12 and 24
  // on a 5° grid.
  return {(90 - tilt) / s, 180 / s};
}

double SoundPowerWeight(int angleFromFrontDeg) {
  // Angles 100 .. 180 mirror back onto the table: 130 gives i = 13 and entry 5, the weight of 50°;
  // 180 gives entry 0, the same weight as on axis.
  const int i = angleFromFrontDeg / 10;
  return kWeightTable[std::size_t(i <= 9 ? i : 18 - i)];
}

int MeasuredBandPoints(const std::array<float, FrequencyAxis::kPoints>& frequencies,
                       double sampleRateHz) {
  // Counts the leading axis points below half the rate and stops at the first one at or above it;
  // the count is 0 when the first point is already too high.
  int n = 0;
  while (n < kPoints && double(frequencies[std::size_t(n)]) < sampleRateHz / 2) ++n;
  return n;
}

Spinorama ComputeSpinorama(const MeasuredBalloon& balloon, double sampleRateHz,
                           EarlyReflectionsAverage average) {
  Spinorama spin;
  spin.average = average;
  spin.timingMs = balloon.TimingMs();
  spin.frequencies = balloon.Frequencies();
  spin.bandPoints = MeasuredBandPoints(spin.frequencies, sampleRateHz);
  const BalloonGrid& grid = balloon.Grid();
  const BalloonMatrix& matrix = balloon.Matrix();

  const std::vector<ResolvedPoint> onAxis = Resolve(grid, Equal({H(0)}));
  const std::vector<ResolvedPoint> window = Resolve(grid, ListeningWindow());
  const std::vector<ResolvedPoint> orbits = Resolve(grid, SoundPowerPoints());
  // The five groups stay separate for their own curves and are also concatenated into `pooled`, 26
  // directions of weight 1, for the pooled Early Reflections.
  std::array<std::vector<ResolvedPoint>, kReflectionCurves> bounces;
  std::vector<ResolvedPoint> pooled;
  for (int c = 0; c < kReflectionCurves; ++c) {
    bounces[std::size_t(c)] = Resolve(grid, Reflection(c));
    pooled.insert(pooled.end(), bounces[std::size_t(c)].begin(), bounces[std::size_t(c)].end());
  }
  std::vector<ResolvedPoint> sphere;
  for (const GridDirection& d : UniqueDirections(grid)) sphere.push_back({{d.v, d.h}, d.solidAngle});

  // Every curve starts as NaN, so the points past bandPoints, which the loop below never reaches,
  // read as no data.
  for (auto* curve : {&spin.onAxis, &spin.listeningWindow, &spin.earlyReflections, &spin.soundPower,
                      &spin.soundPowerDi, &spin.earlyReflectionsDi, &spin.inRoom, &spin.sphereSoundPower})
    curve->fill(kNan);
  for (FrequencyCurve& c : spin.reflections) c.fill(kNan);

  for (int k = 0; k < spin.bandPoints; ++k) {
    const std::size_t i = std::size_t(k);
    const double lw = MeanPower(matrix, window, k);
    const double sp = MeanPower(matrix, orbits, k);
    double fiveCurves = 0;
    for (int c = 0; c < kReflectionCurves; ++c) {
      const double bounce = MeanPower(matrix, bounces[std::size_t(c)], k);
      spin.reflections[std::size_t(c)][i] = Spl(bounce);
      // A NaN bounce makes fiveCurves NaN too, so under kFiveCurves Early Reflections has no value
      // wherever any one group has none.
      fiveCurves += bounce / kReflectionCurves;
    }
    const double er = average == EarlyReflectionsAverage::kFiveCurves ? fiveCurves : MeanPower(matrix, pooled, k);
    spin.onAxis[i] = Spl(MeanPower(matrix, onAxis, k));
    spin.listeningWindow[i] = Spl(lw);
    spin.earlyReflections[i] = Spl(er);
    spin.soundPower[i] = Spl(sp);
    // A difference of levels is 10·log10 of the power ratio: a window power twice the sound power
    // gives about 3.01 dB.
    spin.soundPowerDi[i] = Spl(lw) - Spl(sp);
    spin.earlyReflectionsDi[i] = Spl(lw) - Spl(er);
    spin.inRoom[i] = Spl(0.12 * lw + 0.44 * er + 0.44 * sp);
    spin.sphereSoundPower[i] = Spl(MeanPower(matrix, sphere, k));
  }
  return spin;
}

const char* ReflectionCurveName(int curve) {
  static constexpr const char* kNames[kReflectionCurves] = {
      "Floor Bounce", "Ceiling Bounce", "Front Wall Bounce", "Side Wall Bounce", "Rear Wall Bounce"};
  return curve >= 0 && curve < kReflectionCurves ? kNames[curve] : "";
}

std::string SpinTable(const Spinorama& spin) {
  std::string text = spin.timingMs ? "# " + TimingRemovedLine(*spin.timingMs) + "\n" : std::string();
  text +=
      "# Frequency (Hz)\tOn Axis (dB)\tListening Window (dB)\tEarly Reflections (dB)\t"
      "Sound Power (dB)\tSound Power DI (dB)\tEarly Reflections DI (dB)\t"
      "Estimated In-Room Response (dB)\tSound Power, whole sphere (dB)\n";
  for (int k = 0; k < spin.bandPoints; ++k) {
    const std::size_t i = std::size_t(k);
    AppendRow(text, spin.frequencies[i],
              {spin.onAxis[i], spin.listeningWindow[i], spin.earlyReflections[i], spin.soundPower[i],
               spin.soundPowerDi[i], spin.earlyReflectionsDi[i], spin.inRoom[i], spin.sphereSoundPower[i]});
  }
  return text;
}

std::string ReflectionsTable(const Spinorama& spin) {
  std::string text = "# Frequency (Hz)";
  for (int c = 0; c < kReflectionCurves; ++c) text += std::string("\t") + ReflectionCurveName(c) + " (dB)";
  text += '\n';
  const auto& r = spin.reflections;
  for (int k = 0; k < spin.bandPoints; ++k) {
    const std::size_t i = std::size_t(k);
    AppendRow(text, spin.frequencies[i], {r[0][i], r[1][i], r[2][i], r[3][i], r[4][i]});
  }
  return text;
}

ExportResult ExportSpinTables(const Spinorama& spin, const std::string& folder,
                              const std::string& prefix) {
  ExportResult result;
  const std::string base = PathIn(folder, prefix);
  const std::pair<const char*, std::string> files[] = {{"spin.txt", SpinTable(spin)},
                                                       {"reflections.txt", ReflectionsTable(spin)}};
  // Files are written in order and the first failure stops the loop, so spin.txt may already be
  // written and listed in `written` while ok stays false.
  for (const auto& [name, text] : files) {
    const std::string path = base + name;
    const WriteResult written = WriteFileAtomically(path, Bytes(text));
    if (!written.ok) {
      result.error = "Unable to write " + path + ": " + written.error;
      return result;
    }
    result.written.push_back(path);
  }
  result.ok = true;
  return result;
}

}  // namespace balloon
