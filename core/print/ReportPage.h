#pragma once
// The balloon report: one page with the balloon view and its legend in dB, the file, the
// frequency, the view angles, the date and the measurement settings, laid out at a size
// that reads on paper. The window's printed picture (command 103) stays as it is; this is
// the page the File menu's "Print Report..." makes.

#include <string>
#include <vector>

#include "display/BalloonViews.h"
#include "model/FrequencyAxis.h"
#include "model/Settings.h"
#include "print/PageLayout.h"

namespace balloon {

/// What the report tells, read from the station.
struct ReportInput {
  std::string balloonPath;  // empty: the balloon was never saved or loaded
  std::string date;         // as the operator reads it, e.g. "2026-12-14 12:20"
  const DisplaySettings& display;
  const MlsSettings& mls;
  const FrequencyAxis& axis;
  float maxRadius = 0;      // of the balloon last shaped (for a colour range)
};

struct ReportText {
  std::string title;               // "Balloon Report - NAME"
  std::vector<std::string> lines;  // the caption, one fact per line
};

/// The title and caption lines of the report.
ReportText BuildReportText(const ReportInput& input);

/// Where title, picture and caption go on a page of `page` device units, for a picture
/// of `pictureWidth` × `pictureHeight` pixels (kept in proportion) and `lines` caption
/// lines; `textHeight` is the caption's line height in device units.
struct ReportLayout {
  PageRect title;
  PageRect picture;
  PageRect caption;
  int textHeight = 0;
};
ReportLayout LayOutReport(PageSize page, int pictureWidth, int pictureHeight, int lines);

/// The part of the main window's client area the report shows: the balloon view and the
/// legend with its levels (left, top, right, bottom in client pixels).
constexpr PageRect kReportPictureArea{418, 0, 1210, 716};

}  // namespace balloon
