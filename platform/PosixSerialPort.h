#pragma once
// The real serial ports, over POSIX terminals (termios). The turntable motors only ever
// receive short commands, so a plain file descriptor with blocking-style writes serves
// better than an event-driven port: a write returns once the bytes have left the port.
//
// Port names reach devices through a table: "COM1".."COM6" are /dev/ttyS0..5 (on-board
// ports), "COM21".."COM26" are /dev/ttyUSB0..5 (USB adapters). UI thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/SerialPort.h"

namespace balloon {

/// The device of a port name, "" for a name that has none.
std::string DefaultSerialDevice(std::string_view portName);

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
  /// `devices` maps a port name to its device path ("" for none).
  explicit PosixSerialPortOpener(DeviceTable devices = DefaultSerialDevice)
      : devices_(std::move(devices)) {}
  std::unique_ptr<SerialPort> Open(std::string_view portName) override;

 private:
  DeviceTable devices_;
};

}  // namespace balloon
