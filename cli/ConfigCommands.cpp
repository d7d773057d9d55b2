#include <optional>
#include <string>

#include "cli/Commands.h"
#include "cli/ConfigMapping.h"
#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "files/FileLayer.h"
#include "lang/StringTable.h"
#include "link/Scans.h"

namespace zemra::cli {

namespace {

constexpr int kMsgFormatError = 53;

std::string_view FormatProblem(TextFormat status) {
  switch (status) {
    case TextFormat::kNoHeader:
      return "it has no \"[Configuration information]\" header";
    case TextFormat::kNoEnd:
      return "it has no \"[end]\" after the header within its first 4096 bytes";
    case TextFormat::kNoStartKey:
      return "it has no \"LBL\" line after the header";
    case TextFormat::kBadValue:
      return "a key's value is not a whole number";
    case TextFormat::kOk:
      break;
  }
  return {};
}

struct LoadedFile {
  std::optional<ConfigValues> values;
  std::string message;
};

// The whole file is read and checked here, before any connection: a file that does not parse
// must never lead to a single frame, not even the part before its bad line.
LoadedFile LoadConfigValues(const std::string& path) {
  const FileContents contents = ReadFileHead(path);
  if (contents.error) return {std::nullopt, contents.error->Description()};
  ConfigParse parsed = ParseConfigFile(contents.bytes);
  if (parsed.status != TextFormat::kOk) {
    return {std::nullopt, path + ": " + std::string(StringText(kMsgFormatError)) + " (" +
                              std::string(FormatProblem(parsed.status)) + ")"};
  }
  return {std::move(parsed.values), {}};
}

std::string Shown(const std::string& key, const std::optional<std::string>& value) {
  if (!value) return "(none)";
  if (key != "LBL") return *value;
  // Appended rather than "\"" + text: GCC 12 at -O3 warns (-Wrestrict) on a literal put in
  // front of a temporary string.
  std::string quoted = "\"";
  quoted += DisplayText(*value);
  quoted += '"';
  return quoted;
}

void PrintDifferences(const std::vector<ConfigDifference>& differences, std::string_view other,
                      std::ostream& out) {
  for (const ConfigDifference& d : differences) {
    out << d.key << ": thermometer " << Shown(d.key, d.thermometer) << ", " << other << ' '
        << Shown(d.key, d.expected) << '\n';
  }
}

// The thermometer's configuration, and its unit from the information record, as the window
// takes it after a read.
int ReadCurrent(Session& session, CommandIo& io, Configuration& config, Thermometer& thermometer) {
  const LinkResult result = session.Link().ReadConfiguration(config, thermometer);
  if (result != LinkResult::kOk) return session.Fail(io, result);
  config.units = thermometer.fahrenheit;
  return kExitOk;
}

RangeLimits LimitsFor(const Configuration& config, const Thermometer& thermometer) {
  return {thermometer.rangeLow, thermometer.rangeHigh, MinOutputSpan(config.units)};
}

// What the thermometer should hold after the write: the label as the link sends it and as a
// read gives it back, everything else as sent.
ConfigValues ExpectedAfterWrite(Configuration sent, std::int32_t typeClass) {
  sent.label = LabelFromReply(LabelForFrame(sent.label));
  return SavedKeysOnly(ToConfigValues(sent, typeClass));
}

int Verify(const Configuration& sent, const Thermometer& thermometer, Session& session,
           CommandIo& io) {
  Configuration readBack = sent;
  Thermometer readRecord = thermometer;
  if (const int read = ReadCurrent(session, io, readBack, readRecord); read != kExitOk) {
    return read;
  }
  const std::int32_t typeClass = thermometer.typeClass;
  const std::vector<ConfigDifference> differences = CompareConfigValues(
      ToConfigValues(readBack, typeClass), ExpectedAfterWrite(sent, typeClass), typeClass);
  PrintDifferences(differences, "sent", io.out);
  if (differences.empty()) return kExitOk;
  return Report(io, kExitNoThermometer,
                std::to_string(differences.size()) + " value(s) differ from what was sent.");
}

}  // namespace

int RunReadConfig(const Invocation& inv, Session& session, CommandIo& io) {
  const bool toFile = !inv.operands.empty() && inv.operands.front() != "-";
  // The new file is prepared first, so a path that cannot be written fails before the
  // thermometer is read; the old file stays as it was until the text is complete.
  FileReplacer replacer;
  if (toFile) {
    if (const FileResult error = replacer.Create(inv.operands.front())) {
      return Report(io, kExitFileError, error->Description());
    }
  }
  if (const int opened = session.Open(io); opened != kExitOk) return opened;
  Configuration config;
  Thermometer thermometer;
  if (const int read = ReadCurrent(session, io, config, thermometer); read != kExitOk) return read;
  const std::string text = ComposeConnectedConfigFile(config, thermometer);
  if (!toFile) {
    io.out << text;
    io.out.flush();
    return kExitOk;
  }
  FileResult error = replacer.Write(text);
  if (!error) error = replacer.Commit();
  if (error) return Report(io, kExitFileError, error->Description());
  return kExitOk;
}

int RunWriteConfig(const Invocation& inv, Session& session, CommandIo& io) {
  const LoadedFile file = LoadConfigValues(inv.operands.front());
  if (!file.values) return Report(io, kExitFileError, file.message);
  if (const int opened = session.Open(io); opened != kExitOk) return opened;
  CQRVSerialPort& link = session.Link();

  Configuration config;
  Thermometer thermometer;
  if (const int read = ReadCurrent(session, io, config, thermometer); read != kExitOk) return read;
  ApplyConfigValues(*file.values, config);
  if (const LinkResult written = link.WriteConfiguration(config); written != LinkResult::kOk) {
    return session.Fail(io, written, LimitsFor(config, thermometer));
  }
  if (const LinkResult stored = link.StoreToMemory(); stored != LinkResult::kOk) {
    return session.Fail(io, stored);
  }
  return inv.verify ? Verify(config, thermometer, session, io) : kExitOk;
}

int RunDiff(const Invocation& inv, Session& session, CommandIo& io) {
  const LoadedFile file = LoadConfigValues(inv.operands.front());
  if (!file.values) return Report(io, kExitFileError, file.message);
  if (const int opened = session.Open(io); opened != kExitOk) return opened;
  Configuration config;
  Thermometer thermometer;
  if (const int read = ReadCurrent(session, io, config, thermometer); read != kExitOk) return read;
  const std::int32_t typeClass = thermometer.typeClass;
  const std::vector<ConfigDifference> differences =
      CompareConfigValues(ToConfigValues(config, typeClass), *file.values, typeClass);
  if (differences.empty()) {
    // Silence would not tell agreement from a command that did nothing.
    io.out << "No differences\n";
    return kExitOk;
  }
  PrintDifferences(differences, "file", io.out);
  return kExitNoThermometer;
}

}  // namespace zemra::cli
