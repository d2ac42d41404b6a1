/*
 * Round-trips the display, MLS and view settings through WriteViewSettings and ReadViewSettings.
 * It checks that ParseViewSettings skips bad lines one by one and counts them, and that random
 * bytes, a missing file or a missing folder give a result rather than a crash. It also checks that
 * PlaceDialog puts a dialog beside the main window or falls back to a place on the screen, and
 * when MustScroll asks for scrolling.
 */
#include "app/ViewSettingsFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "app/DialogPlacement.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

// Holds one of each settings struct so the reader's output can be compared field by field with
// what was written; Targets bundles all three as the one destination that ReadViewSettings and
// ParseViewSettings fill in.
struct AllSettings {
  DisplaySettings display;
  MlsSettings mls;
  ViewSettings view;
  ViewSettingsTargets Targets() { return {display, mls, view}; }
};

TEST(ViewSettingsFile, EverySettingComesBackFromTheFile) {
  test::TempDir dir;
  AllSettings saved;
  saved.display.angleStep = kStep10;
  saved.display.viewAngles = {400, 300, 17};
  saved.display.colourMap = 83;
  saved.display.bin = 612;
  saved.display.colourRangeDb = 40;
  saved.display.legendInDb = false;
  saved.mls.splAxisFollows = true;
  saved.mls.stimulus = kSweepStimulus;
  saved.mls.sweepStartText = "30";
  saved.mls.sweepStopText = "16000";
  saved.mls.sweepLengthText = "96000";
  saved.mls.sweepFadeInText = "100";
  saved.mls.sweepFadeOutText = "50";
  // The three values are the known flag, x and y, as the read-back checks show.
  saved.view.mainWindow = {true, 12, 34};
  // A negative y must survive the round trip, so a position above the screen's top edge is kept.
  saved.view.measurementDialog = {true, 1230, -5};
  saved.view.calibrationDialog = {true, 40, 50};
  // The blanks in the folder name check that a value is taken whole, not cut at the first space.
  saved.view.balloonFolder = "/data/speakers with blanks";
  saved.view.exportFolder = "/data/out";
  saved.view.printFolder = "/tmp";
  const std::string path = dir.File(kViewSettingsFileName);
  ASSERT_TRUE(WriteViewSettings(path, saved.display, saved.mls, saved.view).ok);

  AllSettings read;
  ASSERT_TRUE(ReadViewSettings(path, read.Targets()));
  EXPECT_EQ(read.display.angleStep, kStep10);
  EXPECT_EQ(read.display.viewAngles.horizontal, 400);
  EXPECT_EQ(read.display.viewAngles.vertical, 300);
  EXPECT_EQ(read.display.viewAngles.side, 17);
  EXPECT_EQ(read.display.colourMap, 83);
  EXPECT_EQ(read.display.bin, 612);
  EXPECT_EQ(read.display.colourRangeDb, 40);
  EXPECT_FALSE(read.display.legendInDb);
  EXPECT_TRUE(read.mls.splAxisFollows);
  EXPECT_EQ(read.mls.stimulus, kSweepStimulus);
  EXPECT_EQ(read.mls.sweepStartText, "30");
  EXPECT_EQ(read.mls.sweepStopText, "16000");
  EXPECT_EQ(read.mls.sweepLengthText, "96000");
  EXPECT_EQ(read.mls.sweepFadeInText, "100");
  EXPECT_EQ(read.mls.sweepFadeOutText, "50");
  EXPECT_TRUE(read.view.measurementDialog.known);
  EXPECT_EQ(read.view.measurementDialog.x, 1230);
  EXPECT_EQ(read.view.measurementDialog.y, -5);
  EXPECT_EQ(read.view.calibrationDialog.x, 40);
  EXPECT_EQ(read.view.mainWindow.y, 34);
  EXPECT_EQ(read.view.balloonFolder, "/data/speakers with blanks");
  EXPECT_EQ(read.view.exportFolder, "/data/out");
  EXPECT_EQ(read.view.printFolder, "/tmp");
  // Settings the file does not hold keep their values.
  EXPECT_EQ(read.display.displayMode, kMeasurementMode);
  EXPECT_EQ(read.display.slice, 36);
}

TEST(ViewSettingsFile, BadLinesAreSkippedAndTheSettingsKeepTheirValues) {
  AllSettings s;
  const int skipped = ParseViewSettings(
      "# comment\n"
      "bin=750\n"                 // out of range
      "colour_map=-1\n"           // out of range
      "view_side=12x\n"           // not a number
      "grid_step=7\n"             // neither 5 nor 10
      "legend_in_db=yes\n"        // not 0 or 1
      "colour_range_db=5\n"       // too narrow: the factor instead
      "unknown_key=3\n"
      "no equals sign\n"
      "folder_export=a\tb\n"      // a control character
      "   view_vertical = 700  \r\n",  // blanks and a CR are fine
      s.Targets());
  // The comment line, colour_range_db=5 and the padded view_vertical line are not counted, which
  // leaves eight; colour_range_db=5 is not skipped, and colourRangeDb reads 0 afterwards.
  EXPECT_EQ(skipped, 8);
  const DisplaySettings defaults;
  EXPECT_EQ(s.display.bin, defaults.bin);
  EXPECT_EQ(s.display.colourMap, defaults.colourMap);
  EXPECT_EQ(s.display.viewAngles.side, defaults.viewAngles.side);
  // The refused grid_step=7 leaves angleStep at kStep5, and the refused legend_in_db=yes leaves
  // legendInDb true.
  EXPECT_EQ(s.display.angleStep, kStep5);
  EXPECT_TRUE(s.display.legendInDb);
  EXPECT_EQ(s.display.colourRangeDb, 0);
  EXPECT_TRUE(s.view.exportFolder.empty());
  // Blanks around the key, the equals sign and the value, and a trailing CR, are all dropped, so
  // 700 is read.
  EXPECT_EQ(s.display.viewAngles.vertical, 700);
}

TEST(ViewSettingsFile, AnyBytesReadWithoutHarmAndAFailedWriteIsTold) {
  test::TempDir dir;
  // A fixed seed makes the 5000 noise bytes the same on every run; they can include NULs, CRs and
  // newlines anywhere.
  std::mt19937 random(7);
  std::string noise(5000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // The leading newline ends whatever partial line the noise left, so bin=100 stands on a line of
  // its own.
  noise += "\nbin=100\n";
  const std::string path = dir.File("noise.txt");
  std::ofstream(path, std::ios::binary) << noise;
  AllSettings s;
  EXPECT_TRUE(ReadViewSettings(path, s.Targets()));
  EXPECT_EQ(s.display.bin, 100);  // the one good line counts
  // A missing file makes ReadViewSettings return false, whereas a file full of garbage still
  // returns true.
  EXPECT_FALSE(ReadViewSettings(dir.File("missing.txt"), s.Targets()));
  // The folder does not exist, so the write fails with ok false and a non-empty error text.
  const WriteResult failed = WriteViewSettings(dir.File("no/such/folder/v.txt"), s.display, s.mls, s.view);
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(failed.error.empty());
}

// The main window 1210 × 830 at (0, 0); dialogs 1302 × 752 (the measurement dialog).
TEST(DialogPlacement, BesideTheWindowWhereTheScreenAllowsElseWhereLastPut) {
  const ScreenRect window{0, 0, 1210, 830};
  // Each expected x follows from an 8-pixel gap and the 1302-wide dialog: right of a window 1210
  // wide at x 0 gives 1218, and left of one at x 1320 gives 1320 − 8 − 1302 = 10. With no room on
  // either side, the last place is used if it is on screen; otherwise x is 1600 − 1302 = 298, and
  // on a 1366-wide screen x is 1366 − 1302 = 64.
  struct Case {
    const char* what;
    ScreenRect screen;
    ScreenRect win;
    WindowPlace last;
    ScreenPoint expected;
  } cases[] = {
      {"right of it", {0, 0, 2600, 1000}, window, {}, {1218, 0}},
      {"left of it", {0, 0, 2600, 1000}, {1320, 100, 1210, 830}, {}, {10, 100}},
      {"no room: last place", {0, 0, 1600, 1000}, window, {true, 200, 150}, {200, 150}},
      {"no room, last place off screen: right edge", {0, 0, 1600, 1000}, window, {true, 1500, 150}, {298, 0}},
      {"screen smaller than the dialog: top-left on it", {0, 0, 1366, 768}, window, {}, {64, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceDialog(c.win, 1302, 752, c.screen, c.last), c.expected) << c.what;
  }
  // The window's 1210 × 830 fits on 1600 × 1000, but 830 exceeds 768, and both sides exceed 1066 ×
  // 666.
  EXPECT_FALSE(MustScroll(1210, 830, {0, 0, 1600, 1000}));
  EXPECT_TRUE(MustScroll(1210, 830, {0, 0, 1366, 768}));
  EXPECT_TRUE(MustScroll(1210, 830, {0, 0, 1066, 666}));  // 1600 × 1000 at scale 1.5
}

}  // namespace
}  // namespace balloon
