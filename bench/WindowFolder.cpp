/*
 * Prepares a data folder for the window program and reads values from the probe's report. The
 * folder gets a settings file and a default configuration file, both composed by the files
 * library, so start-up does not stop at the missing-file message. ProbeValue then picks numbers
 * out of a finished probe's output lines.
 */
#include "bench/WindowFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "files/CommsSettingsFile.h"
#include "files/ConfigFile.h"

namespace zemra::bench {

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  // Returns the stream's state after the write, so an unopenable path or a failed write gives
  // false.
  return static_cast<bool>(file);
}

ConfigValues DefaultConfiguration() {
  ConfigValues values;
  values.label = "ZEMRA";
  values.units = 0;
  values.timeFunction = 0;
  values.alarmLevel = {500, 800};
  values.alarmMode = {0, 1};
  values.alarmContacts = {0, 0};
  values.outputMax = 1000;
  values.outputMin = 0;
  values.outputType = 0;
  values.emissivityControl = 0;
  values.userCalibration = 1000;
  return values;
}

}  // namespace

CommsSettings NowhereSettings() {
  CommsSettings settings;
  settings.UseTcpMode = true;
  settings.IpAddress = "127.0.0.1";
  return settings;
}

bool MakeWindowDataFolder(const std::string& folder, const CommsSettings& settings) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // create_directories reports no error for a folder that already exists, so reruns reuse it.
  // Because of the &&, the configuration file is written only when the settings file was.
  if (error) return false;
  return WriteFile(folder + "/" + std::string(kCommsSettingsFileName),
                   ComposeCommsSettings(settings)) &&
         WriteFile(folder + "/default.zcf", ComposeConfigFile(DefaultConfiguration(), {}));
}

bool ProbeValue(const ChildProcess& probe, const std::string& name, double& value) {
  for (const std::string& line : probe.OutputLines()) {
    // The name must start the line and be followed by a space, so "rss_kib " does not match
    // "peak_rss_kib 900". The first match wins, and text that is not a number reads as 0 but still
    // returns true.
    if (line.rfind(name + " ", 0) == 0) {
      value = std::strtod(line.c_str() + name.size() + 1, nullptr);
      return true;
    }
  }
  return false;
}

}  // namespace zemra::bench
