#include "analysis/Contours.h"

#include <cmath>

namespace balloon {

namespace {

struct Pt {
  double x, y;
};

// Where the level crosses the edge from corner a (value va) to corner b (value vb).
Pt Cross(Pt a, Pt b, double va, double vb, double level) {
  const double t = (level - va) / (vb - va);
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

std::vector<ContourSegment> ContourSegments(std::span<const float> field, int rows, int columns,
                                            std::span<const double> levels) {
  std::vector<ContourSegment> segments;
  if (rows < 2 || columns < 2 || field.size() < std::size_t(rows) * std::size_t(columns))
    return segments;
  auto at = [&](int r, int c) { return double(field[std::size_t(r) * columns + c]); };
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c + 1 < columns; ++c) {
      // Corners counter-clockwise from the top-left: (c, r), (c+1, r), (c+1, r+1), (c, r+1).
      const Pt p[4] = {{double(c), double(r)}, {c + 1.0, double(r)}, {c + 1.0, r + 1.0},
                       {double(c), r + 1.0}};
      const double v[4] = {at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c)};
      if (std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]) || std::isnan(v[3])) continue;
      for (double level : levels) {
        int mask = 0;
        for (int i = 0; i < 4; ++i)
          if (v[i] >= level) mask |= 1 << i;
        if (mask == 0 || mask == 15) continue;
        // The crossing on edge i (from corner i to corner i+1).
        auto edge = [&](int i) { return Cross(p[i], p[(i + 1) % 4], v[i], v[(i + 1) % 4], level); };
        auto add = [&](Pt a, Pt b) { segments.push_back({a.x, a.y, b.x, b.y, level}); };
        int crossed[4];
        int count = 0;
        for (int i = 0; i < 4; ++i)
          if (((mask >> i) & 1) != ((mask >> ((i + 1) % 4)) & 1)) crossed[count++] = i;
        if (count == 2) {
          add(edge(crossed[0]), edge(crossed[1]));
        } else {
          // Saddle: corners 0 and 2 on one side, 1 and 3 on the other. The centre decides
          // whether the high corners join across the cell.
          const double centre = 0.25 * (v[0] + v[1] + v[2] + v[3]);
          const bool zeroHigh = (mask & 1) != 0;
          if ((centre >= level) == zeroHigh) {
            // Corners 0 and 2 connect through the centre: cut off corners 1 and 3.
            add(edge(0), edge(1));
            add(edge(2), edge(3));
          } else {
            add(edge(3), edge(0));
            add(edge(1), edge(2));
          }
        }
      }
    }
  }
  return segments;
}

}  // namespace balloon
