#pragma once
// A write-only serial line to a turntable motor, and the opener that reaches one by its
// port name ("COM5"). The station never reads from a motor. UI thread only; writes are
// synchronous and either complete in full or fail.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace balloon {

enum class SerialConfigureResult {
  kOk,
  kBadMode,   // the mode text could not be turned into line settings
  kRejected,  // the port did not accept the settings
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  /// Applies line settings from a mode text such as "COM5:9600,n,8,1".
  virtual SerialConfigureResult Configure(std::string_view modeText) = 0;
  /// Writes all bytes in one synchronous write; false when not all were written.
  virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
  /// Closes the port; false when closing failed. The port is unusable afterwards either way.
  virtual bool Close() = 0;
};

class SerialPortOpener {
 public:
  virtual ~SerialPortOpener() = default;
  /// Opens the named port for exclusive use; nullptr when it cannot be opened.
  virtual std::unique_ptr<SerialPort> Open(std::string_view portName) = 0;
  /// Ports to offer after the COM names, by device path, in list order (none by default).
  /// UI thread, at start-up.
  virtual std::vector<std::string> DevicePaths() { return {}; }
  /// The port TT1 (turntable 0) or TT2 (1) starts on, when one was set (a path or a port
  /// name); empty for the built-in one. UI thread, at start-up.
  virtual std::string PreferredPort(int /*turntable*/) { return {}; }
};

}  // namespace balloon
