#pragma once
// Controls of a Qt window or dialog found by their number: each widget's object name is
// its control number as text ("1004", "3000"). Setting a value from the core never
// re-enters the core: signals are blocked while the widget changes.

#include <QWidget>
#include <functional>

#include "base/Controls.h"

class QAbstractSlider;

namespace balloon {

class QtControls : public Controls {
 public:
  explicit QtControls(QWidget& root) : root_(root) {}

  void SetText(int id, std::string_view text) override;
  std::string GetText(int id) const override;
  void SetCheck(int id, bool checked) override;
  bool GetCheck(int id) const override;
  void SetListItems(int id, const std::vector<std::string>& items) override;
  void SetListSelection(int id, int index) override;
  int GetListSelection(int id) const override;
  void SetScrollRange(int id, int minimum, int maximum) override;
  void SetScrollPosition(int id, int position) override;
  int GetScrollPosition(int id) const override;

  /// The widget named by the control number, or nullptr.
  QWidget* Find(int id) const;

 private:
  QWidget& root_;
};

/// Turns a Qt scroll bar's actions into the station's scroll codes for `onScroll(code,
/// thumb)`: a step, a page, Home or End as its code, a drag as kThumbTrack, the thumb's
/// release as kThumbPosition, each but the drag followed by kEndScroll. The bar does not
/// move by itself: the handler reads the old position, applies the code and sets the new
/// one, as a scroll bar that only moves when told. `context` ends the connections.
void ForwardScrollBar(QAbstractSlider* bar, QObject* context,
                      std::function<void(ScrollCode code, int thumb)> onScroll);

}  // namespace balloon
