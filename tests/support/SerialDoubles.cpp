/*
 * ScriptedPortOpener hands out ScriptedPort objects that refer to a ScriptedLine in its map, so
 * everything a port does is stored in that line and remains after the port is gone. A line's open
 * flag allows one live port per name; Close or destruction clears it, so the name can be opened
 * again.
 */
#include "support/SerialDoubles.h"

namespace balloon::test {
namespace {

class ScriptedPort : public SerialPort {
 public:
  ScriptedPort(ScriptedLine& line, const Clock& clock) : line_(line), clock_(clock) {}
  ~ScriptedPort() override {
    if (!closed_) line_.open = false;
  }

  SerialConfigureResult Configure(std::string_view modeText) override {
    line_.modeTexts.emplace_back(modeText);
    return line_.configureResult;
  }
  bool Write(std::span<const std::uint8_t> bytes) override {
    // Write indexes count every attempt, failed ones included. Writes after Close fail but are
    // still recorded.
    const bool ok = !closed_ && !line_.failingWrites.count(static_cast<int>(line_.writes.size()));
    line_.writes.push_back({std::string(bytes.begin(), bytes.end()), clock_.NowMs(), ok});
    return ok;
  }
  bool Close() override {
    ++line_.closes;
    if (!closed_) line_.open = false;
    // The port counts as closed even when the close is scripted to fail.
    closed_ = true;
    return !line_.closeFails;
  }

 private:
  ScriptedLine& line_;
  const Clock& clock_;
  bool closed_ = false;
};

}  // namespace

std::vector<std::string> ScriptedLine::Written() const {
  std::vector<std::string> out;
  for (const Write& w : writes)
    if (w.ok) out.push_back(w.bytes);
  return out;
}

std::unique_ptr<SerialPort> ScriptedPortOpener::Open(std::string_view portName) {
  opened.emplace_back(portName);
  auto it = lines.find(portName);
  // An unknown or already open name returns null, but it is still recorded in opened.
  if (it == lines.end() || it->second.open) return nullptr;
  ++it->second.opens;
  it->second.open = true;
  return std::make_unique<ScriptedPort>(it->second, clock_);
}

}  // namespace balloon::test
