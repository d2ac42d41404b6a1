/*
 * Opens virtual serial ports for the simulated station. Each port name maps to a socket that holds
 * a motor pointer and a shared open flag. Open hands out a VirtualPort that forwards Configure and
 * Write to that motor. The port clears the shared flag when it is closed or destroyed, so the name
 * can be opened again. IsOpen reads the same flag, so each name has at most one open port at a
 * time.
 */
#include "sim/VirtualSerialPorts.h"

namespace balloon {
namespace {

// One open port: passes the bytes on to the motor until it is closed.
class VirtualPort : public SerialPort {
 public:
  // Sets the socket's shared flag. Open checks that flag, so a second Open of the same name
  // returns nullptr until this port closes.
  VirtualPort(VirtualMotor& motor, std::shared_ptr<bool> open)
      : motor_(motor), open_(std::move(open)) {
    *open_ = true;
  }
  // A port dropped without Close still frees its name.
  ~VirtualPort() override { Close(); }

  SerialConfigureResult Configure(std::string_view modeText) override {
    return closed_ ? SerialConfigureResult::kRejected : motor_.Configure(modeText);
  }
  bool Write(std::span<const std::uint8_t> bytes) override {
    return !closed_ && motor_.Write(bytes);
  }
  bool Close() override {
    // closed_ guards the flag. A second Close, or the destructor after Close, then leaves the flag
    // alone, even if a newer port of the same name has set it again.
    if (!closed_) *open_ = false;
    closed_ = true;
    return true;
  }

 private:
  VirtualMotor& motor_;
  std::shared_ptr<bool> open_;
  bool closed_ = false;
};

}  // namespace

VirtualSerialPorts::VirtualSerialPorts(VirtualMotor& tt1, VirtualMotor& tt2) {
  Wire("COM5", &tt1);
  Wire("COM4", &tt2);
}

void VirtualSerialPorts::Wire(std::string_view portName, VirtualMotor* motor) {
  sockets_[std::string(portName)].motor = motor;
}

std::unique_ptr<SerialPort> VirtualSerialPorts::Open(std::string_view portName) {
  auto it = sockets_.find(portName);
  // A name wired to nullptr through Wire behaves like a name that was never wired.
  if (it == sockets_.end() || !it->second.motor || *it->second.open) return nullptr;
  // The port shares the socket's flag pointer, so its Close reaches the same flag even after Wire
  // changes the motor behind the name.
  return std::make_unique<VirtualPort>(*it->second.motor, it->second.open);
}

bool VirtualSerialPorts::IsOpen(std::string_view portName) const {
  auto it = sockets_.find(portName);
  return it != sockets_.end() && *it->second.open;
}

}  // namespace balloon
