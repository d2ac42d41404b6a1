/*
 * Finds, at each axis point, the angle between the first grid directions either side of 0° where
 * the level has fallen by the drop. RelativePlaneLevels turns a cut into dB relative to its 0°
 * point. BeamwidthDeg walks outward from that point on each side with Crossing.
 * BeamwidthOverFrequency builds the cut once and repeats the two for every axis point.
 */
#include "analysis/Beamwidth.h"

#include <cmath>
#include <limits>

namespace balloon {

namespace {

// The angle where the level crosses −drop walking from the front (index `front`) by `dir`.
std::optional<double> Crossing(std::span<const PlanePoint> cut, std::span<const double> rel,
                               std::size_t front, int dir, double drop) {
  // The walk gives no crossing if it reaches either end of the cut or meets a NaN first, so a gap
  // in the measurement is never bridged.
  std::size_t i = front;
  while (true) {
    if ((dir > 0 && i + 1 >= cut.size()) || (dir < 0 && i == 0)) return std::nullopt;
    const std::size_t next = dir > 0 ? i + 1 : i - 1;
    if (std::isnan(rel[next])) return std::nullopt;
    if (rel[next] <= -drop) {
      const double a0 = cut[i].angleDeg, a1 = cut[next].angleDeg;
      const double r0 = rel[i], r1 = rel[next];
      // Linear in dB between the last point above the drop and the first at or below it: r0 −4 dB
      // at 10°, r1 −8 dB at 15° and a drop of 6 give t 0.5, so the crossing is at 12.5°.
      const double t = r0 == r1 ? 1.0 : (-drop - r0) / (r1 - r0);
      return a0 + (a1 - a0) * t;
    }
    i = next;
  }
}

}  // namespace

std::vector<double> RelativePlaneLevels(const MeasuredBalloon& balloon,
                                        std::span<const PlanePoint> cut, int k) {
  constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
  const auto level = [&](const PlanePoint& p) {
    return balloon.Measured(p.v, p.h, k) ? 10.0 * std::log10(balloon.Power(p.v, p.h, k)) : kMissing;
  };
  // With no 0° point in the cut, front stays NaN, and so does every relative level.
  double front = kMissing;
  for (const PlanePoint& p : cut)
    if (p.angleDeg == 0) front = level(p);
  std::vector<double> levels;
  levels.reserve(cut.size());
  for (const PlanePoint& p : cut) levels.push_back(level(p) - front);
  return levels;
}

std::optional<double> BeamwidthDeg(std::span<const PlanePoint> cut,
                                   std::span<const double> relativeDb, double dropDb) {
  std::size_t front = cut.size();
  for (std::size_t i = 0; i < cut.size(); ++i)
    if (cut[i].angleDeg == 0) front = i;
  if (front == cut.size() || relativeDb.size() != cut.size() || std::isnan(relativeDb[front]))
    return std::nullopt;
  const auto upper = Crossing(cut, relativeDb, front, +1, dropDb);
  const auto lower = Crossing(cut, relativeDb, front, -1, dropDb);
  if (!upper || !lower) return std::nullopt;
  // Upper minus lower is positive when the cut's angles rise with its index.
  return *upper - *lower;
}

std::vector<std::optional<double>> BeamwidthOverFrequency(const MeasuredBalloon& balloon,
                                                          Plane plane, double dropDb) {
  const std::vector<PlanePoint> cut = PlaneCut(balloon.Grid(), plane);
  std::vector<std::optional<double>> widths;
  widths.reserve(FrequencyAxis::kPoints);
  for (int k = 0; k < FrequencyAxis::kPoints; ++k)
    widths.push_back(BeamwidthDeg(cut, RelativePlaneLevels(balloon, cut, k), dropDb));
  return widths;
}

}  // namespace balloon
