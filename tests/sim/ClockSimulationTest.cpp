#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/SimulationLoop.h"

namespace balloon {
namespace {

struct RecordingTarget : TimerTarget {
  explicit RecordingTarget(SimulationLoop& l) : loop(l) {}
  void OnTimer(int id) override { fired.push_back(std::to_string(id) + "@" + std::to_string(loop.NowMs())); }
  SimulationLoop& loop;
  std::vector<std::string> fired;
};

TEST(ClockSimulationTest, EventsRunInDeadlineOrderAndPostedWorkRunsBeforeTimeMovesOn) {
  SimulationLoop loop;
  std::vector<std::string> order;
  loop.ScheduleAfterUs(3'000, [&] { order.push_back("c@" + std::to_string(loop.NowUs())); });
  loop.ScheduleAfterUs(1'000, [&] {
    order.push_back("a@" + std::to_string(loop.NowUs()));
    // Work the handler leaves for the UI thread runs before the next deadline.
    loop.Post([&] { order.push_back("posted@" + std::to_string(loop.NowUs())); });
  });
  loop.ScheduleAfterUs(1'000, [&] { order.push_back("b@" + std::to_string(loop.NowUs())); });
  const auto cancelled = loop.ScheduleAfterUs(2'000, [&] { order.push_back("cancelled"); });
  loop.Cancel(cancelled);

  loop.RunUntil(10'000);

  EXPECT_EQ(order, (std::vector<std::string>{"a@1000", "posted@1000", "b@1000", "c@3000"}));
  EXPECT_EQ(loop.NowUs(), 10'000);
}

TEST(ClockSimulationTest, TimersRepeatUntilStoppedAndRestartWithTheNewPeriod) {
  SimulationLoop loop;
  RecordingTarget target(loop);
  loop.SetTimerTarget(&target);
  loop.Start(4000, 100);
  loop.Start(7000, 250);
  loop.RunUntil(300'000);
  EXPECT_EQ(target.fired, (std::vector<std::string>{"4000@100", "4000@200", "7000@250", "4000@300"}));

  target.fired.clear();
  loop.Start(4000, 1'000);  // restart: counts from now
  loop.Stop(7000);
  loop.RunUntil(1'300'000);
  EXPECT_EQ(target.fired, (std::vector<std::string>{"4000@1300"}));
}

TEST(ClockSimulationTest, BusyWaitMovesTimeAtOnceAndALateTimerFiresOnce) {
  SimulationLoop loop;
  RecordingTarget target(loop);
  loop.SetTimerTarget(&target);
  loop.Start(4000, 10);
  loop.ScheduleAfterUs(5'000, [&] { loop.Wait(100); });  // holds the UI thread for 100 ms

  loop.RunUntil(130'000);

  // Nothing fired during the wait; the missed expiries collapse into one.
  EXPECT_EQ(target.fired, (std::vector<std::string>{"4000@105", "4000@115", "4000@125"}));
}

// However far the wall clock runs ahead, the GUI's pacing runs one event per turn in
// deadline order, and the work an event leaves runs before the next one: the sequence's
// wait cannot expire before the recording it waits for has been processed.
TEST(ClockSimulationTest, PacingKeepsTheOrderOfEventsWhenTheMachineFallsBehind) {
  SimulationLoop loop;
  RecordingTarget target(loop);
  loop.SetTimerTarget(&target);
  loop.SetTimeScale(10.0);
  std::vector<std::string> order;
  loop.Start(7000, 8'000);  // the sequence's wait
  loop.ScheduleAfterUs(5'489'583, [&] {
    order.push_back("recording done");
    loop.Post([&] { order.push_back("recording processed"); });
  });

  EXPECT_EQ(loop.Pace(0), 20);             // nothing due soon: sleep a while
  EXPECT_EQ(loop.Pace(500'000), 20);       // 5 s virtual; 0.49 s left = 49 ms wall, capped
  EXPECT_EQ(loop.NowUs(), 5'000'000);
  loop.SetTimeScale(100.0);
  EXPECT_EQ(loop.Pace(500'000), 5);        // re-anchored: 0.49 s left at 100x = 5 ms
  // The machine stalls for a minute of wall time.
  EXPECT_EQ(loop.Pace(60'500'000), 0);
  EXPECT_EQ(order, std::vector<std::string>{"recording done"});
  EXPECT_TRUE(target.fired.empty());
  EXPECT_EQ(loop.Pace(60'500'000), 0);
  EXPECT_EQ(order.back(), "recording processed");
  EXPECT_TRUE(target.fired.empty());
  // Far behind, the clock stopped catching up and runs on from the recording.
  EXPECT_GT(loop.Pace(60'500'000), 0);
  EXPECT_TRUE(target.fired.empty());
  EXPECT_EQ(loop.Pace(60'530'000), 0);
  EXPECT_EQ(target.fired, std::vector<std::string>{"7000@8000"});
}

TEST(ClockSimulationTest, ZeroTimeScaleRunsAsFastAsPossible) {
  SimulationLoop loop;
  loop.SetTimeScale(0.0);
  bool ran = false;
  loop.ScheduleAfterUs(3'600'000'000, [&] { ran = true; });
  EXPECT_EQ(loop.Pace(0), 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(loop.NowMs(), 3'600'000);
}

}  // namespace
}  // namespace balloon
