/*
 * Drives the measurement dialog through the fixture's fake controls and checks what each operator
 * action does to the settings, the controls, the curve stores and the plots. Tests adjust the
 * settings before calling Open, because Initialise reads them into the controls. Type, Pick, Click
 * and OnScroll then stand for the operator. Covered are opening, the paired window width and time
 * edits, the scroll bars, controls frozen while sequence.running is set, nine-character edit
 * reads, the window curve, axis changes, Clear SPL, other commands and a refused IR-to-SPL
 * request.
 */
#include "mls/MlsDialogFixture.h"

namespace balloon::test {
namespace {

using namespace mls;

class MlsDialogTest : public MlsDialogFixture {};

TEST_F(MlsDialogTest, OpeningShowsTheSettings) {
  settings.rateIndex = 12;  // from a damaged preferences file: limited to the list
  settings.inSign = -1;
  settings.preEmphasisText = "100";
  settings.fftWindowStart = 25;
  Open();

  // The out-of-range index comes back as 7 in both the setting and the list. The window time
  // checked below is worked out at that rate.
  EXPECT_EQ(settings.rateIndex, 7);
  EXPECT_EQ(controls.selections[kRateList], 7);
  EXPECT_EQ(controls.lists[kMlsLengthList].size(), 6u);
  EXPECT_EQ(controls.lists[kWindowTypeList][9], "Rectangular Symm");
  EXPECT_EQ(controls.lists[kFromList].back(), "1000.0 Hz");
  EXPECT_EQ(controls.lists[kToList].back(), "100000.0 Hz");
  EXPECT_EQ(controls.selections[kSmoothingList], 3);
  // The default 10% volume reads 20 × log10(0.10) = −20 dB.
  EXPECT_EQ(controls.texts[kVolumeLabel], "Output = -20.0dB (10%)");
  EXPECT_EQ(controls.ranges[kVolumeBar], (std::pair{0, 100}));
  EXPECT_EQ(controls.ranges[kFftWindowBar], (std::pair{0, 400}));
  EXPECT_EQ(controls.positions[kFftWindowBar], 25);
  EXPECT_EQ(controls.texts[kFftWindowLabel], "FFT Window = 25 ");
  // A numeric pre-emphasis text turns the label on; a non-numeric text such as "abc" turns it off.
  EXPECT_EQ(controls.texts[kPreEmphasisLabel], "Pre-emphasis ON");
  EXPECT_EQ(controls.texts[kWindowWidthEdit], "30000");
  EXPECT_EQ(controls.texts[kWindowTimeEdit], "156.250");  // 30000 samples at 192000
  EXPECT_EQ(controls.texts[kF3dbEdit], "80.0");
  EXPECT_TRUE(controls.checks[kSavedIrCheck]);
  EXPECT_TRUE(controls.checks[kShowWindowCheck]);
  EXPECT_FALSE(controls.checks[kFrontWindowCheck]);
  // An inSign of −1 shows as a checked invert box, while refSign keeps its default and shows
  // unchecked.
  EXPECT_TRUE(controls.checks[kInvertInCheck]);
  EXPECT_FALSE(controls.checks[kInvertRefCheck]);
  EXPECT_EQ(controls.lists[balloon::kInputDeviceList][0], "Line In,  ID: 0");
  // The window of the default settings is in slot 22, shown.
  EXPECT_TRUE(stores->curves.Slot(22).look.shown);
  EXPECT_NEAR(stores->curves.Slot(22).values[0], 0.99994f, 1e-5);
  EXPECT_FLOAT_EQ(axis[749], 50'000.0f);
}

TEST_F(MlsDialogTest, WidthAndTimeEditsFollowEachOther) {
  Open();
  Pick(kRateList, 6);  // 96000: a later rate change does not update either text
  EXPECT_EQ(controls.texts[kWindowTimeEdit], "625.000");
  Type(kWindowWidthEdit, "30000");
  // 30000 samples at 96000 per second last 312.5 ms.
  EXPECT_EQ(controls.texts[kWindowTimeEdit], "312.500");

  Pick(kRateList, 5);
  impulse.Clear();
  Type(kWindowTimeEdit, "100");
  // Both conversions at 48000 fit samples = ms × 48 + 1: 100 ms gives 4801, and −1 ms below gives
  // −47.
  EXPECT_EQ(controls.texts[kWindowWidthEdit], "4801");
  EXPECT_EQ(settings.windowWidthText, "4801");
  EXPECT_FALSE(impulse.calls.empty());  // redrawn with the new window
  // Rectangular, 4801 samples: the window ends there.
  Pick(kWindowTypeList, 2);
  EXPECT_EQ(stores->windows.in[4800], 1.0f);
  // Samples 0 to 4800 hold the flat top, 4801 samples in all.
  EXPECT_EQ(stores->windows.in[4801], 0.0f);

  Type(kWindowTimeEdit, "123456789012");  // read as its first nine characters
  EXPECT_EQ(controls.texts[kWindowWidthEdit], "2147483");  // limited to the whole numbers
  Type(kWindowTimeEdit, "-1");
  EXPECT_EQ(controls.texts[kWindowWidthEdit], "-47");
}

TEST_F(MlsDialogTest, ScrollBarsStepClampAndLabel) {
  Open();
  struct Case {
    int bar;
    ScrollCode code;
    int thumb;
    int position;
    const char* label;
  };
  // The cases run in order on one dialog, so each starts from where the case before left the bar.
  // Paging down from 0 gives 10 and one line more gives 11, which reads 20 × log10(0.11) ≈ −19.2
  // dB. A thumb at 250 is held to the volume bar's 100, and 0% is shown as −140 dB.
  const Case cases[] = {
      {kVolumeBar, ScrollCode::kTop, 0, 0, "Output = -140.0dB (0%)"},
      {kVolumeBar, ScrollCode::kLineUp, 0, 0, "Output = -140.0dB (0%)"},
      {kVolumeBar, ScrollCode::kPageDown, 0, 10, "Output = -20.0dB (10%)"},
      {kVolumeBar, ScrollCode::kLineDown, 0, 11, "Output = -19.2dB (11%)"},
      {kVolumeBar, ScrollCode::kThumbTrack, 250, 100, "Output = 0.0dB (100%)"},
      {kVolumeBar, ScrollCode::kEndScroll, 0, 100, "Output = 0.0dB (100%)"},
      {kVolumeBar, ScrollCode::kBottom, 0, 100, "Output = 0.0dB (100%)"},
      {kFftWindowBar, ScrollCode::kBottom, 0, 200, "FFT Window = 200 "},
      {kFftWindowBar, ScrollCode::kPageDown, 0, 210, "FFT Window = 210 "},
      {kFftWindowBar, ScrollCode::kThumbPosition, 400, 400, "FFT Window = 400 "},
      {kFftWindowBar, ScrollCode::kLineDown, 0, 400, "FFT Window = 400 "},
      {kFftWindowBar, ScrollCode::kTop, 0, 0, "FFT Window = 0 "},
  };
  for (const Case& c : cases) {
    dialog->OnScroll(c.bar, c.code, c.thumb);
    EXPECT_EQ(controls.positions[c.bar], c.position);
    EXPECT_EQ(controls.texts[c.bar == kVolumeBar ? kVolumeLabel : kFftWindowLabel], c.label);
  }
  EXPECT_EQ(settings.volume, 100);
  EXPECT_EQ(settings.fftWindowStart, 0);
}

TEST_F(MlsDialogTest, FrozenControlsKeepTheirSettingWhileTheSequenceRuns) {
  Open();
  // The flag is set after Open, so only the handlers see it. Each frozen control shows its setting
  // again instead of taking the new value.
  sequence.running = 1;
  Type(kWindowWidthEdit, "500");
  EXPECT_EQ(settings.windowWidthText, "30000");
  EXPECT_EQ(controls.texts[kWindowWidthEdit], "30000");  // shows the setting again
  Pick(kMlsLengthList, 0);
  EXPECT_EQ(settings.mlsLengthIndex, 5);
  EXPECT_EQ(controls.selections[kMlsLengthList], 5);
  Click(kMatchedFilterCheck);
  EXPECT_FALSE(settings.matchedFilterOn);
  EXPECT_FALSE(controls.checks[kMatchedFilterCheck]);
  Click(kInvertRefCheck);
  EXPECT_EQ(settings.refSign, 1);
  // Controls that are not frozen still work.
  Click(kShowPhaseCheck);
  EXPECT_FALSE(settings.showPhase);
  dialog->OnScroll(kVolumeBar, ScrollCode::kPageDown, 0);
  EXPECT_EQ(settings.volume, 20);

  // Once the sequence stops, the invert box flips refSign between −1 and 1 with each click.
  sequence.running = 0;
  Click(kInvertRefCheck);
  EXPECT_EQ(settings.refSign, -1);
  Click(kInvertRefCheck);
  EXPECT_EQ(settings.refSign, 1);
}

TEST_F(MlsDialogTest, EditsAreReadAsTheirFirstNineCharacters) {
  Open();
  Type(kAddDbEdit, "12.5 extra text");
  // Keeping nine characters of "12.5 extra text" leaves "12.5 extr".
  EXPECT_EQ(settings.addDbText, "12.5 extr");
  Type(kF3dbEdit, "120");
  Type(kQEdit, "1.1");
  Type(kSlopeEdit, "3");
  EXPECT_EQ(settings.f3dbText, "120");
  EXPECT_EQ(settings.qText, "1.1");
  EXPECT_EQ(settings.slopeText, "3");
  Type(kPreEmphasisEdit, "abc");
  EXPECT_EQ(controls.texts[kPreEmphasisLabel], "Pre-emphasis OFF");
  Type(kFrontWindowEdit, "20");
  EXPECT_EQ(settings.frontWindowText, "20");
}

TEST_F(MlsDialogTest, ShowWindowHidesTheWindowCurve) {
  Open();
  Click(kShowWindowCheck);
  EXPECT_FALSE(settings.showWindowCurve);
  EXPECT_FALSE(stores->curves.Slot(22).look.shown);
  // No response has been measured yet, so the window is the only curve the impulse plot can draw.
  EXPECT_EQ(impulse.polylines.size(), 0u);
  Click(kShowWindowCheck);
  EXPECT_TRUE(stores->curves.Slot(22).look.shown);
  EXPECT_EQ(impulse.polylines.size(), 1u);
}

TEST_F(MlsDialogTest, AxisChangesOnDoubleClickOnly) {
  Open();
  stores->curves.Slot(3).look.shown = true;
  stores->curves.Slot(13).values[100] = 5.0f;
  settings.nextSplSlot = settings.nextPhaseSlot = 4;

  // A kChanged notice leaves the index at its opening value 3 and the axis top at 50 kHz.
  Pick(kFromList, 5);  // a single click changes nothing
  EXPECT_EQ(settings.fromIndex, 3);
  EXPECT_FLOAT_EQ(axis[749], 50'000.0f);
  EXPECT_TRUE(stores->curves.Slot(3).look.shown);

  // A double click applies the new end of the axis, then clears the level and phase slots, rewinds
  // both cursors and redraws the frequency scale.
  Pick(kToList, 7, CommandNotice::kDoubleClick);
  EXPECT_EQ(settings.toIndex, 7);
  EXPECT_FLOAT_EQ(axis[749], 100'000.0f);
  EXPECT_FALSE(stores->curves.Slot(3).look.shown);
  EXPECT_EQ(stores->curves.Slot(13).values[100], 0.0f);
  EXPECT_EQ(settings.nextSplSlot, 0);
  EXPECT_EQ(settings.nextPhaseSlot, 0);
  // The last responses are computed again: without any there is nothing to show.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Please Generate Impulse Response First");
  EXPECT_NE(frequencyScale.FindText("60k"), nullptr);

  // A lower limit that is not below the upper one is refused.
  messages.shown.clear();
  // To index 0 and From index 8 both stand for 500 Hz. The first change is taken, along with its
  // own recompute message. The second is refused, which leaves From at 3 and reselects it in the
  // list.
  Pick(kToList, 0, CommandNotice::kDoubleClick);  // 500 Hz
  Pick(kFromList, 8, CommandNotice::kDoubleClick);  // 500 Hz
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text, kAxisRefusedMessage);
  EXPECT_EQ(settings.fromIndex, 3);
  EXPECT_EQ(controls.selections[kFromList], 3);
  EXPECT_FLOAT_EQ(axis[749], 500.0f);
}

TEST_F(MlsDialogTest, ClearSplEmptiesTheCurvesAndRedraws) {
  Open();
  stores->curves.Slot(0).look.shown = true;
  stores->curves.Slot(19).values[0] = 3.0f;
  stores->curves.Slot(0).look.colour.red = 196;
  settings.nextSplSlot = 7;
  spl.Clear();
  dialog->OnCommand(kClearSplButton);
  EXPECT_FALSE(stores->curves.Slot(0).look.shown);
  EXPECT_EQ(stores->curves.Slot(19).values[0], 0.0f);
  EXPECT_EQ(stores->curves.Slot(0).look.colour.red, 196);  // only values and shown flags
  EXPECT_EQ(settings.nextSplSlot, 0);
  EXPECT_NE(spl.FindText("SPL vs. Frequency"), nullptr);
}

TEST_F(MlsDialogTest, OtherCommandsAndUnknownNumbers) {
  Open();
  int calibrations = 0;
  dialog->onOpenCalibration = [&] { ++calibrations; };
  // OnCommand returns whether it handled the number: true for a known command, false for 1038 and
  // for the plot's own number.
  EXPECT_TRUE(dialog->OnCommand(kCreateCalibrationButton));
  EXPECT_EQ(calibrations, 1);
  Click(kUseCalibrationCheck);
  EXPECT_TRUE(settings.useCalibration);
  Click(kTwoChannelsCheck);
  EXPECT_FALSE(settings.twoChannels);
  Click(kSavedIrCheck);
  EXPECT_FALSE(settings.savedIrOn);
  Pick(kSmoothingList, 5);
  EXPECT_EQ(settings.smoothingIndex, 5);
  Pick(kSmoothingList, -1);  // no selection: nothing
  EXPECT_EQ(settings.smoothingIndex, 5);
  EXPECT_FALSE(dialog->OnCommand(1038));
  EXPECT_FALSE(dialog->OnCommand(kSplPlot));
}

}  // namespace
}  // namespace balloon::test

namespace balloon::test {
namespace {

TEST_F(MlsDialogTest, RefusedResponseIsToldWithTheArrowCursor) {
  Open();
  std::vector<std::pair<bool, std::size_t>> cursor;  // wait cursor on/off, messages so far
  dialog->onBusy = [&](bool on) { cursor.emplace_back(on, messages.shown.size()); };
  dialog->OnCommand(mls::kIrToSplButton);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Please Generate Impulse Response First");
  // Both cursor changes saw no messages yet, so the wait cursor is switched off before the refusal
  // is shown.
  EXPECT_EQ(cursor, (std::vector<std::pair<bool, std::size_t>>{{true, 0}, {false, 0}}));
  EXPECT_FALSE(stores->curves.Slot(0).look.shown);
}

}  // namespace
}  // namespace balloon::test
