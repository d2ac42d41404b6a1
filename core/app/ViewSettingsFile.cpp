/*
 * Saves and restores the window's own settings as "key=value" text. Three tables map each key to
 * an accessor that returns a reference into the display, measurement or view settings held by
 * ViewSettingsTargets; whole-number keys also carry a range. FormatViewSettings walks the tables
 * to write one line per key, and ParseViewSettings walks the same tables to apply lines, so adding
 * a key to a table both writes and reads it. The grid step is handled outside the tables. Reading
 * goes through ReadFilePrefix with a size cap, and writing goes through WriteFileAtomically.
 */
#include "app/ViewSettingsFile.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/Grid.h"

namespace balloon {

namespace {

// Bytes past this length are never read, and the lines in them are not applied.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
// A folder or sweep text longer than this is neither written nor accepted on reading.
constexpr std::size_t kMaxFolderChars = 4096;

// One whole number key: where it lives and its range.
struct IntKey {
  const char* key;
  // The accessor returns a reference, so one entry serves both for reading the value when
  // formatting and for assigning it when parsing.
  std::function<int&(ViewSettingsTargets&)> field;
  // Inclusive bounds, checked only when parsing; formatting writes the current value whatever it
  // is.
  int lo, hi;
};

// Builds a fresh vector on each call; ParseViewSettings builds each table once, not once per line.
std::vector<IntKey> IntKeys() {
  return {
      {"view_horizontal", [](ViewSettingsTargets& t) -> int& { return t.display.viewAngles.horizontal; }, 0, 720},
      {"view_vertical", [](ViewSettingsTargets& t) -> int& { return t.display.viewAngles.vertical; }, 0, 720},
      {"view_side", [](ViewSettingsTargets& t) -> int& { return t.display.viewAngles.side; }, 0, 180},
      {"colour_map", [](ViewSettingsTargets& t) -> int& { return t.display.colourMap; }, 0, 100},
      {"bin", [](ViewSettingsTargets& t) -> int& { return t.display.bin; }, 0, 749},
      {"colour_range_db", [](ViewSettingsTargets& t) -> int& { return t.display.colourRangeDb; }, 0, 120},
      {"main_window_x", [](ViewSettingsTargets& t) -> int& { return t.view.mainWindow.x; }, -100000, 100000},
      {"main_window_y", [](ViewSettingsTargets& t) -> int& { return t.view.mainWindow.y; }, -100000, 100000},
      {"measurement_dialog_x", [](ViewSettingsTargets& t) -> int& { return t.view.measurementDialog.x; }, -100000, 100000},
      {"measurement_dialog_y", [](ViewSettingsTargets& t) -> int& { return t.view.measurementDialog.y; }, -100000, 100000},
      {"calibration_dialog_x", [](ViewSettingsTargets& t) -> int& { return t.view.calibrationDialog.x; }, -100000, 100000},
      {"calibration_dialog_y", [](ViewSettingsTargets& t) -> int& { return t.view.calibrationDialog.y; }, -100000, 100000},
      {"stimulus", [](ViewSettingsTargets& t) -> int& { return t.mls.stimulus; }, 0, 1},
      {"display_mode", [](ViewSettingsTargets& t) -> int& { return t.view.displayMode; }, 0, 3},
  };
}

struct BoolKey {
  const char* key;
  std::function<bool&(ViewSettingsTargets&)> field;
};

std::vector<BoolKey> BoolKeys() {
  return {
      {"legend_in_db", [](ViewSettingsTargets& t) -> bool& { return t.display.legendInDb; }},
      {"spl_axis_follows", [](ViewSettingsTargets& t) -> bool& { return t.mls.splAxisFollows; }},
      {"main_window_known", [](ViewSettingsTargets& t) -> bool& { return t.view.mainWindow.known; }},
      {"measurement_dialog_known", [](ViewSettingsTargets& t) -> bool& { return t.view.measurementDialog.known; }},
      {"calibration_dialog_known", [](ViewSettingsTargets& t) -> bool& { return t.view.calibrationDialog.known; }},
      {"fast_sequence", [](ViewSettingsTargets& t) -> bool& { return t.view.fastSequence; }},
  };
}

struct TextKey {
  const char* key;
  std::function<std::string&(ViewSettingsTargets&)> field;
};

std::vector<TextKey> TextKeys() {
  return {
      {"folder_balloon", [](ViewSettingsTargets& t) -> std::string& { return t.view.balloonFolder; }},
      {"folder_export", [](ViewSettingsTargets& t) -> std::string& { return t.view.exportFolder; }},
      {"folder_print", [](ViewSettingsTargets& t) -> std::string& { return t.view.printFolder; }},
      {"sweep_start", [](ViewSettingsTargets& t) -> std::string& { return t.mls.sweepStartText; }},
      {"sweep_stop", [](ViewSettingsTargets& t) -> std::string& { return t.mls.sweepStopText; }},
      {"sweep_length", [](ViewSettingsTargets& t) -> std::string& { return t.mls.sweepLengthText; }},
      {"sweep_fade_in", [](ViewSettingsTargets& t) -> std::string& { return t.mls.sweepFadeInText; }},
      {"sweep_fade_out", [](ViewSettingsTargets& t) -> std::string& { return t.mls.sweepFadeOutText; }},
  };
}

// Strips a trailing '\r' as well, so a file saved with CRLF endings parses: "bin=12\r" yields the
// value "12".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The whole text must be digits with an optional leading '-': "12" gives 12, while "12x", "+5",
// "0x10" and "" give nullopt. A number too large for int makes from_chars report an error, which
// also gives nullopt.
std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// A folder is kept only as printable text on one line.
bool PlainText(std::string_view text) {
  if (text.size() > kMaxFolderChars) return false;
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace

// Copies the settings because the accessors need non-const references; the caller's settings are
// not changed.
std::string FormatViewSettings(const DisplaySettings& display, const MlsSettings& mls,
                               const ViewSettings& view) {
  // The targets are only read here; the keys' accessors take them by reference.
  DisplaySettings d = display;
  MlsSettings m = mls;
  ViewSettings v = view;
  ViewSettingsTargets t{d, m, v};
  std::string text =
      "# Balloon Station window settings: key=value, one per line; unknown keys are skipped.\n";
  text += "grid_step=" + std::to_string(Grid(d.angleStep).StepDegrees()) + "\n";
  for (const IntKey& k : IntKeys()) text += std::string(k.key) + "=" + std::to_string(k.field(t)) + "\n";
  for (const BoolKey& k : BoolKeys()) text += std::string(k.key) + "=" + (k.field(t) ? "1" : "0") + "\n";
  // A text that fails PlainText is left out of the file entirely, so on the next read that setting
  // keeps whatever value it had.
  for (const TextKey& k : TextKeys())
    if (PlainText(k.field(t))) text += std::string(k.key) + "=" + k.field(t) + "\n";
  return text;
}

// Lines apply in order, so when a key appears twice, the later valid line wins.
int ParseViewSettings(std::string_view text, ViewSettingsTargets targets) {
  const std::vector<IntKey> ints = IntKeys();
  const std::vector<BoolKey> bools = BoolKeys();
  const std::vector<TextKey> texts = TextKeys();
  int skipped = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still handled; text that ends in a newline ends the loop
    // with nothing left over.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = Trim(line);
    // A comment must begin the line. "bin=3 # note" is not a comment; its value fails WholeNumber
    // and the line is skipped.
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      ++skipped;
      continue;
    }
    // Splits at the first '=' only, so a folder value may itself contain '='.
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    bool used = false;
    if (key == "grid_step") {
      const auto step = WholeNumber(value);
      // Any other step, such as 15, leaves the grid step unchanged and counts the line as skipped.
      if (step && (*step == 5 || *step == 10)) {
        targets.display.angleStep = *step == 10 ? kStep10 : kStep5;
        used = true;
      }
    }
    for (const IntKey& k : ints) {
      if (key != k.key) continue;
      const auto n = WholeNumber(value);
      // A value out of range, such as bin=750, leaves the field untouched.
      if (n && *n >= k.lo && *n <= k.hi) {
        k.field(targets) = *n;
        used = true;
      }
    }
    for (const BoolKey& k : bools) {
      // Only the literal "0" and "1" are accepted; "true" or "yes" is skipped.
      if (key != k.key || (value != "0" && value != "1")) continue;
      k.field(targets) = value == "1";
      used = true;
    }
    for (const TextKey& k : texts) {
      if (key != k.key || !PlainText(value)) continue;
      k.field(targets) = std::string(value);
      used = true;
    }
    // One count per line, whether the key is unknown or its value was rejected.
    if (!used) ++skipped;
  }
  // A colour range below 10 dB would put the whole scale into a few dB: the factor instead.
  if (targets.display.colourRangeDb > 0 && targets.display.colourRangeDb < 10)
    targets.display.colourRangeDb = 0;
  // Blank and comment lines are not counted. The colour-range adjustment above runs after all
  // lines, so it also corrects a small value that was already in the settings before the parse.
  return skipped;
}

// Returns true as soon as the file opened, even if every line was skipped. A file over the cap is
// parsed up to the cap, and a line cut there is parsed as it stands or skipped.
bool ReadViewSettings(const std::string& path, ViewSettingsTargets targets) {
  const ReadResult read = ReadFilePrefix(path, kMaxFileBytes);
  if (!read.opened) return false;
  ParseViewSettings(std::string_view(reinterpret_cast<const char*>(read.bytes.data()),
                                     std::min(read.bytes.size(), kMaxFileBytes)),
                    targets);
  return true;
}

// Failures come back in the WriteResult with their reason; nothing is thrown.
WriteResult WriteViewSettings(const std::string& path, const DisplaySettings& display,
                              const MlsSettings& mls, const ViewSettings& view) {
  const std::string text = FormatViewSettings(display, mls, view);
  return WriteFileAtomically(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace balloon
