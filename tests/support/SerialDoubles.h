#pragma once
// Serial-port doubles: ports that record every write with the clock's time and fail the
// writes, the configuration or the close that a test chooses.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/SerialPort.h"
#include "base/Timers.h"

namespace balloon::test {

// What happened on one named port, kept across opens and closes.
struct ScriptedLine {
  struct Write {
    std::string bytes;
    std::int64_t atMs;
    bool ok;
  };

  // Script.
  std::set<int> failingWrites;  // indexes (from 0) of the write attempts that fail
  SerialConfigureResult configureResult = SerialConfigureResult::kOk;
  bool closeFails = false;

  // Record.
  std::vector<Write> writes;  // every attempt, failed ones included
  std::vector<std::string> modeTexts;
  int opens = 0;
  int closes = 0;
  bool open = false;

  /// The bytes of the writes that succeeded, one string each.
  std::vector<std::string> Written() const;
};

// Opens the ports a test declared in `lines`; any other name fails to open, and so does a
// port that is already open.
class ScriptedPortOpener : public SerialPortOpener {
 public:
  explicit ScriptedPortOpener(const Clock& clock) : clock_(clock) {}
  std::unique_ptr<SerialPort> Open(std::string_view portName) override;

  std::map<std::string, ScriptedLine, std::less<>> lines;
  std::vector<std::string> opened;  // every name asked for, in order

 private:
  const Clock& clock_;
};

}  // namespace balloon::test
