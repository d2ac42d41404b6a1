#pragma once
// The controls of a window or dialog, addressed by their control number. The core sets
// texts, checks, list contents and scroll positions through this interface and never
// touches a widget; the Qt adapter finds each widget by its number as object name.
// Called on the UI thread only.

#include <string>
#include <string_view>
#include <vector>

namespace balloon {

// What the operator did to a scroll bar.
enum class ScrollCode {
  kLineUp,         // line left / up (arrow)
  kLineDown,       // line right / down
  kPageUp,         // page left / up (click in the trough)
  kPageDown,       // page right / down
  kThumbPosition,  // thumb released at a position
  kThumbTrack,     // thumb dragged to a position
  kTop,            // Home: to the minimum
  kBottom,         // End: to the maximum
  kEndScroll,      // the operator let go
};

class Controls {
 public:
  virtual ~Controls() = default;

  /// Sets the text of a button, label, edit or group box.
  virtual void SetText(int id, std::string_view text) = 0;
  /// The text of an edit (or any control with a text).
  virtual std::string GetText(int id) const = 0;
  /// Checks or unchecks a radio button or check box.
  virtual void SetCheck(int id, bool checked) = 0;
  /// Whether a radio button or check box is checked.
  virtual bool GetCheck(int id) const = 0;
  /// Replaces the entries of a list.
  virtual void SetListItems(int id, const std::vector<std::string>& items) = 0;
  /// Selects entry `index` of a list (-1: no selection).
  virtual void SetListSelection(int id, int index) = 0;
  /// The selected entry of a list, -1 when none.
  virtual int GetListSelection(int id) const = 0;
  /// Sets a scroll bar's range.
  virtual void SetScrollRange(int id, int minimum, int maximum) = 0;
  /// Sets a scroll bar's position.
  virtual void SetScrollPosition(int id, int position) = 0;
  /// A scroll bar's position.
  virtual int GetScrollPosition(int id) const = 0;
};

}  // namespace balloon
