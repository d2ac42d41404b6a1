#pragma once
// Contour lines of a sampled field by marching squares: for each level, the segments
// where the field, interpolated linearly along the cell edges, crosses that level.
// Coordinates are fractional sample indices (x along a row, y across rows), so a drawing
// maps them onto its own axes.

#include <span>
#include <vector>

namespace balloon {

struct ContourSegment {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double level = 0;
};

/// The segments of every level through a field of `rows` × `columns` samples (row-major).
/// A cell with a NaN corner is skipped. A saddle cell is split by its centre's mean.
std::vector<ContourSegment> ContourSegments(std::span<const float> field, int rows, int columns,
                                            std::span<const double> levels);

}  // namespace balloon
