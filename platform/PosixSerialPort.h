#pragma once
// The real serial ports, over POSIX terminals (termios). The turntable motors only ever
// receive short commands, so a plain file descriptor with blocking-style writes serves
// better than an event-driven port: a write returns once the bytes have left the port.
//
// Port names reach devices through a table: "COM1".."COM6" are /dev/ttyS0..5 (on-board
// ports), "COM21".."COM26" are /dev/ttyUSB0..5 (USB adapters). Besides them the port lists
// offer the serial devices that exist, by path (/dev/ttyS* with a UART behind it,
// /dev/ttyUSB*, /dev/ttyACM*, and the stable /dev/serial/by-id names, which stay with an
// adapter whatever number it gets at boot), and any path set for a turntable. UI thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/SerialPort.h"

namespace balloon {

/// The device of a port name, "" for a name that has none. A name that is a path ("/dev/...")
/// is its own device.
std::string DefaultSerialDevice(std::string_view portName);

/// The serial devices under `devFolder` ("/dev"), in list order: /dev/serial/by-id names
/// first (they outlive renumbering), then ttyUSB*, ttyACM* and the ttyS* whose UART exists
/// (`sysFolder`/ttySn/type not 0: the kernel makes ttyS0..31 whether or not a port is there).
std::vector<std::string> ListSerialDevices(const std::string& devFolder = "/dev",
                                           const std::string& sysFolder = "/sys/class/tty");

class PosixSerialPort : public SerialPort {
 public:
  /// Opens an existing terminal device for writing, for this program alone (an exclusive
  /// lock; a port in use elsewhere does not open). nullptr when it cannot be opened.
  static std::unique_ptr<PosixSerialPort> Open(const std::string& devicePath);
  ~PosixSerialPort() override;

  /// Raw 8-bit line, no flow control, the mode text's speed, parity, data and stop bits.
  SerialConfigureResult Configure(std::string_view modeText) override;
  /// Writes every byte and waits until they have been sent; gives up after two seconds.
  bool Write(std::span<const std::uint8_t> bytes) override;
  bool Close() override;

 private:
  explicit PosixSerialPort(int fd) : fd_(fd) {}
  int fd_;
};

class PosixSerialPortOpener : public SerialPortOpener {
 public:
  using DeviceTable = std::function<std::string(std::string_view portName)>;
  using DeviceList = std::function<std::vector<std::string>()>;
  /// `devices` maps a port name to its device path ("" for none); `list` gives the
  /// devices to offer by path.
  explicit PosixSerialPortOpener(DeviceTable devices = DefaultSerialDevice,
                                 DeviceList list = [] { return ListSerialDevices(); })
      : devices_(std::move(devices)), list_(std::move(list)) {}
  std::unique_ptr<SerialPort> Open(std::string_view portName) override;
  std::vector<std::string> DevicePaths() override;
  std::string PreferredPort(int turntable) override;

  /// The ports TT1 and TT2 start on (a device path or a port name; empty: built-in).
  void SetPreferredPorts(std::string tt1, std::string tt2) {
    preferred_[0] = std::move(tt1);
    preferred_[1] = std::move(tt2);
  }

 private:
  DeviceTable devices_;
  DeviceList list_;
  std::string preferred_[2];
};

}  // namespace balloon
