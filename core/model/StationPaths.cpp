/*
 * Finds where the station keeps its files from the XDG variables, HOME and the start-up folder,
 * creates those folders, and reads and writes the small key=value file naming the turntables'
 * serial devices. FindStationPaths only builds strings and checks for one existing file, so
 * MakeStationFolders must run before the first save into the folders it names.
 * ReadTurntableDevices stops at the first unknown key, and WriteTurntableDevices writes
 * TurntableDevicesText's text atomically.
 */
#include "model/StationPaths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/PathText.h"
#include "model/Preferences.h"

namespace balloon {

namespace {

// An XDG value counts only when it is an absolute path.
std::string Absolute(const char* value) {
  // Null, empty and relative values all give an empty string, which the caller treats as unset.
  return value && value[0] == '/' ? std::string(value) : std::string();
}

bool IsFile(const std::string& path) {
  struct stat s {};
  // stat follows links, so a link to a regular file counts; a folder does not.
  return ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// mkdir -p, each new folder 0700 (less the umask), as the XDG folders should be.
std::string MakeFolders(const std::string& folder) {
  // mkdir runs on each prefix ending before a '/' and then on the whole path; starting at 1 skips
  // the root. Example: "/home/u/x" tries "/home", "/home/u", then "/home/u/x".
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return "cannot make the folder " + part + ": " + std::strerror(errno);
  }
  struct stat s {};
  // EEXIST also lets a plain file of that name pass, so this last step checks that the result is a
  // folder.
  if (::stat(folder.c_str(), &s) != 0 || !S_ISDIR(s.st_mode)) return folder + " is not a folder";
  return {};
}

// Strips spaces and tabs at both ends and a trailing carriage return, so files with CRLF line ends
// parse.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

XdgEnvironment ProcessEnvironment() {
  return {std::getenv("XDG_CONFIG_HOME"), std::getenv("XDG_STATE_HOME"), std::getenv("HOME")};
}

StationPaths FindStationPaths(const std::string& startupFolder, const XdgEnvironment& env) {
  const std::string home = Absolute(env.home);
  std::string config = Absolute(env.configHome);
  std::string state = Absolute(env.stateHome);
  // HOME serves only as the fallback for an XDG value left unset or relative.
  if (config.empty() && !home.empty()) config = PathIn(home, ".config");
  if (state.empty() && !home.empty()) state = PathIn(home, ".local/state");

  StationPaths paths;
  // With neither, the start-up folder itself is used, without the balloon-station subfolder.
  paths.configFolder = config.empty() ? startupFolder : PathIn(config, kStationFolderName);
  paths.stateFolder = state.empty() ? startupFolder : PathIn(state, kStationFolderName);
  const std::string here = PathIn(startupFolder, kPreferencesFileName);
  paths.preferencesFile = IsFile(here) ? here : PathIn(paths.configFolder, kPreferencesFileName);
  paths.autosaveFolder = paths.stateFolder;
  // The ports file always goes in the configuration folder, even when the preferences stay in the
  // start-up folder.
  paths.portsFile = PathIn(paths.configFolder, kTurntablePortsFileName);
  return paths;
}

std::string MakeStationFolders(const StationPaths& paths) {
  for (const std::string* folder : {&paths.configFolder, &paths.stateFolder})
    if (!folder->empty())
      if (std::string problem = MakeFolders(*folder); !problem.empty()) return problem;
  return {};
}

TurntableDevicesRead ReadTurntableDevices(const std::string& path) {
  TurntableDevicesRead read;
  struct stat s {};
  // Only ENOENT counts as absent; any other stat failure goes on to the read.
  if (::stat(path.c_str(), &s) != 0 && errno == ENOENT) return read;
  // A settings file of a few lines; anything longer is not ours.
  const ReadResult file = ReadFilePrefix(path, 64 * 1024);
  if (!file.opened) {
    read.error = path + ": " + file.error;
    return read;
  }
  if (file.truncated) {
    read.error = path + ": too long for a settings file";
    return read;
  }
  const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
  std::size_t start = 0;
  int lineNumber = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    // Skipped lines still count, so error messages give the file's own line number.
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    // A line with no '=' is all key with an empty value, so a bare "tt1" selects TT1's built-in
    // port.
    const std::string_view key = equals == std::string_view::npos ? line : Trim(line.substr(0, equals));
    const std::string value(equals == std::string_view::npos ? "" : Trim(line.substr(equals + 1)));
    if (key == "tt1") {
      read.devices.tt1 = value;
    } else if (key == "tt2") {
      read.devices.tt2 = value;
    } else {
      read.error = path + ", line " + std::to_string(lineNumber) + ": expected tt1=DEVICE or tt2=DEVICE";
      // Devices read before the bad line are dropped, so the caller gets either the whole file or
      // nothing.
      read.devices = {};
      return read;
    }
  }
  return read;
}

std::string TurntableDevicesText(const TurntableDevices& devices) {
  return "# Balloon Station: the serial devices of the turntables, by path or port name.\n"
         "# Empty: the port the window's list starts on (COM5 for TT1, COM4 for TT2).\n"
         "tt1=" + devices.tt1 + "\n" +
         "tt2=" + devices.tt2 + "\n";
}

WriteResult WriteTurntableDevices(const std::string& path, const TurntableDevices& devices) {
  const std::string text = TurntableDevicesText(devices);
  return WriteFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace balloon
