/*
 * Turns ConfigValues into the key-line text of a configuration file and back. Composing writes the
 * header, the label and then each present value in a fixed order, with TFN choosing the
 * time-function keys. Parsing takes the lines LocateKeyLines finds, applies them in file order,
 * and records the IRT number and emissivity key apart so that a later save can write them again.
 */
#include "files/ConfigFile.h"

#include "platform/Scaling.h"

namespace zemra {

namespace {

// The section header that parsing hands to LocateKeyLines.
constexpr std::string_view kHeader = "[Configuration information]";

void AddLine(std::string& text, std::string_view key, std::int32_t value) {
  text.append(key).append(" ").append(FormatInt(value)).append("\n");
}

void AddLine(std::string& text, std::string_view key, const std::optional<std::int32_t>& value) {
  if (value) AddLine(text, key, *value);
}

// No TFN means no time-function lines at all; TFN 0 or 3 writes only the TFN line, since only 1
// and 2 have keys of their own.
void AddTimeFunctionLines(std::string& text, const ConfigValues& v) {
  if (!v.timeFunction) return;
  AddLine(text, "TFN", *v.timeFunction);
  if (*v.timeFunction == 1) AddLine(text, "AVR", v.averagingIndex);
  if (*v.timeFunction == 2) {
    AddLine(text, "PPM", v.peakMode);
    AddLine(text, "PPT", v.peakThreshold);
    AddLine(text, "PON", v.peakDelayOn);
    AddLine(text, "POF", v.peakDelayOff);
    AddLine(text, "PPD", v.decayIndex);
  }
}

// The field an integer key sets, or nullptr for a key that is not read (IRT, unknown, wrong
// case). AVR and PPD are handled apart because they are checked against their lists.
std::optional<std::int32_t>* IntegerSlot(ConfigValues& v, std::string_view key) {
  struct Slot {
    std::string_view key;
    std::optional<std::int32_t>* (*field)(ConfigValues&);
  };
  // EMS and NGR both fill the emissivity field, so when a file holds both, the later line wins.
  // Keys match whole and by case.
  static constexpr Slot kSlots[] = {
      {"IRU", [](ConfigValues& c) { return &c.units; }},
      {"EMS", [](ConfigValues& c) { return &c.emissivity; }},
      {"NGR", [](ConfigValues& c) { return &c.emissivity; }},
      {"TFN", [](ConfigValues& c) { return &c.timeFunction; }},
      {"PPM", [](ConfigValues& c) { return &c.peakMode; }},
      {"PPT", [](ConfigValues& c) { return &c.peakThreshold; }},
      {"PON", [](ConfigValues& c) { return &c.peakDelayOn; }},
      {"POF", [](ConfigValues& c) { return &c.peakDelayOff; }},
      {"A1L", [](ConfigValues& c) { return &c.alarmLevel[0]; }},
      {"A1M", [](ConfigValues& c) { return &c.alarmMode[0]; }},
      {"A1C", [](ConfigValues& c) { return &c.alarmContacts[0]; }},
      {"A2L", [](ConfigValues& c) { return &c.alarmLevel[1]; }},
      {"A2M", [](ConfigValues& c) { return &c.alarmMode[1]; }},
      {"A2C", [](ConfigValues& c) { return &c.alarmContacts[1]; }},
      {"OMX", [](ConfigValues& c) { return &c.outputMax; }},
      {"OMN", [](ConfigValues& c) { return &c.outputMin; }},
      {"OPT", [](ConfigValues& c) { return &c.outputType; }},
      {"ANC", [](ConfigValues& c) { return &c.emissivityControl; }},
      {"UAP", [](ConfigValues& c) { return &c.userCalibration; }},
  };
  for (const Slot& slot : kSlots) {
    if (slot.key == key) return slot.field(v);
  }
  return nullptr;
}

// An index outside 0 to entries-1 leaves the field alone: with 16 averaging entries, AVR 20 keeps
// whatever AVR value came before, and the line still counts as read.
void SelectListEntry(std::optional<std::int32_t>& field, std::int32_t index, std::int32_t entries) {
  if (index >= 0 && index < entries) field = index;
}

// Applies one key line; false when an integer key's value holds no integer.
bool ApplyKeyLine(ConfigValues& v, std::string_view line, const ConfigListSizes& lists) {
  // The key is the first three characters; the fourth, normally a space, is skipped whatever
  // it is.
  const std::string_view key = line.substr(0, 3);
  // A line of three or four characters has an empty value, so LBL alone sets an empty label.
  const std::string_view value = line.size() > 4 ? line.substr(4) : std::string_view{};
  if (key == "LBL") {
    v.label = std::string(value);
    return true;
  }
  const bool isList = key == "AVR" || key == "PPD";
  std::optional<std::int32_t>* slot = isList ? nullptr : IntegerSlot(v, key);
  // Keys that set nothing return before their value is scanned, so "IRT x" or an unknown key with
  // any text never makes the file bad.
  if (!isList && slot == nullptr) return true;
  const std::optional<std::int32_t> n = ScanInt(value);
  // A known key whose value ScanInt rejects, such as "PPT abc", fails this line, which ends the
  // whole parse as kBadValue.
  if (!n) return false;
  if (key == "AVR") {
    SelectListEntry(v.averagingIndex, *n, lists.averagingEntries);
  } else if (key == "PPD") {
    SelectListEntry(v.decayIndex, *n, lists.decayEntries);
  } else {
    *slot = *n;
  }
  return true;
}

// Notes what a key line says of the thermometer the file was saved with: IRT (when it holds an
// integer; it is otherwise ignored like any key that sets nothing) and the emissivity key.
void NoteUnitLine(std::string_view line, std::optional<ConnectedUnit>& unit,
                  std::int32_t& emissivityKind) {
  const std::string_view key = line.substr(0, 3);
  if (key == "EMS") emissivityKind = 0;
  if (key == "NGR") emissivityKind = 1;
  if (key != "IRT") return;
  const std::optional<std::int32_t> n =
      ScanInt(line.size() > 4 ? line.substr(4) : std::string_view{});
  if (!n) return;
  if (!unit) unit.emplace();
  unit->typeNumber = *n;
}

}  // namespace

std::int32_t ScaleForFile(double shown, int scale) {
  return RoundScaled(shown, scale);
}

double ScaleFromFile(std::int32_t stored, int scale) {
  return static_cast<double>(stored) / scale;
}

std::string ComposeConfigFile(const ConfigValues& v, const std::optional<ConnectedUnit>& unit) {
  std::string text = "[start]\n[Configuration information]\n";
  text.append("LBL ").append(TextValue(v.label.value_or(std::string{}))).append("\n");
  if (unit) AddLine(text, "IRT", unit->typeNumber);
  AddLine(text, "IRU", v.units);
  // Type class 1 writes NGR, 0 writes EMS, and any other class writes no emissivity line even when
  // a value is present.
  if (unit && unit->typeClass == 1) AddLine(text, "NGR", v.emissivity);
  if (unit && unit->typeClass == 0) AddLine(text, "EMS", v.emissivity);
  AddTimeFunctionLines(text, v);
  AddLine(text, "A1L", v.alarmLevel[0]);
  AddLine(text, "A1M", v.alarmMode[0]);
  AddLine(text, "A1C", v.alarmContacts[0]);
  AddLine(text, "A2L", v.alarmLevel[1]);
  AddLine(text, "A2M", v.alarmMode[1]);
  AddLine(text, "A2C", v.alarmContacts[1]);
  AddLine(text, "OMX", v.outputMax);
  AddLine(text, "OMN", v.outputMin);
  AddLine(text, "OPT", v.outputType);
  AddLine(text, "ANC", v.emissivityControl);
  AddLine(text, "UAP", v.userCalibration);
  text.append("[end]\n\n");
  return WithCrLf(text);
}

ConfigParse ParseConfigFile(std::string_view bytes, const ConfigListSizes& lists) {
  ConfigParse result;
  const std::string text = TextFromBytes(bytes);
  const KeyLines found = LocateKeyLines(text, kHeader, "LBL");
  result.status = found.status;
  if (found.status != TextFormat::kOk) return result;
  // 2 stands for neither key; it stays 2 when the file has no EMS or NGR line.
  std::int32_t emissivityKind = 2;
  for (std::string_view line : found.lines) {
    // Each line is applied before it is noted, so a failing line is never noted, and the values
    // keep what the earlier lines set.
    if (!ApplyKeyLine(result.values, line, lists)) {
      result.status = TextFormat::kBadValue;
      return result;
    }
    NoteUnitLine(line, result.unit, emissivityKind);
  }
  // The kind is filled in only after all lines, so an emissivity key before or after IRT counts
  // the same.
  if (result.unit) result.unit->typeClass = emissivityKind;
  return result;
}

}  // namespace zemra
