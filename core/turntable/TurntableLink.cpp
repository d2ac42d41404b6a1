#include "turntable/TurntableLink.h"

namespace balloon {

std::string_view PortName(int index) {
  if (index < 0 || index >= static_cast<int>(kPortNameTable.size())) return {};
  return kPortNameTable[static_cast<std::size_t>(index)];
}

namespace {

// A port that takes no more bytes (unplugged, gone) marks the link failed.
bool Written(TurntableLink& link, std::size_t length) {
  if (!link.port) return false;
  const bool ok = link.port->Write(CommandBytes(link.commandBuffer, length));
  if (!ok) link.writeFailed = true;
  return ok;
}

}  // namespace

bool Send(TurntableLink& link, MotorCommand command) {
  return Written(link, ComposeCommand(command, link.commandBuffer));
}

bool SendPosition(TurntableLink& link, int steps, int direction) {
  return Written(link, ComposePosition(steps, direction, link.commandBuffer));
}

}  // namespace balloon
