#pragma once
// The exports of one balloon written together, as "balloon-cli export" asks for them: the
// FRD set, the CSV table and the SOFA file, in that order. Each format is put in place only
// once the one before it is, as if they were written one after the other, but their work
// overlaps: the FRD set is written and flushed on a thread of its own, and the SOFA file
// built and written to its temporary file on another, while the CSV table is made.

#include <string>
#include <vector>

#include "analysis/ExportResult.h"
#include "analysis/MeasuredBalloon.h"
#include "analysis/SofaExport.h"

namespace balloon {

struct ExportChoice {
  bool frd = true, csv = true, sofa = true;
  SofaDetails sofaDetails;
};

/// Writes the chosen formats of `balloon` into `folder` (which must exist) as "NAME hor
/// 0.frd" .., "NAME.csv" and "NAME.sofa". One result per format attempted, in that order:
/// the first failure is the last result, and no format after it is put in place.
std::vector<ExportResult> ExportFormats(const MeasuredBalloon& balloon, const std::string& folder,
                                        const std::string& name, const ExportChoice& choice);

}  // namespace balloon
