// balloon-station: the measurement station's window.

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/Station.h"
#include "platform/PosixSerialPort.h"
#include "platform/QtOutside.h"
#include "platform/QtTimers.h"
#include "sim/VirtualSerialPorts.h"
#include "ui/MainWindow.h"

namespace {

constexpr const char* kUsage =
    "Usage: balloon-station [--simulate | --hardware]\n"
    "\n"
    "  --simulate   virtual turntables and sound card with a modelled loudspeaker (default)\n"
    "  --hardware   the real serial ports and sound card\n"
    "  --help       this text\n"
    "  --version    the program's version\n";

bool HaveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bool simulate = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("balloon-station 0.1.0");
      return 0;
    }
    if (arg == "--simulate") {
      simulate = true;
    } else if (arg == "--hardware") {
      simulate = false;
    } else {
      std::fprintf(stderr, "balloon-station: unknown option '%s'\n\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  (void)simulate;
  if (!HaveDisplay()) {
    std::fputs(
        "balloon-station: no display. Start it from a desktop session, or under a virtual\n"
        "display: xvfb-run -a balloon-station. To measure without a window use balloon-cli.\n",
        stderr);
    return 1;
  }

  QApplication app(argc, argv);
  balloon::QtMessages messages;
  balloon::QtFileChooser files;
  balloon::QtTimers timers;
  balloon::SteadyClock clock;
  // Simulated: TT1's motor on "COM5", TT2's on "COM4", turning in real time.
  balloon::VirtualMotor horizontalMotor(clock), verticalMotor(clock);
  balloon::VirtualSerialPorts virtualPorts(horizontalMotor, verticalMotor);
  balloon::PosixSerialPortOpener realPorts;
  balloon::SerialPortOpener& ports =
      simulate ? static_cast<balloon::SerialPortOpener&>(virtualPorts) : realPorts;

  std::unique_ptr<balloon::Station> station;
  try {
    station = std::make_unique<balloon::Station>(
        balloon::Outside{messages, files, timers, clock, ports},
        QDir::currentPath().toStdString());
  } catch (const std::bad_alloc&) {
    QMessageBox::critical(nullptr, "Zarn Motor Controller",
                          "Not enough memory for the measurement stores");
    return 1;
  }

  balloon::MainWindow window(*station);
  messages.SetOwner(&window);
  files.SetOwner(&window);
  timers.SetTarget(&window.Logic());
  window.show();
  window.Start();
  return app.exec();
}
