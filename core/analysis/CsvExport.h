#pragma once
// The whole balloon as one CSV table: a header line, then one row per grid point and axis
// point of the measured band with tilt, horizontal angle, frequency, level (dB SPL) and
// phase (true degrees). Every point of the balloon's grid is listed as stored, the pole
// columns and the 360° column included: each was measured on its own. Values never
// measured (zero in the matrix) have no row.

#include <string>
#include <string_view>

#include "analysis/BalloonGrid.h"
#include "analysis/ExportResult.h"
#include "analysis/MeasuredBalloon.h"
#include "base/AtomicFile.h"

namespace balloon {

/// The header line of the table, with its line end.
extern const char* const kCsvHeader;

/// The whole table (about 60 MB for a 5° balloon).
std::string CsvText(const MeasuredBalloon& balloon);

/// Writes the table into `file` without putting it in place (the caller commits it, or
/// drops it); the reason when a write failed or memory ran out, empty when written.
std::string WriteCsv(const MeasuredBalloon& balloon, AtomicFile& file);

/// Writes the table to `path`.
ExportResult ExportCsv(const MeasuredBalloon& balloon, const std::string& path);

/// One plane as a wide table, which a spreadsheet opens whole: a header line, then one row
/// per frequency of the band where any direction of the plane was measured, the frequency
/// followed by one level column (dB SPL) per direction from -(180 - step) to 180 degrees,
/// then one phase column (degrees) per direction in the same order; "nan" where a
/// direction was not measured.
std::string WideCsvText(const MeasuredBalloon& balloon, Plane plane);

/// Writes both planes' wide tables, "NAME-hor.csv" and "NAME-ver.csv", into `folder`.
ExportResult ExportWideCsv(const MeasuredBalloon& balloon, const std::string& folder,
                           std::string_view name);

}  // namespace balloon
