#pragma once

#include <cstdint>
#include <string>

#include "link/ParameterTypes.h"

namespace zemra {

// A thermometer's whole configuration, as the link reads it in one sequence and writes it in
// another, and as the window's panel, the CLI, the files and the benchmarks hand it around.
// The thermometer's information record (Thermometer) travels beside it: it says which of the
// values apply (emissivity or non-grey ratio, the drive mode) and within which range.
struct Configuration {
  std::string label;                    // LBL; at most its last 15 characters are sent
  std::int32_t units = 0;               // IRU, written only: 0 Celsius, 1 Fahrenheit; a read
                                        // leaves it (the information record's flag tells)
  double emissivity = 1.0;              // EMS, single-wavelength thermometers
  std::int32_t emissivityControl = 0;   // ANC: 1 when an analogue input sets the emissivity
  double nonGreyness = 1.0;             // NGR, ratio thermometers
  TimeFuncData timeFunction;            // TFN and the averager's and peak picker's settings
  AlarmLevel alarmLevel;                // A1L, A2L
  AlarmMode alarmMode;                  // A1M, A2M
  AlarmContacts alarmContacts;          // A1C, A2C
  OutputData output;                    // OMN, OMX, OPT
  std::int32_t userCalibration = 1000;  // UAP
  std::int32_t driveMode = 0;           // the program's drive-mode flag, the inverse of the
                                        // unit's ODM (ratio thermometers)
  std::int32_t unitAddress = 1;         // COM, read only (SetCOM changes it)

  bool operator==(const Configuration&) const = default;
};

}  // namespace zemra
