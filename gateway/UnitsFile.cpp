/*
 * Parses a units file's text into unit addresses and problem messages. ParseUnitsFile splits the
 * text into lines. Words drops each line's comment and splits the rest on whitespace. ParseLine
 * hands the words to the tcp or serial parser, and SameUnit rejects a unit listed before. Each
 * problem starts with the file name and a line number that counts every line, blank ones included.
 */
#include "gateway/UnitsFile.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <sstream>

namespace zemra::gateway {

namespace {

// A rate's position in this table is the baudIndex stored for a serial unit: 57600 gives index 3.
constexpr std::array<long, 5> kBaudRates = {9600, 19200, 38400, 57600, 115200};

// Accepts only text that is wholly a decimal integer: "12" gives 12, while "12x", an empty text
// and a value that overflows long give nothing.
std::optional<long> Integer(const std::string& text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Without a '#', find returns npos and substr keeps the whole line.
std::vector<std::string> Words(std::string_view line) {
  const std::size_t hash = line.find('#');
  std::istringstream stream(std::string(line.substr(0, hash)));
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

struct LineParse {
  std::optional<UnitAddress> unit;
  std::string problem;
};

LineParse ParseTcp(const std::vector<std::string>& words) {
  in_addr parsed{};
  if (words.size() != 2) return {std::nullopt, "\"tcp\" takes one IPv4 address"};
  if (inet_pton(AF_INET, words[1].c_str(), &parsed) != 1) {
    return {std::nullopt, "\"" + words[1] + "\" is not an IPv4 address such as 10.0.0.5"};
  }
  UnitAddress unit;
  unit.ethernet = true;
  unit.ipAddress = words[1];
  return {unit, {}};
}

LineParse ParseSerial(const std::vector<std::string>& words) {
  if (words.size() < 3 || words.size() > 4) {
    return {std::nullopt, "\"serial\" takes a device, a unit address and maybe a baud rate"};
  }
  UnitAddress unit;
  unit.device = words[1];
  const auto address = Integer(words[2]);
  if (!address || *address < 0 || *address > 254) {
    return {std::nullopt, "the unit address must be from 0 to 254, not \"" + words[2] + "\""};
  }
  unit.busAddress = static_cast<std::int32_t>(*address);
  if (words.size() == 4) {
    const auto rate = Integer(words[3]);
    // An unparsable rate becomes 0, which is not in the table, so it is reported like any other
    // unlisted rate.
    const auto* found = std::find(kBaudRates.begin(), kBaudRates.end(), rate.value_or(0));
    if (found == kBaudRates.end()) {
      return {std::nullopt,
              "the baud rate must be one of 9600, 19200, 38400, 57600 and 115200, "
              "not \"" +
                  words[3] + "\""};
    }
    unit.baudIndex = static_cast<std::int32_t>(found - kBaudRates.begin());
  }
  return {unit, {}};
}

LineParse ParseLine(const std::vector<std::string>& words) {
  if (words[0] == "tcp") return ParseTcp(words);
  if (words[0] == "serial") return ParseSerial(words);
  return {std::nullopt, "\"" + words[0] + "\" is neither \"tcp\" nor \"serial\""};
}

// Serial units match on device and bus address alone, so one address on one device at two baud
// rates counts as a duplicate.
bool SameUnit(const UnitAddress& a, const UnitAddress& b) {
  if (a.ethernet != b.ethernet) return false;
  return a.ethernet ? a.ipAddress == b.ipAddress
                    : a.device == b.device && a.busAddress == b.busAddress;
}

}  // namespace

std::string UnitLabel(const UnitAddress& unit) {
  if (unit.ethernet) return unit.ipAddress;
  return "address " + std::to_string(unit.busAddress) + " on " + unit.device;
}

UnitsFileParse ParseUnitsFile(std::string_view text, std::string_view name) {
  UnitsFileParse result;
  std::vector<std::size_t> lineOf;
  std::size_t number = 0;
  // A final newline ends the loop without counting an extra empty line.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string> words = Words(text.substr(start, end - start));
    start = end + 1;
    ++number;
    if (words.empty()) continue;
    const std::string where = std::string(name) + ":" + std::to_string(number) + ": ";
    LineParse line = ParseLine(words);
    if (!line.unit) {
      result.problems.push_back(where + line.problem);
      continue;
    }
    // Duplicates are never added to units, so at most one earlier entry matches; lineOf runs
    // parallel to units and holds each unit's line number.
    for (std::size_t i = 0; i < result.units.size(); ++i) {
      if (SameUnit(result.units[i], *line.unit)) {
        line.problem =
            UnitLabel(*line.unit) + " is named on line " + std::to_string(lineOf[i]) + " already";
      }
    }
    if (!line.problem.empty()) {
      result.problems.push_back(where + line.problem);
      continue;
    }
    result.units.push_back(*line.unit);
    lineOf.push_back(number);
  }
  // An empty or comment-only file yields this problem rather than an empty, problem-free result.
  if (result.units.empty() && result.problems.empty()) {
    result.problems.push_back(std::string(name) + ": names no unit");
  }
  return result;
}

}  // namespace zemra::gateway
