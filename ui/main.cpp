// balloon-station: the measurement station's window.

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/MainWindowLayout.h"
#include "app/Station.h"
#include "platform/PortAudioSoundCard.h"
#include "platform/PosixSerialPort.h"
#include "platform/QtOutside.h"
#include "platform/QtTimers.h"
#include "sim/SimulatedStation.h"
#include "ui/MainWindow.h"
#include "ui/SimulationPump.h"

namespace {

constexpr const char* kUsage =
    "Usage: balloon-station [--simulate [--time-scale X] | --hardware [--audio-debug]]\n"
    "                       [--open FILE] [--mode raw|coarse|fine] [--screenshot PNG]\n"
    "\n"
    "  --simulate       virtual turntables and sound card with a modelled loudspeaker (default)\n"
    "  --time-scale X   simulated seconds per real second (default 50; 1 is real time)\n"
    "  --hardware       the real serial ports and sound card\n"
    "  --audio-debug    let the audio back ends print their start-up messages\n"
    "  --open FILE      show a balloon file at start, as \"Load Data\" would\n"
    "  --mode M         start in Raw, Coarse or Fine mode (raw, coarse, fine)\n"
    "  --screenshot PNG save a picture of the window once started, and quit; messages go\n"
    "                   to stderr unanswered (works offscreen: QT_QPA_PLATFORM=offscreen)\n"
    "  --help           this text\n"
    "  --version        the program's version\n";

bool HaveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// Answers the first request for a file to open with the one named on the command line,
// then asks the operator as usual.
class StartFileChooser : public balloon::FileChooser {
 public:
  StartFileChooser(balloon::FileChooser& chooser, std::string first)
      : chooser_(chooser), first_(std::move(first)) {}
  std::optional<std::string> ChooseOpen(const balloon::FileChoice& choice) override {
    if (!first_.empty()) return std::exchange(first_, std::string());
    return chooser_.ChooseOpen(choice);
  }
  std::optional<std::string> ChooseSave(const balloon::FileChoice& choice) override {
    return chooser_.ChooseSave(choice);
  }

 private:
  balloon::FileChooser& chooser_;
  std::string first_;
};

// For a picture taken with nobody at the screen: every message is printed, and questions
// get the answer that changes nothing (No, Cancel).
class PrintedMessages : public balloon::OperatorMessages {
 public:
  balloon::MessageAnswer Show(std::string_view text, std::string_view caption,
                              balloon::MessageIcon, balloon::MessageButtons buttons) override {
    std::fprintf(stderr, "balloon-station: %.*s: %.*s\n", int(caption.size()), caption.data(),
                 int(text.size()), text.data());
    switch (buttons) {
      case balloon::MessageButtons::kOk: return balloon::MessageAnswer::kOk;
      case balloon::MessageButtons::kOkCancel: return balloon::MessageAnswer::kCancel;
      case balloon::MessageButtons::kYesNo: return balloon::MessageAnswer::kNo;
      case balloon::MessageButtons::kRetrySkipStop: return balloon::MessageAnswer::kStop;
    }
    return balloon::MessageAnswer::kCancel;
  }
  void Beep(balloon::BeepKind) override {}
};

}  // namespace

int main(int argc, char** argv) {
  bool simulate = true;
  bool audioDebug = false;
  double timeScale = 50.0;
  std::string openPath;
  std::string screenshotPath;
  int modeCommand = 0;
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
    } else if (arg == "--audio-debug") {
      audioDebug = true;
    } else if ((arg == "--open" || arg == "--screenshot") && i + 1 < argc && *argv[i + 1]) {
      (arg == "--open" ? openPath : screenshotPath) = argv[++i];
    } else if (arg == "--mode" && i + 1 < argc) {
      const std::string mode = argv[++i];
      modeCommand = mode == "raw"      ? balloon::cmd::kRawMode
                    : mode == "coarse" ? balloon::cmd::kCoarseMode
                    : mode == "fine"   ? balloon::cmd::kFineMode
                                       : 0;
      if (modeCommand == 0) {
        std::fprintf(stderr, "balloon-station: --mode takes raw, coarse or fine, not '%s'\n",
                     mode.c_str());
        return 2;
      }
    } else if (arg == "--time-scale" && i + 1 < argc) {
      char* end = nullptr;
      timeScale = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || !(timeScale > 0.0) || timeScale > 1e6) {
        std::fprintf(stderr, "balloon-station: --time-scale takes a number above 0, not '%s'\n",
                     argv[i]);
        return 2;
      }
    } else {
      std::fprintf(stderr, "balloon-station: unknown option '%s'\n\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (!HaveDisplay()) {
    std::fputs(
        "balloon-station: no display. Start it from a desktop session, or under a virtual\n"
        "display: xvfb-run -a balloon-station. To measure without a window use balloon-cli.\n",
        stderr);
    return 1;
  }

  QApplication app(argc, argv);

  // Typed numbers and files always use a decimal point, whatever the desktop language.

  std::setlocale(LC_NUMERIC, "C");
  balloon::QtMessages boxes;
  PrintedMessages printed;
  balloon::OperatorMessages& messages =
      screenshotPath.empty() ? static_cast<balloon::OperatorMessages&>(boxes) : printed;
  balloon::QtFileChooser dialogs;
  StartFileChooser files(dialogs, openPath);
  balloon::QtTimers realTimers;
  balloon::SteadyClock realClock;
  balloon::PosixSerialPortOpener realPorts;
  std::unique_ptr<balloon::PortAudioSoundCard> realCard;

  // Simulated: the virtual clock carries the station's timers, the motors ("COM5" for
  // TT1, "COM4" for TT2) and the sound card, so events keep their real order.
  std::unique_ptr<balloon::SimulatedStation> simulated;
  if (simulate) {
    balloon::SimulatedStationSettings settings;
    settings.timeScale = timeScale;
    simulated = std::make_unique<balloon::SimulatedStation>(settings);
    simulated->Loop().SetTimeScale(timeScale);
  } else {
    balloon::PortAudioSoundCard::Options options;
    options.backendMessages = audioDebug;
    realCard = std::make_unique<balloon::PortAudioSoundCard>(
        [](std::function<void()> work) {
          QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
        },
        options);
  }
  balloon::Timers& timers = simulate ? static_cast<balloon::Timers&>(simulated->Loop()) : realTimers;
  balloon::Clock& clock = simulate ? static_cast<balloon::Clock&>(simulated->Loop()) : realClock;
  balloon::SerialPortOpener& ports = simulate ? simulated->SerialPorts() : realPorts;

  std::unique_ptr<balloon::Station> station;
  try {
    station = std::make_unique<balloon::Station>(
        balloon::Outside{messages, files, timers, clock, ports},
        QDir::currentPath().toStdString());
    station->engine.SetSoundCard(simulate ? &simulated->Card() : static_cast<balloon::SoundCard*>(realCard.get()));
  } catch (const std::bad_alloc&) {
    QMessageBox::critical(nullptr, "Zarn Motor Controller",
                          "Not enough memory for the measurement stores");
    return 1;
  }

  balloon::MainWindow window(*station);
  boxes.SetOwner(&window);
  dialogs.SetOwner(&window);
  realTimers.SetTarget(&window.Logic());

  // The GUI paces the virtual clock against the wall clock.
  std::unique_ptr<balloon::SimulationPump> pump;
  if (simulated) {
    simulated->Loop().SetTimerTarget(&window.Logic());
    pump = std::make_unique<balloon::SimulationPump>(simulated->Loop());
  }

  window.show();
  // Taking a picture, nobody can answer the autosave's offer, and "No" would discard it.
  window.Start(screenshotPath.empty());
  if (simulated) {
    // The simulated station measures live: a run must not ask for a stored recording.
    station->mls.savedIrOn = false;
    pump->Start();
  }
  if (!openPath.empty()) window.Logic().OnCommand(balloon::cmd::kLoadData);
  if (modeCommand != 0) window.Logic().OnCommand(modeCommand);
  if (!screenshotPath.empty()) {
    const QPixmap picture = window.grab();
    if (!picture.save(QString::fromStdString(screenshotPath), "PNG")) {
      std::fprintf(stderr, "balloon-station: cannot write the picture '%s'\n",
                   screenshotPath.c_str());
      return 1;
    }
    return 0;
  }
  return app.exec();
}
