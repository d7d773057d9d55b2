/*
 * Tests zemractl's command-line handling at three levels: the Invocation that ParseCommandLine
 * builds from good lines, the exit status and first standard-error line that RunCli gives for
 * lines refused before any connection, and the help texts RunCli prints. Each RunCli call gets its
 * own output and error streams and a NoInterrupt through CommandIo, so a check reads exactly what
 * that one run wrote. Refused lines are table rows fed to one parameterised test. File errors use
 * a temporary folder that the test fills before running the command.
 */
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliRig.h"
#include "cli/Cli.h"
#include "cli/ExitStatus.h"
#include "cli/Options.h"

namespace zemra::cli {
namespace {

using Transport = ConnectionOptions::Transport;

// Parses a line that the test expects to succeed. On failure, the parse error is attached to the
// failed expectation and a default Invocation is returned, so the caller's checks still run and
// fail instead of reading an empty optional.
Invocation Parsed(const std::vector<std::string>& args) {
  const ParseResult result = ParseCommandLine(args);
  EXPECT_TRUE(result.invocation) << result.error;
  return result.invocation.value_or(Invocation{});
}

// Connection options may stand before or after the command and mix with the command's own options.
// Each block checks one transport and the fields that transport fills.
TEST(CommandLine, connectionOptionsAreTakenWhereverTheyStand) {
  const Invocation serial =
      Parsed({"--serial", "/dev/ttyUSB0", "--address=7", "identify", "--baud-rate", "19200"});
  EXPECT_EQ(serial.command, "identify");
  EXPECT_EQ(serial.connection.transport, Transport::kSerialDevice);
  EXPECT_EQ(serial.connection.device, "/dev/ttyUSB0");
  EXPECT_EQ(serial.connection.address, 7);
  // --baud-rate 19200 becomes baudIndex 1, the same index scale that --baud takes directly; the
  // refused rows below allow --baud only from 0 to 4.
  EXPECT_EQ(serial.connection.baudIndex, 1);

  const Invocation com = Parsed({"--com", "3", "--baud", "4", "get", "EMS", "--json"});
  EXPECT_EQ(com.connection.transport, Transport::kComPort);
  EXPECT_EQ(com.connection.comPort, 3);
  EXPECT_EQ(com.connection.baudIndex, 4);
  EXPECT_EQ(com.operands, std::vector<std::string>{"EMS"});
  EXPECT_TRUE(com.json);

  const Invocation tcp = Parsed({"monitor", "--tcp", "10.0.0.5", "--count", "12", "--csv"});
  EXPECT_EQ(tcp.connection.transport, Transport::kTcp);
  EXPECT_EQ(tcp.connection.ipAddress, "10.0.0.5");
  // Giving no --address leaves the connection's address unset, so it tests as false.
  EXPECT_FALSE(tcp.connection.address);
  EXPECT_EQ(tcp.count, 12);
  EXPECT_TRUE(tcp.csv);

  // Several units: a comma list for --address and a repeated --tcp, alongside a serial device. The
  // transport stays kSerialDevice, while serialAndTcp records that TCP addresses came too. The
  // same serial-plus-TCP mix is refused for identify in the rows below.
  const Invocation many = Parsed({"--serial", "/dev/x", "--address", "3,7,12", "--tcp", "10.0.0.5",
                                  "--tcp", "10.0.0.6", "monitor"});
  EXPECT_EQ(many.connection.transport, Transport::kSerialDevice);
  EXPECT_EQ(many.connection.addresses, (std::vector<std::int32_t>{3, 7, 12}));
  EXPECT_EQ(many.connection.ipAddresses, (std::vector<std::string>{"10.0.0.5", "10.0.0.6"}));
  EXPECT_TRUE(many.connection.serialAndTcp);
  EXPECT_TRUE(NamesSeveralUnits(many.connection));

  const Invocation scan =
      Parsed({"--com", "2", "scan", "--from", "5", "--to", "40", "--all-speeds", "--json"});
  EXPECT_EQ(scan.from, 5);
  EXPECT_EQ(scan.to, 40);
  EXPECT_TRUE(scan.allSpeeds);

  // --data-folder alone selects the kSettingsFile transport, with no device, port or address
  // named.
  const Invocation settings = Parsed({"--data-folder", "/srv/z", "read-config", "out.zcf"});
  EXPECT_EQ(settings.connection.transport, Transport::kSettingsFile);
  EXPECT_EQ(settings.connection.dataFolder, "/srv/z");
  EXPECT_EQ(settings.operands, std::vector<std::string>{"out.zcf"});
}

// A number with a leading minus after the command is an operand, not an option. After "--", even a
// word starting with "--" is taken as an operand.
TEST(CommandLine, operandsMayBeNegativeOrFollowTheEndOfOptions) {
  EXPECT_EQ(Parsed({"--tcp", "127.0.0.1", "set", "EMS", "-0.5"}).operands,
            (std::vector<std::string>{"EMS", "-0.5"}));
  EXPECT_EQ(Parsed({"--tcp", "127.0.0.1", "read-config", "--", "--odd-name.zcf"}).operands,
            std::vector<std::string>{"--odd-name.zcf"});
}

// --help, -h and --version parse without any command or connection.
TEST(CommandLine, helpAndVersionNeedNothingElse) {
  EXPECT_EQ(Parsed({"--help"}).action, Invocation::Action::kHelp);
  EXPECT_EQ(Parsed({"-h"}).action, Invocation::Action::kHelp);
  EXPECT_EQ(Parsed({"--version"}).action, Invocation::Action::kVersion);
  // A command's help, even when its operands are missing.
  const Invocation help = Parsed({"write-config", "--help"});
  EXPECT_EQ(help.action, Invocation::Action::kHelp);
  EXPECT_EQ(help.command, "write-config");
  // "help COMMAND" names the command the same way "COMMAND --help" does.
  EXPECT_EQ(Parsed({"help", "monitor"}).command, "monitor");
}

TEST(CommandLine, adaptersAreAddressAndMask) {
  const Invocation inv =
      Parsed({"discover", "--adapter", "127.0.0.1/255.0.0.0", "--adapter=10.1.2.3/255.255.0.0"});
  ASSERT_EQ(inv.adapters.size(), 2u);
  EXPECT_EQ(inv.adapters[0].address, 0x7F000001u);
  EXPECT_EQ(inv.adapters[0].mask, 0xFF000000u);
  EXPECT_EQ(inv.adapters[1].address, 0x0A010203u);
  EXPECT_EQ(inv.adapters[1].mask, 0xFFFF0000u);
}

// Everything here fails before a connection is even tried, so the rows run in-process.
struct BadLine {
  // The whole command line after the program name, as RunCli receives it.
  std::vector<std::string> args;
  // The exit status RunCli must return for this line.
  int exit;
  std::string message;  // a part of the first line on standard error
};

// Names the row by its command line in test output.
void PrintTo(const BadLine& row, std::ostream* os) {
  for (const std::string& arg : row.args) *os << arg << ' ';
}

class BadCommandLine : public testing::TestWithParam<BadLine> {};

// Every row must return its exit status, start its first error line with "zemractl: ", contain the
// row's message in that line, and leave standard output empty.
TEST_P(BadCommandLine, isRefusedWithOneLineAndItsExitStatus) {
  std::ostringstream out;
  std::ostringstream err;
  NoInterrupt interrupt;
  CommandIo io{out, err, interrupt};
  const BadLine& row = GetParam();
  EXPECT_EQ(RunCli(row.args, io), row.exit);
  const std::string text = err.str();
  // Only the first line is searched. When the text has no newline, find gives npos and substr
  // takes the whole text.
  const std::string first = text.substr(0, text.find('\n'));
  EXPECT_NE(first.find(row.message), std::string::npos) << text;
  // rfind starting at position 0 can only match at the very start, so this checks a prefix.
  EXPECT_EQ(first.rfind("zemractl: ", 0), 0u) << text;
  EXPECT_EQ(out.str(), "");
}

// A well-formed address, so rows that name it fail on the point under test rather than on the
// connection options.
const std::string kTcp = "127.0.0.1";

// Usage rows, all kExitUsage: option syntax, operand counts, option values, and options or
// transports that a command refuses. Unit addresses run from 0 to 254 for a single --address, but
// start at 1 in a list and for scan's --from. --com refuses both 0 and 9, and --baud refuses 5
// because its indexes end at 4.
INSTANTIATE_TEST_SUITE_P(
    Usage, BadCommandLine,
    testing::Values(
        BadLine{{}, kExitUsage, "no command given"},
        BadLine{{"frobnicate"}, kExitUsage, "unknown command \"frobnicate\""},
        BadLine{{"--tcp", kTcp, "identify", "--frob"}, kExitUsage, "unknown option --frob"},
        BadLine{{"-x", "identify"}, kExitUsage, "unknown option -x"},
        BadLine{{"identify", "--tcp"}, kExitUsage, "option --tcp needs a value"},
        BadLine{{"--json=1", "identify"}, kExitUsage, "option --json takes no value"},
        BadLine{{"--tcp", kTcp, "write-config"}, kExitUsage, "write-config needs FILE"},
        BadLine{{"--tcp", kTcp, "diff"}, kExitUsage, "diff needs FILE"},
        BadLine{{"--tcp", kTcp, "read-config", "a", "b"}, kExitUsage, "too many arguments"},
        BadLine{{"--tcp", kTcp, "identify", "extra"}, kExitUsage, "identify takes no arguments"},
        BadLine{{"--tcp", kTcp, "set", "EMS"}, kExitUsage, "set needs MNEMONIC VALUE"},
        BadLine{{"--address", "255", "identify"}, kExitUsage, "from 0 to 254, not \"255\""},
        BadLine{{"--address", "-1", "identify"}, kExitUsage, "from 0 to 254, not \"-1\""},
        BadLine{{"--address", "3x", "identify"}, kExitUsage, "not \"3x\""},
        BadLine{{"--com", "0", "identify"}, kExitUsage, "--com must be a port number"},
        BadLine{{"--com", "9", "identify"}, kExitUsage, "--com must be a port number"},
        BadLine{{"--baud", "5", "identify"}, kExitUsage, "--baud must be an index from 0 to 4"},
        BadLine{{"--baud-rate", "4800", "identify"}, kExitUsage, "one of 9600, 19200"},
        BadLine{{"--baud", "1", "--baud-rate", "9600", "identify"},
                kExitUsage,
                "only one of --baud and --baud-rate"},
        BadLine{
            {"--tcp", kTcp, "--baud", "1", "identify"}, kExitUsage, "apply to a serial connection"},
        BadLine{{"--tcp", "256.1.1.1", "identify"}, kExitUsage, "an IPv4 address"},
        BadLine{{"--tcp", "localhost", "identify"}, kExitUsage, "an IPv4 address"},
        BadLine{{"--serial", "/dev/x", "--tcp", kTcp, "identify"},
                kExitUsage,
                "only one of --serial, --com and --tcp"},
        BadLine{
            {"--tcp", kTcp, "identify", "--csv"}, kExitUsage, "--csv does not apply to identify"},
        BadLine{{"--tcp", kTcp, "monitor", "--csv", "--json"},
                kExitUsage,
                "only one of --csv and --json"},
        BadLine{{"--tcp", kTcp, "monitor", "--count", "0"}, kExitUsage, "a positive number"},
        BadLine{{"--address", "3,7", "identify"}, kExitUsage, "identify talks to one unit"},
        BadLine{{"--tcp", kTcp, "--tcp", "10.0.0.6", "get", "EMS"},
                kExitUsage,
                "get talks to one unit"},
        BadLine{{"--address", "3,0", "monitor"}, kExitUsage, "a list of unit addresses from 1"},
        BadLine{{"--address", "3,,7", "monitor"}, kExitUsage, "a list of unit addresses from 1"},
        BadLine{{"--serial", "/dev/x", "scan", "--from", "0"}, kExitUsage, "from 1 to 254"},
        BadLine{{"--serial", "/dev/x", "scan", "--from", "9", "--to", "3"},
                kExitUsage,
                "--from must not be above --to"},
        BadLine{{"--tcp", kTcp, "scan"}, kExitUsage, "scan searches a serial line"},
        BadLine{{"--tcp", kTcp, "identify", "--all-speeds"},
                kExitUsage,
                "--all-speeds does not apply to identify"},
        BadLine{{"--tcp", kTcp, "discover"}, kExitUsage, "--tcp does not apply to discover"},
        BadLine{{"--tcp", kTcp, "identify", "--adapter", "127.0.0.1/255.0.0.0"},
                kExitUsage,
                "--adapter does not apply to identify"},
        BadLine{{"discover", "--adapter", "127.0.0.1"}, kExitUsage, "ADDRESS/MASK"},
        BadLine{{"set-ip", "00:0A:B0:01:02", "1.2.3.4", "255.0.0.0", "1.2.3.1"},
                kExitUsage,
                "is not a MAC address"},
        BadLine{{"set-ip", "00:0A:B0:01:02:03", "1.2.3", "255.0.0.0", "1.2.3.1"},
                kExitUsage,
                "IP \"1.2.3\" is not a dotted quad"},
        BadLine{{"set-ip", "00:0A:B0:01:02:03", "1.2.3.4", "255.0.0.0", "gw"},
                kExitUsage,
                "GATEWAY \"gw\" is not a dotted quad"},
        BadLine{{"help", "frobnicate"}, kExitUsage, "unknown command"}));

// Value rows, checked against each mnemonic's rules before any connection. A number that parses
// but lies outside its limit gives kExitOutOfRange. A value of the wrong form, an unknown
// mnemonic, or one that cannot be read or set alone gives kExitUsage. The lowercase "ems" still
// reaches the emissivity limit, and hex floats and nan are refused as decimals.
INSTANTIATE_TEST_SUITE_P(
    Values, BadCommandLine,
    testing::Values(
        BadLine{{"--tcp", kTcp, "get", "XYZ"}, kExitUsage, "unknown mnemonic \"XYZ\""},
        BadLine{{"--tcp", kTcp, "set", "HTP", "x"}, kExitUsage, "cannot be set on its own"},
        BadLine{{"--tcp", kTcp, "get", "BRT"}, kExitUsage, "BRT cannot be read"},
        BadLine{{"--tcp", kTcp, "set", "LBL", "sixteen letters!"},
                kExitUsage,
                "at most 15 printable characters"},
        BadLine{{"--tcp", kTcp, "set", "LBL", "tab\there"}, kExitUsage, "printable"},
        BadLine{{"--tcp", kTcp, "set", "A1M", "5"}, kExitOutOfRange, "alarm mode"},
        BadLine{{"--tcp", kTcp, "set", "AVR", "16"}, kExitOutOfRange, "averaging time"},
        BadLine{{"--tcp", kTcp, "set", "PPD", "13"}, kExitOutOfRange, "decay rate"},
        BadLine{{"--tcp", kTcp, "set", "PON", "10.5"}, kExitOutOfRange, "delay on"},
        BadLine{{"--tcp", kTcp, "set", "UAP", "1201"}, kExitOutOfRange, "800 and 1200"},
        BadLine{{"--tcp", kTcp, "set", "TFN", "4"}, kExitOutOfRange, "signal processing"},
        BadLine{{"--tcp", kTcp, "set", "OPT", "2"}, kExitUsage, "OPT takes 0 or 1"},
        BadLine{{"--tcp", kTcp, "set", "PPT", "hot"}, kExitUsage, "takes a whole number"},
        BadLine{{"--tcp", kTcp, "set", "EMS", "abc"}, kExitUsage, "takes a decimal number"},
        BadLine{{"--tcp", kTcp, "set", "EMS", "0x1p-1"}, kExitUsage, "takes a decimal number"},
        BadLine{{"--tcp", kTcp, "set", "EMS", "nan"}, kExitUsage, "takes a decimal number"},
        BadLine{{"--tcp", kTcp, "set", "IRU", "2"}, kExitUsage, "IRU takes 0 or 1"},
        BadLine{{"--tcp", kTcp, "set", "LSR", "0"}, kExitUsage, "only be set to 1"},
        BadLine{{"--tcp", kTcp, "set", "EMS", "1.01"},
                kExitOutOfRange,
                "The emissivity must lie between 0.100 and 1.000."},
        BadLine{{"--tcp", kTcp, "set", "ems", "0.05"}, kExitOutOfRange, "emissivity"},
        BadLine{{"--tcp", kTcp, "set", "NGR", "1.3"}, kExitOutOfRange, "non-grey ratio"},
        BadLine{{"--tcp", kTcp, "set", "COM", "0"},
                kExitOutOfRange,
                "The unit address must lie between 1 and 254."},
        BadLine{{"--tcp", kTcp, "set", "BRT", "6"}, kExitOutOfRange, "baud rate"},
        BadLine{{"--serial", "/dev/null", "identify"},
                kExitUsage,
                "/dev/null is not a serial device"}));

// Files named by write-config, diff and read-config are checked before the connection is tried. A
// missing file, dangling link, folder, unreadable content, bad value or bad output path all give
// kExitFileError.
TEST(CommandLineFiles, aFileThatIsMissingOrGarbageIsRefusedBeforeAnyConnection) {
  test::TempDir dir;
  test::WriteFile(dir.File("garbage.zcf"), "\x01\x02 not a configuration at all\n");
  // A file whose layout is well-formed but whose TFN value is not a number. write-config reports
  // the value, while diff reports only the format.
  test::WriteFile(dir.File("bad-value.zcf"),
                  "[start]\r\n[Configuration information]\r\nLBL x\r\nIRU 0\r\nTFN x\r\n"
                  "[end]\r\n\r\n");
  // An empty regular file, used below as a serial device path.
  test::WriteFile(dir.File("not-serial"), "");
  // A folder with a .zcf name. Opening it as a file is reported as access denied, both for reading
  // and for writing.
  std::filesystem::create_directory(dir.File("folder.zcf"));
  // A link to a target that is never created. Reading through it reports the link's own path as
  // not found, and using it as a folder gives an incorrect path.
  std::filesystem::create_symlink("nowhere.zcf", dir.File("dangling.zcf"));
  const struct {
    std::vector<std::string> args;
    int exit;
    std::string message;
  } rows[] = {
      {{"write-config", dir.File("absent.zcf")}, kExitFileError, "absent.zcf was not found."},
      {{"diff", dir.File("absent.zcf")}, kExitFileError, "was not found."},
      {{"write-config", dir.File("garbage.zcf")},
       kExitFileError,
       "The file is not in the expected format."},
      {{"write-config", dir.File("bad-value.zcf")}, kExitFileError, "not a whole number"},
      {{"diff", dir.File("bad-value.zcf")}, kExitFileError, "expected format"},
      {{"read-config", dir.File("no-such-folder/out.zcf")},
       kExitFileError,
       "contains an incorrect path"},
      {{"write-config", dir.File("dangling.zcf")},
       kExitFileError,
       dir.File("dangling.zcf") + " was not found."},
      {{"write-config", dir.File("folder.zcf")},
       kExitFileError,
       "Access to " + dir.File("folder.zcf") + " was denied."},
      {{"read-config", dir.File("folder.zcf")},
       kExitFileError,
       "Access to " + dir.File("folder.zcf") + " was denied."},
      {{"read-config", dir.File("dangling.zcf/out.zcf")},
       kExitFileError,
       "contains an incorrect path"},
  };
  for (const auto& row : rows) {
    std::ostringstream out;
    std::ostringstream err;
    NoInterrupt interrupt;
    CommandIo io{out, err, interrupt};
    // An address nothing can answer at: these must fail before it matters.
    std::vector<std::string> args = {"--tcp", "127.0.0.1", "--address", "9"};
    // The row's command and file follow the fixed connection options.
    args.insert(args.end(), row.args.begin(), row.args.end());
    EXPECT_EQ(RunCli(args, io), row.exit) << err.str();
    EXPECT_NE(err.str().find(row.message), std::string::npos) << err.str();
  }
  std::ostringstream out;
  std::ostringstream err;
  NoInterrupt interrupt;
  CommandIo io{out, err, interrupt};
  // A plain file given as the --serial device is refused with kExitUsage, not treated as a file
  // error.
  EXPECT_EQ(RunCli({"--serial", dir.File("not-serial"), "store"}, io), kExitUsage);
}

// Every help request must exit with kExitOk and write nothing to standard error.
TEST(CommandLineHelp, everyLevelHasUsefulHelp) {
  const auto run = [](const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    NoInterrupt interrupt;
    CommandIo io{out, err, interrupt};
    EXPECT_EQ(RunCli(args, io), kExitOk);
    EXPECT_EQ(err.str(), "");
    return out.str();
  };
  const std::string overview = run({"--help"});
  for (const char* part :
       {"Usage: zemractl", "--serial DEVICE", "--tcp ADDRESS", "--address A", "CommsSettings.cfg",
        "read-config [FILE]", "set-ip", "Exit status", "64"}) {
    // Each missing part is named in the failure.
    EXPECT_NE(overview.find(part), std::string::npos) << part;
  }
  const std::string readConfig = run({"read-config", "--help"});
  EXPECT_NE(readConfig.find("Usage: zemractl [CONNECTION] read-config [FILE]"), std::string::npos);
  EXPECT_NE(readConfig.find("standard output"), std::string::npos);
  // "help read-config" must print exactly the text of "read-config --help".
  EXPECT_EQ(run({"help", "read-config"}), readConfig);
  EXPECT_NE(run({"monitor", "-h"}).find("[--count N] [--csv | --json]"), std::string::npos);
  // The version text must begin with the program name and a space.
  EXPECT_EQ(run({"--version"}).rfind("zemractl ", 0), 0u);
}

}  // namespace
}  // namespace zemra::cli
