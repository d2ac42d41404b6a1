#pragma once
// What an export reports back: every file it completed, or what stopped it. Each file is
// written whole (base/AtomicFile.h), so a failure never leaves a half-written file behind;
// files completed before the failure stay and are listed.

#include <string>
#include <vector>

namespace balloon {

struct ExportResult {
  bool ok = false;
  std::string error;                // for the operator; empty when ok
  std::vector<std::string> written; // paths of the completed files, in writing order
};

}  // namespace balloon
