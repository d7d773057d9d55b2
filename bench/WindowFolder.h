#pragma once

#include <string>

#include "bench/ChildProcess.h"
#include "files/CommsSettings.h"

namespace zemra::bench {

// Settings that point at a loopback address where nothing answers, so that a connect attempt,
// should one start, stays on this machine.
CommsSettings NowhereSettings();

// A data folder of the window's own: `settings` in its settings file and a default
// configuration as a user would have saved one (without it the start-up stops at a message
// about the missing file). False when it cannot be written.
bool MakeWindowDataFolder(const std::string& folder, const CommsSettings& settings);

// "name value" from the window probe's output; false when the line is not there.
bool ProbeValue(const ChildProcess& probe, const std::string& name, double& value);

}  // namespace zemra::bench
