#pragma once

namespace zemra {

// Watches the link's exchanges from the thread that runs them: told after every exchange (read,
// set or probe frame), and asked before each one whether the work should stop there. A link with
// an observer that asks to stop refuses further exchanges with kIoFailed, sending nothing, so a
// sequence ends after the exchange it is in.
class LinkObserver {
 public:
  virtual ~LinkObserver() = default;
  virtual void ExchangeDone() = 0;
  virtual bool StopRequested() const = 0;
};

}  // namespace zemra
