/*
 * Test doubles for the station's outside world: scripted message boxes, a clock driven by hand
 * with timers, controls backed by maps, scripted file choosers and a canvas that records its
 * drawing calls. Each double writes what the core asked of it into public members that the test
 * reads afterwards, and answers from queues that the test fills beforehand. The clock keeps one
 * current time shared by Wait, the timers and Advance. A timer fires only through FireNext, which
 * Advance calls in deadline order, and each firing calls the target's OnTimer when a target is
 * set.
 */
#include "support/Doubles.h"

#include <algorithm>
#include <sstream>

namespace balloon::test {

MessageAnswer RecordingMessages::Show(std::string_view text, std::string_view caption,
                                      MessageIcon icon, MessageButtons buttons) {
  // The box is recorded before the script is consulted, so it appears in shown even when an answer
  // comes from the script.
  shown.push_back({std::string(text), std::string(caption), icon, buttons});
  if (!answers.empty()) {
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // With the script empty, a retry/skip/stop box is answered kStop, a yes/no box kYes and any
  // other box kOk.
  if (buttons == MessageButtons::kRetrySkipStop) return MessageAnswer::kStop;
  return buttons == MessageButtons::kYesNo ? MessageAnswer::kYes : MessageAnswer::kOk;
}

std::vector<std::string> RecordingMessages::Texts() const {
  std::vector<std::string> texts;
  for (const auto& s : shown) texts.push_back(s.text);
  return texts;
}

// Wait only moves the time forward and fires no timer; a timer that falls due during a Wait fires
// at the next FireNext or Advance.
void ManualClock::Wait(int ms) {
  waits.push_back(ms);
  now_ += ms;
}

void ManualClock::Start(int timerId, int periodMs) {
  // Starting an id that is already running replaces its period, and its first deadline is one
  // period from now.
  timers_[timerId] = {periodMs, now_ + periodMs};
}

void ManualClock::Stop(int timerId) { timers_.erase(timerId); }

std::optional<int> ManualClock::Period(int timerId) const {
  auto it = timers_.find(timerId);
  if (it == timers_.end()) return std::nullopt;
  return it->second.period;
}

bool ManualClock::FireNext() {
  if (timers_.empty()) return false;
  // On equal deadlines min_element keeps the first one in map order, so the smaller timer id fires
  // first.
  auto next = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
    return a.second.due < b.second.due;
  });
  const int id = next->first;
  // max keeps time from going backwards. Example: period 100 started at 0 and Wait(250) gives due
  // 100 and now 250; firing leaves now at 250 and sets due to 350.
  now_ = std::max(now_, next->second.due);
  // The next deadline is set before OnTimer, so a Stop or Start that the target makes on this id
  // inside the callback takes effect.
  next->second.due = now_ + next->second.period;
  if (target) target->OnTimer(id);
  return true;
}

void ManualClock::Advance(std::int64_t ms) {
  const std::int64_t end = now_ + ms;
  for (;;) {
    // The earliest timer is searched for again after each firing, because OnTimer may start or
    // stop timers.
    auto next = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
      return a.second.due < b.second.due;
    });
    // A timer due exactly at the end time still fires. Example: period 30 and Advance(100) from 0
    // fire at 30, 60 and 90, then time becomes 100.
    if (next == timers_.end() || next->second.due > end) break;
    FireNext();
  }
  now_ = std::max(now_, end);
}

// Controls never set read as empty text, unchecked, selection -1 and scroll position 0.
std::string FakeControls::GetText(int id) const {
  auto it = texts.find(id);
  return it == texts.end() ? std::string() : it->second;
}
bool FakeControls::GetCheck(int id) const {
  auto it = checks.find(id);
  return it != checks.end() && it->second;
}
int FakeControls::GetListSelection(int id) const {
  auto it = selections.find(id);
  return it == selections.end() ? -1 : it->second;
}
int FakeControls::GetScrollPosition(int id) const {
  auto it = positions.find(id);
  return it == positions.end() ? 0 : it->second;
}

std::optional<std::string> ScriptedFileChooser::ChooseOpen(const FileChoice& choice) {
  // Each request is recorded even when it ends cancelled; a nullopt entry in the script also
  // cancels.
  asked.push_back(choice);
  if (answers.empty()) return std::nullopt;
  auto answer = answers.front();
  answers.pop_front();
  return answer;
}
std::optional<std::string> ScriptedFileChooser::ChooseSave(const FileChoice& choice) {
  // Open and save dialogs share one answer queue and one record, so the script lists answers in
  // the order the dialogs are asked for.
  return ChooseOpen(choice);
}

namespace {
std::string Colour(Rgb c) {
  std::ostringstream s;
  // Writes the colour as "(r,g,b)" with each channel as a number.
  s << '(' << int(c.r) << ',' << int(c.g) << ',' << int(c.b) << ')';
  return s.str();
}
}  // namespace

void RecordingCanvas::FillRect(int l, int t, int r, int b, Rgb colour) {
  std::ostringstream s;
  s << "fill " << l << ',' << t << ',' << r << ',' << b << ' ' << Colour(colour);
  calls.push_back(s.str());
  // FillRect is also stored as a Rect, with a width-0 pen and a brush of the same colour.
  rects.push_back({l, t, r, b, Pen{colour, 0}, Brush{colour}});
}
void RecordingCanvas::Rectangle(int l, int t, int r, int b, const Pen& pen, const Brush& brush) {
  std::ostringstream s;
  s << "rect " << l << ',' << t << ',' << r << ',' << b << " pen" << Colour(pen.colour) << 'w'
    << pen.width << " brush" << (brush.hollow ? std::string("hollow") : Colour(brush.colour));
  calls.push_back(s.str());
  rects.push_back({l, t, r, b, pen, brush});
}
void RecordingCanvas::Line(int x1, int y1, int x2, int y2, const Pen& pen) {
  std::ostringstream s;
  s << "line " << x1 << ',' << y1 << ' ' << x2 << ',' << y2 << ' ' << Colour(pen.colour);
  calls.push_back(s.str());
  lines.push_back({x1, y1, x2, y2, pen});
}
void RecordingCanvas::Polyline(std::span<const Point> points, const Pen& pen) {
  // The call line holds only the point count; the points themselves go to polylines.
  calls.push_back("polyline " + std::to_string(points.size()) + ' ' + Colour(pen.colour));
  polylines.emplace_back(points.begin(), points.end());
}
void RecordingCanvas::SetPixel(int x, int y, Rgb colour) {
  (void)x;
  (void)y;
  (void)colour;
  // Pixels are only counted and never added to calls, so plotted pixels leave the call log
  // unchanged.
  ++pixels;
}
void RecordingCanvas::Text(int x, int y, std::string_view text, const TextStyle& style) {
  std::ostringstream s;
  s << "text " << x << ',' << y << " \"" << text << '"';
  calls.push_back(s.str());
  texts.push_back({x, y, std::string(text), style});
}
void RecordingCanvas::Clear() {
  calls.clear();
  rects.clear();
  texts.clear();
  lines.clear();
  polylines.clear();
  pixels = 0;
}
const RecordingCanvas::TextCall* RecordingCanvas::FindText(std::string_view prefix) const {
  for (const auto& t : texts)
    if (t.text.rfind(prefix, 0) == 0) return &t;
  return nullptr;
}

}  // namespace balloon::test
