/*
 * Builds a test bus: a temporary folder, a zemrasim Simulator serving the units in the text given
 * to the constructor on a pty linked in that folder, and a CQRVSerialPort pointed at that pty,
 * logging traffic into the same folder. Tests check Started() before they use Sim() or Link(). The
 * destructor drops the link first, then the simulator, and only then removes the folder.
 */
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "link/CQRVSerialPort.h"
#include "sim/Simulator.h"
#include "support/ScriptedSerialBackend.h"

namespace zemra::test {

// zemrasim's bus on a pty of its own, and a link with the program's termios line on it.
class BusRig {
 public:
  explicit BusRig(const std::string& units) {
    char dir[] = "/tmp/zemra-bus-XXXXXX";
    if (::mkdtemp(dir) != nullptr) dir_ = dir;
    sim::SimulatorOptions options;
    options.ptyLink = dir_ + "/line";
    std::string error;
    options.busUnits = *sim::ParseBusUnits(units, error);
    sim_ = std::make_unique<sim::Simulator>(options);
    started_ = sim_->Start(&error);
    link_ = std::make_unique<CQRVSerialPort>(EventPoster{}, SystemClock(), MakeTermiosBackend(),
                                             std::make_shared<FixedPortResolver>(sim_->PtyPath()),
                                             TrafficLog(dir_ + "/traffic.log"));
  }
  ~BusRig() {
    link_.reset();
    sim_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  bool Started() const { return started_; }
  sim::Simulator& Sim() { return *sim_; }
  CQRVSerialPort& Link() { return *link_; }
  std::string Device() { return sim_->PtyPath(); }

 private:
  std::string dir_;
  std::unique_ptr<sim::Simulator> sim_;
  std::unique_ptr<CQRVSerialPort> link_;
  bool started_ = false;
};

}  // namespace zemra::test
