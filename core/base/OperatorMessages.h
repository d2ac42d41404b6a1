#pragma once
// Message boxes and beeps: how the station tells the operator something or asks a question.
// Called on the UI thread only; a message box blocks until the operator answers, a notice
// does not.

#include <string>
#include <string_view>

namespace balloon {

enum class MessageIcon { kNone, kInformation, kWarning, kError, kQuestion };
// kRetrySkipStop: a paused run asks whether to try the point again, leave it, or stop.
enum class MessageButtons { kOk, kOkCancel, kYesNo, kRetrySkipStop };
enum class MessageAnswer { kOk, kCancel, kYes, kNo, kRetry, kSkip, kStop };
enum class BeepKind { kDefault, kExclamation, kError };

class OperatorMessages {
 public:
  virtual ~OperatorMessages() = default;

  /// Shows a message box and returns the operator's answer.
  virtual MessageAnswer Show(std::string_view text, std::string_view caption, MessageIcon icon,
                             MessageButtons buttons = MessageButtons::kOk) = 0;
  /// Sounds a beep.
  virtual void Beep(BeepKind kind = BeepKind::kDefault) = 0;
  /// Tells something that needs no answer while work goes on unattended: the notice is
  /// shown without waiting for the operator (the window's box stays up on its own, and
  /// the caller returns at once). Without a way to do that it is shown like any message.
  virtual void Notify(std::string_view text, std::string_view caption, MessageIcon icon) {
    Show(text, caption, icon, MessageButtons::kOk);
  }
};

}  // namespace balloon
