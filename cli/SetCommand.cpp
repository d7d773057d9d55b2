#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "lang/StringTable.h"

namespace zemra::cli {

namespace {

// How a value is taken from the command line and checked before it is sent: the same choices,
// scaling and limits as the window's panel.
enum class Kind {
  kFlag,         // 0 or 1
  kWhole,        // a whole number from low to high
  kDecimal,      // a decimal number from low to high, sent multiplied by scale, truncated
  kTemperature,  // a whole number within the thermometer's range
  kOutputMax,    // within the range, and the minimum span above the output's minimum
  kOutputMin,    // within the range, and the minimum span below the output's maximum
  kLabel,        // text of printable Latin-1 characters
  kLaser,        // 1 only
};

struct Setter {
  std::string_view mnemonic;
  Kind kind;
  double low = 0, high = 0;
  double scale = 1;
  int message = 0;  // the range message of the string table
};

constexpr int kMaxLabelLength = 15;
constexpr int kMsgOutputSpan = 200;

constexpr std::array<Setter, 26> kSetters = {{
    {"IRU", Kind::kFlag},
    {"ANC", Kind::kFlag},
    {"EMS", Kind::kDecimal, 0.1, 1.0, 1000, 90},
    {"NGR", Kind::kDecimal, 0.8, 1.25, 1000, 95},
    {"LBL", Kind::kLabel},
    {"TFN", Kind::kWhole, 0, 3, 1, 100},
    // The averaging times and decay rates are chosen from their lists by index.
    {"AVR", Kind::kWhole, 0, 15, 1, 107},
    {"PPM", Kind::kFlag},
    {"PPT", Kind::kTemperature, 0, 0, 1, 110},
    {"PPD", Kind::kWhole, 0, 12, 1, 125},
    {"PON", Kind::kDecimal, 0, 10, 10, 115},
    {"POF", Kind::kDecimal, 0, 10, 10, 120},
    {"A1L", Kind::kTemperature, 0, 0, 1, 140},
    {"A2L", Kind::kTemperature, 0, 0, 1, 140},
    {"A1M", Kind::kWhole, 0, 4, 1, 135},
    {"A2M", Kind::kWhole, 0, 4, 1, 135},
    {"A1C", Kind::kFlag},
    {"A2C", Kind::kFlag},
    {"OMX", Kind::kOutputMax, 0, 0, 1, 155},
    {"OMN", Kind::kOutputMin, 0, 0, 1, 150},
    {"OPT", Kind::kFlag},
    {"ODM", Kind::kFlag},
    {"UAP", Kind::kWhole, 800, 1200, 1, 98},
    {"COM", Kind::kWhole, 1, 254, 1, 104},
    {"BRT", Kind::kWhole, 0, 5, 1, 175},
    {"LSR", Kind::kLaser},
}};

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string SettableList() {
  std::string list;
  for (const Setter& s : kSetters) list += (list.empty() ? "" : " ") + std::string(s.mnemonic);
  return list;
}

// The label as the thermometer takes it (Latin-1 bytes) from the command line's UTF-8; nothing
// when a character is no printable Latin-1 one.
std::optional<std::string> LabelBytes(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    unsigned code = c;
    if (c >= 0x80) {
      if ((c != 0xC2 && c != 0xC3) || i + 1 >= text.size()) return std::nullopt;
      const auto next = static_cast<unsigned char>(text[++i]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = ((c & 0x1Fu) << 6) | (next & 0x3Fu);
    }
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return std::nullopt;
    bytes += static_cast<char>(code);
  }
  return bytes;
}

// A value taken from the command line, checked as far as it can be without the thermometer.
struct Request {
  const Setter* setter = nullptr;
  std::int32_t value = 0;  // as sent, scaled
  double decimal = 0;      // as given, for the operations that scale it themselves
  std::string text;
  int exit = kExitOk;
  std::string message;
};

Request Refuse(int exit, std::string message) {
  Request r;
  r.exit = exit;
  r.message = std::move(message);
  return r;
}

std::string RangeText(int message, double low, double high) {
  return FillPlaceholders(StringText(message),
                          {std::to_string(std::lround(low)), std::to_string(std::lround(high))});
}

Request TakeNumber(const Setter& s, const std::string& text) {
  const std::string name(s.mnemonic);
  Request r;
  r.setter = &s;
  if (s.kind == Kind::kDecimal) {
    const auto value = ParseDecimal(text);
    if (!value) return Refuse(kExitUsage, name + " takes a decimal number, not " + Quoted(text));
    if (*value < s.low || *value > s.high)
      return Refuse(kExitOutOfRange, RangeText(s.message, s.low, s.high));
    r.decimal = *value;
    r.value = static_cast<std::int32_t>(std::trunc(*value * s.scale));
    return r;
  }
  const auto n = ParseInteger(text);
  if (s.kind == Kind::kFlag && (!n || (*n != 0 && *n != 1)))
    return Refuse(kExitUsage, name + " takes 0 or 1, not " + Quoted(text));
  if (s.kind == Kind::kLaser && (!n || *n != 1))
    return Refuse(kExitUsage, "LSR can only be set to 1 (laser on)");
  if (!n) return Refuse(kExitUsage, name + " takes a whole number, not " + Quoted(text));
  if (s.kind == Kind::kWhole && (*n < s.low || *n > s.high))
    return Refuse(kExitOutOfRange, RangeText(s.message, s.low, s.high));
  // Temperatures are checked against the thermometer's range once it has been read; a number
  // beyond 32 bits is beyond every range.
  if (*n < INT32_MIN || *n > INT32_MAX)
    return Refuse(kExitOutOfRange, std::string(StringText(s.message)));
  r.value = static_cast<std::int32_t>(*n);
  return r;
}

Request Take(const std::string& mnemonic, const std::string& text) {
  const auto setter = std::find_if(kSetters.begin(), kSetters.end(),
                                   [&](const Setter& s) { return s.mnemonic == mnemonic; });
  if (setter == kSetters.end()) {
    return Refuse(kExitUsage, "set: " + Quoted(mnemonic) +
                                  " cannot be set on its own; settable: " + SettableList());
  }
  if (setter->kind != Kind::kLabel) return TakeNumber(*setter, text);
  const auto label = LabelBytes(text);
  if (!label || label->size() > kMaxLabelLength) {
    return Refuse(kExitUsage, "LBL takes at most 15 printable characters, not " + Quoted(text));
  }
  Request r;
  r.setter = &*setter;
  r.text = *label;
  return r;
}

// The checks that need the thermometer: its range, and the other end of the output span.
int CheckWithThermometer(const Request& r, Session& session, CommandIo& io) {
  const Kind kind = r.setter->kind;
  if (kind != Kind::kTemperature && kind != Kind::kOutputMax && kind != Kind::kOutputMin)
    return kExitOk;
  CQRVSerialPort& link = session.Link();
  Thermometer record;
  if (const LinkResult read = link.ReadInformation(record); read != LinkResult::kOk)
    return session.Fail(io, read);
  if (r.value < record.rangeLow || r.value > record.rangeHigh)
    return Report(io, kExitOutOfRange,
                  RangeText(r.setter->message, record.rangeLow, record.rangeHigh));
  if (kind == Kind::kTemperature) return kExitOk;
  const std::int64_t span = record.fahrenheit ? 90 : 50;
  std::int32_t other = 0;
  const LinkResult read = kind == Kind::kOutputMax ? link.ReadOMN(other) : link.ReadOMX(other);
  if (read != LinkResult::kOk) return session.Fail(io, read);
  const std::int64_t low = kind == Kind::kOutputMax ? other : r.value;
  const std::int64_t high = kind == Kind::kOutputMax ? r.value : other;
  if (high < low + span) {
    return Report(io, kExitOutOfRange,
                  FillPlaceholders(StringText(kMsgOutputSpan), {std::to_string(span)}));
  }
  return kExitOk;
}

LinkResult Send(const Request& r, CQRVSerialPort& link) {
  const std::string_view m = r.setter->mnemonic;
  // The operations of their own store the message that names a failure.
  if (m == "IRU") return link.SetIRU(r.value);
  if (m == "ANC") return link.SetANC(r.value);
  if (m == "ODM") return link.SetODM(r.value);
  if (m == "COM") return link.SetCOM(r.value);
  if (m == "BRT") return link.SetBRT(r.value);
  if (m == "LSR") return link.LaserOn();
  if (m == "EMS") return link.SetEMS(r.decimal);
  if (m == "NGR") return link.SetNGR(r.decimal);
  if (m == "LBL") return link.SetText("LBL", r.text);
  return link.SetInt(std::string(m), r.value);
}

}  // namespace

int RunSet(const Invocation& inv, Session& session, CommandIo& io) {
  std::string mnemonic = inv.operands[0];
  std::transform(mnemonic.begin(), mnemonic.end(), mnemonic.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const Request request = Take(mnemonic, inv.operands[1]);
  if (!request.setter) return Report(io, request.exit, request.message);
  if (const int opened = session.Open(io); opened != kExitOk) return opened;
  if (const int checked = CheckWithThermometer(request, session, io); checked != kExitOk)
    return checked;
  const LinkResult result = Send(request, session.Link());
  return result == LinkResult::kOk ? kExitOk : session.Fail(io, result);
}

}  // namespace zemra::cli
