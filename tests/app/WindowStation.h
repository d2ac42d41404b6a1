#pragma once
// The main window's logic on a Station whose turntable motors answer on "COM5" (TT1) and
// "COM4" (TT2) through scripted serial ports, its timers on a manual clock.

#include "app/MainWindowLogic.h"
#include "support/SerialDoubles.h"
#include "support/StationFixture.h"

namespace balloon::test {

struct WindowStation {
  WindowStation() {
    ports.lines["COM5"];
    ports.lines["COM4"];
    clock.target = &logic;
  }

  RecordingMessages messages;
  ScriptedFileChooser files;
  ManualClock clock;
  ScriptedPortOpener ports{clock};
  TempDir dir;
  Station station{Outside{messages, files, clock, clock, ports}, dir.path().string()};
  FakeControls controls;
  RecordingCanvas canvas;
  MainWindowLogic logic{station, controls, canvas};
};

}  // namespace balloon::test
