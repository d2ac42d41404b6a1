// The surface view is redrawn on every step of the view-angle scroll bars, so a full
// 5-degree balloon in Fine mode (about 41,500 level cells) must draw well inside a frame.
// Measured on a null canvas (the geometry and cell logic alone), through the QPainter
// canvas onto the window's image, and as the window does it: the canvas telling a shown
// (offscreen) widget to update, and the widget's paint event putting the image on screen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "display/BalloonViews.h"
#include "display/SurfaceView.h"
#include "model/DrawingResources.h"
#include "platform/QtCanvas.h"

namespace balloon {
namespace {

class NullCanvas : public Canvas {
 public:
  void FillRect(int, int, int, int, Rgb) override { ++calls; }
  void Rectangle(int, int, int, int, const Pen&, const Brush&) override { ++calls; }
  void Line(int, int, int, int, const Pen&) override { ++calls; }
  void Polyline(std::span<const Point>, const Pen&) override { ++calls; }
  void SetPixel(int, int, Rgb) override { ++calls; }
  void Text(int, int, std::string_view, const TextStyle&) override { ++calls; }
  std::size_t calls = 0;
};

// A cardioid-like balloon, 20 dB front to back, so the cells take many colours.
std::unique_ptr<BalloonMatrix> CardioidBalloon() {
  auto m = std::make_unique<BalloonMatrix>();
  for (int v = 0; v <= 36; ++v) {
    for (int h = 0; h <= 72; ++h) {
      const double tilt = (90 - v * 5) * M_PI / 180, round = h * 5 * M_PI / 180;
      const double c = std::cos(tilt) * std::cos(round);
      const float magnitude = static_cast<float>(0.1 + 0.45 * (1 + c));
      for (int k = 0; k < kUsedValuesPerPoint; ++k) m->SetValue(v, h, k, {magnitude, 0.0f});
    }
  }
  return m;
}

struct Scene {
  std::unique_ptr<BalloonMatrix> matrix = CardioidBalloon();
  std::unique_ptr<BalloonViews> views = std::make_unique<BalloonViews>();
  DisplaySettings display;
  Scene() {
    display.displayMode = kFineMode;
    display.angleStep = kStep5;
    display.colourMap = 80;
  }
};

void SurfaceFineNullCanvas(benchmark::State& state) {
  Scene s;
  NullCanvas canvas;
  int step = 0;
  for (auto _ : state) {
    // Step the horizontal view like a dragged scroll bar, front and rear views alike.
    s.display.viewAngles.horizontal = 180 + (step++ * 7) % 361;
    DrawSurfaceView({canvas, *s.views, *s.matrix, s.display}, s.display.bin);
  }
  benchmark::DoNotOptimize(canvas.calls);
}
BENCHMARK(SurfaceFineNullCanvas)->Unit(benchmark::kMillisecond);

void SurfaceFineQImage(benchmark::State& state) {
  Scene s;
  QImage image(1210, 790, QImage::Format_RGB32);
  image.fill(QColor(kBackground.r, kBackground.g, kBackground.b));
  QtCanvas canvas(image);
  int step = 0;
  for (auto _ : state) {
    s.display.viewAngles.horizontal = 180 + (step++ * 7) % 361;
    DrawSurfaceView({canvas, *s.views, *s.matrix, s.display}, s.display.bin);
  }
  canvas.Flush();
  benchmark::DoNotOptimize(image.bits());
}
BENCHMARK(SurfaceFineQImage)->Unit(benchmark::kMillisecond);

// A window like the main one: its image, the canvas that paints into it and, once a
// redraw is over, asks for a repaint of the rectangle it drew, and the paint event that
// shows that part.
class ImageWindow : public QWidget {
 public:
  ImageWindow()
      : image_(1210, 790, QImage::Format_RGB32), canvas_(image_, [this] {
          QMetaObject::invokeMethod(
              this,
              [this] {
                ++updates;
                update(canvas_.TakeDirty());
              },
              Qt::QueuedConnection);
        }) {
    image_.fill(QColor(kBackground.r, kBackground.g, kBackground.b));
    resize(image_.size());
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  Canvas& CanvasOf() { return canvas_; }
  long updates = 0, paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    canvas_.Flush();
    QPainter painter(this);
    painter.drawImage(event->rect(), image_, event->rect());
  }

 private:
  QImage image_;
  QtCanvas canvas_;
};

void SurfaceFineWindow(benchmark::State& state) {
  Scene s;
  ImageWindow window;
  window.show();
  QApplication::processEvents();
  int step = 0;
  for (auto _ : state) {
    s.display.viewAngles.horizontal = 180 + (step++ * 7) % 361;
    DrawSurfaceView({window.CanvasOf(), *s.views, *s.matrix, s.display}, s.display.bin);
    // The repaint the redraw asked for: its request once the redraw is over, then the
    // paint event (a few rounds of the event loop, as the window's own loop runs them).
    const long painted = window.paints;
    for (int round = 0; round < 4 && window.paints == painted; ++round) QApplication::processEvents();
  }
  state.counters["updates_per_redraw"] = static_cast<double>(window.updates) / state.iterations();
  state.counters["paints_per_redraw"] = static_cast<double>(window.paints) / state.iterations();
}
BENCHMARK(SurfaceFineWindow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace balloon

int main(int argc, char** argv) {
  // Text needs the font database of a GUI application, the window a widget application;
  // no display is used.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
