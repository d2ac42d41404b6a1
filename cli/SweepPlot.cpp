/*
 * Draws total-harmonic-distortion polar maps for both planes from the distortion file kept beside
 * a balloon file. WriteDistortionMaps finds that file, where having none is a success with nothing
 * drawn. It reads the file and requires its grid step and frequency axis to match the balloon's,
 * then saves one PNG per plane on a fixed 60 dB scale. ThdMap walks the plane cut of the balloon's
 * grid and turns each THD percentage into decibels re the fundamental.
 */
#include "cli/SweepPlot.h"

#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "analysis/BalloonGrid.h"
#include "analysis/PolarMap.h"
#include "base/PathText.h"
#include "files/DistortionFile.h"
#include "model/FrequencyAxis.h"

namespace balloon::cli {

namespace {

// Where THD was not measured the map shows the bottom of its scale.
// Not measured (an MLS point, or a THD that would leave out harmonics above the sweep):
// the map's own colour for missing values, never its lowest level.
constexpr float kNotMeasured = std::numeric_limits<float>::quiet_NaN();

// Fills relativeDb angle by angle, each angle holding every frequency point in turn, so its size
// is cut.size() × kPoints. A THD of 1 % gives 20·log10(0.01) = −40 dB and 100 % gives 0 dB; a
// zero, negative or non-finite percentage becomes NaN.
PolarMap ThdMap(const DistortionBalloon& distortion, const MeasuredBalloon& balloon, Plane plane) {
  PolarMap map;
  map.plane = plane;
  map.frequencies = balloon.Frequencies();
  const std::vector<PlanePoint> cut = PlaneCut(balloon.Grid(), plane);
  map.relativeDb.reserve(cut.size() * FrequencyAxis::kPoints);
  for (const PlanePoint& p : cut) {
    map.anglesDeg.push_back(p.angleDeg);
    for (int k = 0; k < FrequencyAxis::kPoints; ++k) {
      const float percent = distortion.At(DistortionQuantity::kThd, p.v, p.h, k);
      map.relativeDb.push_back(std::isfinite(percent) && percent > 0
                                   ? static_cast<float>(20.0 * std::log10(percent / 100.0))
                                   : kNotMeasured);
    }
  }
  return map;
}

}  // namespace

ExportResult WriteDistortionMaps(const std::string& balloonPath, const MeasuredBalloon& balloon,
                                 const std::string& folder, const std::string& name, const PlotOptions& options) {
  ExportResult result;
  const std::string sidecar = DistortionSidecarPath(balloonPath);
  struct stat status {};
  if (::stat(sidecar.c_str(), &status) != 0) {
    result.ok = true;  // measured with the MLS: no distortion to draw
    return result;
  }
  const DistortionReadResult read = ReadDistortionFile(sidecar);
  if (!read.balloon) {
    result.error = read.error;
    return result;
  }
  const DistortionBalloon& distortion = *read.balloon;
  FrequencyAxis axis;
  // A step code of 0 means 5°; any other code is taken as 10°.
  const int stepDeg = distortion.AngleStep() == 0 ? 5 : 10;
  // The frequency axis is rebuilt from the file's index pair and must equal the balloon's
  // frequencies exactly, so map columns line up with the balloon's points.
  if (stepDeg != balloon.Grid().stepDeg || !axis.Compute(distortion.FromIndex(), distortion.ToIndex()) ||
      axis.Values() != balloon.Frequencies()) {
    result.error = sidecar + ": its grid step or frequency range differ from the balloon file's";
    return result;
  }
  PlotOptions thdOptions = options;
  // Only the range changes: the scale runs from 0 dB (100 %) down to −60 dB.
  thdOptions.rangeDb = kThdMapRangeDb;
  const std::string base = PathIn(folder, "");
  for (Plane plane : {Plane::kHorizontal, Plane::kVertical}) {
    const QString title = QString(plane == Plane::kHorizontal ? "Horizontal" : "Vertical") +
                          " THD map - " + QString::fromStdString(name);
    const std::string path = base + "thd-map-" + PlaneName(plane) + ".png";
    const WriteResult written =
        SavePng(DrawPolarMap(ThdMap(distortion, balloon, plane), title, thdOptions, "THD re fundamental (dB)"), path);
    // The first failed write returns with ok still false; a horizontal map written before it stays
    // listed in result.written.
    if (!written.ok) {
      result.error = "Unable to write " + path + ": " + written.error;
      return result;
    }
    result.written.push_back(path);
  }
  result.ok = true;
  return result;
}

}  // namespace balloon::cli
