/*
 * Drives the calibration dialog: it mirrors the filter-section settings into controls, reads edits
 * back on each command, and computes and shows the chain's level and phase curve. Open fills every
 * row's lists and edits from the settings. OnCommand first copies the value of the changed control
 * into its row's section, then runs the action that the id names, and returns true only for Done.
 * Show raises low cut-offs, refuses odd-order Linkwitz sections, fills the curve from
 * ComputeChainResponse at each axis point and copies it into the level and phase slots. Load fills
 * the same curve from a file, so Save writes whichever curve was shown or loaded last.
 */
#include "filters/CalibrationDialogLogic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/TextNumber.h"
#include "filters/FilterResponse.h"
#include "base/FixedText.h"
#include "filters/FloatNarrowing.h"

namespace balloon {

namespace {

// Edit text is cut to 9 characters before its leading number is taken.
constexpr std::size_t kEditLimit = 9;
// Show raises any cut-off below 1 to 1 before the response is computed.
constexpr float kLowestCutOff = 1.0f;
// Phases are turned into degrees with 57.288, as everywhere in the station: stored curves
// and balloons were made with it.
constexpr double kDegreesPerRadian = 57.288;

constexpr CurveColour kLevelSlotLook{96, 0, 0, 1, 1};
constexpr CurveColour kPhaseSlotLook{128, 128, 0, 1, 1};

// Linkwitz sections are squared Butterworth sections, so the odd orders do not exist.
bool IsOddOrderLinkwitz(const FilterSection& s) {
  return s.type == kLinkwitz && (s.configuration == kLowPass6 || s.configuration == kLowPass18 ||
                                 s.configuration == kHighPass6 || s.configuration == kHighPass18);
}

std::string LinkwitzRefusal(int row) {
  // Row 0 is reported as the HP row; every other row is reported as an LP row with its number
  // appended, so row 2 ends in "Filters 2".
  if (row == 0) return "HP Option NOT Applicable To Linkwitz Filters";
  return "LP Option NOT Applicable To Linkwitz Filters " + std::to_string(row);
}

// Level (dB) and phase (degrees) of the chain's response, or of its inverse.
LevelPhase CurvePoint(std::complex<double> h, bool invert) {
  double re = h.real(), im = h.imag();
  double level = 0;
  if (!invert) {
    // The 1e-10 keeps the logarithm finite: a zero response reads -100 dB instead of minus
    // infinity.
    level = 10.0 * std::log10(re * re + im * im + 1e-10);
  } else {
    const double norm = re * re + im * im;
    // 1/h = conj(h)/|h|^2: for h = 0.5 the norm is 0.25, re becomes 2 and the level +6.02 dB.
    if (norm > 0 && std::isfinite(1.0 / norm)) {
      re /= norm;
      im = -im / norm;
      level = 10.0 * std::log10(re * re + im * im + 1e-10);
    } else {
      // Steep sections far into their stop band can underflow the chain to 0, whose
      // inverse does not exist: take the smallest response a double holds instead of NaN.
      const double floor = norm > 0 ? norm : std::numeric_limits<double>::denorm_min();
      // With a norm of 0 the floor is denorm_min (about 4.9e-324), which gives roughly +3233 dB.
      // Negating im alone keeps the angle of the inverse, which is minus the original angle.
      level = -10.0 * std::log10(floor);
      im = -im;
    }
  }
  // A zero real part, -0.0 included, becomes 1e-8, so a response of zero gives a phase of 0 rather
  // than 180.
  if (re == 0.0) re = 1e-8;
  // atan2 returns -pi to pi, so the phase stays within about ±180 degrees.
  const double phase = std::atan2(im, re) * kDegreesPerRadian;
  return {NarrowToFloat(level), NarrowToFloat(phase)};
}

std::vector<std::string> Texts(std::span<const char* const> names) {
  return {names.begin(), names.end()};
}

}  // namespace

CalibrationDialogLogic::CalibrationDialogLogic(CalibrationDialogParts parts)
    : parts_(std::move(parts)) {}

void CalibrationDialogLogic::Open() {
  Controls& c = parts_.controls;
  c.SetCheck(kInvertResponseCheck, parts_.settings.invert);
  const auto types = Texts(kFilterTypeNames);
  const auto configurations = Texts(kFilterConfigurationNames);
  for (int row = 0; row < kFilterRows; ++row) {
    const FilterRowControls& ids = kFilterRowControls[static_cast<std::size_t>(row)];
    const FilterSection& s = parts_.settings.sections[static_cast<std::size_t>(row)];
    c.SetListItems(ids.typeList, types);
    c.SetListItems(ids.configurationList, configurations);
    c.SetListSelection(ids.typeList, s.type);
    c.SetListSelection(ids.configurationList, s.configuration);
    c.SetText(ids.cutOffEdit, FixedText(s.cutOff, 1));
    c.SetText(ids.qEdit, FixedText(s.q, 1));
    c.SetText(ids.gainSlopeEdit, FixedText(s.gainSlope, 1));
  }
}

bool CalibrationDialogLogic::OnCommand(int id) {
  for (int row = 0; row < kFilterRows; ++row) {
    const FilterRowControls& ids = kFilterRowControls[static_cast<std::size_t>(row)];
    FilterSection& s = parts_.settings.sections[static_cast<std::size_t>(row)];
    // Every row is checked against the id, so an edit or list change lands in whichever section
    // owns that control before the action switch runs.
    if (id == ids.cutOffEdit) ReadEdit(id, s.cutOff);
    if (id == ids.qEdit) ReadEdit(id, s.q);
    if (id == ids.gainSlopeEdit) ReadEdit(id, s.gainSlope);
    if (id == ids.typeList || id == ids.configurationList) {
      const int index = parts_.controls.GetListSelection(id);
      // A list without a selection has nothing to say; the row keeps its entry.
      if (index >= 0) (id == ids.typeList ? s.type : s.configuration) = index;
    }
  }
  switch (id) {
    case kInvertResponseCheck:
      ToggleInvert();
      break;
    case kSaveTargetButton:
      Save();
      break;
    case kLoadTargetButton:
      Load();
      break;
    case kShowButton:
      Show();
      break;
    case kClearCalibrationButton:
      Clear();
      break;
    case kDoneButton:
      return true;
    default:
      break;
  }
  return false;
}

void CalibrationDialogLogic::ReadEdit(int id, float& field) {
  field = NarrowToFloat(LeadingNumber(LimitText(parts_.controls.GetText(id), kEditLimit)));
}

void CalibrationDialogLogic::Show() {
  FilterSections& sections = parts_.settings.sections;
  for (int row = 0; row < kFilterRows; ++row) {
    FilterSection& s = sections[static_cast<std::size_t>(row)];
    // The raised value is written back into the edit, so the dialog shows the cut-off that is
    // actually used.
    if (s.cutOff < kLowestCutOff) {
      s.cutOff = kLowestCutOff;
      parts_.controls.SetText(kFilterRowControls[static_cast<std::size_t>(row)].cutOffEdit,
                              FixedText(s.cutOff, 1));
    }
  }
  for (int row = 0; row < kFilterRows; ++row) {
    // The first odd-order Linkwitz row stops Show before any curve is computed, so the slots keep
    // their previous curve.
    if (IsOddOrderLinkwitz(sections[static_cast<std::size_t>(row)])) {
      parts_.messages.Show(LinkwitzRefusal(row), kCalibrationMessageCaption, MessageIcon::kWarning);
      return;
    }
  }
  for (int i = 0; i < FrequencyAxis::kPoints; ++i)
    parts_.curve[static_cast<std::size_t>(i)] =
        CurvePoint(ComputeChainResponse(parts_.axis[i], sections), parts_.settings.invert);
  ShowCurveInSlots();
  Redraw();
}

void CalibrationDialogLogic::Save() {
  SaveTargetFile(parts_.files, parts_.messages, parts_.settings.fileNames, parts_.axis,
                 parts_.curve);
}

void CalibrationDialogLogic::Load() {
  // The loaded curve replaces the computed one and is shown at once, as Show does.
  LoadTargetFile(parts_.files, parts_.messages, parts_.settings.fileNames, parts_.curve);
  ShowCurveInSlots();
  Redraw();
}

void CalibrationDialogLogic::Clear() {
  // Only the slots are cleared; the curve keeps its values, so Save still writes the last one.
  parts_.levelSlot.Clear();
  parts_.phaseSlot.Clear();
  Redraw();
}

void CalibrationDialogLogic::ToggleInvert() {
  // The curve is not recomputed here; the new setting takes effect at the next Show.
  parts_.settings.invert = !parts_.settings.invert;
  parts_.controls.SetCheck(kInvertResponseCheck, parts_.settings.invert);
}

void CalibrationDialogLogic::ShowCurveInSlots() {
  // Copies the first kFrequencyPoints entries of the curve into both slots before showing them.
  for (std::size_t i = 0; i < kFrequencyPoints; ++i) {
    parts_.levelSlot.values[i] = parts_.curve[i].level;
    parts_.phaseSlot.values[i] = parts_.curve[i].phase;
  }
  parts_.levelSlot.Show(kLevelSlotLook);
  parts_.phaseSlot.Show(kPhaseSlotLook);
}

void CalibrationDialogLogic::Redraw() {
  // The redraw callback may be empty, and then nothing is redrawn.
  if (parts_.redrawSplPlot) parts_.redrawSplPlot();
}

}  // namespace balloon
