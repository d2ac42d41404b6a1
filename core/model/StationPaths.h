#pragma once
// Where the station keeps its own files on a desktop: the preferences and the station's
// settings in the user's configuration folder, the autosave in the user's state folder
// (the XDG base directories), each under "balloon-station". A "Motor_Test.pre" in the
// start-up folder is still the one read and written when it is there, so a station set up
// the old way keeps its settings.
//
// The station's settings file "turntable-ports.conf" names the serial devices of TT1 and
// TT2 by path (a USB adapter's /dev/serial/by-id name stays the same across boots and
// ports), one "tt1=" and one "tt2=" line; '#' starts a comment. It is separate from the
// preferences record, whose 6,116 bytes have no room for it.

#include <string>

#include "base/AtomicFile.h"

namespace balloon {

constexpr const char* kStationFolderName = "balloon-station";
constexpr const char* kTurntablePortsFileName = "turntable-ports.conf";

/// The environment the folders are found from (values as getenv gives them; null or empty
/// when unset).
struct XdgEnvironment {
  const char* configHome = nullptr;  // XDG_CONFIG_HOME
  const char* stateHome = nullptr;   // XDG_STATE_HOME
  const char* home = nullptr;        // HOME
};

/// The process's own environment.
XdgEnvironment ProcessEnvironment();

struct StationPaths {
  std::string configFolder;     // ".../balloon-station" in the configuration folder
  std::string stateFolder;      // ".../balloon-station" in the state folder
  std::string preferencesFile;  // the "Motor_Test.pre" read at start and written at close
  std::string autosaveFolder;   // where "Balloon_Autosave.bal" is kept
  std::string portsFile;        // the station's settings: the turntables' devices
};

/// The paths for a station started in `startupFolder`: XDG_CONFIG_HOME (else
/// $HOME/.config) and XDG_STATE_HOME (else $HOME/.local/state), each with
/// "balloon-station"; relative XDG values are ignored, as the XDG base directories require. Without
/// any of them everything stays in the start-up folder. The preferences file is the
/// start-up folder's when one is there.
StationPaths FindStationPaths(const std::string& startupFolder, const XdgEnvironment& env);

/// Makes the configuration and state folders (and their parents, private to the user) so
/// the first save can go there. Empty when done, otherwise what failed.
std::string MakeStationFolders(const StationPaths& paths);

/// The serial devices chosen for the turntables: a device path ("/dev/ttyUSB0",
/// "/dev/serial/by-id/...") or a port name ("COM5"); empty for the built-in port.
struct TurntableDevices {
  std::string tt1;
  std::string tt2;
};

struct TurntableDevicesRead {
  TurntableDevices devices;
  std::string error;  // why the file could not be used; empty when read or absent
};

/// Reads the settings file; a missing file gives no devices and no error.
TurntableDevicesRead ReadTurntableDevices(const std::string& path);

/// The text of the settings file for `devices`.
std::string TurntableDevicesText(const TurntableDevices& devices);

/// Writes the settings file atomically.
WriteResult WriteTurntableDevices(const std::string& path, const TurntableDevices& devices);

}  // namespace balloon
