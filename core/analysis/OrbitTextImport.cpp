/*
 * Reads one orbit's curves from a text table: a quoted title naming the plane, a line of curve
 * names each carrying an angle, a header line, then rows giving each curve's frequency and level
 * in a column pair. ParseOrbitText checks these in order, splitting rows with Cells and reading
 * names with CurveNameAngle. Any refusal returns no curves and a message with its line.
 */
#include "analysis/OrbitTextImport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

#include "analysis/ImportText.h"

namespace balloon {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The cells of a row: tab separated; a row without tabs is split at runs of blanks.
std::vector<std::string_view> Cells(std::string_view line) {
  std::vector<std::string_view> cells;
  // Tab-separated rows keep empty cells, which mark a curve that has ended while others go on;
  // blank-separated rows collapse runs of blanks and so hold no empty cells.
  if (line.find('\t') != std::string_view::npos) {
    std::size_t start = 0;
    while (true) {
      const std::size_t tab = line.find('\t', start);
      cells.push_back(TrimText(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start)));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
  } else {
    cells = SplitWords(line, " ");
  }
  while (!cells.empty() && cells.back().empty()) cells.pop_back();
  return cells;
}

std::string_view Unquoted(std::string_view cell) {
  if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
  return TrimText(cell);
}

const char* PlaneWord(Plane plane) { return plane == Plane::kHorizontal ? "horizontal" : "vertical"; }

}  // namespace

bool CurveNameAngle(std::string_view name, int& angleDeg) {
  std::string text = Lower(Unquoted(name));
  std::string squeezed;
  for (char c : text)
    if (c != ' ' && c != '-' && c != '_') squeezed += c;
  // Blanks, hyphens and underscores are ignored only for the on-axis name: "On-Axis", "on axis"
  // and "ON_AXIS" all give 0.
  if (squeezed == "onaxis") {
    angleDeg = 0;
    return true;
  }
  // The unit: a UTF-8 or Windows-1252 degree sign, or "deg", after the number.
  for (std::string_view unit : {std::string_view("\xC2\xB0"), std::string_view("\xB0"), std::string_view("deg")}) {
    // The two-byte UTF-8 sign is tried before the lone 0xB0, since that byte is also its last; the
    // other order would leave 0xC2 before the number and refuse it. Only one unit is removed.
    if (text.size() >= unit.size() && text.compare(text.size() - unit.size(), unit.size(), unit) == 0) {
      text.resize(text.size() - unit.size());
      break;
    }
  }
  std::string_view number = TrimText(text);
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (number.empty() || error != std::errc() || end != number.data() + number.size() || value < -180 ||
      value > 180)
    return false;
  angleDeg = value;
  return true;
}

OrbitTextResult ParseOrbitText(std::span<const std::uint8_t> bytes, Plane plane, bool forcePlane,
                               std::string_view fileName) {
  OrbitTextResult result;
  const std::vector<std::string_view> lines = TextLines(bytes);
  auto fail = [&](std::size_t line, const std::string& what) {
    result.curves.clear();
    result.error = "line " + std::to_string(line) + ": " + what;
    return result;
  };

  // Line 1: the title.
  const std::string_view title = lines.empty() ? std::string_view() : TrimText(lines[0]);
  // The title must open with a quote and hold another one later; a file with no lines shows its
  // title as "nothing".
  if (title.size() < 2 || title.front() != '"' || title.find('"', 1) == std::string_view::npos)
    return fail(1, "expected a quoted title such as \"SPL Horizontal\", found " + Shown(title));
  const std::string named = Lower(title);
  const Plane other = plane == Plane::kHorizontal ? Plane::kVertical : Plane::kHorizontal;
  // Only a title naming the other plane without naming this one is refused. For the horizontal
  // orbit, "SPL Vertical" fails while "SPL Horizontal and Vertical" passes, and forcePlane lets
  // either through. The flag is set before fail, which copies the result.
  if (named.find(PlaneWord(other)) != std::string::npos && named.find(PlaneWord(plane)) == std::string::npos &&
      !forcePlane) {
    result.titleNamesOtherPlane = true;
    return fail(1, "the title " + Shown(title) + " names the " + PlaneWord(other) + " orbit, but the file was given as the " +
                       PlaneWord(plane) + " one");
  }

  // Line 2: the curve names; a name may stand over both of its columns or over the first.
  if (lines.size() < 2) return fail(2, "expected the curve names (\"On-Axis\", \"10°\", ...), found the end of the file");
  std::vector<int> angles;
  std::vector<std::string> names;
  for (std::string_view cell : Cells(lines[1])) {
    // Empty name cells are skipped, so a name written only over its first column leaves no gap in
    // the list.
    if (cell.empty()) continue;
    int angle = 0;
    if (!CurveNameAngle(cell, angle))
      return fail(2, "curve " + std::to_string(names.size() + 1) +
                         ": expected a curve name such as \"On-Axis\" or \"-10°\", found " + Shown(cell));
    names.emplace_back(Unquoted(cell));
    angles.push_back(angle);
  }
  if (names.empty()) return fail(2, "expected the curve names (\"On-Axis\", \"10°\", ...), found none");

  // Line 3: the column headers, which are not numbers.
  if (lines.size() < 3) return fail(3, "expected the column headers, found the end of the file");
  {
    const auto cells = Cells(lines[2]);
    if (!cells.empty() && std::all_of(cells.begin(), cells.end(), [](std::string_view c) { return ParseTextNumber(c).has_value(); }))
      return fail(3, "expected the column headers, found numbers");
  }

  // The rows. Names written over both columns of their curve come in equal pairs.
  std::size_t curves = names.size();
  std::size_t widest = 0;
  for (std::size_t i = 3; i < lines.size(); ++i) widest = std::max(widest, Cells(lines[i]).size());
  // Names are halved only when their count is even, some row is exactly that wide and each pair
  // matches. "On-Axis", "On-Axis", "10°", "10°" over four-cell rows gives two curves; two names
  // written once over four-cell rows stay two curves.
  if (curves % 2 == 0 && widest == curves) {
    bool paired = true;
    for (std::size_t i = 0; i + 1 < curves; i += 2) paired = paired && names[i] == names[i + 1];
    if (paired) {
      for (std::size_t i = 0; i < curves / 2; ++i) {
        names[i] = names[2 * i];
        angles[i] = angles[2 * i];
      }
      curves /= 2;
      names.resize(curves);
      angles.resize(curves);
    }
  }
  result.curves.resize(curves);
  for (std::size_t c = 0; c < curves; ++c) {
    ImportedCurve& curve = result.curves[c];
    OrbitDirection(plane, angles[c], curve.tiltDeg, curve.horizontalDeg);
    curve.source = std::string(fileName) + ", curve \"" + names[c] + "\"";
  }
  std::size_t rows = 0;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    const std::size_t lineNumber = i + 1;
    const auto cells = Cells(lines[i]);
    // Blank rows are skipped. A row may be narrower than 2 × curves, and the curves whose columns
    // it lacks get no point from it.
    if (cells.empty()) continue;
    if (cells.size() > 2 * curves)
      return fail(lineNumber, "expected at most " + std::to_string(2 * curves) + " columns (frequency and level of " +
                                  std::to_string(curves) + " curves), found " + std::to_string(cells.size()));
    for (std::size_t c = 0; 2 * c < cells.size(); ++c) {
      const std::string_view fCell = cells[2 * c];
      const std::string_view lCell = 2 * c + 1 < cells.size() ? cells[2 * c + 1] : std::string_view();
      // A curve whose two cells are both empty gets nothing from this row; a frequency without a
      // level fails with "found nothing".
      if (fCell.empty() && lCell.empty()) continue;  // this curve has ended
      const auto f = ParseTextNumber(fCell);
      if (!f || !(*f > 0))
        return fail(lineNumber, "column " + std::to_string(2 * c + 1) + ": expected a frequency in Hz, found " + Shown(fCell));
      const auto level = ParseTextNumber(lCell);
      if (!level)
        return fail(lineNumber, "column " + std::to_string(2 * c + 2) + ": expected a level in dB, found " + Shown(lCell));
      ImportedCurve& curve = result.curves[c];
      // Each curve's frequencies must rise strictly on their own; curves need not share
      // frequencies.
      if (!curve.hz.empty() && !(*f > curve.hz.back()))
        return fail(lineNumber, "column " + std::to_string(2 * c + 1) + ": expected a frequency above " +
                                    FormatTextNumber(curve.hz.back()) + " Hz, found " + Shown(fCell));
      curve.hz.push_back(*f);
      curve.levelDb.push_back(*level);
    }
    ++rows;
  }
  if (rows == 0) return fail(std::max<std::size_t>(lines.size(), 3) + 1, "expected rows of frequencies and levels, found the end of the file");
  return result;
}

}  // namespace balloon
