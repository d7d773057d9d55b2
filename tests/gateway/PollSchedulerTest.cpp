// Several units watched at once: units of one serial line taking turns on zemrasim's bus, and
// Ethernet units side by side, with real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

#include "BusRig.h"
#include "gateway/PollScheduler.h"

namespace zemra::gateway {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// One poll's start and end as OnPollDone reports them; the tests compare these for the gaps
// between polls and for overlaps on the line.
struct Poll {
  SteadyTime started, ended;
};

// Everything the scheduler told, per unit, for the test thread to wait on and read.
class Record final : public PollListener {
 public:
  // Keeps the configuration together with the thermometer record, and logs "configuration" in told
  // so its order against "online" can be checked.
  void OnConfiguration(int unit, const Configuration& config, const Thermometer& record) override {
    Note([&] {
      configured[unit].push_back({config, record});
      told[unit].push_back("configuration");
    });
  }
  void OnOnline(int unit, const UnitIdentity& identity) override {
    Note([&] {
      online[unit].push_back(identity);
      told[unit].push_back("online");
    });
  }
  // Counts offline notices per unit and logs the reason as "offline: " followed by why; the
  // LinkResult is not kept.
  void OnOffline(int unit, LinkResult, const std::string& why) override {
    Note([&] {
      ++offline[unit];
      told[unit].push_back("offline: " + why);
    });
  }
  void OnReading(int unit, const UnitReading& reading) override {
    Note([&] { readings[unit].push_back(reading); });
  }
  void OnPollDone(int unit, SteadyTime started, SteadyTime ended) override {
    Note([&] { polls[unit].push_back({started, ended}); });
  }
  // Waits on changed with the mutex held, so ready() reads the maps under the lock; returns false
  // when the limit passes with ready() still false.
  template <typename Ready>
  bool WaitFor(Ready ready, std::chrono::seconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return ready(); });
  }

  // Guards every map below; the test thread must hold it when it reads them directly.
  std::mutex mutex;
  std::condition_variable changed;
  std::map<int, std::vector<UnitIdentity>> online;
  std::map<int, int> offline;
  std::map<int, std::vector<std::pair<Configuration, Thermometer>>> configured;
  std::map<int, std::vector<std::string>> told;  // what the unit was told, in order
  std::map<int, std::vector<UnitReading>> readings;
  std::map<int, std::vector<Poll>> polls;

 private:
  // Every listener callback goes through here: the change runs under the mutex, and the notify
  // comes after the lock is released, so each change wakes every WaitFor caller and a woken waiter
  // can take the mutex at once.
  template <typename Change>
  void Note(Change change) {
    {
      std::lock_guard lock(mutex);
      change();
    }
    changed.notify_all();
  }
};

// All addresses become units of one serial line on the rig's device, with false in the field the
// Ethernet test sets true and no IP address; listener unit numbers follow the order of addresses,
// so {3, 7, 12} gives units 0, 1 and 2.
PollPlan LinePlan(test::BusRig& rig, std::vector<int> addresses) {
  PollPlan plan;
  plan.line = SerialLine{1, rig.Device(), 3};
  for (const int address : addresses) plan.units.push_back({false, address, {}});
  return plan;
}

// Truncates to whole milliseconds, so 1999.9 ms comes out as 1999 ms.
Ms Between(SteadyTime from, SteadyTime to) {
  return std::chrono::duration_cast<Ms>(to - from);
}

TEST(PollScheduler, unitsOfOneLineTakeTurnsInTheWindowsPatternAndASilentOneHoldsNoOneUp) {
  // Units 3 and 7 answer and unit 12 stays silent, so listener units 0 and 1 answer and unit 2
  // never does.
  test::BusRig rig("3:ratio,7:single,12:neither:silent");
  ASSERT_TRUE(rig.Started());
  PollPlan plan = LinePlan(rig, {3, 7, 12});
  plan.pollsPerUnit = 12;
  Record record;
  PollScheduler scheduler(plan, record);
  scheduler.Start();
  // Twelve polls per unit, about two seconds apart, take over 20 seconds; 90 seconds leaves room.
  ASSERT_TRUE(scheduler.WaitFinished(90s));
  scheduler.Stop();

  std::lock_guard lock(record.mutex);
  // Only the two answering units; the silent one is checked below.
  for (const int unit : {0, 1}) {
    // A full poll, ten quick ones, a full one.
    std::vector<bool> full;
    for (const UnitReading& r : record.readings[unit]) full.push_back(r.fullPoll);
    std::vector<bool> expected(12, false);
    expected.front() = expected.back() = true;
    EXPECT_EQ(full, expected) << unit;
    ASSERT_EQ(record.online[unit].size(), 1u);
    // The rig's units report serial numbers 10001 and 10002 in unit order.
    EXPECT_EQ(record.online[unit][0].serialNumber, 10001 + unit);
  }
  // Twelve failed tries still give only one offline notice.
  EXPECT_EQ(record.offline[2], 1) << "told once";
  EXPECT_TRUE(record.readings[2].empty());
  // The silent unit costs the line one probe's wait per try, no more.
  Ms longestSilent{0};
  for (const Poll& p : record.polls[2])
    longestSilent = std::max(longestSilent, Between(p.started, p.ended));
  // A silent try costs only the wait for its probe's answer.
  EXPECT_LT(longestSilent, 400ms);
  EXPECT_EQ(record.polls[2].size(), 12u) << "retried every two seconds";

  // Each poll starts two seconds after the unit's previous one ended, or when the line is free.
  Ms longest{0};
  // The longest poll of any unit is the slack the gap check allows, since a unit's turn can wait
  // for another unit's poll on the line.
  for (const auto& [unit, polls] : record.polls) {
    for (const Poll& p : polls) longest = std::max(longest, Between(p.started, p.ended));
  }
  for (const auto& [unit, polls] : record.polls) {
    for (std::size_t i = 1; i < polls.size(); ++i) {
      const Ms gap = Between(polls[i - 1].ended, polls[i].started);
      EXPECT_GE(gap, 1995ms) << unit << " poll " << i;
      // For example, with a longest poll of 300 ms, any gap up to 2400 ms passes.
      EXPECT_LE(gap, 2000ms + longest + 100ms) << unit << " poll " << i;
    }
  }
  // Turns: no two polls of the line overlap.
  std::vector<Poll> all;
  // All units' polls are merged and sorted by start; each must end no later than the next one
  // starts, and touching ends are allowed.
  for (const auto& [unit, polls] : record.polls) all.insert(all.end(), polls.begin(), polls.end());
  std::sort(all.begin(), all.end(),
            [](const Poll& a, const Poll& b) { return a.started < b.started; });
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].ended, all[i].started);
}

TEST(PollScheduler, readingConfigurationsTellsEachUnitsConfigurationOnceBeforeItComesOnline) {
  // Unit 9 answers the probe only, so it is expected to end up offline instead of configured.
  test::BusRig rig("3:ratio,7:single,9:single:probe-only");
  ASSERT_TRUE(rig.Started());
  PollPlan plan = LinePlan(rig, {3, 7, 9});
  plan.pollsPerUnit = 12;  // two full polls: the second one sees the same unit, nothing new
  plan.readConfiguration = true;
  Record record;
  PollScheduler scheduler(plan, record);
  scheduler.Start();
  ASSERT_TRUE(scheduler.WaitFinished(90s));
  scheduler.Stop();

  std::lock_guard lock(record.mutex);
  struct Expected {
    int unit;
    std::int32_t kind;
  };
  for (const Expected& e : {Expected{0, kTypeRatio}, Expected{1, kTypeSingleWavelength}}) {
    // Exactly one configuration and then online, even though there are two full polls.
    EXPECT_EQ(record.told[e.unit], (std::vector<std::string>{"configuration", "online"}));
    ASSERT_EQ(record.configured[e.unit].size(), 1u);
    const auto& [config, thermometer] = record.configured[e.unit][0];
    EXPECT_EQ(thermometer.typeClass, e.kind) << e.unit;
    EXPECT_EQ(config.label, "ZEMRA") << e.unit;
    EXPECT_EQ(record.readings[e.unit].size(), 12u) << e.unit;
  }
  // It answers the probe but will not tell who it is: offline, told once, tried again.
  EXPECT_EQ(record.told[2], std::vector<std::string>{"offline: does not tell who it is"});
  EXPECT_TRUE(record.readings[2].empty());
  EXPECT_EQ(record.polls[2].size(), 12u);
}

// Unit 1 goes silent and comes back while unit 0 keeps being polled; only unit 1 gets one offline
// notice and a second online notice.
TEST(PollScheduler, aUnitThatStopsAnsweringIsToldOnceAndAgainWhenBackWhileTheOthersGoOn) {
  test::BusRig rig("3:single,7:single");
  ASSERT_TRUE(rig.Started());
  Record record;
  PollScheduler scheduler(LinePlan(rig, {3, 7}), record);
  scheduler.Start();
  // Two readings first, so unit 1 has been online before it is silenced.
  ASSERT_TRUE(record.WaitFor([&] { return record.readings[1].size() >= 2; }, 20s));
  // Silences the bus unit that the test then expects to see offline as listener unit 1.
  rig.Sim().LineBus()->SetSilent(1, true);
  ASSERT_TRUE(record.WaitFor([&] { return record.offline[1] == 1; }, 30s));
  std::size_t before = 0;
  {
    std::lock_guard lock(record.mutex);
    // Unit 0's count when unit 1 went offline; the next wait shows it gets two more readings in
    // the meantime.
    before = record.readings[0].size();
  }
  ASSERT_TRUE(record.WaitFor([&] { return record.readings[0].size() >= before + 2; }, 20s));
  rig.Sim().LineBus()->SetSilent(1, false);
  // Online twice: once at the start and once on its return.
  ASSERT_TRUE(record.WaitFor([&] { return record.online[1].size() == 2; }, 20s));
  // The number of readings unit 1 had before its return, so index lost is the first reading after
  // it.
  const std::size_t lost = record.readings[1].size();
  ASSERT_TRUE(record.WaitFor([&] { return record.readings[1].size() > lost; }, 20s));
  scheduler.Stop();
  std::lock_guard lock(record.mutex);
  EXPECT_EQ(record.offline[1], 1);
  // count() is used because operator[] would create an entry; unit 0 must never have one.
  EXPECT_EQ(record.offline.count(0), 0u);
  EXPECT_TRUE(record.readings[1][lost].fullPoll) << "back, it starts with a full poll";
}

// Three Ethernet units, each with its own connection, must be polled at the same time instead of
// in turns.
TEST(PollScheduler, ethernetUnitsArePolledSideBySideEachOnItsOwnConnection) {
  sim::SimulatorOptions options;
  options.tcpUnits = 3;
  options.tcpFirstAddress = "127.0.27.1";
  // The simulated units report 500, 501 and 502 in unit order, as the check below expects.
  options.thermometer.serialNumber = 500;
  sim::Simulator sim(options);
  std::string error;
  ASSERT_TRUE(sim.Start(&error)) << error;
  PollPlan plan;
  plan.pollsPerUnit = 2;
  // Ethernet entries: bus address 0 and the simulator's address for unit i.
  for (int i = 0; i < 3; ++i) plan.units.push_back({true, 0, sim.TcpUnitAddress(i)});
  Record record;
  PollScheduler scheduler(plan, record);
  scheduler.Start();
  ASSERT_TRUE(scheduler.WaitFinished(30s));
  scheduler.Stop();
  std::lock_guard lock(record.mutex);
  // The starting extremes make the first min and max take the real times.
  SteadyTime firstStart = SteadyTime::max(), lastStart = SteadyTime::min();
  for (int unit = 0; unit < 3; ++unit) {
    ASSERT_EQ(record.readings[unit].size(), 2u) << unit;
    EXPECT_EQ(record.online[unit].at(0).serialNumber, 500 + unit);
    // Compares when the second polls start; polled one after another, their starts would spread by
    // at least a poll's length per unit.
    firstStart = std::min(firstStart, record.polls[unit].at(1).started);
    lastStart = std::max(lastStart, record.polls[unit].at(1).started);
  }
  // Side by side: the second polls start together, not one full poll after another.
  EXPECT_LT(Between(firstStart, lastStart), 300ms);
}

}  // namespace
}  // namespace zemra::gateway
