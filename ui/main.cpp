// balloon-station: the measurement station's window.

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QSocketNotifier>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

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
#include "base/AtomicFile.h"
#include "base/TextNumber.h"
#include "base/Version.h"
#include "files/BalloonFile.h"
#include "model/Settings.h"
#include "model/StationPaths.h"
#include "platform/PortAudioSoundCard.h"
#include "platform/PosixSerialPort.h"
#include "platform/QtOutside.h"
#include "platform/QtTimers.h"
#include "sim/SimulatedStation.h"
#include "ui/MainWindow.h"
#include "ui/StationWindow.h"
#include "ui/SimulationPump.h"

namespace {

// The usage text, printed on stdout for --help and on stderr after an unknown option.
constexpr const char* kUsage =
    "Usage: balloon-station [--simulate [--time-scale X] [--distortion H2,H3] [--field]\n"
    "                        [--distance M] [--offset X,Y,Z] [--driver low|high|both] |\n"
    "                        --hardware [--audio-debug]\n"
    "                       [--no-jack-connect] [--tt1 DEVICE] [--tt2 DEVICE]]\n"
    "                       [--open FILE] [--mode raw|coarse|fine] [--screenshot PNG]\n"
    "\n"
    "  --simulate       virtual turntables and sound card with a modelled loudspeaker (default)\n"
    "  --time-scale X   simulated seconds per real second (default 50; 1 is real time)\n"
    "  --distortion H2,H3 the simulated loudspeaker bends its drive so that, at the\n"
    "                   default volume, its 2nd and 3rd harmonics are H2 and H3 percent of\n"
    "                   the fundamental (0..30 each; measure it with a sweep)\n"
    "  --field          the simulated loudspeaker as a sound field: point sources over each\n"
    "                   driver, the exact sum of their spherical waves at the microphone\n"
    "  --distance M     the simulated microphone's distance from the turntables' axis in\n"
    "                   metres, 0.3..100 (default 2)\n"
    "  --offset X,Y,Z   the simulated box's reference point from the turntables' axis in\n"
    "                   metres (x toward the microphone, y left, z up; implies --field)\n"
    "  --driver low|high|both  the simulated drivers that play (default both)\n"
    "  --hardware       the real serial ports and sound card\n"
    "  --audio-debug    let the audio back ends print their start-up messages\n"
    "  --no-jack-connect leave the station's JACK ports as you patch them (no automatic\n"
    "                   connection to the chosen device)\n"
    "  --tt1 DEVICE     TT1's serial device by path, e.g. /dev/serial/by-id/usb-...-port0\n"
    "                   (or a port name such as COM5); remembered for later starts\n"
    "  --tt2 DEVICE     TT2's serial device, likewise\n"
    "  --open FILE      show a balloon file at start, as \"Load Data\" would\n"
    "  --mode M         start in Raw, Coarse or Fine mode (raw, coarse, fine)\n"
    "  --screenshot PNG save a picture of the window once started, and quit; messages go\n"
    "                   to stderr unanswered (works offscreen: QT_QPA_PLATFORM=offscreen)\n"
    "  --help           this text\n"
    "  --version        the program's version\n";

/// A whole text that is a percentage of 0..30 (a harmonic of the simulated loudspeaker).
bool WholePercent(std::string_view text, double& percent) {
  // Accepts only when the number read covers every character of the text and lies in 0..30. For
  // example "5" gives 5 and true, while "31" or anything with characters after the number gives
  // false. percent is written even when the answer is false.
  const balloon::NumberRead read = balloon::ReadNumber(text);
  percent = read.value;
  return read.length != 0 && read.length == text.size() && percent >= 0.0 && percent <= 30.0;
}

// A non-empty value of any of the three variables counts as a display, so
// QT_QPA_PLATFORM=offscreen lets the program start without a desktop; a variable set to the empty
// string counts as unset.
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
  // chooser_ is held by reference, so the wrapped chooser must outlive this one.
  StartFileChooser(balloon::FileChooser& chooser, std::string first)
      : chooser_(chooser), first_(std::move(first)) {}
  // The first call hands out the start path, and std::exchange leaves first_ empty, so every later
  // call goes to the wrapped chooser; an empty start path sends even the first call there.
  std::optional<std::string> ChooseOpen(const balloon::FileChoice& choice) override {
    if (!first_.empty()) return std::exchange(first_, std::string());
    return chooser_.ChooseOpen(choice);
  }
  // Saving is never redirected, only the first open.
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
  // Caption and text are printed with explicit lengths because a string_view need not end in a
  // null. Each button set gets the choice that leaves things as they are: Ok for a plain notice,
  // otherwise Cancel, No or Stop.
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
    // Reached only when buttons holds a value outside the four listed cases.
    return balloon::MessageAnswer::kCancel;
  }
  // A beep has no effect when nobody is at the screen.
  void Beep(balloon::BeepKind) override {}
};

// Messages shown in boxes until Ctrl+C or SIGTERM ends the program; from then on printed,
// since no box may hold up the way out.
class InterruptibleMessages : public balloon::OperatorMessages {
 public:
  // Starts by forwarding to the object passed in, which must outlive this one.
  explicit InterruptibleMessages(balloon::OperatorMessages& shown) : current_(&shown) {}
  // A one-way switch; nothing here turns the boxes back on. The signal handler's slot calls it
  // before stopping or saving, so no box can block the way out.
  void PrintFromNowOn() { current_ = &printed_; }
  balloon::MessageAnswer Show(std::string_view text, std::string_view caption, balloon::MessageIcon icon,
                              balloon::MessageButtons buttons) override {
    return current_->Show(text, caption, icon, buttons);
  }
  void Beep(balloon::BeepKind kind) override { current_->Beep(kind); }
  // Notify follows the current target too, so after the switch it goes to printed_.
  void Notify(std::string_view text, std::string_view caption, balloon::MessageIcon icon) override {
    current_->Notify(text, caption, icon);
  }

 private:
  // Points either at the caller's messages or at printed_.
  balloon::OperatorMessages* current_;
  PrintedMessages printed_;
};

// Ctrl+C and SIGTERM reach the event loop through a pipe: the handler only writes the
// signal's number.
int gSignalPipe[2] = {-1, -1};

// Runs in signal context, so it does nothing but a single write. The pipe is non-blocking, so a
// full pipe drops the byte instead of hanging, and the result is deliberately ignored. SIGINT and
// SIGTERM both fit in a char.
void OnStopSignal(int signal) {
  const char number = static_cast<char>(signal);
  const ssize_t ignored = ::write(gSignalPipe[1], &number, 1);
  (void)ignored;
}

}  // namespace

// Reads the options, checks for a display, builds the Qt application, then either the simulated
// station or the real sound card and ports, then the station and its window. Screenshot mode
// returns without entering the event loop.
int main(int argc, char** argv) {
  bool simulate = true;
  bool audioDebug = false;
  bool jackConnect = true;
  double timeScale = 50.0;
  std::string openPath;
  std::string screenshotPath;
  // 0 means no mode was asked for; otherwise it holds the command that the window runs after
  // start.
  int modeCommand = 0;
  std::optional<std::string> tt1Device, tt2Device;
  std::pair<double, double> distortion{0.0, 0.0};
  balloon::AcousticSettings field;  // the simulated loudspeaker's model, distance and drivers
  // Options are read in order, and a later one overrides an earlier one. --help and --version end
  // at once with status 0, and any bad value ends with status 2. An option that needs a value but
  // comes last falls through to the unknown-option branch.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("balloon-station %s\n", balloon::kStationVersion);
      return 0;
    }
    if (arg == "--simulate") {
      simulate = true;
    } else if (arg == "--hardware") {
      simulate = false;
    } else if (arg == "--audio-debug") {
      audioDebug = true;
    } else if (arg == "--no-jack-connect") {
      jackConnect = false;
    } else if ((arg == "--open" || arg == "--screenshot") && i + 1 < argc && *argv[i + 1]) {
      (arg == "--open" ? openPath : screenshotPath) = argv[++i];
    } else if ((arg == "--tt1" || arg == "--tt2") && i + 1 < argc) {
      (arg == "--tt1" ? tt1Device : tt2Device) = std::string(argv[++i]);
    } else if (arg == "--mode" && i + 1 < argc) {
      // ++i consumes the value, so the loop resumes after it.
      const std::string mode = argv[++i];
      // Any word other than the three lower-case names leaves 0, which is reported below.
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
      const std::string_view text = argv[++i];
      const balloon::NumberRead read = balloon::ReadNumber(text);
      timeScale = read.value;
      // !(timeScale > 0.0) also rejects NaN. For example "0.5" passes, while "0", "2x" or anything
      // above 1e6 fails.
      if (read.length == 0 || read.length != text.size() || !(timeScale > 0.0) || timeScale > 1e6) {
        std::fprintf(stderr, "balloon-station: --time-scale takes a number above 0, not '%s'\n",
                     argv[i]);
        return 2;
      }
    } else if (arg == "--field") {
      // --field on its own keeps the default distance, offset and drivers.
      field.soundField = true;
    } else if (arg == "--distance" && i + 1 < argc) {
      const std::string_view text = argv[++i];
      const balloon::NumberRead read = balloon::ReadNumber(text);
      field.microphoneDistanceM = read.value;
      // Written as !(>= 0.3) so that NaN fails as well; "2" passes, "0.2" and "150" fail.
      if (read.length == 0 || read.length != text.size() || !(read.value >= 0.3) || read.value > 100) {
        std::fprintf(stderr, "balloon-station: --distance takes metres from 0.3 to 100, not '%s'\n", argv[i]);
        return 2;
      }
    } else if (arg == "--offset" && i + 1 < argc) {
      const auto offset = balloon::ParseFieldOffset(argv[++i]);
      if (!offset) {
        std::fprintf(stderr, "balloon-station: --offset takes X,Y,Z in metres, each within +-1, not '%s'\n",
                     argv[i]);
        return 2;
      }
      // An offset turns the sound field on whether or not --field was given, as the usage text
      // says.
      field.offsetM = *offset;
      field.soundField = true;
    } else if (arg == "--driver" && i + 1 < argc) {
      const auto drivers = balloon::ParseDriverSelection(argv[++i]);
      if (!drivers) {
        std::fprintf(stderr, "balloon-station: --driver takes low, high or both, not '%s'\n", argv[i]);
        return 2;
      }
      field.drivers = *drivers;
    } else if (arg == "--distortion" && i + 1 < argc) {
      const std::string_view text = argv[++i];
      // Splits at the first comma, so "3,1" gives H2 = 3 and H3 = 1, while "3" with no comma fails
      // before either part is read.
      const std::size_t comma = text.find(',');
      const bool read = comma != std::string_view::npos &&
                        WholePercent(text.substr(0, comma), distortion.first) &&
                        WholePercent(text.substr(comma + 1), distortion.second);
      if (!read) {
        std::fprintf(stderr,
                     "balloon-station: --distortion takes two percentages of 0..30, H2,H3, not '%s'\n",
                     argv[i]);
        return 2;
      }
    } else {
      // Qt's own options, such as -platform, also land here, so the platform can only be chosen
      // through QT_QPA_PLATFORM.
      std::fprintf(stderr, "balloon-station: unknown option '%s'\n\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  // Checked before QApplication is built, so a missing display gives this explanation and status
  // 1.
  if (!HaveDisplay()) {
    std::fputs(
        "balloon-station: no display. Start it from a desktop session, or under a virtual\n"
        "display: xvfb-run -a balloon-station. To measure without a window use balloon-cli.\n",
        stderr);
    return 1;
  }

  // Options are parsed before Qt sees argv.
  QApplication app(argc, argv);
  // A file beyond the size limit (ulimit -f) is a write error the writer reports.
  ::signal(SIGXFSZ, SIG_IGN);

  // Typed numbers and files always use a decimal point, whatever the desktop language.

  std::setlocale(LC_NUMERIC, "C");
  balloon::QtMessages boxes;
  PrintedMessages printed;
  // In screenshot mode, messages go to stderr from the start. Otherwise they appear as boxes until
  // a stop signal switches them. boxes and printed are declared first, so they outlive messages.
  InterruptibleMessages messages(
      screenshotPath.empty() ? static_cast<balloon::OperatorMessages&>(boxes) : printed);
  balloon::QtFileChooser dialogs;
  // With no --open, openPath is empty and the first open request goes straight to the dialog.
  StartFileChooser files(dialogs, openPath);
  balloon::QtTimers realTimers;
  balloon::SteadyClock realClock;
  // The station's own files: preferences and the turntables' devices in the configuration
  // folder, the autosave in the state folder (a Motor_Test.pre here is still used).
  const balloon::StationPaths paths =
      balloon::FindStationPaths(QDir::currentPath().toStdString(), balloon::ProcessEnvironment());
  // A folder problem is only printed; start-up continues.
  if (const std::string problem = balloon::MakeStationFolders(paths); !problem.empty())
    std::fprintf(stderr, "balloon-station: %s\n", problem.c_str());
  balloon::TurntableDevicesRead devices = balloon::ReadTurntableDevices(paths.portsFile);
  // A read error is printed, and whatever devices the read returned are used.
  if (!devices.error.empty()) std::fprintf(stderr, "balloon-station: %s\n", devices.error.c_str());
  if (tt1Device || tt2Device) {
    if (tt1Device) devices.devices.tt1 = *tt1Device;
    if (tt2Device) devices.devices.tt2 = *tt2Device;
    // Devices named on the command line replace the ones read and are written back for later
    // starts. A failed write is printed, but the named devices are still used for this run.
    const balloon::WriteResult kept = balloon::WriteTurntableDevices(paths.portsFile, devices.devices);
    if (!kept.ok)
      std::fprintf(stderr, "balloon-station: the turntables' devices are used but not remembered: %s: %s\n",
                   paths.portsFile.c_str(), kept.error.c_str());
    // The file is still updated in simulation; only the warning tells the operator that the
    // simulated motors ignore it.
    if (simulate)
      std::fputs("balloon-station: --tt1 and --tt2 name real devices, used with --hardware; the "
                 "simulated motors answer on COM5 and COM4\n",
                 stderr);
  }
  balloon::PosixSerialPortOpener realPorts;
  // The real opener is built and given the preferred ports even in simulation, where ports below
  // chooses the simulated opener instead.
  realPorts.SetPreferredPorts(devices.devices.tt1, devices.devices.tt2);
  // Stays empty in simulation.
  std::unique_ptr<balloon::PortAudioSoundCard> realCard;

  // Simulated: the virtual clock carries the station's timers, the motors ("COM5" for
  // TT1, "COM4" for TT2) and the sound card, so events keep their real order.
  std::unique_ptr<balloon::SimulatedStation> simulated;
  if (simulate) {
    balloon::SimulatedStationSettings settings;
    settings.timeScale = timeScale;
    settings.acoustics.soundField = field.soundField;
    settings.acoustics.microphoneDistanceM = field.microphoneDistanceM;
    settings.acoustics.offsetM = field.offsetM;
    settings.acoustics.drivers = field.drivers;
    // A nonlinearity is set only when some harmonic above 0 was asked for. It is fitted at the
    // drive amplitude for MlsSettings' default volume, which is where the usage text promises H2
    // and H3.
    if (distortion.first > 0 || distortion.second > 0)
      settings.nonlinearity = balloon::DriveNonlinearity::ForHarmonics(
          distortion.first, distortion.second, balloon::DriveAmplitude(balloon::MlsSettings{}.volume));
    simulated = std::make_unique<balloon::SimulatedStation>(settings);
    // The time scale goes both into the settings and onto the loop.
    simulated->Loop().SetTimeScale(timeScale);
  } else {
    balloon::PortAudioSoundCard::Options options;
    options.backendMessages = audioDebug;
    options.jackConnect = jackConnect;
    realCard = std::make_unique<balloon::PortAudioSoundCard>(
        [](std::function<void()> work) {
          QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
        },
        options);
  }
  // In simulation, the loop serves as both timers and clock, and simulated is non-null. The
  // static_cast gives both arms of ?: the same reference type.
  balloon::Timers& timers = simulate ? static_cast<balloon::Timers&>(simulated->Loop()) : realTimers;
  balloon::Clock& clock = simulate ? static_cast<balloon::Clock&>(simulated->Loop()) : realClock;
  balloon::SerialPortOpener& ports = simulate ? simulated->SerialPorts() : realPorts;

  std::unique_ptr<balloon::Station> station;
  // Only std::bad_alloc is caught. QApplication already exists here, so the failure can be shown
  // in a box.
  try {
    station = std::make_unique<balloon::Station>(
        balloon::Outside{messages, files, timers, clock, ports},
        QDir::currentPath().toStdString());
    // Exactly one of simulated and realCard exists, chosen by the same flag.
    station->engine.SetSoundCard(simulate ? &simulated->Card() : static_cast<balloon::SoundCard*>(realCard.get()));
    station->preferencesFile = paths.preferencesFile;
    station->autosaveFolder = paths.autosaveFolder;
  } catch (const std::bad_alloc&) {
    QMessageBox::critical(nullptr, balloon::kStationCaption,
                          "Not enough memory for the measurement stores");
    return 1;
  }

  // The menu bar, the read-outs and the scroll area around the main window's client area.
  balloon::StationWindow frame(*station);
  // window belongs to frame and must not be used after frame is gone.
  balloon::MainWindow& window = frame.Main();
  // Boxes, dialogs and real timers can be pointed at the window only now that it exists. Until
  // then, nothing here has been shown or started.
  boxes.SetOwner(&window);
  dialogs.SetOwner(&window);
  realTimers.SetTarget(&window.Logic());

  // The GUI paces the virtual clock against the wall clock.
  std::unique_ptr<balloon::SimulationPump> pump;
  if (simulated) {
    // The virtual loop delivers its timers to the same logic that the real timers would reach.
    simulated->Loop().SetTimerTarget(&window.Logic());
    // Captures simulated by reference; it is a local of main and lives as long as the station. A
    // turn of 125 and -30 tenths becomes 12.5 and -3.0.
    station->turnedByHand = [&simulated](int horizontalTenths, int verticalTenths) {
      simulated->TurnByHand(horizontalTenths / 10.0, verticalTenths / 10.0);
    };
    pump = std::make_unique<balloon::SimulationPump>(simulated->Loop());
  }

  // Ctrl+C or SIGTERM: a running sequence is stopped as "ABORT Test" stops it, which keeps
  // its points in the autosave; the message names that file, and the program ends.
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    // The notifier is owned by app. If pipe2 fails, none of this is installed and the two signals
    // keep their default action.
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
    // [&] captures messages, window and station, which are locals of main that outlive app.exec().
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&] {
      char number = 0;
      // The read end is non-blocking, so an activation with no byte to read simply returns.
      if (::read(gSignalPipe[0], &number, 1) != 1) return;
      messages.PrintFromNowOn();
      balloon::MainWindowLogic& logic = window.Logic();
      // Stopped as ABORT Test stops a run, which keeps its points in the autosave.
      if (station->sequence.running != 0) logic.Sequence().Stop();
      // Measured points not saved by the operator go to the autosave, offered at the next
      // start (a stopped run has just written it).
      if (station->pointWriter.UnsavedPoints() > 0) {
        // The autosave is rewritten from the measurement store with the current MLS and display
        // settings. The outcome is only printed, because the program ends either way.
        const std::string kept = logic.AutosavePath();
        const balloon::WriteResult written = balloon::WriteBalloonFile(
            kept, station->stores.matrix, balloon::BalloonSettingsOf(station->mls, station->display));
        if (written.ok)
          std::fprintf(stderr, "balloon-station: interrupted; the points measured so far are kept in %s\n",
                       kept.c_str());
        else
          std::fprintf(stderr, "balloon-station: interrupted; the measured points could not be kept in %s: %s\n",
                       kept.c_str(), written.error.c_str());
      }
      // Shut down before leaving the loop, so that everything after app.exec() sees a finished
      // window.
      logic.Shutdown();
      // The shell convention 128 + signal: SIGINT (2) exits with 130, and SIGTERM (15) with 143.
      QCoreApplication::exit(128 + number);
    });
    // Zeroed, so sa_flags is 0 and no other handler options are set.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
  }

  // Shown before Start, so a screenshot has a laid-out window to grab.
  frame.show();
  // Taking a picture, nobody can answer the autosave's offer, and "No" would discard it.
  frame.Start(screenshotPath.empty());
  // Only in simulation does the pump start pacing the virtual clock against the wall clock.
  if (simulated) {
    // The simulated station measures live: a run must not ask for a stored recording.
    station->mls.savedIrOn = false;
    pump->Start();
  }
  // The Load Data command's first open request is answered by StartFileChooser with openPath, so
  // no dialog appears.
  if (!openPath.empty()) window.Logic().OnCommand(balloon::cmd::kLoadData);
  // Sent after any load, so the mode applies to the loaded data.
  if (modeCommand != 0) window.Logic().OnCommand(modeCommand);
  // 1 << 14 is 16384 pixels per side, enough for the whole window even on an offscreen screen of
  // any size.
  if (!screenshotPath.empty()) {
    // The whole window, whatever the size of the (offscreen) screen, written as every file
    // of the station is: whole, and never over a device or a link's end that is not a file.
    frame.FitTo(QRect(0, 0, 1 << 14, 1 << 14));
    // The grab is encoded as PNG in memory and then written with the station's atomic writer. A
    // failure to encode becomes a WriteResult, so both failures share one report.
    const QPixmap picture = frame.grab();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const balloon::WriteResult written =
        picture.save(&buffer, "PNG")
            ? balloon::WriteFileAtomically(screenshotPath,
                                           {reinterpret_cast<const std::uint8_t*>(png.constData()),
                                            static_cast<std::size_t>(png.size())})
            : balloon::WriteResult{false, "cannot encode the picture as PNG"};
    if (!written.ok) {
      std::fprintf(stderr, "balloon-station: cannot write the picture '%s': %s\n",
                   screenshotPath.c_str(), written.error.c_str());
      // The event loop never runs in screenshot mode, so timers and the simulation pump have no
      // effect on the picture.
      return 1;
    }
    return 0;
  }
  // Returns the exit code, which is 128 + the signal number after Ctrl+C or SIGTERM.
  return app.exec();
}
