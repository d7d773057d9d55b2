/*
 * Runs the live poll cycle over the link: Next picks a full or a quick poll from cycle_, then adds
 * the laser state, the unit flag from the last full poll and a wall-clock stamp. FullPoll
 * refreshes record_ and fahrenheit_ and sets cycle_ to 0. Each successful QuickPoll advances
 * cycle_, so ten quick polls follow before NextIsFull is true again.
 */
#include "gateway/UnitPoller.h"

#include <chrono>
#include <string>

#include "link/Information.h"

namespace zemra::gateway {

LinkResult UnitPoller::Next(UnitReading& reading) {
  reading.fullPoll = NextIsFull();
  const LinkResult result = reading.fullPoll ? FullPoll(reading) : QuickPoll(reading);
  if (result != LinkResult::kOk) return result;
  // The laser and the second internal reading only feed the window's lamps; their failures
  // are not reported there either.
  bool laser = reading.laser;
  // A failed laser read keeps the value the caller passed in.
  if (link_->ReadLSR(laser) == LinkResult::kOk) reading.laser = laser;
  std::int32_t internal = 0;
  Ignore(link_->ReadIAC(internal));
  reading.fahrenheit = fahrenheit_;
  const auto now = std::chrono::system_clock::now();
  reading.when = std::chrono::system_clock::to_time_t(now);
  reading.milliseconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return LinkResult::kOk;
}

LinkResult UnitPoller::QuickPoll(UnitReading& r) {
  LinkResult result = link_->ReadHTP(r.temperature);
  if (result == LinkResult::kOk) result = link_->ReadIAC(r.internalTemperature);
  std::int32_t control = 0;
  if (result == LinkResult::kOk) result = link_->ReadANC(control);
  if (result == LinkResult::kOk) result = link_->ReadFLG(r.flags);
  // Only a quick poll whose four reads all succeed advances the cycle, so a failed one is repeated
  // as a quick poll.
  if (result == LinkResult::kOk) ++cycle_;
  return result;
}

LinkResult UnitPoller::FullPoll(UnitReading& r) {
  std::string information;
  std::string label;
  std::int32_t timeFunction = 0;
  OutputData output;
  const LinkResult result = link_->Poll(information, label, timeFunction, output, r.flags,
                                        r.temperature, r.internalTemperature);
  if (result != LinkResult::kOk) return result;
  record_ = ParseInformation(information);
  fahrenheit_ = record_.fahrenheit != 0;
  cycle_ = 0;
  return LinkResult::kOk;
}

}  // namespace zemra::gateway
