/*
 * Builds the directivity picture set from a measured balloon. WithinBand narrows the plot range to
 * the measured band, and DefaultPolarFrequencies and NearestFrequencies turn wanted frequencies
 * into axis indices. WriteDirectivityPictures draws each chosen picture and saves it through one
 * helper, which records each written path or the first error. The order is the polar maps, the
 * polar plots, the DI picture, then the table. The first failure ends the run with ok still false,
 * and the paths written before it stay in the result.
 */
#include "platform/DirectivityPictures.h"

#include <algorithm>
#include <cmath>

#include "analysis/DirectivitySummary.h"
#include "analysis/PolarMap.h"
#include "base/PathText.h"
#include "platform/PlotAxes.h"

namespace balloon {

std::vector<int> NearestFrequencies(const MeasuredBalloon& balloon, std::span<const double> hz) {
  std::vector<int> indices;
  for (double f : hz) {
    // Frequencies outside the band land on its edge index. When two wanted frequencies land on the
    // same index, only the first is kept.
    const int k = std::clamp(balloon.NearestIndex(f), balloon.BandBegin(), balloon.BandEnd() - 1);
    if (std::find(indices.begin(), indices.end(), k) == indices.end()) indices.push_back(k);
  }
  return indices;
}

std::vector<int> DefaultPolarFrequencies(const MeasuredBalloon& balloon, const PlotOptions& chosen) {
  const PlotOptions options = WithinBand(balloon, chosen);
  const auto [lo, hi] = PlotFrequencyRange(balloon.Frequencies(), options.fMin, options.fMax);
  std::vector<double> wanted;
  for (double f : {500.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0})
    if (f >= lo && f <= hi) wanted.push_back(f);
  // When no octave fits, four log-spaced points strictly inside are used instead. For example, lo
  // 20 and hi 400 give about 36, 66, 121 and 220 Hz.
  if (wanted.empty())
    for (int i = 1; i <= 4; ++i) wanted.push_back(lo * std::pow(hi / lo, i / 5.0));
  return NearestFrequencies(balloon, wanted);
}

PlotOptions WithinBand(const MeasuredBalloon& balloon, PlotOptions options) {
  const double lo = balloon.Frequencies()[std::size_t(balloon.BandBegin())];
  // The max keeps the index non-negative when BandEnd is 0.
  const double hi = balloon.Frequencies()[std::size_t(std::max(balloon.BandEnd() - 1, 0))];
  options.fMin = std::max(options.fMin, lo);
  options.fMax = std::min(options.fMax, hi);
  // The negated test also catches NaN. A reversed range, or one narrower than 1% (fMin 1000, fMax
  // 1005), falls back to the whole band.
  if (!(options.fMax > options.fMin * 1.01)) {
    options.fMin = lo;
    options.fMax = hi;
  }
  return options;
}

ExportResult WriteDirectivityPictures(const MeasuredBalloon& balloon, const std::string& folder,
                                      const std::string& prefix, const std::string& name,
                                      std::span<const int> polarFrequencies,
                                      const PlotOptions& wanted, const PictureChoice& choice) {
  ExportResult result;
  const PlotOptions options = WithinBand(balloon, wanted);
  const std::string base = PathIn(folder, prefix);
  const QString title = QString::fromStdString(name);
  // On failure the helper records the error and returns false, so each caller can stop at once.
  auto save = [&](const QImage& image, const std::string& file) {
    const std::string path = base + file;
    const WriteResult written = SavePng(image, path);
    if (!written.ok) {
      result.error = "Unable to write " + path + ": " + written.error;
      return false;
    }
    result.written.push_back(path);
    return true;
  };

  if (choice.polarMaps) {
    for (Plane plane : {Plane::kHorizontal, Plane::kVertical}) {
      const QString what = plane == Plane::kHorizontal ? "Horizontal" : "Vertical";
      const QImage image = DrawPolarMap(MakePolarMap(balloon, plane), what + " polar map - " + title, options);
      if (!save(image, std::string("polar-map-") + PlaneName(plane) + ".png")) return result;
    }
  }
  if (choice.polarPlots &&
      !save(DrawPolarPlots(balloon, polarFrequencies, "Polar plots - " + title, options), "polar-plots.png"))
    return result;
  if (choice.directivity) {
    const DirectivitySummary summary = SummariseDirectivity(balloon);
    if (!save(DrawDirectivityCurves(summary, "Directivity index and -6 dB beamwidth - " + title, options),
              "directivity-index.png"))
      return result;
    const ExportResult table = ExportDirectivityTable(summary, base + "directivity.txt");
    if (!table.ok) {
      result.error = table.error;
      return result;
    }
    // Only the table's first written path is added.
    result.written.push_back(table.written.front());
  }
  // ok is set only after every chosen file was written. With nothing chosen, the result is ok with
  // an empty list.
  result.ok = true;
  return result;
}

}  // namespace balloon
