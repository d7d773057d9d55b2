/*
 * Answers `get` by upper-casing the mnemonic and looking it up in a table whose Read closures call
 * one of the link's read methods and record in a Value which field and kind they filled. RunGet
 * checks the mnemonic before opening the session, runs the read, treats a reply that left a number
 * or integer at its start value as having no value, and prints it plain or as JSON. RunStore only
 * opens the session and asks the thermometer to store to memory.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "lang/StringTable.h"

namespace zemra::cli {

namespace {

// A read's outputs start at these, so that a reply without a number, which leaves the output
// as it was, is told apart from a value.
constexpr double kNoDouble = std::numeric_limits<double>::quiet_NaN();
// An integer reply equal to this minimum also counts as missing, since Missing() cannot tell the
// two apart.
constexpr std::int32_t kNoInt = std::numeric_limits<std::int32_t>::min();

// One slot per kind, and `kind` picks which one is printed; only kNumber and kInteger have a start
// value that can show a missing reply.
struct Value {
  enum class Kind { kNumber, kInteger, kFlags, kBool, kText, kLines };
  Kind kind = Kind::kInteger;
  double number = kNoDouble;
  std::int32_t integer = kNoInt;
  std::uint32_t flags = 0;
  bool truth = false;
  std::string text;

  // Flags, truths and texts are never reported missing.
  bool Missing() const {
    return (kind == Kind::kNumber && std::isnan(number)) ||
           (kind == Kind::kInteger && integer == kNoInt);
  }
};

using Read = std::function<LinkResult(CQRVSerialPort&, Value&)>;

// Each factory sets `kind` before calling the read, so the Value's kind is right even when the
// read fails.
Read Number(LinkResult (CQRVSerialPort::*read)(double&)) {
  return [read](CQRVSerialPort& link, Value& v) {
    v.kind = Value::Kind::kNumber;
    return (link.*read)(v.number);
  };
}
Read Integer(LinkResult (CQRVSerialPort::*read)(std::int32_t&)) {
  return [read](CQRVSerialPort& link, Value& v) {
    v.kind = Value::Kind::kInteger;
    return (link.*read)(v.integer);
  };
}
// Binds the alarm number, 1 or 2, so one read method serves both alarms' entries.
Read Alarm(LinkResult (CQRVSerialPort::*read)(int, std::int32_t&), int alarm) {
  return [read, alarm](CQRVSerialPort& link, Value& v) {
    v.kind = Value::Kind::kInteger;
    return (link.*read)(alarm, v.integer);
  };
}
Read Truth(LinkResult (CQRVSerialPort::*read)(bool&)) {
  return [read](CQRVSerialPort& link, Value& v) {
    v.kind = Value::Kind::kBool;
    return (link.*read)(v.truth);
  };
}
// kText and kLines hold the same string; they differ only in plain output, DisplayText against
// DisplayLines.
Read Text(LinkResult (CQRVSerialPort::*read)(std::string&), Value::Kind kind) {
  return [read, kind](CQRVSerialPort& link, Value& v) {
    v.kind = kind;
    return (link.*read)(v.text);
  };
}

struct Getter {
  std::string_view mnemonic;
  Read read;
};

const std::vector<Getter>& Getters() {
  using L = CQRVSerialPort;
  // Built once on first use and searched in order; keys must be in Canonical's form, so the
  // information texts are keyed "IFO 0" and "IFO 1" with a space.
  static const std::vector<Getter> getters = {
      {"EMS", Number(&L::ReadEMS)},
      {"NGR", Number(&L::ReadNGR)},
      {"ANC", Integer(&L::ReadANC)},
      // The unit has no read of its own: the information record carries it.
      {"IRU",
       [](CQRVSerialPort& link, Value& v) {
         v.kind = Value::Kind::kInteger;
         Thermometer record;
         const LinkResult result = link.ReadInformation(record);
         // 1 means Fahrenheit; on a failed read the integer stays kNoInt.
         if (result == LinkResult::kOk) v.integer = record.fahrenheit ? 1 : 0;
         return result;
       }},
      {"LBL", Text(&L::ReadLBL, Value::Kind::kText)},
      {"TFN", Integer(&L::ReadTFN)},
      {"AVR", Integer(&L::ReadAVR)},
      {"PPM", Integer(&L::ReadPPM)},
      {"PPT", Integer(&L::ReadPPT)},
      {"PPD", Integer(&L::ReadPPD)},
      {"PON", Number(&L::ReadPON)},
      {"POF", Number(&L::ReadPOF)},
      {"A1L", Alarm(&L::ReadAlarmLevel, 1)},
      {"A2L", Alarm(&L::ReadAlarmLevel, 2)},
      {"A1M", Alarm(&L::ReadAlarmMode, 1)},
      {"A2M", Alarm(&L::ReadAlarmMode, 2)},
      {"A1C", Alarm(&L::ReadAlarmContact, 1)},
      {"A2C", Alarm(&L::ReadAlarmContact, 2)},
      {"OMX", Integer(&L::ReadOMX)},
      {"OMN", Integer(&L::ReadOMN)},
      {"OPT", Integer(&L::ReadOPT)},
      {"ODM", Integer(&L::ReadODM)},
      {"UAP", Integer(&L::ReadUAP)},
      {"COM", Integer(&L::ReadCOM)},
      {"HTP", Number(&L::ReadHTP)},
      {"IAC", Integer(&L::ReadIAC)},
      {"FLG",
       [](CQRVSerialPort& link, Value& v) {
         v.kind = Value::Kind::kFlags;
         return link.ReadFLG(v.flags);
       }},
      {"LSR", Truth(&L::ReadLSR)},
      {"LPF", Truth(&L::ReadLPF)},
      {"TSN", Integer(&L::ReadTSN)},
      {"IFO 0", Text(&L::ReadIFO0, Value::Kind::kLines)},
      {"IFO 1", Text(&L::ReadInformationText, Value::Kind::kLines)},
  };
  return getters;
}

// Mnemonics in any case; the information texts also as IFO0 and IFO1.
std::string Canonical(std::string mnemonic) {
  // Example: "ifo1" becomes "IFO1", then "IFO 1"; "ifo 1" becomes "IFO 1" directly.
  std::transform(mnemonic.begin(), mnemonic.end(), mnemonic.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (mnemonic == "IFO0") return "IFO 0";
  if (mnemonic == "IFO1") return "IFO 1";
  return mnemonic;
}

std::string Hex(std::uint32_t flags) {
  char text[16];
  // At least four hex digits, e.g. 42 prints "0x002a"; 16 bytes hold the longest, "0xffffffff".
  std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(flags));
  return text;
}

std::string PlainValue(const Value& v) {
  switch (v.kind) {
    case Value::Kind::kNumber:
      return FormatNumber(v.number);
    case Value::Kind::kInteger:
      return std::to_string(v.integer);
    case Value::Kind::kFlags:
      return Hex(v.flags);
    case Value::Kind::kBool:
      return v.truth ? "1" : "0";
    case Value::Kind::kText:
      return DisplayText(v.text);
    case Value::Kind::kLines:
      return DisplayLines(v.text);
  }
  // Reached only for a kind outside the enumeration.
  return {};
}

std::string JsonValue(const std::string& mnemonic, const Value& v) {
  JsonObject object;
  object.Text("mnemonic", mnemonic);
  switch (v.kind) {
    case Value::Kind::kNumber:
      return object.Number("value", v.number).Str();
    case Value::Kind::kInteger:
      return object.Integer("value", v.integer).Str();
    case Value::Kind::kFlags:
      // Flags go out both as a number and as the same text Hex gives in plain output.
      return object.Integer("value", v.flags).Text("hex", Hex(v.flags)).Str();
    case Value::Kind::kBool:
      return object.Bool("value", v.truth).Str();
    case Value::Kind::kText:
    case Value::Kind::kLines:
      return object.Text("value", v.text).Str();
  }
  return object.Str();
}

}  // namespace

int RunGet(const Invocation& inv, Session& session, CommandIo& io) {
  // The operand list must not be empty: front() on an empty vector is undefined.
  const std::string mnemonic = Canonical(inv.operands.front());
  const auto& getters = Getters();
  const auto getter = std::find_if(getters.begin(), getters.end(),
                                   [&](const Getter& g) { return g.mnemonic == mnemonic; });
  // BRT and MEM are not in the table either; checked first so they get this message rather than
  // "unknown".
  if (mnemonic == "BRT" || mnemonic == "MEM") {
    return Report(io, kExitUsage,
                  "get: " + mnemonic +
                      " cannot be read; the thermometer only takes it (see "
                      "\"zemractl set --help\" and \"zemractl store --help\")");
  }
  if (getter == getters.end()) {
    return Report(
        io, kExitUsage,
        "get: unknown mnemonic \"" + inv.operands.front() + "\"; see \"zemractl get --help\"");
  }
  // Opened only once the mnemonic is known, so usage errors never touch the thermometer.
  if (const int opened = session.Open(io); opened != kExitOk) return opened;
  Value value;
  // Any link failure, including a reply the read could not take, is reported by the session.
  if (const LinkResult result = getter->read(session.Link(), value); result != LinkResult::kOk) {
    return session.Fail(io, result);
  }
  // A successful read whose reply carried no number leaves the start value; that is reported as
  // having no thermometer value rather than printed.
  if (value.Missing()) {
    return Report(io, kExitNoThermometer,
                  "The thermometer's reply to " + mnemonic + " held no value.");
  }
  io.out << (inv.json ? JsonValue(mnemonic, value) : PlainValue(value)) << '\n';
  return kExitOk;
}

int RunStore(const Invocation&, Session& session, CommandIo& io) {
  if (const int opened = session.Open(io); opened != kExitOk) return opened;
  // The invocation's operands and flags are not used.
  const LinkResult result = session.Link().StoreToMemory();
  return result == LinkResult::kOk ? kExitOk : session.Fail(io, result);
}

}  // namespace zemra::cli
