#pragma once
// Test doubles for the interfaces through which the core reaches the outside.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Canvas.h"
#include "base/Controls.h"
#include "base/FileChooser.h"
#include "base/OperatorMessages.h"
#include "base/Timers.h"

namespace balloon::test {

// Records every message box and answers from a script (kOk / kYes when the script is empty).
class RecordingMessages : public OperatorMessages {
 public:
  struct Shown {
    std::string text, caption;
    MessageIcon icon;
    MessageButtons buttons;
  };
  MessageAnswer Show(std::string_view text, std::string_view caption, MessageIcon icon,
                     MessageButtons buttons) override;
  void Beep(BeepKind kind) override { beeps.push_back(kind); }

  std::vector<std::string> Texts() const;
  std::vector<Shown> shown;
  std::vector<BeepKind> beeps;
  std::deque<MessageAnswer> answers;
};

// A clock the test advances by hand; Wait advances it at once, so no test sleeps.
// Timers started through it fire when the test (or a Wait) moves time past their deadline.
class ManualClock : public Clock, public Timers {
 public:
  std::int64_t NowMs() const override { return now_; }
  void Wait(int ms) override;
  void Start(int timerId, int periodMs) override;
  void Stop(int timerId) override;

  /// Advances time by `ms`, firing due timers in deadline order on `target`.
  void Advance(std::int64_t ms);
  /// Fires the earliest running timer (advancing time to it); false when none runs.
  bool FireNext();
  bool IsRunning(int timerId) const { return timers_.count(timerId) != 0; }
  std::optional<int> Period(int timerId) const;

  TimerTarget* target = nullptr;
  std::vector<std::int64_t> waits;  // every Wait, in order

 private:
  struct Running {
    int period;
    std::int64_t due;
  };
  std::int64_t now_ = 0;
  std::map<int, Running> timers_;
};

// Remembers what the core set on each control, and lets a test play the operator.
class FakeControls : public Controls {
 public:
  void SetText(int id, std::string_view text) override { texts[id] = std::string(text); }
  std::string GetText(int id) const override;
  void SetCheck(int id, bool checked) override { checks[id] = checked; }
  bool GetCheck(int id) const override;
  void SetListItems(int id, const std::vector<std::string>& items) override { lists[id] = items; }
  void SetListSelection(int id, int index) override { selections[id] = index; }
  int GetListSelection(int id) const override;
  void SetScrollRange(int id, int minimum, int maximum) override { ranges[id] = {minimum, maximum}; }
  void SetScrollPosition(int id, int position) override { positions[id] = position; }
  int GetScrollPosition(int id) const override;

  std::map<int, std::string> texts;
  std::map<int, bool> checks;
  std::map<int, std::vector<std::string>> lists;
  std::map<int, int> selections;
  std::map<int, std::pair<int, int>> ranges;
  std::map<int, int> positions;
};

// Answers file choosers from a script; an empty script means "cancelled".
class ScriptedFileChooser : public FileChooser {
 public:
  std::optional<std::string> ChooseOpen(const FileChoice& choice) override;
  std::optional<std::string> ChooseSave(const FileChoice& choice) override;
  std::deque<std::optional<std::string>> answers;
  std::vector<FileChoice> asked;
};

// Records every drawing call as one readable line, plus structured copies of the ones
// tests look at most.
class RecordingCanvas : public Canvas {
 public:
  struct Rect {
    int left, top, right, bottom;
    Pen pen;
    Brush brush;
  };
  struct TextCall {
    int x, y;
    std::string text;
    TextStyle style;
  };
  struct LineCall {
    int x1, y1, x2, y2;
    Pen pen;
  };

  void FillRect(int left, int top, int right, int bottom, Rgb colour) override;
  void Rectangle(int left, int top, int right, int bottom, const Pen& pen,
                 const Brush& brush) override;
  void Line(int x1, int y1, int x2, int y2, const Pen& pen) override;
  void Polyline(std::span<const Point> points, const Pen& pen) override;
  void SetPixel(int x, int y, Rgb colour) override;
  void Text(int x, int y, std::string_view text, const TextStyle& style) override;

  void Clear();
  /// The first text call whose text starts with `prefix`, if any.
  const TextCall* FindText(std::string_view prefix) const;

  std::vector<std::string> calls;
  std::vector<Rect> rects;  // FillRect calls appear with a hollow-less brush and width-0 pen
  std::vector<TextCall> texts;
  std::vector<LineCall> lines;
  std::vector<std::vector<Point>> polylines;
  std::size_t pixels = 0;
};

}  // namespace balloon::test
