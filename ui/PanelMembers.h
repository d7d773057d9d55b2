#pragma once

#include <cstdint>
#include <string>

namespace zemra {

// The parameter panel's values held in the window rather than in a control: the label, and the
// choices behind the radio groups and the alarm-mode lists. The decimal and list values live in
// their spin controls' buddies. Values at construction are the panel's own defaults.
struct PanelMembers {
  std::string label;                    // Latin-1 bytes, as files and the unit have it
  std::int32_t units = 0;               // IRU: 0 Celsius, 1 Fahrenheit (group 1091)
  std::int32_t emissivityControl = 0;   // ANC (group 1086)
  std::int32_t timeFunction = 0;        // TFN (group 1004)
  std::int32_t peakPickerMode = 0;      // PPM (group 1041)
  std::int32_t alarmMode[2] = {1, 1};   // A1M, A2M: High Alarm (lists 1130, 1131)
  std::int32_t alarmContacts[2] = {0, 0};  // A1C, A2C (groups 1098, 1108)
  std::int32_t outputType = 0;          // OPT (group 1035)
  std::int32_t driveMode = 0;           // the ODM flag (group 2114)
};

}  // namespace zemra
