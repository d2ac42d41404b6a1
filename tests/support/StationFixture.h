#pragma once
// A Station wired to test doubles, with its start-up folder in a fresh temporary directory.

#include <filesystem>
#include <memory>
#include <string>

#include "app/Station.h"
#include "support/Doubles.h"
#include "support/TempDir.h"

namespace balloon::test {

class NoSerialPorts : public SerialPortOpener {
 public:
  std::unique_ptr<SerialPort> Open(std::string_view) override { return nullptr; }
};

struct StationDoubles {
  RecordingMessages messages;
  ScriptedFileChooser files;
  ManualClock clock;
  NoSerialPorts ports;
  TempDir dir;

  Outside MakeOutside() { return Outside{messages, files, clock, clock, ports}; }
};

// Doubles first, then the Station that refers to them.
struct TestStation : StationDoubles {
  Station station{MakeOutside(), dir.path().string()};
};

}  // namespace balloon::test
