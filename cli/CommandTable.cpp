/*
 * Holds the full help text of each command and the one table that describes every command: name,
 * operand syntax, summary, operand counts, accepted options, what it talks to and its details.
 * Commands() exposes the whole table in order, and FindCommand looks a name up in it, giving null
 * when nothing matches.
 */
#include "cli/CommandTable.h"

namespace zemra::cli {

namespace {

// Help for "identify"; its one option, --json, is the one kOptionJson grants it in the table
// below, so text and mask have to change together.
constexpr std::string_view kIdentifyDetails =
    R"(Asks the thermometer who it is and prints its identity line, serial number,
type number, kind (single-wavelength, ratio or neither), measuring range and
temperature unit, and whether a laser is fitted.

Options:
  --json    one JSON object instead of "name: value" lines
)";

// No options, matching kOptionNone for "read-config"; the optional FILE is why the table allows
// zero or one operand. The timings quoted are user-facing figures that no code here reads.
constexpr std::string_view kReadConfigDetails =
    R"(Reads the thermometer's whole configuration and writes it as a ".zcf" file,
exactly as the ZEMRAnet window saves it while connected (with the IRT type
number and the EMS or NGR line). Without FILE the text goes to standard output.
FILE is replaced as a whole: it is never left half written.

Over a serial line this takes about 4 seconds, over Ethernet about 2: every
wait between exchanges is the protocol's own.

Example:
  zemractl --tcp 192.168.1.40 read-config backup.zcf
)";

// Help for "write-config", whose --verify is what kOptionVerify grants it; the promise that a bad
// file or an out-of-range value changes nothing describes an order of checks the command itself
// has to keep.
constexpr std::string_view kWriteConfigDetails =
    R"(Reads the thermometer's configuration, puts the keys of FILE over it, sends the
result and stores it in the thermometer's memory. Keys the file leaves out keep
the thermometer's values. The file is read and checked before the thermometer
is touched, and every value is checked against the thermometer's range before
the first setting is sent: a file that does not parse, or a value out of range,
changes nothing.

Options:
  --verify  read the configuration back afterwards and list every key whose
            value differs from what was sent (exit status 1 if any does)
)";

// The scale factors quoted (EMS and NGR times 1000, PON and POF times 10) tell the user how values
// appear in a file; the exit statuses 0 and 1 stated here are part of the command's contract for
// scripts.
constexpr std::string_view kDiffDetails =
    R"(Reads the thermometer's configuration and lists, key by key, where it differs
from FILE: one line per key, "KEY: thermometer VALUE, file VALUE", in the
file's units (EMS and NGR times 1000, PON and POF times 10). Keys the file does
not hold are not compared.

When they agree it prints "No differences". Exit status 0 when they agree, 1
when they differ.
)";

// Help for "monitor"; --count, --csv and --json match kOptionCount | kOptionCsv | kOptionJson in
// the table. The several-unit paragraph is the case RunThermometerCommand sends to RunMonitorMany
// instead of one Session.
constexpr std::string_view kMonitorDetails =
    R"(Polls the live readings the way the ZEMRAnet window does: a full poll first,
then ten quick polls and a full poll again, each poll two seconds after the
previous one ended. One line per poll: the unit (its address or IP address)
and serial number, local time, temperature, internal temperature, status flags
in hexadecimal, over-range, under-range and laser. Ctrl-C ends it cleanly after
the poll under way.

Several units at once: --address 3,7,12 for units on one serial line, --tcp
given once per Ethernet unit, or both. The units of a serial line take turns on
it; Ethernet units are polled side by side. Watching several units sends them
no setting and no store. A unit that stops answering is reported once, tried
again every two seconds and reported again when it is back; the others go on.

Options:
  --count N  stop after N polls of each unit (default: run until interrupted)
  --csv      comma-separated values with a header line
  --json     one JSON object per line

Example:
  zemractl --serial /dev/ttyUSB0 --address 3,7,12 --tcp 192.168.1.40 monitor --csv
)";

// Help for "scan", which has no runner in the dispatcher's lookup table; its five options match
// the five flags ORed together for it below. Address 0 is described as answered by every unit at
// once, hence the stated range of 1 to 254.
constexpr std::string_view kScanDetails =
    R"(Finds the units on a serial line: probes every address from --from to --to
(1 to 254; never 0, which every unit answers at once), waiting at each only as
long as a reply needs, and asks each unit that answers who it is. One line per
unit: address, baud rate, identity line, serial number, kind, range and unit.
Sends no setting and no store. While standard error is a terminal it shows the
progress there. Ctrl-C ends the scan after the address under way and prints
what was found. A scan of the whole line takes about 30 seconds per speed.

Two units answering at one address are reported as a collision there.
Exit status 0 when at least one unit answers, 1 when none does.

Options:
  --from A       first address (default 1)
  --to B         last address (default 254)
  --all-speeds   scan at each of the five baud rates, starting with the line's
  --csv          comma-separated values with a header line
  --json         a JSON array of the units found
)";

// Lists the mnemonics "get" accepts and how each value is scaled for printing, for example EMS 950
// shown as 0.95; BRT and MEM are named as take-only so users know they cannot be read.
constexpr std::string_view kGetDetails =
    R"(Reads one parameter and prints its value, scaled as the program shows it
(EMS 950 is printed as 0.95, HTP in degrees, FLG in hexadecimal).

Mnemonics: EMS NGR ANC IRU LBL TFN AVR PPM PPT PPD PON POF A1L A2L A1M A2M
A1C A2C OMX OMN OPT ODM UAP COM HTP IAC FLG LSR LPF TSN, and "IFO 0" and
"IFO 1" (written IFO0 and IFO1 too) for the information texts. IRU is read
from the information text (0 Celsius, 1 Fahrenheit). ODM prints the
program's drive-mode flag, which is the inverse of the thermometer's value.
BRT and MEM cannot be read: the thermometer only takes them.

Options:
  --json    {"mnemonic": ..., "value": ...}
)";

// The ranges quoted for "set" are the window panel's checks, as the text says; set takes exactly
// MNEMONIC and VALUE, matching 2 and 2 in the table, and no options.
constexpr std::string_view kSetDetails =
    R"(Sets one parameter. The thermometer does not confirm settings; use "get" to
read a value back and "store" to keep it over a power cycle.

Values are checked as the window's panel checks them; temperatures are whole
degrees in the thermometer's unit, within its range (read from it first).

  IRU 0|1        temperature unit, 0 Celsius, 1 Fahrenheit
  ANC 0|1        emissivity control, 1 when an analogue input sets it
  EMS 0.1-1.0    emissivity (single-wavelength thermometers)
  NGR 0.8-1.25   non-grey ratio (ratio thermometers)
  LBL TEXT       label, at most 15 printable characters
  TFN 0-3        signal processing: 0 none, 1 averager, 2 peak picker,
                 3 track hold
  AVR 0-15       averaging time, by its index in the list (0 0 s ... 15 512 s)
  PPM 0|1        peak picker mode, 0 continuous, 1 triggered
  PPT TEMP       peak picker threshold
  PPD 0-12       peak picker decay rate, by its index (0 0 ... 12 512)
  PON 0-10       peak picker delay on, seconds (tenths are kept)
  POF 0-10       peak picker delay off, seconds (tenths are kept)
  A1M|A2M 0-4    alarm mode: 0 low, 1 high, 2 internal ambient, 3 E/NG lost,
                 4 obscuration
  A1L|A2L TEMP   alarm level
  A1C|A2C 0|1    alarm contacts, 0 open, 1 closed
  OMN|OMX TEMP   analogue output span minimum and maximum, at least 50 C
                 (90 F) apart
  OPT 0|1        analogue output, 0 for 0-20 mA, 1 for 4-20 mA
  ODM 0|1        drive-mode flag (sent inverted, as the program does)
  UAP 800-1200   user calibration
  COM 1-254      the thermometer's unit address on the serial bus
  BRT 0-5        the thermometer's baud-rate index (0 9600 ... 4 115200)
  LSR 1          switch the laser on

Example:
  zemractl --serial /dev/ttyUSB0 --address 3 set EMS 0.95
)";

// Help for "store", which takes neither operands nor options.
constexpr std::string_view kStoreDetails =
    R"(Stores the thermometer's current settings in its memory, so that they
survive a power cycle. Takes about a second.
)";

// Help for "discover", which the table grants only kOptionJson; exit status 1 is stated for three
// cases: no answer, no adapter able to broadcast, and a failed send.
constexpr std::string_view kDiscoverDetails =
    R"(Searches the local networks for Ethernet thermometers with an ADDP broadcast on
every IPv4 adapter that can broadcast (loopback and adapters that are down are
left out) and lists each unit found once: IP address, MAC address, subnet
mask, gateway and whether its address is static or given by DHCP. Exits 1 when
no unit answers, when no adapter can broadcast, or when sending fails.

Options:
  --json                    a JSON array instead of one line per unit
  --adapter ADDRESS/MASK    search on this adapter only (repeatable), for
                            example --adapter 127.0.0.1/255.0.0.0
)";

// Help for "set-ip", whose four operands match 4 and 4 in the table; the text separates exit
// status 3 for settings refused before sending, 2 for a unit that refuses the change, and 1 for a
// unit that does not answer.
constexpr std::string_view kSetIpDetails =
    R"(Searches the local networks (as "discover" does), finds the unit whose MAC
address is MAC, gives it the new IP address, subnet mask and gateway and
restarts it once it has accepted them. MAC is written as six hexadecimal byte
pairs separated by colons, the addresses as dotted quads. The command line is
the confirmation: nothing is asked. A MAC that no unit answers with is an
error, and so is a unit that answers with an address of no single host
(0.0.0.0, a broadcast or multicast address, or a zero mask): nothing is sent to
it. Settings the unit could not be reached with (an address of no single host,
a mask with gaps, a gateway outside the subnet, an address of this computer, a
loopback address for a unit that is not on loopback) are refused before
anything is sent (exit 3). An address on no network of this computer's
adapters is sent with a warning. A unit that refuses the change (a wrong
password) exits 2, one that does not answer exits 1; neither is restarted.

Options:
  --adapter ADDRESS/MASK    search on this adapter only (repeatable)
  --password-file FILE      the unit's configuration password, the first line
                            of FILE, for a unit whose password is not the one
                            units are delivered with

Example:
  zemractl set-ip 00:0A:B0:01:02:03 192.168.1.41 255.255.255.0 192.168.1.1
)";

// Help for "publish", whose options are kOptionPublish plus kOptionPasswordFile; the topic layout,
// QoS and retained flags described here are what subscribers rely on, so they must track the
// publishing code.
constexpr std::string_view kPublishDetails =
    R"(Polls several units, as "monitor" polls them, and publishes their readings to
an MQTT broker until interrupted. The units are Ethernet units (--tcp,
repeated), the units of a serial line (--serial or --com with --address 3,7,12),
both, or those of a units file (--units FILE), one per line:
  tcp 10.0.0.5
  serial /dev/ttyUSB0 3 19200     # device, unit address, baud rate (optional)
"#" starts a comment. A bad line is named, and then nothing is started. The
units of one serial line take turns on it.

Topics (SERIAL: the unit's serial number):
  PREFIX/SERIAL/reading   each poll, JSON, QoS 1, not retained: seq, time,
                          temperature, unit, internal, flags, over_range,
                          under_range, laser
  PREFIX/SERIAL/info      retained: identity, kind, range, unit, address or IP
                          and the configuration as a .zcf text
  PREFIX/SERIAL/status    retained: "online" or "offline"
  PREFIX/gateway/CLIENT-ID/status   "online"; the broker's last will "offline"

While the broker cannot be reached the readings wait in a queue and are sent
in order afterwards; polling never waits for the broker. Credentials the broker
refuses end the command with exit status 1.

Options:
  --broker HOST[:PORT]   the broker (default localhost:1883)
  --prefix PREFIX        the first topic levels (default "zemra")
  --client-id ID         the gateway's MQTT client ID (default zemractl-HOST)
  --username NAME        log in as NAME, with
  --password-file FILE   the password on the first line of FILE
  --cafile FILE          TLS, checking the broker against these authorities
  --queue N              readings kept while the broker is away (default 100000;
                         the oldest are dropped first, with a message)
  --units FILE           the units, one per line

Example:
  zemractl publish --broker mqtt.plant:1883 --units /etc/zemra/units.conf
)";

// Help for the help command itself; its optional COMMAND is why it takes zero or one operand.
constexpr std::string_view kHelpDetails = R"(Shows the overview, or the help of COMMAND.
)";

// One row per command, in the order Commands() returns them. Fields: name, operand syntax,
// summary, least and most operand count (for example "[FILE]" gives 0 and 1, "MAC IP MASK GATEWAY"
// gives 4 and 4), the option flags ORed together, the target and the details text. kNetwork marks
// discover and set-ip, kNone marks help, and every other command, publish included, is
// kThermometer.
constexpr CommandSpec kCommands[] = {
    {"identify", "", "identity, serial number, kind, range and unit", 0, 0, kOptionJson,
     CommandTarget::kThermometer, kIdentifyDetails},
    {"read-config", "[FILE]", "read the whole configuration as a .zcf file", 0, 1, kOptionNone,
     CommandTarget::kThermometer, kReadConfigDetails},
    {"write-config", "FILE", "write a .zcf file's configuration and store it", 1, 1, kOptionVerify,
     CommandTarget::kThermometer, kWriteConfigDetails},
    {"diff", "FILE", "compare the thermometer with a .zcf file", 1, 1, kOptionNone,
     CommandTarget::kThermometer, kDiffDetails},
    {"monitor", "", "poll the live readings, one line per poll", 0, 0,
     kOptionCount | kOptionCsv | kOptionJson, CommandTarget::kThermometer, kMonitorDetails},
    {"scan", "", "find the units on a serial line", 0, 0,
     kOptionFrom | kOptionTo | kOptionAllSpeeds | kOptionCsv | kOptionJson,
     CommandTarget::kThermometer, kScanDetails},
    {"get", "MNEMONIC", "read one parameter", 1, 1, kOptionJson, CommandTarget::kThermometer,
     kGetDetails},
    {"set", "MNEMONIC VALUE", "set one parameter", 2, 2, kOptionNone, CommandTarget::kThermometer,
     kSetDetails},
    {"store", "", "store the settings in the thermometer's memory", 0, 0, kOptionNone,
     CommandTarget::kThermometer, kStoreDetails},
    {"discover", "", "find Ethernet thermometers on the local networks", 0, 0, kOptionJson,
     CommandTarget::kNetwork, kDiscoverDetails},
    {"set-ip", "MAC IP MASK GATEWAY", "change a found unit's IP settings", 4, 4,
     kOptionPasswordFile, CommandTarget::kNetwork, kSetIpDetails},
    {"publish", "", "publish units' readings to an MQTT broker", 0, 0,
     kOptionPublish | kOptionPasswordFile, CommandTarget::kThermometer, kPublishDetails},
    {"help", "[COMMAND]", "show this overview or a command's help", 0, 1, kOptionNone,
     CommandTarget::kNone, kHelpDetails},
};

}  // namespace

// The span views the static array itself, so it stays valid for the whole run and keeps the
// table's order.
std::span<const CommandSpec> Commands() {
  return kCommands;
}

// Linear search by exact, case-sensitive name over the thirteen rows; a null result is what lets
// callers both reject a name and, in RunCli's hint, recognise which argument is a command.
const CommandSpec* FindCommand(std::string_view name) {
  for (const CommandSpec& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace zemra::cli
