/*
 * Runs the render subcommand. Parse turns the arguments into DisplaySettings. RunRenderCommand
 * reads the balloon file and takes the grid step from its settings. It then draws, through a
 * QtCanvas on a window-sized image, either the views of the chosen mode or one column view, and
 * adds the colour legend. Finally it crops the left part away, encodes the rest as PNG in memory
 * and writes it atomically. Drawing at the whole window's size lets the view code's window
 * coordinates land where the window puts them; only the crop is kept.
 */
#include "cli/RenderCommand.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>

#include "base/AtomicFile.h"
#include "cli/Arguments.h"
#include "cli/BalloonInput.h"
#include "display/BalloonViews.h"
#include "display/ColourScale.h"
#include "display/ColumnView.h"
#include "display/ViewGeometry.h"
#include "display/ViewsByMode.h"
#include "files/BalloonFile.h"
#include "model/Grid.h"
#include "model/DrawingResources.h"
#include "platform/QtCanvas.h"

namespace balloon::cli {

namespace {

// The exit codes this command returns: success, bad input and wrong usage.
constexpr int kOk = 0, kBadInput = 1, kUsage = 2;

// The picture is the window's region from x = 415 to its right edge and from the top to
// just below the balloon area: the balloon area with its frame and the legend.
constexpr int kImageWidth = 1210, kImageHeight = 720;
// The crop keeps x from 415 to the image's right edge: 1210 - 415 = 795 pixels wide and the full
// 720 pixels high.
constexpr int kCropLeft = 415;

constexpr const char* kHelp =
    "Usage: balloon-cli render FILE.bal --out VIEW.png [options]\n"
    "\n"
    "Draws the balloon area and colour legend of the main window (795 x 720 pixels,\n"
    "window x 415..1209, y 0..719) from a balloon file, as the window shows it.\n"
    "The grid step comes from the file.\n"
    "\n"
    "Options:\n"
    "  --mode M          measurement, raw, coarse, fine (default) or test\n"
    "  --bin N           frequency point 0..749 (default 460)\n"
    "  --half H          full (default), left or right\n"
    "  --slice N         columns drawn on each side, 0..36 (default 36)\n"
    "  --colour-map N    colour gain 0..100 (default 60)\n"
    "  --view H,V,S      the three view scroll bars: 0..720, 0..720, 0..180\n"
    "                    (default 359,361,90)\n"
    "  --column J        draw the column view of column J (0..72) instead\n"
    "  --help            this text\n";

int Usage(const char* problem) { return ReportUsage("render", problem, kHelp); }

int BadInput(const std::string& message) { return ReportBadInput("render", message); }


// Returns the position of text in names, or nullopt when it matches none; callers cast that
// position to an enum, so each list must follow its enum's order.
std::optional<int> Choice(std::string_view text, std::initializer_list<std::string_view> names) {
  int i = 0;
  for (std::string_view name : names) {
    if (text == name) return i;
    ++i;
  }
  return std::nullopt;
}

struct RenderOptions {
  std::string input, output;
  DisplaySettings display;
  std::optional<int> column;
};

// Parses the options into `o`; returns an exit code when the command must stop.
std::optional<int> Parse(const std::vector<std::string>& args, RenderOptions& o) {
  // Fine mode is set before the loop so that a --mode option can still replace it.
  o.display.displayMode = kFineMode;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return kOk;
    }
    // Any argument not starting with "--" is the balloon file, and only one may be given.
    if (a.rfind("--", 0) != 0) {
      if (!o.input.empty()) return Usage(("more than one balloon file: '" + a + "'").c_str());
      o.input = a;
      continue;
    }
    // Every option except --help takes the next argument as its value, so a trailing option with
    // no value is wrong usage.
    if (i + 1 >= args.size()) return Usage(("option " + a + " needs a value").c_str());
    const std::string& value = args[++i];
    const auto bad = [&](const char* range) {
      return Usage(("bad value '" + value + "' for " + a + ": expected " + range).c_str());
    };
    if (a == "--out") {
      o.output = value;
    } else if (a == "--mode") {
      const auto m = Choice(value, {"measurement", "raw", "coarse", "fine", "test"});
      if (!m) return bad("measurement, raw, coarse, fine or test");
      o.display.displayMode = static_cast<DisplayMode>(*m);
    } else if (a == "--half") {
      // The names are listed as left, right, full because their positions are cast straight to
      // BalloonHalf.
      const auto h = Choice(value, {"left", "right", "full"});
      if (!h) return bad("full, left or right");
      o.display.balloonHalf = static_cast<BalloonHalf>(*h);
    } else if (a == "--bin") {
      const auto n = ParseWholeNumber(value, 0, 749);
      if (!n) return bad("a whole number 0..749");
      o.display.bin = *n;
    } else if (a == "--slice") {
      const auto n = ParseWholeNumber(value, 0, 36);
      if (!n) return bad("a whole number 0..36");
      o.display.slice = *n;
    } else if (a == "--colour-map") {
      const auto n = ParseWholeNumber(value, 0, 100);
      if (!n) return bad("a whole number 0..100");
      o.display.colourMap = *n;
    } else if (a == "--column") {
      const auto n = ParseWholeNumber(value, 0, 72);
      if (!n) return bad("a whole number 0..72");
      o.column = *n;
    } else if (a == "--view") {
      // For "359,361,90", c1 is 3 and c2 is 7, giving H 359, V 361 and S 90; with fewer than two
      // commas c2 is npos and the value is rejected.
      const std::size_t c1 = value.find(',');
      const std::size_t c2 = c1 == std::string::npos ? c1 : value.find(',', c1 + 1);
      if (c2 == std::string::npos) return bad("H,V,S");
      const std::string_view v(value);
      const auto h = ParseWholeNumber(v.substr(0, c1), 0, 720);
      const auto ve = ParseWholeNumber(v.substr(c1 + 1, c2 - c1 - 1), 0, 720);
      const auto s = ParseWholeNumber(v.substr(c2 + 1), 0, 180);
      if (!h || !ve || !s) return bad("H,V,S with H and V in 0..720 and S in 0..180");
      o.display.viewAngles = {*h, *ve, *s};
    } else {
      return Usage(("unknown option " + a).c_str());
    }
  }
  if (o.input.empty()) return Usage("no balloon file given");
  if (o.output.empty()) return Usage("no output given (--out VIEW.png)");
  return std::nullopt;
}

}  // namespace

int RunRenderCommand(const std::vector<std::string>& args) {
  RenderOptions o;
  if (const auto stop = Parse(args, o)) return *stop;

  auto matrix = std::make_unique<BalloonMatrix>();
  const BalloonReadResult read = ReadBalloonFile(o.input, *matrix);
  if (read.status == BalloonReadStatus::kCannotOpen)
    return BadInput("cannot open '" + o.input + "': " + read.error);
  if (read.status == BalloonReadStatus::kNotRecognized)
    return BadInput("'" + o.input + "': " + kBalloonNotRecognized);
  if (read.status == BalloonReadStatus::kNotNumbers) return BadInput("'" + o.input + "': " + read.error);
  WarnLimitedSettings("render", *matrix, read.settings);
  // The grid step code from the file's settings decides the step the views draw with, overriding
  // anything in DisplaySettings.
  o.display.angleStep = Grid::StepOfCode(read.settings.angleStep);
  // An out-of-range horizontal view only draws a message, so the run warns on stderr and still
  // writes that picture.
  if (ShownHorizontalView(o.display.viewAngles) < -180 ||
      ShownHorizontalView(o.display.viewAngles) > 180) {
    std::fprintf(stderr,
                 "balloon-cli render: the horizontal view is outside -180..180 degrees; "
                 "the picture shows only the message\n");
  }

  QImage image(kImageWidth, kImageHeight, QImage::Format_RGB32);
  // The whole image starts as the window's background colour, so parts the views leave undrawn
  // match the window.
  image.fill(QColor(kBackground.r, kBackground.g, kBackground.b));
  {
    QtCanvas canvas(image);
    auto views = std::make_unique<BalloonViews>();
    const ViewContext view{canvas, *views, *matrix, o.display};
    // A --column choice replaces the balloon views entirely; the legend is drawn in both cases.
    if (o.column) {
      DrawColumnView(view, o.display.bin, *o.column);
    } else {
      RedrawViewsByMode(view, 0);
    }
    DrawColourLegend(canvas);
  }

  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // Only the cropped copy is encoded, into the in-memory buffer, so a failed encode writes nothing
  // to disk.
  if (!image.copy(kCropLeft, 0, kImageWidth - kCropLeft, kImageHeight).save(&buffer, "PNG"))
    return BadInput("cannot encode the picture as PNG");
  const WriteResult written = WriteFileAtomically(
      o.output, {reinterpret_cast<const std::uint8_t*>(png.constData()),
                 static_cast<std::size_t>(png.size())});
  if (!written.ok) return BadInput("cannot write '" + o.output + "': " + written.error);
  return kOk;
}

}  // namespace balloon::cli
