#pragma once
// A Station wired to test doubles, with its start-up folder in a fresh temporary directory.

#include <filesystem>
#include <memory>
#include <string>

#include "app/Station.h"
#include "support/Doubles.h"

namespace balloon::test {

class NoSerialPorts : public SerialPortOpener {
 public:
  std::unique_ptr<SerialPort> Open(std::string_view) override { return nullptr; }
};

// A temporary folder removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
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
