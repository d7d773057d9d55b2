// zemractl's get and set over TCP against the stand-in thermometer: every parameter the protocol
// sets goes out as the window's panel sends it and reads back as the window shows it, and the
// limits that need the thermometer (its range, the output span) are checked against it before
// anything is sent.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliRig.h"

namespace zemra::test {
namespace {

class ParameterCli : public testing::Test {
 protected:
  void Start(const std::string& address, sim::ThermometerKind kind = sim::ThermometerKind::Ratio) {
    address_ = address;
    sim::SimulatorOptions options;
    options.thermometer.kind = kind;
    options.tcpAddresses = {address};
    simulator_ = StartSimulator(options);
  }
  CliResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--tcp", address_});
    return RunZemractl(args, dir_.Path());
  }
  std::vector<std::string> SetsReceived() {
    std::vector<std::string> sets;
    for (const std::string& c : ReceivedCommands(*simulator_))
      if (c.rfind("SA", 0) == 0) sets.push_back(c);
    return sets;
  }

  TempDir dir_;
  std::string address_;
  std::unique_ptr<sim::Simulator> simulator_;
};

struct RoundTrip {
  const char* mnemonic;
  const char* value;  // as given to set
  const char* frame;  // the set frame the thermometer received
  const char* read;   // what get prints afterwards
};

// A ratio thermometer (range 700 to 1800 C).
const RoundTrip kRatioRoundTrips[] = {
    {"NGR", "1.05", "SANGR 1050", "1.05"},
    {"ANC", "1", "SAANC 1", "1"},
    {"LBL", "Kiln 4", "SALBL Kiln 4", "Kiln 4"},
    {"TFN", "2", "SATFN 2", "2"},
    {"AVR", "7", "SAAVR 7", "7"},
    {"PPM", "1", "SAPPM 1", "1"},
    {"PPT", "900", "SAPPT 900", "900"},
    {"PPD", "4", "SAPPD 4", "4"},
    {"PON", "2.5", "SAPON 25", "2.5"},
    {"POF", "0.3", "SAPOF 3", "0.3"},
    {"A1L", "750", "SAA1L 750", "750"},
    {"A2L", "1700", "SAA2L 1700", "1700"},
    {"A1M", "4", "SAA1M 4", "4"},
    {"A2M", "2", "SAA2M 2", "2"},
    {"A1C", "1", "SAA1C 1", "1"},
    {"A2C", "1", "SAA2C 1", "1"},
    {"OMX", "1500", "SAOMX 1500", "1500"},
    {"OMN", "800", "SAOMN 800", "800"},
    {"OPT", "1", "SAOPT 1", "1"},
    {"ODM", "0", "SAODM 1", "0"},
    {"UAP", "1100", "SAUAP 1100", "1100"},
    {"IRU", "1", "SAIRU 1", "1"},
};

TEST_F(ParameterCli, everyParameterSetReadsBackAsTheWindowShowsIt) {
  Start("127.0.29.1");
  for (const RoundTrip& row : kRatioRoundTrips) {
    const std::size_t before = SetsReceived().size();
    const CliResult set = Run({"set", row.mnemonic, row.value});
    ASSERT_EQ(set.exit, 0) << row.mnemonic << ": " << set.err;
    const std::vector<std::string> sets = SetsReceived();
    ASSERT_EQ(sets.size(), before + 1) << row.mnemonic;
    EXPECT_EQ(sets.back(), row.frame);
    const CliResult get = Run({"get", row.mnemonic});
    ASSERT_EQ(get.exit, 0) << row.mnemonic << ": " << get.err;
    EXPECT_EQ(get.out, std::string(row.read) + "\n") << row.mnemonic;
  }
}

TEST_F(ParameterCli, emissivityIsSentAsThePanelSendsIt) {
  Start("127.0.29.2", sim::ThermometerKind::Single);
  ASSERT_EQ(Run({"set", "EMS", "0.95"}).exit, 0);
  EXPECT_EQ(SetsReceived().back(), "SAEMS 950");
  EXPECT_EQ(Run({"get", "EMS"}).out, "0.95\n");
  EXPECT_EQ(Run({"get", "IRU"}).out, "0\n");
}

struct Refused {
  std::vector<std::string> args;
  const char* message;
};

TEST_F(ParameterCli, limitsOfTheThermometerAreCheckedBeforeAnythingIsSent) {
  Start("127.0.29.3");  // range 700 to 1800 C; output span 700 to 1800
  const Refused rows[] = {
      {{"set", "PPT", "1801"}, "The peak picker threshold must lie between 700 and 1800."},
      {{"set", "A1L", "699"}, "The alarm levels must lie between 700 and 1800."},
      {{"set", "OMN", "650"}, "The analogue output minimum must lie between 700 and 1800."},
      {{"set", "OMX", "2000"}, "The analogue output maximum must lie between 700 and 1800."},
      {{"set", "OMX", "740"},
       "The analogue output maximum must be at least 50 degrees above the minimum."},
      {{"set", "OMN", "1760"},
       "The analogue output maximum must be at least 50 degrees above the minimum."},
  };
  for (const Refused& row : rows) {
    const CliResult result = Run(row.args);
    EXPECT_EQ(result.exit, 3) << row.args[1];
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
  }
  EXPECT_EQ(SetsReceived(), std::vector<std::string>{});
}

}  // namespace
}  // namespace zemra::test
