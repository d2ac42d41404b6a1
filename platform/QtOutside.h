#pragma once
// Message boxes, beeps and file choosers over Qt widgets.

#include <QWidget>

#include "base/FileChooser.h"
#include "base/OperatorMessages.h"

namespace balloon {

class QtMessages : public OperatorMessages {
 public:
  /// `owner` may be null; message boxes are then top-level.
  explicit QtMessages(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }

  MessageAnswer Show(std::string_view text, std::string_view caption, MessageIcon icon,
                     MessageButtons buttons) override;
  void Beep(BeepKind kind) override;
  /// A box that is not modal and closes itself when dismissed; returns at once.
  void Notify(std::string_view text, std::string_view caption, MessageIcon icon) override;

 private:
  QWidget* owner_;
};

class QtFileChooser : public FileChooser {
 public:
  explicit QtFileChooser(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }

  std::optional<std::string> ChooseOpen(const FileChoice& choice) override;
  std::optional<std::string> ChooseSave(const FileChoice& choice) override;

 private:
  QWidget* owner_;
};

}  // namespace balloon
