// zemractl on a line of several units: the scan and the monitor of several units at once,
// against zemrasim's bus on a pty and its units on loopback TCP, with real time.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CliRig.h"
#include "cli/Cli.h"
#include "cli/Interrupt.h"

namespace zemra::test {
namespace {

// Starts a simulator whose pty is a line shared by several units, and runs zemractl against that
// pty's device.
class BusCli : public testing::Test {
 protected:
  void Start(const std::string& units, int tcpUnits = 0) {
    sim::SimulatorOptions options;
    options.ptyLink = dir_.File("pty");
    std::string error;
    options.busUnits = *sim::ParseBusUnits(units, error);
    options.tcpUnits = tcpUnits;
    options.tcpFirstAddress = "127.0.29.1";
    // The TCP units take their serial numbers from here, so the one TCP unit reports 900, unlike
    // the bus units.
    options.thermometer.serialNumber = 900;
    simulator_ = StartSimulator(options);
    ASSERT_FALSE(simulator_->PtyPath().empty());
  }
  std::vector<std::string> With(std::vector<std::string> args) {
    // The shared options go before the command: the pty's current device and 57600 baud, the rate
    // every expected row shows.
    args.insert(args.begin(), {"--serial", simulator_->PtyPath(), "--baud-rate", "57600"});
    return args;
  }
  CliResult Run(std::vector<std::string> args) { return RunZemractl(With(args), dir_.Path()); }

  TempDir dir_;
  std::unique_ptr<sim::Simulator> simulator_;
};

// Splits on newlines; a final newline yields no empty last element.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(BusCli, scanListsEveryUnitWithItsIdentityAndExitsZero) {
  // Address 12 is silent, so only 3 and 7 are listed; 3 keeps the default serial 10001, 7 the one
  // given with sn=.
  Start("3:ratio,7:single:sn=4711,12:neither:silent");
  const CliResult result = Run({"scan", "--from", "1", "--to", "14", "--csv"});
  ASSERT_EQ(result.exit, 0) << result.err;
  EXPECT_EQ(result.err, "") << "no progress line when standard error is no terminal";
  EXPECT_EQ(Lines(result.out),
            (std::vector<std::string>{
                "address,baud_rate,identity,serial_number,kind,range_low,range_high,unit",
                "3,57600,7: ZEMR5 two-colour ratio pyrometer,10001,ratio,700,1800,C",
                "7,57600,4: ZEM2A single-wavelength pyrometer,4711,single-wavelength,0,1000,C"}));
}

TEST_F(BusCli, onATerminalTheScanShowsItsProgressOnStandardError) {
  Start("2:single");
  std::ostringstream out;
  std::ostringstream err;
  cli::NoInterrupt interrupt;
  // The last field marks standard error as a terminal, which turns the progress line on.
  cli::CommandIo io{out, err, interrupt, true};
  EXPECT_EQ(cli::RunCli(With({"scan", "--from", "1", "--to", "3"}), io), 0) << err.str();
  EXPECT_NE(err.str().find("\raddress 2 of 3, 1 found"), std::string::npos) << err.str();
  // Carriage return then the ANSI erase-to-end-of-line sequence: the last four characters written.
  EXPECT_EQ(err.str().substr(err.str().size() - 4), "\r\033[K") << "the line is cleared";
  // rfind with position 0 returning 0 means the output starts with this text.
  EXPECT_EQ(out.str().rfind("address   2   57600 baud  4: ZEM2A", 0), 0u) << out.str();
}

// The only unit is at 7, outside 1 to 4, so nothing answers.
TEST_F(BusCli, scanOfALineWhereNoUnitAnswersExitsOne) {
  Start("7:single");
  const CliResult result = Run({"scan", "--from", "1", "--to", "4"});
  EXPECT_EQ(result.exit, 1);
  EXPECT_EQ(result.out, "");
}

TEST_F(BusCli, scanReportsACollisionAndGoesOn) {
  // Two units share address 4; the scan warns of the collision and still lists 6 as the first
  // entry.
  Start("4:single,4:ratio,6:single");
  const CliResult result = Run({"scan", "--from", "3", "--to", "7", "--json"});
  ASSERT_EQ(result.exit, 0) << result.err;
  EXPECT_EQ(result.out.rfind("[{\"address\": 6, \"baudRate\": 57600, ", 0), 0u) << result.out;
  EXPECT_NE(result.err.find("Collision at address 4"), std::string::npos) << result.err;
}

// A scan of the whole default range, stopped by SIGINT; it must end within 2 s, exit 0 and print
// the unit it already found.
TEST_F(BusCli, ctrlCEndsTheScanAfterTheAddressUnderWayAndPrintsWhatItFound) {
  Start("2:single");
  CliProcess scan(With({"scan"}), dir_.Path());
  // Two addresses and an identification are done well within this.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const auto stop = std::chrono::steady_clock::now();
  scan.Signal(SIGINT);
  const CliResult result = scan.Finish(std::chrono::seconds(10));
  EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(2));
  EXPECT_EQ(result.exit, 0) << result.err;
  EXPECT_EQ(result.out.rfind("address   2   57600 baud  4: ZEM2A", 0), 0u) << result.out;
  EXPECT_NE(result.err.find("Interrupted"), std::string::npos) << result.err;
}

TEST_F(BusCli, monitorOfSeveralUnitsNamesEachRowsUnitAndSerialNumber) {
  Start("3:ratio,7:single", 1);
  const CliResult result =
      Run({"--address", "3,7", "--tcp", "127.0.29.1", "monitor", "--count", "2", "--csv"});
  ASSERT_EQ(result.exit, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 7u) << result.out;
  EXPECT_EQ(lines[0].rfind("address,serial_number,time,temperature,unit,", 0), 0u) << lines[0];
  std::vector<std::string> units;
  for (std::size_t i = 1; i < lines.size(); ++i)
    units.push_back(lines[i].substr(0, lines[i].find(",2")));
  for (const char* unit : {"3,10001", "7,10002", "127.0.29.1,900"}) {
    EXPECT_EQ(std::count(units.begin(), units.end(), unit), 2) << unit << "\n" << result.out;
  }
}

TEST_F(BusCli, monitorTellsOfAUnitThatDoesNotAnswerAndWatchesTheOthers) {
  Start("3:single,12:single:silent");
  // Address 12 is silent: exit 1 and one error line, yet two rows still come for address 3.
  const CliResult result = Run({"--address", "3,12", "monitor", "--count", "2", "--json"});
  EXPECT_EQ(result.exit, 1);
  EXPECT_EQ(result.err, "zemractl: address 12 does not answer.\n");
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 2u) << result.out;
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("\"address\": 3, \"serialNumber\": 10001}"), std::string::npos) << line;
    EXPECT_NE(line.find("\"overRange\": "), std::string::npos) << line;
    EXPECT_NE(line.find("\"laser\": "), std::string::npos) << line;
  }
}

TEST_F(BusCli, monitorTextShowsEveryFieldItsHelpNames) {
  Start("3:single");
  // Model(0) is the bus's only unit, at address 3; 5000 °C lies above a single unit's default 0 to
  // 1000 range, so over-range must read yes.
  simulator_->LineBus()->Model(0).SetSignal(5000.0);  // over the range
  const CliResult result = Run({"--address", "3", "monitor", "--count", "1"});
  ASSERT_EQ(result.exit, 0) << result.err;
  EXPECT_EQ(result.out.rfind("address 3  SN 10001  ", 0), 0u) << result.out;
  for (const char* field : {"internal ", "over-range yes", "under-range no", "laser off"}) {
    EXPECT_NE(result.out.find(field), std::string::npos) << field << "\n" << result.out;
  }
}

}  // namespace
}  // namespace zemra::test
