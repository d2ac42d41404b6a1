#pragma once
// The serial ports of the simulated station: port names wired to virtual motors. Out of the
// box TT1's motor (horizontal) hangs on "COM5" and TT2's (vertical) on "COM4", the ports
// both lists start on; a name with no motor behind it cannot be opened, like an absent port.
// A port opens for one user at a time. UI thread.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/SerialPort.h"
#include "sim/VirtualMotor.h"

namespace balloon {

class VirtualSerialPorts : public SerialPortOpener {
 public:
  /// Wires `tt1` to "COM5" and `tt2` to "COM4". Both motors must outlive the opener and
  /// every port it opened.
  VirtualSerialPorts(VirtualMotor& tt1, VirtualMotor& tt2);

  /// Puts `motor` behind `portName` (nullptr: nothing there any more).
  void Wire(std::string_view portName, VirtualMotor* motor);

  /// A port to the motor wired to `portName`; nullptr when none is, or the port is open.
  std::unique_ptr<SerialPort> Open(std::string_view portName) override;

  /// Whether the port is open now.
  bool IsOpen(std::string_view portName) const;

 private:
  struct Socket {
    VirtualMotor* motor = nullptr;
    std::shared_ptr<bool> open = std::make_shared<bool>(false);
  };
  std::map<std::string, Socket, std::less<>> sockets_;
};

}  // namespace balloon
