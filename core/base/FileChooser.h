#pragma once
// Open and save file choosers. Called on the UI thread only.

#include <optional>
#include <string>
#include <string_view>

namespace balloon {

struct FileChoice {
  std::string title;             // chooser caption
  std::string filter;            // e.g. "Balloon Files (*.BAL)"
  std::string defaultExtension;  // appended to a name typed without one, e.g. "bal"
  std::string initialPath;       // folder or file to start from; empty for the current folder
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;

  /// Asks for an existing file to read; nullopt when the operator cancels.
  virtual std::optional<std::string> ChooseOpen(const FileChoice& choice) = 0;
  /// Asks for a file to write; nullopt when the operator cancels.
  virtual std::optional<std::string> ChooseSave(const FileChoice& choice) = 0;
};

}  // namespace balloon
