/*
 * Links the print settings dialog's numbered controls to a PrintSettings. Open copies the settings
 * into the controls. OnCommand writes scale and height choices into the settings as soon as they
 * are made, so they stay even if the dialog is then cancelled. The offset and colour-count texts
 * are copied back only on OK, cut to their length limits.
 */
#include "print/PrintSettingsDialogLogic.h"

#include <string>
#include <vector>

#include "base/TextNumber.h"
#include "print/PageLayout.h"

namespace balloon {

namespace {
const std::vector<std::string> kScaleItems = {"100 %", "30 %", "50 %", "80 %"};
}  // namespace

PrintSettingsDialogLogic::PrintSettingsDialogLogic(PrintSettings& settings, Controls& controls)
    : settings_(settings), controls_(controls) {}

void PrintSettingsDialogLogic::Open() {
  controls_.SetText(printctl::kDriver, settings_.printer.driver);
  controls_.SetText(printctl::kName, settings_.printer.name);
  controls_.SetText(printctl::kPort, settings_.printer.port);
  // The scale text starts empty and is filled only when a list item is chosen.
  controls_.SetText(printctl::kScaleText, "");
  controls_.SetListItems(printctl::kScaleList, kScaleItems);
  controls_.SetListSelection(printctl::kScaleList, ScaleListIndex(settings_.scalePercent));
  controls_.SetCheck(printctl::kFullHeight, settings_.fullHeight == 1);
  controls_.SetCheck(printctl::kHalfHeight, settings_.fullHeight != 1);
  controls_.SetText(printctl::kLeft, settings_.leftText);
  controls_.SetText(printctl::kTop, settings_.topText);
  controls_.SetText(printctl::kColourCount, settings_.colourCountText);
}

DialogOutcome PrintSettingsDialogLogic::OnCommand(int id) {
  switch (id) {
    case printctl::kScaleList: {
      const int item = controls_.GetListSelection(printctl::kScaleList);
      // A selection outside the four items, such as a negative one, leaves the scale unchanged.
      if (item < 0 || item >= static_cast<int>(kScaleItems.size())) return DialogOutcome::kStayOpen;
      settings_.scalePercent = kScaleChoices[item];
      controls_.SetText(printctl::kScaleText, kScaleItems[static_cast<std::size_t>(item)]);
      return DialogOutcome::kStayOpen;
    }
    case printctl::kFullHeight:
    case printctl::kHalfHeight:
      // Either radio sets both checks, so exactly one stays checked whichever was clicked.
      settings_.fullHeight = id == printctl::kFullHeight ? 1 : 0;
      controls_.SetCheck(printctl::kFullHeight, settings_.fullHeight == 1);
      controls_.SetCheck(printctl::kHalfHeight, settings_.fullHeight == 0);
      return DialogOutcome::kStayOpen;
    case printctl::kOk:
      settings_.leftText = LimitText(controls_.GetText(printctl::kLeft), kOffsetTextLength);
      settings_.topText = LimitText(controls_.GetText(printctl::kTop), kOffsetTextLength);
      settings_.colourCountText =
          LimitText(controls_.GetText(printctl::kColourCount), kColourCountTextLength);
      return DialogOutcome::kOk;
    case printctl::kCancel:
      return DialogOutcome::kCancel;
    default:
      return DialogOutcome::kStayOpen;
  }
}

}  // namespace balloon
