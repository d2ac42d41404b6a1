#include "turntable/TurntableLink.h"

namespace balloon {

std::string_view PortName(int index) {
  if (index < 0 || index >= static_cast<int>(kPortNameTable.size())) return {};
  return kPortNameTable[static_cast<std::size_t>(index)];
}

bool Send(TurntableLink& link, MotorCommand command) {
  const std::size_t length = ComposeCommand(command, link.commandBuffer);
  return link.port && link.port->Write(CommandBytes(link.commandBuffer, length));
}

bool SendPosition(TurntableLink& link, int steps, int direction) {
  const std::size_t length = ComposePosition(steps, direction, link.commandBuffer);
  return link.port && link.port->Write(CommandBytes(link.commandBuffer, length));
}

}  // namespace balloon
