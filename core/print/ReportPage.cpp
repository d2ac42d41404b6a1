/*
 * Builds the report's title and caption lines, and places the title, picture and caption on a
 * page. BuildReportText writes each fact on its own line and shows '?' for a list index outside
 * its table. LayOutReport stacks, from top to bottom, a margin, the title, a gap, the picture
 * scaled to fit with its proportions kept, a gap and the caption block.
 */
#include "print/ReportPage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/FormatText.h"
#include "display/ColourScale.h"
#include "display/LevelLegend.h"
#include "display/ViewGeometry.h"
#include "mls/MlsDialogControls.h"
#include "model/Grid.h"

namespace balloon {

namespace {

const char* ModeName(DisplayMode mode) {
  switch (mode) {
    case kRawMode: return "Raw Mode";
    case kCoarseMode: return "Coarse Mode";
    case kFineMode: return "Fine Mode";
    case kTestMode: return "Test Mode";
    default: return "Measurement Mode";
  }
}

const char* HalfName(BalloonHalf half) {
  return half == kLeftHalf ? "Left" : half == kRightHalf ? "Right" : "Full";
}

template <typename Texts>
std::string TextAt(const Texts& texts, int index) {
  // A bad list index read from the settings prints '?' and is never used to index the table.
  if (index < 0 || index >= int(texts.size())) return "?";
  return std::string(texts[static_cast<std::size_t>(index)]);
}

}  // namespace

ReportText BuildReportText(const ReportInput& in) {
  const DisplaySettings& d = in.display;
  const MlsSettings& m = in.mls;
  ReportText report;
  // An unsaved balloon shows the placeholder in both the title and the File line; a saved one
  // shows only the file name in the title but the full path below.
  const std::string name =
      in.balloonPath.empty() ? std::string("balloon not saved")
                             : std::filesystem::path(in.balloonPath).filename().string();
  report.title = "Balloon Report - " + name;
  // The same clamped bin indexes the axis and is printed, so the frequency and bin number shown
  // always match.
  const int bin = ClampBin(d.bin);
  report.lines.push_back("File: " + (in.balloonPath.empty() ? name : in.balloonPath));
  report.lines.push_back(Format("Frequency: %.1f Hz (Bin %d)", double(in.axis[bin]), bin));
  const ViewAngleDegrees a = ViewAnglesOf(d.viewAngles);
  report.lines.push_back(Format("View angles: horizontal %.0f deg, vertical %.0f deg, side %.0f deg",
                                double(a.a), double(a.b), double(a.c)));
  // A positive range in dB is reported as it is; zero or a negative value falls back to the colour
  // map times 0.02, so a map of 50 shows 1.000.
  const std::string colours =
      d.colourRangeDb > 0 ? Format("colours 0 to -%d dB below the maximum", d.colourRangeDb)
                          : Format("Colour Map = %.3f", d.colourMap * 0.02);
  report.lines.push_back(Format("Display: %s, %s, %d deg grid, %s", ModeName(d.displayMode),
                                HalfName(d.balloonHalf), Grid(d.angleStep).StepDegrees(),
                                colours.c_str()));
  std::string legend = "Legend (dB SPL where a colour begins, top to bottom):";
  for (const LegendLabel& label : LegendLabels(ColourMappingOf(d, in.maxRadius)))
    legend += std::isfinite(label.levelDb) ? Format(" %.0f", label.levelDb) : std::string(" -");
  report.lines.push_back(legend);
  report.lines.push_back(Format("Measurement: MLS %s (order %d), %d Hz, window %s, width %s, smoothing %s",
                                TextAt(kMlsLengthTexts, m.mlsLengthIndex).c_str(),
                                MlsOrder(m.mlsLengthIndex), SampleRate(m.rateIndex),
                                TextAt(kWindowTypeTexts, m.windowType).c_str(),
                                m.windowWidthText.c_str(),
                                TextAt(kSmoothingTexts, m.smoothingIndex).c_str()));
  report.lines.push_back(Format("Frequency range: %s to %s%s%s",
                                TextAt(kFromTexts, m.fromIndex).c_str(),
                                TextAt(kToTexts, m.toIndex).c_str(),
                                m.useCalibration ? ", calibration applied" : "",
                                m.matchedFilterOn ? ", matched filter" : ""));
  report.lines.push_back("Printed: " + in.date);
  return report;
}

ReportLayout LayOutReport(PageSize page, int pictureWidth, int pictureHeight, int lines) {
  ReportLayout layout;
  // Sizes below 1 are raised to 1, so a zero or negative page still gives a layout.
  const int width = std::max(page.width, 1), height = std::max(page.height, 1);
  const int margin = width / 16;
  layout.textHeight = std::max(1, height / 55);
  const int titleHeight = layout.textHeight * 2;
  layout.title = {margin, margin, width - margin, margin + titleHeight};
  // Each caption line takes 1.2 text heights: 8 lines at a text height of 60 need 60*8*6/5 = 576
  // units.
  const int captionHeight = layout.textHeight * std::max(lines, 0) * 6 / 5;
  const int pictureTop = layout.title.bottom + layout.textHeight;
  const int roomWidth = width - 2 * margin;
  // At least 1, so an overfull page still gives a positive scale.
  const int roomHeight =
      std::max(1, height - margin - captionHeight - layout.textHeight - pictureTop);
  double scale = 1.0;
  // A picture with no width or no height keeps scale 1 instead of dividing by zero.
  if (pictureWidth > 0 && pictureHeight > 0)
    scale = std::min(double(roomWidth) / pictureWidth, double(roomHeight) / pictureHeight);
  const int w = int(pictureWidth * scale), h = int(pictureHeight * scale);
  // Centred across the page; vertically it sits just below the title gap.
  const int left = margin + (roomWidth - w) / 2;
  layout.picture = {left, pictureTop, left + w, pictureTop + h};
  const int captionTop = layout.picture.bottom + layout.textHeight;
  layout.caption = {margin, captionTop, width - margin, captionTop + captionHeight};
  return layout;
}

}  // namespace balloon
