#pragma once
// What the calibration dialog keeps between openings: the five filter rows, the "Invert
// Response" flag and the names its file choosers last offered. Program state owned by
// the Station, reset only by a restart (none of it goes into the preferences).

#include "filters/FilterSections.h"
#include "filters/TargetFile.h"

namespace balloon {

struct CalibrationSettings {
  FilterSections sections = DefaultFilterSections();
  bool invert = false;
  TargetFileNames fileNames;
};

}  // namespace balloon
