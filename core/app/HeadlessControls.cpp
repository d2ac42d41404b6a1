/*
 * Keeps control state in maps keyed by control number, so reading a control that was never set
 * returns a fixed default.
 */
#include "app/HeadlessControls.h"

#include <algorithm>

namespace balloon {

namespace {

// Returns a copy of the kept value, or `otherwise` when the id was never set; a lookup never
// inserts an entry.
template <typename Map>
auto Find(const Map& map, int id, typename Map::mapped_type otherwise) {
  const auto it = map.find(id);
  return it == map.end() ? otherwise : it->second;
}

}  // namespace

void HeadlessControls::SetText(int id, std::string_view text) { texts_[id] = std::string(text); }

std::string HeadlessControls::GetText(int id) const { return Find(texts_, id, {}); }

void HeadlessControls::SetCheck(int id, bool checked) { checks_[id] = checked; }

bool HeadlessControls::GetCheck(int id) const { return Find(checks_, id, false); }

void HeadlessControls::SetListItems(int id, const std::vector<std::string>& items) {
  lists_[id] = items;
  // Only a selection at or past the new size is dropped: with an empty list, any selection of 0 or
  // above becomes -1.
  if (GetListSelection(id) >= int(items.size())) selections_[id] = -1;
}

void HeadlessControls::SetListSelection(int id, int index) {
  const auto list = lists_.find(id);
  const int count = list == lists_.end() ? 0 : int(list->second.size());
  selections_[id] = index >= 0 && index < count ? index : -1;
}

int HeadlessControls::GetListSelection(int id) const { return Find(selections_, id, -1); }

void HeadlessControls::SetScrollRange(int id, int minimum, int maximum) {
  // A maximum below the minimum is raised to it. The current position (0 if never set) is then
  // clamped into the new range, so a range of 5 .. 10 moves 0 to 5.
  ranges_[id] = {minimum, std::max(minimum, maximum)};
  SetScrollPosition(id, GetScrollPosition(id));
}

void HeadlessControls::SetScrollPosition(int id, int position) {
  const auto range = ranges_.find(id);
  if (range != ranges_.end())
    position = std::clamp(position, range->second.first, range->second.second);
  positions_[id] = position;
}

int HeadlessControls::GetScrollPosition(int id) const { return Find(positions_, id, 0); }

}  // namespace balloon
