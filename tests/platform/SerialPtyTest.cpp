// The real serial adapter against a pseudo-terminal: the test holds the master end, where a
// motor would sit, and reads what the station sends.

#include "platform/PosixSerialPort.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/MainWindowLogic.h"
#include "platform/QtTimers.h"
#include "support/Doubles.h"
#include "support/StationFixture.h"
#include "turntable/Turntables.h"

namespace balloon {
namespace {

double SteadyMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Both ends of a pseudo-terminal; the test keeps the master.
class Pty {
 public:
  // If any of the three steps fails, slave_ stays empty and Ok() is false. O_NOCTTY keeps the pty
  // from becoming the test's controlling terminal.
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
      slave_ = ::ptsname(master_);
  }
  ~Pty() { CloseMaster(); }
  bool Ok() const { return master_ >= 0 && !slave_.empty(); }
  const std::string& SlavePath() const { return slave_; }
  int Master() const { return master_; }
  // Resets master_ to -1, so a second call, or the destructor after a test hung up, closes nothing
  // twice.
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string slave_;
};

// Counts the bytes the station has written, so the reader knows how many to wait for.
class CountingOpener : public SerialPortOpener {
 public:
  explicit CountingOpener(SerialPortOpener& inner) : inner_(inner) {}
  // A failed open passes through as nullptr. Every wrapped port adds to the one `written` counter
  // through a reference, so the opener must outlive its ports.
  std::unique_ptr<SerialPort> Open(std::string_view name) override {
    auto port = inner_.Open(name);
    return port ? std::make_unique<Counting>(std::move(port), written) : nullptr;
  }
  std::size_t written = 0;

 private:
  class Counting : public SerialPort {
   public:
    Counting(std::unique_ptr<SerialPort> inner, std::size_t& written)
        : inner_(std::move(inner)), written_(written) {}
    SerialConfigureResult Configure(std::string_view m) override { return inner_->Configure(m); }
    // Only successful writes are counted, so Drain never waits for bytes that were never sent.
    bool Write(std::span<const std::uint8_t> bytes) override {
      const bool ok = inner_->Write(bytes);
      if (ok) written_ += bytes.size();
      return ok;
    }
    bool Close() override { return inner_->Close(); }

   private:
    std::unique_ptr<SerialPort> inner_;
    std::size_t& written_;
  };
  SerialPortOpener& inner_;
};

// The program's real clock, watching the master end: before each pause it reads, at the
// master, everything written so far and notes when it got there. A command read before a
// pause arrived no later than that pause's start.
class WatchingClock : public Clock {
 public:
  WatchingClock(int master, const CountingOpener& counter) : master_(master), counter_(counter) {}
  std::int64_t NowMs() const override { return real_.NowMs(); }
  // Draining before the real pause stamps every byte sent so far with a time no later than the
  // pause's start. The gap checks in the connect test rely on this.
  void Wait(int ms) override {
    Drain();
    real_.Wait(ms);
  }

  /// Reads until the master has every byte written so far (two seconds at most).
  void Drain() {
    // The two-second cap ends the loop when a counted byte never shows up, instead of hanging the
    // test.
    const double giveUp = SteadyMs() + 2000;
    while (received.size() < counter_.written && SteadyMs() < giveUp) {
      pollfd p{master_, POLLIN, 0};
      // A 50 ms poll that times out or fails only loops back to check the deadline.
      if (::poll(&p, 1, 50) <= 0) continue;
      char chunk[256];
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) continue;
      // Every byte of one read shares a single arrival time.
      const double at = SteadyMs();
      for (ssize_t i = 0; i < n; ++i) {
        received.push_back(chunk[i]);
        arrivedMs.push_back(at);
      }
    }
  }

  /// The commands received, each with the time its last byte was read.
  std::vector<std::pair<std::string, double>> Commands() const {
    std::vector<std::pair<std::string, double>> out;
    std::size_t start = 0;
    // Splits at each CR LF and stamps each command with the time of its LF. Bytes after the last
    // CR LF are left out. For "^.1\r\n" starting at 0, i = 3 gives substr(0, 5).
    for (std::size_t i = 0; i + 1 < received.size(); ++i) {
      if (received[i] == '\r' && received[i + 1] == '\n') {
        out.emplace_back(received.substr(start, i + 2 - start), arrivedMs[i + 1]);
        start = i + 2;
      }
    }
    return out;
  }

  std::string received;
  std::vector<double> arrivedMs;

 private:
  int master_;
  const CountingOpener& counter_;
  SteadyClock real_;
};

class SerialPtyTest : public ::testing::Test {
 protected:
  // An ASSERT in SetUp ends the test before its body runs.
  void SetUp() override { ASSERT_TRUE(pty.Ok()) << "no pseudo-terminal"; }

  Pty pty;
  // Only "COM5" resolves, to the pty's slave; every other name resolves to an empty path.
  PosixSerialPortOpener real{[this](std::string_view name) {
    return name == "COM5" ? pty.SlavePath() : std::string();
  }};
};

TEST_F(SerialPtyTest, ConnectAndAMoveReachTheOtherEndByteForByteWithThePauses) {
  CountingOpener ports(real);
  WatchingClock clock(pty.Master(), ports);
  test::RecordingMessages messages;
  test::ManualClock timers;
  MeasurementSequenceState sequence;
  Turntables tables({messages, timers, clock, ports}, sequence);

  tables.Connect(TurntableId::kTt1);
  // Connect ends with no pause after its last command, so the test drains explicitly to collect
  // it.
  clock.Drain();
  ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
  ASSERT_TRUE(tables.IsConnected(TurntableId::kTt1));

  const auto commands = clock.Commands();
  ASSERT_EQ(commands.size(), 5u) << clock.received;
  const char* expected[] = {"S.1=40\r\n", "A.1=20\r\n", "^.1\r\n", ").1\r\n", "|2.1\r\n"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(commands[i].first, expected[i]);
  // The stamps bound the pauses between commands: at least 10 ms after the second command and 100
  // ms after the third and fourth.
  EXPECT_GE(commands[2].second - commands[1].second, 10.0);
  EXPECT_GE(commands[3].second - commands[2].second, 100.0);
  EXPECT_GE(commands[4].second - commands[3].second, 100.0);

  // The move's bytes are whatever arrives after this offset.
  const std::size_t before = clock.received.size();
  ASSERT_TRUE(tables.Move(TurntableId::kTt1, 5, -1));
  clock.Drain();
  const std::string move = clock.received.substr(before);
  EXPECT_EQ(move, std::string("(.1\r\n") + "P.1=-6945\r\n" + "^.1\r\n");
  // The 11 bytes that follow the 5-byte "(.1\r\n", compared as raw bytes.
  const std::vector<std::uint8_t> position(move.begin() + 5, move.begin() + 16);
  EXPECT_EQ(position, (std::vector<std::uint8_t>{0x50, 0x2E, 0x31, 0x3D, 0x2D, 0x36, 0x39, 0x34,
                                                 0x35, 0x0D, 0x0A}));
  tables.CloseAtShutdown();
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SerialPtyTest, APortOpensForOneUserOnlyAndOnlyTerminalsAreOpened) {
  auto first = real.Open("COM5");
  ASSERT_NE(first, nullptr);
  // The path is already open, so a second open is refused; once the first port is closed it opens
  // again.
  EXPECT_EQ(real.Open("COM5"), nullptr);  // in use, for instance by the other turntable
  EXPECT_TRUE(first->Close());
  EXPECT_NE(real.Open("COM5"), nullptr);

  const auto file = std::filesystem::temp_directory_path() / "balloon_not_a_port";
  std::ofstream(file) << "x";
  // A regular file, a missing path, /dev/null and an empty path all fail to open.
  for (const std::string& path : {file.string(), std::string("/nonexistent/ttyS0"),
                                 std::string("/dev/null"), std::string()})
    EXPECT_EQ(PosixSerialPort::Open(path), nullptr) << path;
  std::filesystem::remove(file);
}

TEST_F(SerialPtyTest, ModeTextsAreCheckedAndTheSettingsApplied) {
  auto port = real.Open("COM5");
  ASSERT_NE(port, nullptr);
  // A parity letter of q is malformed text (kBadMode); 12345 baud is well-formed but not accepted
  // (kRejected).
  EXPECT_EQ(port->Configure("COM5:9600,q,8,1"), SerialConfigureResult::kBadMode);
  EXPECT_EQ(port->Configure("COM5:12345,n,8,1"), SerialConfigureResult::kRejected);
  ASSERT_EQ(port->Configure("COM5:9600,n,8,1"), SerialConfigureResult::kOk);

  // The master end reads the settings of the slave, where the port was configured.
  termios t{};
  // The pty's two ends share one set of terminal settings, so configuring the slave shows up here.
  ASSERT_EQ(::tcgetattr(pty.Master(), &t), 0);
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);  // CR LF leave as they are
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
}

TEST_F(SerialPtyTest, AWriteThatCannotCompleteFails) {
  auto port = real.Open("COM5");
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(port->Configure("COM5:9600,n,8,1"), SerialConfigureResult::kOk);

  // Nobody reads the other end: once its buffer is full the write gives up.
  const std::vector<std::uint8_t> flood(1 << 20, 'x');
  const double start = SteadyMs();
  EXPECT_FALSE(port->Write(flood));
  EXPECT_LT(SteadyMs() - start, 10000.0);

  // The other end hung up.
  pty.CloseMaster();
  const std::uint8_t reset[] = {0x7C, 0x32, 0x2E, 0x31, 0x0D, 0x0A};
  EXPECT_FALSE(port->Write(reset));
  EXPECT_TRUE(port->Close());
  EXPECT_FALSE(port->Write(reset));
}

TEST_F(SerialPtyTest, ThePortListsOfferADeviceGivenByPathAndConnectOpensIt) {
  // The device lister returns nothing, so the pty reaches the lists only through the preferred
  // path given to TT1.
  PosixSerialPortOpener byPath(DefaultSerialDevice, [] { return std::vector<std::string>{}; });
  byPath.SetPreferredPorts(pty.SlavePath(), "");
  test::StationDoubles doubles;
  Station station({doubles.messages, doubles.files, doubles.clock, doubles.clock, byPath},
                  doubles.dir.path().string());
  test::FakeControls controls;
  test::RecordingCanvas canvas;
  MainWindowLogic logic(station, controls, canvas);
  logic.Start();

  // The COM names, then the pty by its path; TT1's list starts on it, TT2's on COM4.
  ASSERT_EQ(controls.lists[3000].size(), 13u);
  EXPECT_EQ(controls.lists[3000][12], pty.SlavePath());
  EXPECT_EQ(controls.lists[3001], controls.lists[3000]);
  EXPECT_EQ(controls.selections[3000], 12);
  EXPECT_EQ(controls.selections[3001], 3);

  logic.OnCommand(1004);  // "Connect TT1"
  EXPECT_TRUE(doubles.messages.shown.empty()) << doubles.messages.shown[0].text;
  EXPECT_TRUE(station.turntables.IsConnected(TurntableId::kTt1));
  std::string received;
  // Reads until all 32 bytes of the five connect commands (8 + 8 + 5 + 5 + 6) have arrived, or 40
  // polls of 50 ms have passed.
  for (int i = 0; i < 40 && received.size() < 32; ++i) {
    pollfd p{pty.Master(), POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char chunk[64];
    const ssize_t n = ::read(pty.Master(), chunk, sizeof chunk);
    if (n > 0) received.append(chunk, std::size_t(n));
  }
  EXPECT_EQ(received, "S.1=40\r\nA.1=20\r\n^.1\r\n).1\r\n|2.1\r\n");
  station.turntables.CloseAtShutdown();
}

TEST(SerialDevices, ListedByIdFirstThenByKindAndNumberAndOnlyRealUarts) {
  test::TempDir dir;
  namespace fs = std::filesystem;
  const fs::path dev = dir.path() / "dev", sys = dir.path() / "sys";
  fs::create_directories(dev / "serial/by-id");
  // The entries mix real-looking names with ones that must be dropped (ttySX, tty0) and a USB
  // number too long for any integer type.
  for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyUSB99999999999999999999", "ttyACM0", "ttyS0", "ttyS1", "ttySX", "tty0",
                           "serial/by-id/usb-FTDI_FT232R_A1-if00-port0"})
    std::ofstream(dev / name) << "";
  fs::create_directories(sys / "ttyS0");
  fs::create_directories(sys / "ttyS1");
  std::ofstream(sys / "ttyS0/type") << "4\n";  // a 16550A
  std::ofstream(sys / "ttyS1/type") << "0\n";  // nothing there
  // By-id links come first, then USB adapters in numeric order (2 before 10, the overlong number
  // last), then ACM devices, then ttyS0. ttyS1 is dropped because its type file reads 0.
  const std::vector<std::string> expected = {
      (dev / "serial/by-id/usb-FTDI_FT232R_A1-if00-port0").string(), (dev / "ttyUSB2").string(),
      (dev / "ttyUSB10").string(), (dev / "ttyUSB99999999999999999999").string(),
      (dev / "ttyACM0").string(), (dev / "ttyS0").string()};
  EXPECT_EQ(ListSerialDevices(dev.string(), sys.string()), expected);
  // COM21 gives /dev/ttyUSB0, a device path comes back unchanged, and COM7 gives an empty name.
  EXPECT_EQ(DefaultSerialDevice("COM21"), "/dev/ttyUSB0");
  EXPECT_EQ(DefaultSerialDevice("/dev/ttyACM3"), "/dev/ttyACM3");
  EXPECT_EQ(DefaultSerialDevice("COM7"), "");
}

}  // namespace
}  // namespace balloon
