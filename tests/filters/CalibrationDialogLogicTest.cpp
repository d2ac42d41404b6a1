// The calibration dialog driven through its controls, as the operator uses it.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <vector>

#include "filters/CalibrationDialogLogic.h"
#include "support/Doubles.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;
using Cl = std::complex<long double>;

// Wires the dialog logic to fake controls, a recording message box, a scripted file chooser and
// the shared settings, curve and two curve slots. Tests can then send commands and inspect what
// the dialog wrote back into this state.
class CalibrationDialog : public ::testing::Test {
 protected:
  CalibrationDialog() {
    axis.Compute(3, 6);  // 10 Hz to 50 kHz
    // Every curve point starts at level -77 and phase 33, so a test can tell whether the dialog
    // wrote the curve.
    curve.fill({-77.0f, 33.0f});
  }

  // Each call builds a fresh dialog over the same fixture state. The lambda counts redraw
  // requests, which tests compare with the number of curves computed or cleared.
  CalibrationDialogLogic MakeDialog() {
    return CalibrationDialogLogic({controls, messages, files, axis, settings, curve, levelSlot,
                                   phaseSlot, [this] { ++redraws; }});
  }

  // The operator types into an edit or picks a list entry; the control reports it.
  void Type(CalibrationDialogLogic& dialog, int id, const std::string& text) {
    // The text goes into the fake control before the command, because the dialog reads the control
    // when it is notified.
    controls.texts[id] = text;
    dialog.OnCommand(id);
  }
  void Pick(CalibrationDialogLogic& dialog, int id, int index) {
    controls.selections[id] = index;
    dialog.OnCommand(id);
  }

  // The axis point nearest to `hz`.
  int PointNear(double hz) const {
    // Scans every axis point and keeps the first one at the smallest distance, so ties keep the
    // lower index.
    int best = 0;
    for (int i = 1; i < FrequencyAxis::kPoints; ++i)
      if (std::fabs(axis[i] - hz) < std::fabs(axis[best] - hz)) best = i;
    return best;
  }

  test::FakeControls controls;
  test::RecordingMessages messages;
  test::ScriptedFileChooser files;
  FrequencyAxis axis;
  CalibrationSettings settings;
  std::array<LevelPhase, kFrequencyPoints> curve;
  // Slots 25 and 26 as the dialog finds them: filled, hidden, in some earlier look.
  std::vector<float> levelValues = std::vector<float>(kSlotValues, 5.0f);
  std::vector<float> phaseValues = std::vector<float>(kSlotValues, 6.0f);
  // Both slots start hidden, with values 5 and 6 and colour entries of 5 and 6. Tests can then see
  // whether a command changed the values, the visibility or the colour.
  CurveSlot levelSlot{levelValues, {false, {5, 5, 5, 5, 5}}};
  CurveSlot phaseSlot{phaseValues, {false, {6, 6, 6, 6, 6}}};
  int redraws = 0;
};

TEST_F(CalibrationDialog, OpensWithTheKeptRowsAndTheyOutliveTheDialog) {
  {
    auto dialog = MakeDialog();
    dialog.Open();
    EXPECT_FALSE(controls.GetCheck(kInvertResponseCheck));
    // Row 0's type list is 10604 with 11 entries and its configuration list is 10603 with 16, as
    // the selections of kButterworth and kHighPass6 show.
    ASSERT_EQ(controls.lists[10604].size(), 11u);
    EXPECT_EQ(controls.lists[10604][10], "HP Variable Slope");
    ASSERT_EQ(controls.lists[10603].size(), 16u);
    EXPECT_EQ(controls.lists[10603][15], "LP -42dB/oct");
    EXPECT_EQ(controls.selections[10604], kButterworth);
    EXPECT_EQ(controls.selections[10603], kHighPass6);
    EXPECT_EQ(controls.texts[10605], "30.0");
    EXPECT_EQ(controls.texts[10606], "20.0");
    EXPECT_EQ(controls.texts[10607], "-10.0");
    EXPECT_EQ(controls.selections[10613], kShelvingMinus12);  // row 2: type list first
    EXPECT_EQ(controls.texts[10625], "22000.0");

    // Rows 2 to 4 number their type list before their configuration list.
    Pick(dialog, 10613, kQParametric);
    Pick(dialog, 10619, kLowPass48);
    // Only a leading number is taken, so "2.5 wide" becomes row 2's Q of 2.5, while "abc" becomes
    // a gain slope of 0 in row 4.
    Type(dialog, 10616, "2.5 wide");
    Type(dialog, 10627, "abc");
    Type(dialog, 10610, "1234567890");  // read as its first 9 characters
    dialog.OnCommand(kInvertResponseCheck);
    EXPECT_TRUE(controls.GetCheck(kInvertResponseCheck));
    EXPECT_TRUE(dialog.OnCommand(kDoneButton));
  }
  EXPECT_EQ(settings.sections[2].type, kQParametric);
  EXPECT_EQ(settings.sections[3].configuration, kLowPass48);
  EXPECT_EQ(settings.sections[2].q, 2.5f);
  EXPECT_EQ(settings.sections[4].gainSlope, 0.0f);
  EXPECT_EQ(settings.sections[1].cutOff, 123456789.0f);
  EXPECT_TRUE(settings.invert);

  // With the fake controls reset, the reopened dialog must fill them from the settings alone. The
  // Q is written back as "2.5", without the trailing text.
  controls = {};
  auto reopened = MakeDialog();
  reopened.Open();
  EXPECT_TRUE(controls.GetCheck(kInvertResponseCheck));
  EXPECT_EQ(controls.selections[10613], kQParametric);
  EXPECT_EQ(controls.selections[10619], kLowPass48);
  EXPECT_EQ(controls.texts[10616], "2.5");
}

TEST_F(CalibrationDialog, ShowTurnsTheDefaultChainIntoTheCurveAndSlots) {
  auto dialog = MakeDialog();
  dialog.Open();
  // Show returns false and keeps the dialog open, whereas Done returned true.
  EXPECT_FALSE(dialog.OnCommand(kShowButton));

  // Row 0: first-order high-pass at 30 Hz; row 2: shelf of +5 dB at 10 kHz; row 4:
  // third-order low-pass at 22 kHz; rows 1 and 3 by-pass.
  const auto chain = [](long double f) {
    const Cl j{0, 1};
    const Cl s0 = f / 30.0L * j;
    const long double g = std::pow(10.0L, 0.025L * 5), z = f / 10000.0L;
    const long double shelfS = std::sqrt(g) * std::sqrt(2.0L);
    const Cl s4 = f / 22000.0L * j;
    return s0 / (1.0L + s0) * (g * (1 - g * z * z + shelfS * z * j) / (g - z * z + shelfS * z * j)) /
           ((s4 + 1.0L) * (s4 * s4 + s4 + 1.0L));
  };
  for (double hz : {29.75, 1000.0, 15000.0, 40000.0}) {
    const int i = PointNear(hz);
    const Cl h = chain(axis[i]);
    const double level = static_cast<double>(10 * std::log10(std::norm(h)));
    // Converts with 57.288 degrees per radian, not 180/π. At phases of a few radians the two
    // differ by more than the 1e-3 tolerance.
    const double phase = static_cast<double>(std::arg(h)) * 57.288;
    EXPECT_NEAR(curve[static_cast<std::size_t>(i)].level, level, 1e-3) << axis[i];
    EXPECT_NEAR(curve[static_cast<std::size_t>(i)].phase, phase, 1e-3) << axis[i];
  }
  // Near 29.75 Hz the 30 Hz high-pass is about 3 dB down. This pins the absolute level, not just
  // agreement with the closed form.
  const int i = PointNear(29.75);
  EXPECT_NEAR(axis[i], 29.75, 0.01);
  EXPECT_NEAR(curve[static_cast<std::size_t>(i)].level, -3.05, 0.005);

  // Show copies the curve exactly into both slot value arrays, makes both slots visible with fixed
  // colours and asks for one redraw.
  for (std::size_t k = 0; k < kFrequencyPoints; ++k) {
    ASSERT_EQ(levelValues[k], curve[k].level);
    ASSERT_EQ(phaseValues[k], curve[k].phase);
  }
  EXPECT_EQ(levelSlot.look, (SlotLook{true, {96, 0, 0, 1, 1}}));
  EXPECT_EQ(phaseSlot.look, (SlotLook{true, {128, 128, 0, 1, 1}}));
  EXPECT_EQ(redraws, 1);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(CalibrationDialog, InvertMirrorsLevelAndPhase) {
  auto dialog = MakeDialog();
  dialog.Show();
  const auto plain = curve;
  dialog.ToggleInvert();
  dialog.Show();
  // Samples every 37th point. Inversion negates both the level in dB and the phase.
  for (std::size_t k = 0; k < kFrequencyPoints; k += 37) {
    EXPECT_NEAR(curve[k].level, -plain[k].level, 1e-3) << k;
    EXPECT_NEAR(curve[k].phase, -plain[k].phase, 1e-3) << k;
  }

  // All rows by-pass: flat, with or without inversion.
  for (auto& row : settings.sections) row.type = kByPass;
  // With every row by-passed the response is 1 at each point, so the level is 0 dB and the phase
  // exactly 0 whether or not it is inverted.
  for (bool invert : {true, false}) {
    settings.invert = invert;
    dialog.Show();
    for (const LevelPhase& p : curve) {
      ASSERT_NEAR(p.level, 0.0f, 1e-6f);
      ASSERT_EQ(p.phase, 0.0f);
    }
  }
}

TEST_F(CalibrationDialog, InvertingAChainThatUnderflowsGivesNumbers) {
  // Five eighth-order low-passes at 1 Hz leave a response far below float range at high
  // frequencies. Inverting it must still give numbers, not NaN.
  for (auto& row : settings.sections) row = {kButterworth, kLowPass48, 1.0f, 1.0f, 0.0f};
  settings.invert = true;
  auto dialog = MakeDialog();
  dialog.Show();
  for (const LevelPhase& p : curve) {
    ASSERT_FALSE(std::isnan(p.level));
    ASSERT_FALSE(std::isnan(p.phase));
  }
  EXPECT_GT(curve[749].level, 3000.0f);  // 5 x 8th order, 4.7 decades above 1 Hz
}

TEST_F(CalibrationDialog, ShowRaisesCutOffsBelowOneHertz) {
  auto dialog = MakeDialog();
  dialog.Open();
  // Cut-offs of 0.5 in row 0 and -3 in row 3 must be raised to 1 Hz, both in the settings and in
  // the edits.
  Type(dialog, 10605, "0.5");
  Type(dialog, 10620, "-3");
  dialog.OnCommand(kShowButton);
  EXPECT_EQ(controls.texts[10605], "1.0");
  EXPECT_EQ(controls.texts[10620], "1.0");
  EXPECT_EQ(settings.sections[0].cutOff, 1.0f);
  EXPECT_EQ(settings.sections[3].cutOff, 1.0f);
  EXPECT_EQ(controls.texts[10610], "15.0");  // untouched
}

TEST_F(CalibrationDialog, OddOrderLinkwitzIsRefusedAndChangesNothing) {
  // Each row refuses odd Linkwitz orders with its own text. Row 0 names HP and rows 1 to 4 name
  // LP, even for row 2's high-pass configuration.
  const struct {
    int row, configuration;
    const char* text;
  } cases[] = {
      {0, kHighPass6, "HP Option NOT Applicable To Linkwitz Filters"},
      {1, kLowPass6, "LP Option NOT Applicable To Linkwitz Filters 1"},
      {2, kHighPass18, "LP Option NOT Applicable To Linkwitz Filters 2"},
      {3, kLowPass18, "LP Option NOT Applicable To Linkwitz Filters 3"},
      {4, kLowPass18, "LP Option NOT Applicable To Linkwitz Filters 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    settings = {};
    settings.sections[static_cast<std::size_t>(c.row)].type = kLinkwitz;
    settings.sections[static_cast<std::size_t>(c.row)].configuration = c.configuration;
    // Plants a cut-off below 1 Hz in row 1, so the test can check what happens before the refusal.
    settings.sections[1].cutOff = 0.25f;
    messages.shown.clear();
    redraws = 0;
    auto dialog = MakeDialog();
    dialog.Show();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.text);
    EXPECT_EQ(messages.shown[0].caption, "UE Message");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning);
    // The refusal leaves the curve, the slot values, the slot look and the redraw count as the
    // fixture set them.
    EXPECT_EQ(curve[100].level, -77.0f);
    EXPECT_EQ(levelValues[100], 5.0f);
    EXPECT_EQ(phaseSlot.look, (SlotLook{false, {6, 6, 6, 6, 6}}));
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(settings.sections[1].cutOff, 1.0f);  // already raised before the refusal
  }
  // The even orders are computed.
  settings = {};
  // Row 3's fourth-order Linkwitz is computed: no message appears, and the curve moves off its -77
  // start.
  settings.sections[3].type = kLinkwitz;
  settings.sections[3].configuration = kLowPass24;
  messages.shown.clear();
  MakeDialog().Show();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_NE(curve[100].level, -77.0f);
}

TEST_F(CalibrationDialog, ClearHidesSlotsAndLoadShowsTheCurveEvenWhenCancelled) {
  auto dialog = MakeDialog();
  levelSlot.look.shown = phaseSlot.look.shown = true;
  dialog.OnCommand(kClearCalibrationButton);
  EXPECT_FALSE(levelSlot.look.shown);
  EXPECT_FALSE(phaseSlot.look.shown);
  // Clear zeroes the slot values and hides the slots, but leaves the curve and the colours as they
  // were, then redraws once.
  EXPECT_EQ(levelValues[0], 0.0f);
  EXPECT_EQ(phaseValues[749], 0.0f);
  EXPECT_EQ(levelSlot.look.colour, (CurveColour{5, 5, 5, 5, 5}));  // the look stays
  EXPECT_EQ(curve[0].level, -77.0f);
  EXPECT_EQ(redraws, 1);

  dialog.OnCommand(kLoadTargetButton);  // the chooser is cancelled
  // Even with no file chosen, Load copies the current curve, still -77 and 33 from the fixture,
  // into the slots and shows them with Show's colours.
  EXPECT_EQ(levelValues[0], -77.0f);
  EXPECT_EQ(phaseValues[749], 33.0f);
  EXPECT_EQ(levelSlot.look, (SlotLook{true, {96, 0, 0, 1, 1}}));
  EXPECT_EQ(phaseSlot.look, (SlotLook{true, {128, 128, 0, 1, 1}}));
  EXPECT_EQ(redraws, 2);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(CalibrationDialog, SaveAndLoadButtonsGoThroughATargetFile) {
  // Uses a fixed name in the system temp directory, removed before and after, so a leftover file
  // cannot hide a failed save.
  const fs::path path = fs::temp_directory_path() / "calibration_dialog_save_load.trg";
  fs::remove(path);
  auto dialog = MakeDialog();
  dialog.Show();
  const auto shown = curve;
  // The chooser answers first the save and then the load with the same path.
  files.answers = {path.string(), path.string()};
  dialog.OnCommand(kSaveTargetButton);
  // Zeroing the curve shows that the load, not leftover state, brings the values back.
  curve.fill({});
  dialog.OnCommand(kLoadTargetButton);
  // A tolerance of 0.0051 admits values rounded to hundredths. All points but the last are
  // compared.
  for (std::size_t k = 0; k < 749; ++k) {
    ASSERT_NEAR(curve[k].level, shown[k].level, 0.0051) << k;
    ASSERT_NEAR(levelValues[k], shown[k].level, 0.0051) << k;
    ASSERT_NEAR(phaseValues[k], shown[k].phase, 0.0051) << k;
  }
  // Saving records the chosen path in the settings' file names.
  EXPECT_EQ(settings.fileNames.save, path.string());
  EXPECT_TRUE(messages.shown.empty());
  fs::remove(path);
}

}  // namespace
}  // namespace balloon
