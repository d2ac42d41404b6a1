#include "platform/PosixSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "turntable/LineSettings.h"

namespace balloon {
namespace {

// A command is at most a few dozen bytes (under 30 ms at 9600 baud); a write still not
// out after this long is stuck and counts as failed.
constexpr int kWriteTimeoutMs = 2000;

std::optional<speed_t> Speed(int baud) {
  switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return std::nullopt;
  }
}

}  // namespace

std::string DefaultSerialDevice(std::string_view portName) {
  struct Entry {
    std::string_view name;
    const char* device;
  };
  static constexpr Entry kTable[] = {
      {"COM1", "/dev/ttyS0"},    {"COM2", "/dev/ttyS1"},    {"COM3", "/dev/ttyS2"},
      {"COM4", "/dev/ttyS3"},    {"COM5", "/dev/ttyS4"},    {"COM6", "/dev/ttyS5"},
      {"COM21", "/dev/ttyUSB0"}, {"COM22", "/dev/ttyUSB1"}, {"COM23", "/dev/ttyUSB2"},
      {"COM24", "/dev/ttyUSB3"}, {"COM25", "/dev/ttyUSB4"}, {"COM26", "/dev/ttyUSB5"},
  };
  for (const Entry& e : kTable)
    if (e.name == portName) return e.device;
  if (!portName.empty() && portName.front() == '/') return std::string(portName);
  return {};
}

std::vector<std::string> ListSerialDevices(const std::string& devFolder, const std::string& sysFolder) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<std::string> byId;
  for (const auto& e : fs::directory_iterator(devFolder + "/serial/by-id", error))
    byId.push_back(e.path().string());
  std::sort(byId.begin(), byId.end());

  // ttyUSB2 before ttyUSB10: by the prefix, then by the number.
  struct Device {
    int kind;
    long number;
    std::string path;
  };
  std::vector<Device> devices;
  static const char* const kKinds[] = {"ttyUSB", "ttyACM", "ttyS"};
  for (const auto& e : fs::directory_iterator(devFolder, error)) {
    const std::string name = e.path().filename().string();
    for (int kind = 0; kind < 3; ++kind) {
      const std::string prefix = kKinds[kind];
      if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string digits = name.substr(prefix.size());
      if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
      if (kind == 2) {
        std::ifstream type(sysFolder + "/" + name + "/type");
        int uart = 0;
        if (!(type >> uart) || uart == 0) continue;  // no UART behind this ttyS
      }
      // A number too long for a long sorts after every other device of its kind.
      long number = std::numeric_limits<long>::max();
      std::from_chars(digits.data(), digits.data() + digits.size(), number);
      devices.push_back({kind, number, e.path().string()});
    }
  }
  std::sort(devices.begin(), devices.end(), [](const Device& a, const Device& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
  });
  std::vector<std::string> paths = byId;
  for (const Device& d : devices) paths.push_back(d.path);
  return paths;
}

std::unique_ptr<PosixSerialPort> PosixSerialPort::Open(const std::string& devicePath) {
  if (devicePath.empty()) return nullptr;
  // Non-blocking so that neither the open (modem lines) nor a write can hang the window.
  const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // Only a terminal is a port; a lock keeps a second user (or the other turntable) out.
  if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  ::ioctl(fd, TIOCEXCL);
  return std::unique_ptr<PosixSerialPort>(new PosixSerialPort(fd));
}

PosixSerialPort::~PosixSerialPort() { Close(); }

SerialConfigureResult PosixSerialPort::Configure(std::string_view modeText) {
  const std::optional<LineSettings> settings = ParseModeText(modeText);
  if (!settings) return SerialConfigureResult::kBadMode;
  const std::optional<speed_t> speed = Speed(settings->baud);
  termios t{};
  if (fd_ < 0 || !speed || ::tcgetattr(fd_, &t) != 0) return SerialConfigureResult::kRejected;

  ::cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  switch (settings->dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  switch (settings->parity) {
    case Parity::kNone: break;
    case Parity::kEven: t.c_cflag |= PARENB; break;
    case Parity::kOdd: t.c_cflag |= PARENB | PARODD; break;
    case Parity::kMark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::kSpace: t.c_cflag |= PARENB | CMSPAR; break;
  }
  if (settings->stopBits != StopBits::kOne) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::cfsetispeed(&t, *speed) != 0 || ::cfsetospeed(&t, *speed) != 0 ||
      ::tcsetattr(fd_, TCSANOW, &t) != 0)
    return SerialConfigureResult::kRejected;

  // tcsetattr succeeds when any one change was made; read back that the speed took.
  termios applied{};
  if (::tcgetattr(fd_, &applied) != 0 || ::cfgetospeed(&applied) != *speed)
    return SerialConfigureResult::kRejected;
  return SerialConfigureResult::kOk;
}

bool PosixSerialPort::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
  }
  // The write is over when the bytes have left the port, as the pauses after it assume.
  while (::tcdrain(fd_) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool PosixSerialPort::Close() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  fd_ = -1;
  ::ioctl(fd, TIOCNXCL);
  // The descriptor is released even when close reports an error.
  return ::close(fd) == 0 || errno == EINTR;
}

std::unique_ptr<SerialPort> PosixSerialPortOpener::Open(std::string_view portName) {
  // A path in the list opens that device, whatever the name table says.
  if (!portName.empty() && portName.front() == '/') return PosixSerialPort::Open(std::string(portName));
  return PosixSerialPort::Open(devices_(portName));
}

std::vector<std::string> PosixSerialPortOpener::DevicePaths() { return list_ ? list_() : std::vector<std::string>{}; }

std::string PosixSerialPortOpener::PreferredPort(int turntable) {
  return turntable == 0 || turntable == 1 ? preferred_[turntable] : std::string();
}

}  // namespace balloon
