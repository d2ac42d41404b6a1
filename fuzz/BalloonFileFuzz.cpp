// Feeds damaged balloon files to the loader and then draws the result in every mode: no
// bytes may crash the program, index outside a list or a grid, or leave a refused file
// half loaded.
//
// Input: byte 0 picks the case. Odd: the input itself is the file (any length but the
// right one is refused). Even: a file of the right length is built from the input, bytes
// 1..32 being the trailer and the rest tiled over the grid, so NaNs and infinities meet
// the reader's refusal and huge values reach every view; bytes 33..37 choose the shown
// bin, half, slice, point and mode.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "display/ColumnView.h"
#include "display/PointCurves.h"
#include "display/ViewsByMode.h"
#include "files/BalloonFile.h"

namespace {

using namespace balloon;

class NullCanvas : public Canvas {
 public:
  void FillRect(int, int, int, int, Rgb) override {}
  void Rectangle(int, int, int, int, const Pen&, const Brush&) override {}
  void Line(int, int, int, int, const Pen&) override {}
  void Polyline(std::span<const Point>, const Pen&) override {}
  void SetPixel(int, int, Rgb) override {}
  void Text(int, int, std::string_view, const TextStyle&) override {}
};

void Require(bool condition) {
  if (!condition) std::abort();
}

struct World {
  MeasurementStores stores;
  BalloonViews views;
  MlsSettings mls;
  DisplaySettings display;
  NullCanvas canvas;
  BalloonMatrix image;  // the even case's file, built in memory where the reader takes it
  int fd = ::memfd_create("balloon", 0);
  std::string path = "/proc/self/fd/" + std::to_string(fd);
};

World& TheWorld() {
  static World* world = new World;  // about 110 MB: made once, kept for every input
  return *world;
}

bool WriteFile(int fd, const std::uint8_t* data, std::size_t size) {
  // Setting the length first keeps the pages of the last file when it is as long.
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = TheWorld();
  Require(w.fd >= 0);
  if (size == 0) return 0;

  // The odd case goes through the file; the even one, always a whole file, is handed to
  // the reader's checks in memory: writing and reading 16.6 MB was nearly all of an input's
  // time.
  const bool raw = (data[0] & 1) != 0;
  if (raw) {
    Require(WriteFile(w.fd, data + 1, size - 1));
  } else {
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(w.image.All().data());
    const std::size_t grid = kMatrixBytes - 32;
    std::memset(out + grid, 0, 32);
    std::memcpy(out + grid, data + 1, std::min<std::size_t>(32, size - 1));
    const std::uint8_t* tile = size > 33 ? data + 33 : data;
    const std::size_t tileSize = size > 33 ? size - 33 : size;
    // The tile once, then the filled part doubled: a few dozen copies, not one per tile
    // (a one-byte tile would take 16 million).
    std::size_t filled = std::min(tileSize, grid);
    std::memcpy(out, tile, filled);
    while (filled < grid) {
      const std::size_t n = std::min(filled - filled % tileSize, grid - filled);
      std::memcpy(out + filled, out, n);
      filled += n;
    }
  }

  const float marker = 1234.5f;
  w.stores.matrix.SetValue(36, 72, 749, {marker, -marker});
  const BalloonReadResult read =
      raw ? ReadBalloonFile(w.path, w.stores.matrix) : AdoptBalloonImage(w.image, w.stores.matrix);
  if (read.status != BalloonReadStatus::kRead) {
    Require(w.stores.matrix.Value(36, 72, 749) == std::complex<float>(marker, -marker));
    return 0;
  }
  Require(!raw || size - 1 == kMatrixBytes);
  ApplyBalloonSettings(read.settings, w.mls, w.display);

  // What the operator may have chosen on screen, within the controls' ranges.
  const auto pick = [&](std::size_t i, int count) {
    return i < size ? data[i] % count : 0;
  };
  DisplaySettings& d = w.display;
  d.bin = (pick(33, 250) * 3) % 750;
  d.balloonHalf = static_cast<BalloonHalf>(pick(34, 3));
  d.slice = pick(35, 37);
  d.selectedPoint = {pick(36, 37), pick(36, 73)};
  d.repairSource = {pick(35, 37), pick(34, 73)};
  d.repairTarget = d.selectedPoint;

  // One mode per input, chosen by it: drawing all five made every input five times as
  // slow, and the inputs cover the modes between them.
  const ViewContext view{w.canvas, w.views, w.stores.matrix, d};
  constexpr DisplayMode kModes[] = {kMeasurementMode, kRawMode, kCoarseMode, kFineMode, kTestMode};
  d.displayMode = kModes[pick(37, 5)];
  RedrawViewsByMode(view, 0);
  DrawColumnView(view, d.bin, d.selectedPoint.horizontal);
  DrawRepairView(view, false, d.repairSource, d.repairTarget, d.bin);
  SendPointCurvesToDialog(w.stores, d.selectedPoint, w.mls);
  return 0;
}
