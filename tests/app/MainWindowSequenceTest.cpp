// The main window's side of the automated measurement: "RUN Test" reaching the real
// measurement dialog, Clear Balloon and Repair on the matrix, and the autosaved points
// offered at the next start and forgotten once the operator has saved.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "app/MainWindowLayout.h"
#include "app/WindowStation.h"
#include "files/BalloonFile.h"
#include "mls/MlsDialogLogic.h"
#include "support/ScriptedSoundCard.h"

namespace balloon {
namespace {

// Adds a scripted sound card and a slot for a real measurement dialog to the WindowStation's
// logic, station, message, file and clock doubles.
class MainWindowSequenceTest : public ::testing::Test, protected test::WindowStation {
 protected:
  MainWindowSequenceTest() {
    // The dialog finds one named two-channel input and one named two-channel output on the card.
    card.inputs = {{"Line In", 2}};
    card.outputs = {{"Speakers", 2}};
  }

  void OpenDialog() {
    // The dialog shares the station's stores, axis, MLS, measurement, sequence and display
    // objects, so its effects show in the same state the main window reads. Its six plot areas all
    // draw on one recording canvas.
    dialog = std::make_unique<MlsDialogLogic>(MlsDialogParts{
        dialogControls,
        {{plots, 40, 200}, {plots, 752, 200}, {plots, 780, 18}, {plots, 752, 352},
         {plots, 30, 378}, {plots, 780, 18}},
        messages, files, clock, card, station.stores, station.axis, station.mls,
        station.measurement, station.sequence, station.display});
    // The station pointer is set only after Initialise. The fixture keeps ownership through
    // dialog, so the pointer stays valid for the whole test.
    dialog->Initialise();
    station.mlsDialog = dialog.get();
  }

  // A recognisable curve at one grid point: value k = (k + tag, -tag), then 10 spare values.
  void Fill(int v, int h, float tag) {
    // kValuesPerPoint includes the spare values: the repair test reads index 750 back as 750 +
    // tag.
    for (int k = 0; k < kValuesPerPoint; ++k)
      station.stores.matrix.SetValue(v, h, k, {float(k) + tag, -tag});
  }

  test::FakeControls dialogControls;
  test::RecordingCanvas plots;
  test::ScriptedSoundCard card;
  std::unique_ptr<MlsDialogLogic> dialog;
};

TEST_F(MainWindowSequenceTest, RateTheDialogRefusesStopsTheWaitAndTheSequenceWaits) {
  logic.Start();
  logic.OnCommand(1004);
  logic.OnCommand(1012);
  station.mls.rateIndex = 0;  // 11025 Hz
  station.mls.savedIrOn = false;
  OpenDialog();
  std::vector<int> totals;
  // Records the total carried by each progress report.
  logic.onProgress = [&](int, int total, std::int64_t) { totals.push_back(total); };

  logic.OnCommand(1024);  // "RUN Test"
  // The dialog refuses this rate with a single message under its own caption.
  ASSERT_EQ(messages.Texts(),
            std::vector<std::string>{"Allowed Sampling Rates Are 48kHz and 96kHz"});
  EXPECT_EQ(messages.shown[0].caption, "MLS Control");
  // The sequence stays marked running although nothing drives it: timer 7000 is not started and
  // the clock has no timer left to fire.
  EXPECT_EQ(station.sequence.running, 1);
  EXPECT_FALSE(clock.IsRunning(7000));
  EXPECT_FALSE(clock.FireNext());  // nothing left to move the sequence on
  EXPECT_EQ(station.display.displayMode, kMeasurementMode);
  EXPECT_TRUE(controls.checks[1050]);

  logic.OnCommand(1027);  // "ABORT Test"
  EXPECT_EQ(station.sequence.running, 0);
  // Across RUN and ABORT exactly two progress reports arrived, with totals 2629 and then 0.
  EXPECT_EQ(totals, (std::vector<int>{2629, 0}));
}

TEST_F(MainWindowSequenceTest, ClearBalloonResetsTheViewGridsButKeepsEveryMeasuredValue) {
  logic.Start();
  // Row 10 gets a different tag at every horizontal point from 0 to 72, so any change to those
  // values or to their drawing would show.
  for (int h = 0; h <= 72; ++h) Fill(10, h, 40.0f + h);
  logic.OnCommand(cmd::kRawMode);
  // The draw calls of raw mode before the clear are kept to compare with the redraw afterwards.
  const std::vector<std::string> before = canvas.calls;
  ASSERT_GT(canvas.rects.size(), 100u);  // the measured row is drawn
  // all is a live view of the matrix, while matrix is a copy taken now; the memcmp below compares
  // the two.
  const std::span<const float> all = station.stores.matrix.All();
  const std::vector<float> matrix(all.begin(), all.end());
  station.views.markerGrid[3][4] = {1, 2, 3, 4, 0};
  station.views.repairMarkerGrid[35][72] = {1, 2, 3, 4, 0};

  logic.OnCommand(1044);  // "Clear Balloon"
  // Every byte of the matrix is unchanged: Clear Balloon touches only the view grids.
  EXPECT_EQ(std::memcmp(matrix.data(), all.data(), kMatrixBytes), 0);
  EXPECT_EQ(station.display.displayMode, kRawMode);
  for (const PointGrid* grid : {&station.views.markerGrid, &station.views.repairMarkerGrid}) {
    EXPECT_EQ((*grid)[3][4].radius, 0.0f);
    EXPECT_EQ((*grid)[35][72].radius, 0.0f);
    // Both grids end with radius 0 and flag 1 at both points set above.
    EXPECT_EQ((*grid)[35][72].flag, 1.0f);
  }

  canvas.Clear();
  logic.OnCommand(cmd::kRawMode);  // the surface comes back exactly as before
  EXPECT_EQ(canvas.calls, before);
}

TEST_F(MainWindowSequenceTest, RepairCopiesTheUsedValuesOnlyAndEqualPointsChangeNothing) {
  struct Case {
    GridPoint source, target;
  };
  // The first case repairs a point onto itself; the second copies (4, 7) to (20, 50).
  for (const Case& c : {Case{{4, 7}, {4, 7}}, Case{{4, 7}, {20, 50}}}) {
    // The target is filled before the source, so when they are the same point it holds the
    // source's tag, 1000.
    Fill(c.target.vertical, c.target.horizontal, 5.0f);
    Fill(c.source.vertical, c.source.horizontal, 1000.0f);
    station.display.repairSource = c.source;
    station.display.repairTarget = c.target;
    station.display.displayMode = kFineMode;
    canvas.Clear();

    logic.OnCommand(1059);  // "Repair"
    const BalloonMatrix& m = station.stores.matrix;
    const int tv = c.target.vertical, th = c.target.horizontal;
    // Values 0 to 749 come from the source: value 0 is (0 + 1000, -1000) and value 749 is (749 +
    // 1000, -1000).
    EXPECT_EQ(m.Value(tv, th, 0), std::complex<float>(1000.0f, -1000.0f));
    EXPECT_EQ(m.Value(tv, th, 749), std::complex<float>(1749.0f, -1000.0f));
    // The ten spare values of the target stay its own.
    const float spare = c.source.vertical == tv ? 1000.0f : 5.0f;
    EXPECT_EQ(m.Value(tv, th, 750), std::complex<float>(750.0f + spare, -spare));
    // The source at (4, 7) keeps its own values.
    EXPECT_EQ(m.Value(4, 7, 0), std::complex<float>(1000.0f, -1000.0f));
    // Repair leaves fine mode for raw mode and moves the check from 1053 to 1051.
    EXPECT_EQ(station.display.displayMode, kRawMode);
    EXPECT_TRUE(controls.checks[1051]);
    EXPECT_FALSE(controls.checks[1053]);
    EXPECT_FALSE(canvas.calls.empty());  // the column and repair views were drawn
  }
}

class AutosaveTest : public MainWindowSequenceTest {
 protected:
  void WriteAutosave() {
    // The heap-allocated matrix holds a single non-zero value, at (2, 3, 4).
    auto m = std::make_unique<BalloonMatrix>();
    m->SetValue(2, 3, 4, {0.25f, -0.5f});
    BalloonFileSettings settings;
    // The file stores step 1, which reading turns into kStep10 with check 1031 set.
    settings.angleStep = 1;
    ASSERT_TRUE(WriteBalloonFile(logic.AutosavePath(), *m, settings).ok);
  }
  bool AutosaveThere() { return std::filesystem::exists(logic.AutosavePath()); }
};

TEST_F(AutosaveTest, AnsweringYesLoadsTheKeptPointsAndKeepsTheFile) {
  logic.Start();
  WriteAutosave();
  std::string title;
  logic.onTitle = [&](const std::string& t) { title = t; };
  messages.answers = {MessageAnswer::kYes};
  logic.OfferAutosave();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].buttons, MessageButtons::kYesNo);
  // The question names the autosave file.
  EXPECT_NE(messages.shown[0].text.find(logic.AutosavePath()), std::string::npos);
  EXPECT_EQ(station.stores.matrix.Value(2, 3, 4), std::complex<float>(0.25f, -0.5f));
  EXPECT_EQ(station.display.angleStep, kStep10);
  EXPECT_TRUE(controls.checks[1031]);
  EXPECT_FALSE(controls.checks[1030]);
  // Kept points are not the operator's saved data: the title marks them unsaved.
  EXPECT_EQ(title, "Balloon Test - " + logic.AutosavePath() + " *");
  EXPECT_TRUE(AutosaveThere());  // until the operator saves the balloon
}

TEST_F(AutosaveTest, AnsweringNoDiscardsTheFileAndNoFileAsksNothing) {
  WriteAutosave();
  messages.answers = {MessageAnswer::kNo};
  logic.OfferAutosave();
  // No deletes the file and loads nothing, so value (2, 3, 4) stays 0.
  EXPECT_FALSE(AutosaveThere());
  EXPECT_EQ(station.stores.matrix.Value(2, 3, 4), 0.0f);
  // With the file gone the second offer asks nothing, so only one message was ever shown.
  logic.OfferAutosave();
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(AutosaveTest, AnUnreadableFileIsToldAndLeftAlone) {
  // The folder is created so that a five-byte file can be written at the autosave path, too short
  // to read as a balloon file.
  std::filesystem::create_directories(dir.path());
  { std::FILE* f = std::fopen(logic.AutosavePath().c_str(), "wb"); std::fputs("short", f); std::fclose(f); }
  messages.answers = {MessageAnswer::kYes};
  logic.OfferAutosave();
  // After Yes, the failed read adds a warning as the second message and the file is kept.
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].icon, MessageIcon::kWarning);
  EXPECT_TRUE(AutosaveThere());
}

TEST_F(AutosaveTest, SavingTheBalloonForgetsTheAutosaveUnlessSavedOntoIt) {
  logic.Start();
  WriteAutosave();
  files.answers = {logic.AutosavePath()};
  logic.OnCommand(1036);  // "Save Data" onto the autosave file itself
  // Saving onto the autosave file does not delete it.
  EXPECT_TRUE(AutosaveThere());

  files.answers = {dir.File("blocked/none.bal")};  // a folder that does not exist
  logic.OnCommand(1036);
  // A failed save keeps the autosave too.
  EXPECT_TRUE(AutosaveThere());

  files.answers = {dir.File("speaker")};
  // The name given without an extension is saved as speaker.bal, and only this successful save
  // elsewhere removes the autosave.
  logic.OnCommand(1036);
  EXPECT_TRUE(std::filesystem::exists(dir.File("speaker.bal")));
  EXPECT_FALSE(AutosaveThere());
}

}  // namespace
}  // namespace balloon
