#pragma once
// What an export reports back: every file it completed, or what stopped it. Each file is
// written whole (base/AtomicFile.h), so a failure never leaves a half-written file behind;
// files completed before the failure stay and are listed.

#include <string>
#include <string_view>
#include <vector>

namespace balloon {

struct ExportResult {
  bool ok = false;
  std::string error;                // for the operator; empty when ok
  std::vector<std::string> written; // paths of the completed files, in writing order
};

/// What stopped an export, and what it had written by then: the failing file's message
/// says nothing of it was written, which is true of that file only.
inline std::string ExportFailureText(const ExportResult& result) {
  if (result.written.empty()) return result.error;
  std::string text = result.error;
  constexpr std::string_view kNothing = "; nothing was written";
  if (text.size() >= kNothing.size() && text.compare(text.size() - kNothing.size(), kNothing.size(), kNothing) == 0)
    text.resize(text.size() - kNothing.size());
  text += "; that file was not written, but the " + std::to_string(result.written.size()) +
          (result.written.size() == 1 ? " file before it was: " : " files before it were, the last: ") +
          result.written.back();
  return text;
}

}  // namespace balloon
