/*
 * Parses a list of thermometer units sharing one serial line and answers each frame as the whole
 * line would. Each unit has its own thermometer model; Answer asks every unit that is not
 * silenced, matches the line speed and accepts the frame kind, then merges several replies into
 * one garbled one. The silenced flags are the only state meant for other threads, guarded by a
 * mutex.
 */
#include "sim/Bus.h"

#include <algorithm>
#include <sstream>

namespace zemra::sim {
namespace {

constexpr long kFirstSerialNumber = 10001;

// getline drops a trailing empty field and yields nothing for empty text: "3:ratio," gives one
// part, "" none.
std::vector<std::string> SplitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

// Digits only, so signs and spaces fail; at most nine digits keeps stol within range of long.
std::optional<long> Number(const std::string& text, long low, long high) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return {};
  if (text.size() > 9) return {};
  const long value = std::stol(text);
  if (value < low || value > high) return {};
  return value;
}

// Flags must carry no value, so "silent=1" is refused; valued options fail when out of range. A
// later option overrides an earlier one, and sn= overrides the positional serial number.
bool ApplyUnitOption(BusUnit& unit, const std::string& option) {
  const auto equals = option.find('=');
  const std::string name = option.substr(0, equals);
  const std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
  if (name == "silent" && value.empty()) return unit.silent = true;
  if (name == "probe-only" && value.empty()) return unit.probeOnly = true;
  std::optional<long> n;
  if (name == "late" && (n = Number(value, 0, 60000)))
    return unit.lateMs = static_cast<int>(*n), true;
  if (name == "sn" && (n = Number(value, 0, 2147483647))) {
    return unit.config.serialNumber = *n, true;
  }
  if (name == "baud" && (n = Number(value, 1, 4000000))) {
    return unit.baudRate = static_cast<std::uint32_t>(*n), true;
  }
  return false;
}

std::optional<BusUnit> ParseUnit(const std::string& text, long serialNumber, std::string& error) {
  const std::vector<std::string> fields = SplitOn(text, ':');
  BusUnit unit;
  const auto address = fields.empty() ? std::nullopt : Number(fields[0], 1, 254);
  const auto kind = fields.size() < 2 ? std::nullopt : ParseKind(fields[1]);
  if (!address || !kind) {
    error = "a unit is ADDRESS:KIND[:OPTION...], ADDRESS 1 to 254, not \"" + text + "\"";
    return std::nullopt;
  }
  unit.config.address = static_cast<int>(*address);
  unit.config.kind = *kind;
  unit.config.serialNumber = serialNumber;
  for (std::size_t i = 2; i < fields.size(); ++i) {
    if (!ApplyUnitOption(unit, fields[i])) {
      error = "unknown unit option \"" + fields[i] + "\" (late=MS, silent, probe-only, " +
              "baud=RATE, sn=N)";
      return std::nullopt;
    }
  }
  return unit;
}

}  // namespace

std::optional<std::vector<BusUnit>> ParseBusUnits(const std::string& text, std::string& error) {
  std::vector<BusUnit> units;
  for (const std::string& part : SplitOn(text, ',')) {
    // Serial numbers go by position, not by earlier sn= options: the third unit gets 10003 either
    // way.
    auto unit = ParseUnit(part, kFirstSerialNumber + static_cast<long>(units.size()), error);
    if (!unit) return std::nullopt;
    units.push_back(*unit);
  }
  if (units.empty()) {
    error = "--units wants at least one ADDRESS:KIND";
    return std::nullopt;
  }
  return units;
}

std::string Collide(const std::string& first, const std::string& second) {
  // The second reply starts one byte late and idle bytes are all ones. Example: "AB" and "CD" give
  // three bytes: 'A', then 'B' AND 'C', then 0xFF AND 'D', which is 'D'.
  std::string wire(std::max(first.size(), second.size() + 1), '\xff');
  for (std::size_t i = 0; i < first.size(); ++i) wire[i] = first[i];
  // A driver pulling a bit low wins over one letting it float: the line holds the AND of both.
  for (std::size_t i = 0; i < second.size(); ++i) wire[i + 1] &= second[i];
  return wire;
}

Bus::Bus(const std::vector<BusUnit>& units) : units_(units), silenced_(units.size(), false) {
  for (const BusUnit& unit : units_) models_.push_back(std::make_unique<Thermometer>(unit.config));
}

void Bus::SetSilent(int index, bool silent) {
  std::lock_guard lock(silencedMutex_);
  if (index >= 0 && static_cast<std::size_t>(index) < silenced_.size()) {
    silenced_[static_cast<std::size_t>(index)] = silent;
  }
}

std::vector<Outgoing> Bus::Answer(const Frame& frame, const Faults& faults,
                                  std::uint32_t lineBaud) {
  // The flags are copied under the lock so model replies are computed without holding it.
  std::vector<bool> silenced;
  {
    std::lock_guard lock(silencedMutex_);
    silenced = silenced_;
  }
  std::vector<Outgoing> answers;
  for (std::size_t i = 0; i < units_.size(); ++i) {
    const BusUnit& unit = units_[i];
    if (unit.silent || silenced[i]) continue;
    // At another speed the unit hears only noise and keeps quiet.
    if (unit.baudRate != 0 && lineBaud != 0 && unit.baudRate != lineBaud) continue;
    if (unit.probeOnly && frame.kind == FrameKind::Read) continue;
    for (Outgoing out : sim::Answer(frame, *models_[i], faults, false)) {
      out.delay += std::chrono::milliseconds(unit.lateMs);
      answers.push_back(std::move(out));
    }
  }
  // The merged reply keeps the first reply's delay and other fields; only the bytes are collided
  // in turn.
  if (answers.size() < 2) return answers;
  // Units answering one frame start together: the first reply's time, the bytes of all.
  Outgoing garbled = answers.front();
  for (std::size_t i = 1; i < answers.size(); ++i) {
    garbled.bytes = Collide(garbled.bytes, answers[i].bytes);
  }
  return {garbled};
}

}  // namespace zemra::sim
