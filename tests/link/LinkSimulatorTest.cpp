// End to end: the link against the zemrasim program, over a real pty and real loopback TCP,
// with the real clock. Few and slow on purpose: the protocol's waits are real here.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LinkRig.h"
#include "link/CQRVSerialPort.h"
#include "support/ScriptedSerialBackend.h"

// Passed to posix_spawn so the simulator inherits this process's environment.
extern char** environ;

namespace zemra {
namespace {

using test::LinkMode;

// The simulator as a child process; its first line on stdout is the pty's device, printed once
// every transport is open.
class SimulatorProcess {
 public:
  // If the pipe fails, pid_ and out_ stay -1: FirstLine then returns empty after its five seconds,
  // and the destructor does nothing.
  explicit SimulatorProcess(std::vector<std::string> args) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and the read end is closed in the child, so
    // only the parent reads.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The program path becomes argv[0]; args is owned by value here, so the char pointers into its
    // strings stay valid through the spawn.
    args.insert(args.begin(), ZEMRASIM_PROGRAM);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }
  ~SimulatorProcess() {
    // Sends SIGTERM and then waits for the child, so it is reaped before the next test starts its
    // own.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  // Reads one byte at a time so nothing after the newline is consumed. Returns empty on end of
  // file, on a read error or after five seconds.
  std::string FirstLine() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{out_, POLLIN, 0};
      // Polls in 100 ms slices so the deadline is checked even when nothing arrives.
      if (::poll(&ready, 1, 100) != 1) continue;
      char c = 0;
      if (::read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line.push_back(c);
    }
    return std::string();
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// A configuration inside the simulated unit's range that differs from its factory settings.
Configuration Written() {
  Configuration c;
  c.label = "Kiln 4";
  c.emissivity = 0.95;
  c.nonGreyness = 1.05;
  // The first and last members come back below as TFN 1 and AVR 5.
  c.timeFunction = {1, 0, 0, 12, 0.0, 1.0, 5};
  c.alarmLevel = {{300, 900}};
  c.alarmMode = {{1, 0}};
  c.alarmContacts = {{0, 1}};
  // Minimum 250, maximum 950 and opt 1, read back below through OMN and OMX.
  c.output = {250, 950, 1};
  c.userCalibration = 1010;
  c.driveMode = 0;
  return c;
}

class LinkSimulator : public ::testing::TestWithParam<LinkMode> {
 protected:
  void SetUp() override {
    // The pty link name carries the process id and the TCP address comes from TestAddress, so runs
    // side by side do not collide.
    const std::string ptyLink =
        ::testing::TempDir() + "zemrasim-link-" + std::to_string(::getpid());
    address_ = test::TestAddress();
    sim_ = std::make_unique<SimulatorProcess>(
        std::vector<std::string>{"--pty", ptyLink, "--tcp", address_, "--kind", "ratio", "--range",
                                 "200:1000", "--label", "ZEMRA", "--serial-number", "20123"});
    device_ = sim_->FirstLine();
    // An empty line means the simulator did not print its device within five seconds.
    ASSERT_FALSE(device_.empty()) << "zemrasim did not start";
    // Opens the pty device the simulator printed, on the system clock and the termios backend, and
    // discards event posts.
    link_ =
        std::make_unique<CQRVSerialPort>([](int) {}, SystemClock(), MakeTermiosBackend(),
                                         std::make_shared<test::FixedPortResolver>(device_),
                                         TrafficLog(::testing::TempDir() + "zemrasim-traffic.log"));
  }

  void Connect() {
    if (GetParam() == LinkMode::Serial) {
      ASSERT_EQ(link_->Open(1, 1, 0, false, ""), LinkResult::kOk);
      return;
    }
    // The Ethernet open returns kIoFailed at once, and the connection completes in the background.
    ASSERT_EQ(link_->Open(1, 1, 0, true, address_), LinkResult::kIoFailed);
    int event = -1;
    // Polls TakeEvent every 10 ms for at most 300 tries, about three seconds, until it reports
    // something other than -1.
    for (int i = 0; i < 300 && event == -1; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      event = link_->EthernetClient()->TakeEvent();
    }
    ASSERT_EQ(event, kEventConnected);
  }

  std::string address_;
  std::string device_;
  std::unique_ptr<SimulatorProcess> sim_;
  std::unique_ptr<CQRVSerialPort> link_;
};

TEST_P(LinkSimulator, ReadsAndWritesAWholeConfiguration) {
  Connect();
  CQRVSerialPort& link = *link_;
  std::string line;
  ASSERT_EQ(link.ReadIdentityLine(line), LinkResult::kOk);
  EXPECT_FALSE(line.empty());
  std::int32_t serial = 0;
  ASSERT_EQ(link.ReadTSN(serial), LinkResult::kOk);
  EXPECT_EQ(serial, 20123);

  Configuration read;
  // emissivity and unitAddress start at -1, so the checks show which fields the read fills.
  read.emissivity = -1;
  read.unitAddress = -1;
  Thermometer record;
  ASSERT_EQ(link.ReadConfiguration(read, record), LinkResult::kOk);
  EXPECT_EQ(read.label, "ZEMRA");
  EXPECT_EQ(record.typeClass, kTypeRatio);
  EXPECT_EQ(record.rangeLow, 200);
  EXPECT_EQ(record.rangeHigh, 1000);
  EXPECT_EQ(read.unitAddress, 1);
  EXPECT_EQ(read.emissivity, -1);  // a ratio thermometer has none

  const Configuration w = Written();
  // Writes the whole configuration and stores it; each value is then read back with its own read.
  ASSERT_EQ(link.WriteConfiguration(w), LinkResult::kOk);
  ASSERT_EQ(link.StoreToMemory(), LinkResult::kOk);

  std::string labelBack;
  double ngrBack = 0;
  std::int32_t tfnBack = -1, avrBack = -1, omxBack = -1, omnBack = -1, a1lBack = -1;
  std::int32_t uapBack = -1, odmBack = -1;
  ASSERT_EQ(link.ReadLBL(labelBack), LinkResult::kOk);
  ASSERT_EQ(link.ReadNGR(ngrBack), LinkResult::kOk);
  ASSERT_EQ(link.ReadTFN(tfnBack), LinkResult::kOk);
  ASSERT_EQ(link.ReadAVR(avrBack), LinkResult::kOk);
  ASSERT_EQ(link.ReadOMX(omxBack), LinkResult::kOk);
  ASSERT_EQ(link.ReadOMN(omnBack), LinkResult::kOk);
  ASSERT_EQ(link.ReadAlarmLevel(1, a1lBack), LinkResult::kOk);
  ASSERT_EQ(link.ReadUAP(uapBack), LinkResult::kOk);
  ASSERT_EQ(link.ReadODM(odmBack), LinkResult::kOk);
  EXPECT_EQ(labelBack, w.label);
  // 1.05 is compared exactly, so the read must reproduce the same double as the literal.
  EXPECT_EQ(ngrBack, 1.05);
  EXPECT_EQ(tfnBack, 1);
  EXPECT_EQ(avrBack, 5);
  EXPECT_EQ(omxBack, 950);
  EXPECT_EQ(omnBack, 250);
  EXPECT_EQ(a1lBack, 300);
  EXPECT_EQ(uapBack, 1010);
  EXPECT_EQ(odmBack, w.driveMode);
  // Closing must also succeed after the store, in both modes.
  EXPECT_EQ(link.Close(), LinkResult::kOk);
}

INSTANTIATE_TEST_SUITE_P(Modes, LinkSimulator,
                         ::testing::Values(LinkMode::Serial, LinkMode::Ethernet),
                         [](const auto& info) { return test::ModeName(info.param); });

}  // namespace
}  // namespace zemra
