#pragma once
// Controls without widgets: every text, check, list, selection and scroll bar is kept by
// its control number, so the main window's and the measurement dialog's logic run headless
// (balloon-cli simulate) exactly as they run behind the Qt widgets. UI thread only.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/Controls.h"

namespace balloon {

class HeadlessControls : public Controls {
 public:
  /// Keeps the text of control `id`.
  void SetText(int id, std::string_view text) override;
  /// The kept text; empty for a control never set.
  std::string GetText(int id) const override;
  /// Keeps the check of control `id`.
  void SetCheck(int id, bool checked) override;
  /// The kept check; false for a control never set.
  bool GetCheck(int id) const override;
  /// Keeps the entries of list `id`; a selection past the new end is dropped.
  void SetListItems(int id, const std::vector<std::string>& items) override;
  /// Selects an entry; an index outside the entries selects nothing (-1), as a list does.
  void SetListSelection(int id, int index) override;
  /// The selected entry, -1 when none.
  int GetListSelection(int id) const override;
  /// Keeps the range and moves the position into it.
  void SetScrollRange(int id, int minimum, int maximum) override;
  /// Keeps the position, limited to the range when one was set.
  void SetScrollPosition(int id, int position) override;
  /// The kept position; 0 for a bar never set.
  int GetScrollPosition(int id) const override;

 private:
  std::map<int, std::string> texts_;
  std::map<int, bool> checks_;
  std::map<int, std::vector<std::string>> lists_;
  std::map<int, int> selections_;
  std::map<int, std::pair<int, int>> ranges_;
  std::map<int, int> positions_;
};

}  // namespace balloon
