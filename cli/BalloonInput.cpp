/*
 * Opens a balloon file for a command: the matrix is read, its read status becomes an error text,
 * limited trailer fields are listed on stderr, and the measured balloon is opened with the
 * trailer's grid step, frequency range and rate. A timing sidecar then sets the timing and may
 * narrow the band. ToFarField can later overwrite the matrix values in place, which the opened
 * balloon reads. The rest are path helpers and option parsers.
 */
#include "cli/BalloonInput.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "field/BalloonField.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/Arguments.h"
#include "files/BalloonFile.h"
#include "files/BalloonFileCommands.h"
#include "files/TimingFile.h"
#include "mls/MlsDialogControls.h"

namespace balloon::cli {

void WarnLimitedSettings(std::string_view command, const BalloonMatrix& matrix,
                         const BalloonFileSettings& used) {
  const std::vector<std::string> limited = TrailerFieldsOutOfRange(matrix.Trailer(), used);
  if (limited.empty()) return;
  std::fprintf(stderr, "balloon-cli %.*s: Settings in this Balloon File are out of range and were limited:\n",
               int(command.size()), command.data());
  for (const std::string& line : limited)
    std::fprintf(stderr, "balloon-cli %.*s:   %s\n", int(command.size()), command.data(), line.c_str());
}

LoadedBalloon LoadBalloon(const std::string& path, std::string_view command) {
  LoadedBalloon loaded;
  // The matrix lives on the heap so it keeps its address when the LoadedBalloon is moved out of
  // this function.
  loaded.matrix = std::make_unique<BalloonMatrix>();
  const BalloonReadResult read = ReadBalloonFile(path, *loaded.matrix);
  // Each of the three refusals returns with error set and balloon empty, and callers test for
  // that.
  if (read.status == BalloonReadStatus::kCannotOpen) {
    loaded.error = "cannot open '" + path + "': " + read.error;
    return loaded;
  }
  if (read.status == BalloonReadStatus::kNotRecognized) {
    loaded.error = "'" + path + "': " + kBalloonNotRecognized;
    return loaded;
  }
  if (read.status == BalloonReadStatus::kNotNumbers) {
    loaded.error = "'" + path + "': " + read.error;
    return loaded;
  }
  WarnLimitedSettings(command, *loaded.matrix, read.settings);
  loaded.settings = read.settings;
  BalloonOpening opened =
      OpenMeasuredBalloon(*loaded.matrix, read.settings.angleStep, read.settings.fromIndex,
                          read.settings.toIndex, kSampleRates[std::size_t(read.settings.rateIndex)]);
  if (!opened.balloon) {
    loaded.error = "'" + path + "': " + opened.error;
    return loaded;
  }
  loaded.balloon = std::move(opened.balloon);
  BalloonTiming timing;
  // A sidecar that cannot be read only warns. timing then keeps its defaults, and SetTimingMs
  // still receives them.
  if (const std::string refused = LoadTimingSidecar(path, timing); !refused.empty())
    std::fprintf(stderr, "balloon-cli %.*s: the timing reference beside the balloon was not read: %s\n",
                 static_cast<int>(command.size()), command.data(), refused.c_str());
  loaded.balloon->SetTimingMs(timing.ms);
  // Beyond the converters' band edge the drive is more than 20 dB down: not data.
  if (timing.driveLowHz && timing.driveHighHz) loaded.balloon->NarrowBand(*timing.driveLowHz, *timing.driveHighHz);
  return loaded;
}

std::string ToFarField(BalloonMatrix& matrix, const MeasuredBalloon& balloon, std::string_view command) {
  BalloonFieldExpansion field;
  try {
    // An invalid_argument from the expansion becomes the returned text and leaves matrix
    // untouched.
    field = ExpandBalloon(balloon, FieldSettings{});
  } catch (const std::invalid_argument& e) {
    return std::string("no far field: ") + e.what();
  }
  auto far = std::make_unique<BalloonMatrix>();
  WriteFarFieldBalloon(field, balloon.Grid().stepDeg, *far);
  // Only the leading kMatrixValueFloats floats are copied, so whatever follows them in matrix
  // stays as read.
  const auto values = far->All().first(kMatrixValueFloats);
  std::copy(values.begin(), values.end(), matrix.All().begin());
  // The origin is in metres and is printed in millimetres: 0.012 m shows as 12.
  std::fprintf(stderr, "balloon-cli %.*s: far field about x %.0f, y %.0f, z %.0f mm; %s\n", int(command.size()),
               command.data(), 1000 * field.origin.x, 1000 * field.origin.y, 1000 * field.origin.z,
               field.UnheldBandText().c_str());
  return {};
}

std::string BalloonStem(const std::string& path) {
  std::filesystem::path p(path);
  std::string name = p.filename().string();
  // The ".bal" test ignores case and needs a name longer than four characters: "Box.BAL" gives
  // "Box", while ".bal" alone is kept as it is.
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".bal") name.resize(name.size() - 4);
  }
  // A path ending in a separator has an empty filename and gets "balloon".
  return name.empty() ? "balloon" : name;
}

std::string BesideBalloon(const std::string& path, const std::string& suffix) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  const std::string leaf = BalloonStem(path) + suffix;
  // "data/box.bal" with "-export" gives "data/box-export", and "box.bal" gives "box-export".
  return folder.empty() ? leaf : (folder / leaf).string();
}

std::string MakeFolder(const std::string& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return {};
  std::filesystem::create_directories(folder, error);
  if (error) return "cannot make the folder '" + folder + "': " + error.message();
  // The path is checked again after creation, so one that exists as something other than a folder
  // is refused even when creation set no error.
  if (!std::filesystem::is_directory(folder, error)) return "'" + folder + "' is not a folder";
  return {};
}

std::optional<double> ParseNumber(std::string_view text) {
  double scale = 1;
  // "2.5k" gives 2500. A lone "k" leaves empty text, which ParseDecimal refuses.
  if (!text.empty() && (text.back() == 'k' || text.back() == 'K')) {
    scale = 1000;
    text.remove_suffix(1);
  }
  const std::optional<double> value = ParseDecimal(text);
  // A finite value can overflow once multiplied by 1000, so the product is tested too.
  if (!value || !std::isfinite(*value * scale)) return std::nullopt;
  return *value * scale;
}

std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // The test is <=, so the text after the last comma is always an item: "" gives one empty item,
  // and "a,b,,c" gives a, b, an empty item and c.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    // An empty item ("1k,,2k", a trailing comma) is kept, so the option refuses it.
    items.emplace_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

}  // namespace balloon::cli
