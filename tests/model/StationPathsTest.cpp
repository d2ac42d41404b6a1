/*
 * Checks where the station keeps its files. Config and state folders come from the XDG variables
 * or the home folder, and the startup folder is used as the last choice or where it already holds
 * a preferences file. Also checks the making of those folders and the reading and writing of the
 * turntable ports file.
 */
#include "model/StationPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TempDir.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;

TEST(StationPaths, FilesGoToTheXdgFoldersUnlessTheStartupFolderHoldsPreferences) {
  test::TempDir dir;
  const std::string start = dir.File("start");
  fs::create_directory(start);
  const std::string home = dir.File("home");
  struct Case {
    const char* name;
    XdgEnvironment env;
    std::string config, state;
  } cases[] = {
      {"home only", {nullptr, nullptr, home.c_str()}, home + "/.config/balloon-station",
       home + "/.local/state/balloon-station"},
      {"XDG set", {"/x/conf", "/x/state", home.c_str()}, "/x/conf/balloon-station",
       "/x/state/balloon-station"},
      {"relative XDG ignored", {"conf", "", home.c_str()}, home + "/.config/balloon-station",
       home + "/.local/state/balloon-station"},
      {"nothing", {nullptr, nullptr, nullptr}, start, start},
  };
  // Relative or empty XDG values fall back to the home folder's defaults. With neither XDG nor
  // home set, both folders are the startup folder. The preferences and ports files sit in the
  // config folder, and autosaves in the state folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StationPaths p = FindStationPaths(start, c.env);
    EXPECT_EQ(p.configFolder, c.config);
    EXPECT_EQ(p.stateFolder, c.state);
    EXPECT_EQ(p.preferencesFile, c.config + "/Motor_Test.pre");
    EXPECT_EQ(p.autosaveFolder, c.state);
    EXPECT_EQ(p.portsFile, c.config + "/turntable-ports.conf");
  }

  // A station set up the old way keeps its file.
  std::ofstream(start + "/Motor_Test.pre") << "old";
  // A preferences file already in the startup folder wins over the config folder.
  EXPECT_EQ(FindStationPaths(start, {nullptr, nullptr, home.c_str()}).preferencesFile,
            start + "/Motor_Test.pre");

  const StationPaths made = FindStationPaths(start, {nullptr, nullptr, home.c_str()});
  // An empty string means both folders were made.
  ASSERT_EQ(MakeStationFolders(made), "");
  EXPECT_TRUE(fs::is_directory(made.configFolder));
  EXPECT_TRUE(fs::is_directory(made.stateFolder));
}

TEST(StationPaths, TurntableDevicesRoundTripAndBadFilesAreTold) {
  test::TempDir dir;
  const std::string file = dir.File("turntable-ports.conf");
  // A file that does not exist yet is no error and names no devices.
  EXPECT_EQ(ReadTurntableDevices(file).error, "");  // none yet
  EXPECT_TRUE(ReadTurntableDevices(file).devices.tt1.empty());

  const TurntableDevices devices{"/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0", "COM4"};
  ASSERT_TRUE(WriteTurntableDevices(file, devices).ok);
  const TurntableDevicesRead back = ReadTurntableDevices(file);
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(back.devices.tt1, devices.tt1);
  EXPECT_EQ(back.devices.tt2, "COM4");

  // Comment lines, spaces around the key and value, and a trailing carriage return are skipped.
  std::ofstream(file) << "# comment\n  tt2 = /dev/ttyACM0  \r\n";
  EXPECT_EQ(ReadTurntableDevices(file).devices.tt2, "/dev/ttyACM0");
  std::ofstream(file) << "tt1=/dev/ttyUSB0\nspeed=9600\n";
  const TurntableDevicesRead bad = ReadTurntableDevices(file);
  EXPECT_NE(bad.error.find("line 2"), std::string::npos) << bad.error;
  EXPECT_TRUE(bad.devices.tt1.empty());
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_NE(ReadTurntableDevices(file).error.find("folder"), std::string::npos);
}

}  // namespace
}  // namespace balloon
