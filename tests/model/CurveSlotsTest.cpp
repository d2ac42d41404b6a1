// The curve slots' owner and the slot's own operations.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "model/CurveSlots.h"

namespace balloon {
namespace {

TEST(CurveSlots, EverySlotHasItsOwnZeroedHiddenValues) {
  CurveSlots slots;
  std::vector<CurveSlot*> all;
  for (int i = 0; i < kCurveSlotCount; ++i) all.push_back(&slots.Slot(i));
  for (int i = 0; i < kDistortionSlotCount; ++i) all.push_back(&slots.DistortionSlot(i));
  for (std::size_t n = 0; n < all.size(); ++n) {
    const bool time = n >= 20 && n <= 22;
    SCOPED_TRACE(n);
    ASSERT_EQ(all[n]->values.size(), time ? 752u : 750u);
    EXPECT_EQ(all[n]->look, SlotLook{});
    for (float v : all[n]->values) ASSERT_EQ(v, 0.0f);
    // Each slot's values lie apart from every other's.
    for (std::size_t m = 0; m < n; ++m)
      ASSERT_TRUE(all[m]->values.data() + all[m]->values.size() <= all[n]->values.data() ||
                  all[n]->values.data() + all[n]->values.size() <= all[m]->values.data());
  }
  // Moving the owner keeps the slots on the same values.
  const float* first = slots.Slot(0).values.data();
  CurveSlots moved = std::move(slots);
  EXPECT_EQ(moved.Slot(0).values.data(), first);
}

TEST(CurveSlots, ShowTakesTheColourOfOneEntryAndThePenOfAnotherAndClearKeepsThem) {
  std::array<float, 4> values{1, 2, 3, 4};
  CurveSlot slot{values, {}};
  slot.Show({10, 20, 30, 1, 1}, {99, 99, 99, 2, 3});
  EXPECT_EQ(slot.look, (SlotLook{true, {10, 20, 30, 2, 3}}));

  slot.Clear();
  EXPECT_EQ(values, (std::array<float, 4>{}));
  EXPECT_EQ(slot.look, (SlotLook{false, {10, 20, 30, 2, 3}}));

  // A longer curve fills the slot and stops at its end; the look's colour stays.
  const std::array<float, 6> curve{7, 8, 9, 10, 11, 12};
  slot.ShowValues(curve);
  EXPECT_EQ(values, (std::array<float, 4>{7, 8, 9, 10}));
  EXPECT_EQ(slot.look, (SlotLook{true, {10, 20, 30, 2, 3}}));
}

}  // namespace
}  // namespace balloon
