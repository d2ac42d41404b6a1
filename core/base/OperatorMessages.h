#pragma once
// Message boxes and beeps: how the station tells the operator something or asks a question.
// Called on the UI thread only; a message box blocks until the operator answers.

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
};

}  // namespace balloon
